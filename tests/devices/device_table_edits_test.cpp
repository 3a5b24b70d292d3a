/*
 * Exercises the edits that add and delete devices in a Station, checking the device and sensor
 * records that result. The fixture points the station's data folder at a temporary directory and
 * fixes the polling period at 5. Parameter files written by writeParameterFile therefore land
 * where addDevice looks for them, and new sensors copy that period. Helper builders make serial,
 * TCP and math requests and identification results. Each test passes them to addDevice,
 * addMathDevice or deleteDevices and then reads back the station's device and sensor tables. A
 * parameterized suite probes the device, sensor and channel limits, and the last test checks the
 * wording of the add-sequence messages.
 */
#include "core/date_time.h"
#include "core/lang.h"
#include "core/station.h"
#include "core/text_codec.h"
#include "devices/device_add_texts.h"
#include "devices/device_parameter_file.h"
#include "devices/device_table_edits.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace vostrand::devices {
namespace {

using core::RegisterMap;

// Builds a serial request on a fixed port and speed. The protocol defaults to Modbus RTU, which
// the add tests expect to be stored as Modbus code 1.
DeviceRequest serial(int address, core::LinkProtocol protocol = core::LinkProtocol::ModbusRtu)
{
    DeviceRequest request;
    request.link = DeviceLink::Serial;
    request.address = address;
    request.protocol = protocol;
    request.serial = {QStringLiteral("/dev/ttyUSB0"), 19200};
    return request;
}

// Builds a TCP request to a fixed host and port. The tests compare these values with the IP and
// IPPort the device record ends up with.
DeviceRequest tcp(int address, core::LinkProtocol protocol = core::LinkProtocol::ModbusTcp)
{
    DeviceRequest request;
    request.link = DeviceLink::Tcp;
    request.address = address;
    request.protocol = protocol;
    request.tcp = {QStringLiteral("10.0.0.7"), 5020};
    return request;
}

// Builds a successful identification with the given channel count. The model defaults to "ТРМ",
// which is also the name of the parameter file the later tests write. Passing std::nullopt stands
// for a device that reported no model.
IdentificationResult identified(int channels, std::optional<QString> model = QStringLiteral("ТРМ"))
{
    IdentificationResult result;
    result.outcome = IdentificationOutcome::Identified;
    result.channelCount = channels;
    result.model = std::move(model);
    return result;
}

// A math request always uses DeviceRequest::kMathAddress. The names may be fewer than the
// formulas; an empty list leaves addMathDevice to name each sensor itself.
DeviceRequest math(int formulas, QStringList names = {})
{
    DeviceRequest request;
    request.link = DeviceLink::Math;
    request.address = DeviceRequest::kMathAddress;
    request.formulaCount = formulas;
    request.formulas = std::move(names);
    return request;
}

// A Station whose data folder (and so its Options folder) is a temporary one.
class DeviceTableEditsTest : public ::testing::Test
{
protected:
    // The data folder must be set before any add so that the Options folder lies inside the
    // temporary directory. The polling period of 5 is the value each new sensor copies into
    // Period.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        station.settings().set(core::SettingKey::DataFolder, m_folder.path());
        station.settings().set(core::SettingKey::PollingPeriod, 5);
    }

    // Every add goes through the fixture's station and a default text table, so the tests only
    // vary the request and the identification.
    AddDeviceResult add(const DeviceRequest& request, const IdentificationResult& result)
    {
        return DeviceTableEdits::addDevice(station, request, result, texts);
    }

    // Creates the parameter-file folder first, because writeLines is given a path inside it. The
    // file is named after the device name, which here is the identified model.
    void writeParameterFile(const QString& deviceName, const QStringList& lines)
    {
        ASSERT_TRUE(QDir().mkpath(DeviceParameterFile::folder(m_folder.path())));
        ASSERT_TRUE(core::TextCodec::writeLines(
                        DeviceParameterFile::path(m_folder.path(), deviceName), lines)
                        .ok);
    }

    // m_folder is declared before station, so it is constructed first and the station's
    // initializer reads a valid path; reordering these members would break that.
    QTemporaryDir m_folder;
    core::Station station{m_folder.path()};
    const core::TextTable texts;
};

// Adds a two-channel serial device at address 5 with the layout {3, 20, 1, 1, 0}, which lands in
// Regtype, Prcount, Prtype, Sttype and Pidtype in that order. Fields the request does not fill,
// such as the TCP endpoint, keep their defaults. No parameter file exists, so parameterFile is
// empty and ParamFromDriver stays 0.
TEST_F(DeviceTableEditsTest, serialDeviceRecordAndSensorsTakeTheirDefaults)
{
    IdentificationResult result = identified(2);
    result.layout = {3, 20, 1, 1, 0};
    // Taken before the add so that lti can be checked against a lower bound instead of an exact
    // clock value.
    const double before = core::DateTime::now();
    const AddDeviceResult added = add(serial(5), result);
    ASSERT_TRUE(added.added());
    EXPECT_EQ(added.deviceIndex, 0);
    EXPECT_FALSE(added.parameterFile);

    ASSERT_EQ(station.devices().Devcount(), 1);
    const core::DeviceRecord& device = station.devices().at(0);
    EXPECT_EQ(device.Name, QStringLiteral("ТРМ"));
    // The address is stored as two uppercase hex digits: 5 becomes "05".
    EXPECT_EQ(device.NetAdress, QStringLiteral("05"));
    EXPECT_EQ(device.Canals, 2);
    EXPECT_EQ(device.Modbus, 1);
    EXPECT_EQ(device.Lumirex, 0);
    EXPECT_EQ(device.Regtype, 3);
    EXPECT_EQ(device.Prcount, 20);
    EXPECT_EQ(device.Prtype, 1);
    EXPECT_EQ(device.Sttype, 1);
    EXPECT_EQ(device.Pidtype, 0);
    EXPECT_EQ(device.FirstPr, 0);
    EXPECT_EQ(device.Zon, 32000);
    EXPECT_EQ(device.Port, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(device.BaudRate, QStringLiteral("19200"));
    EXPECT_EQ(device.IP, QStringLiteral("192.168.1.4"));
    EXPECT_EQ(device.IPPort, QStringLiteral("502"));
    EXPECT_FALSE(device.YesRJ45);
    EXPECT_EQ(device.registers, RegisterMap());
    EXPECT_EQ(device.ParamFromDriver, 0);
    EXPECT_EQ(device.stim, 1);
    EXPECT_EQ(device.sti, 60);
    EXPECT_EQ(device.ltim, 0.0);
    EXPECT_FALSE(device.ybase);
    EXPECT_GE(device.lti, before);
    // rti and lti are stamped from the same moment, so they compare equal.
    EXPECT_EQ(device.rti, device.lti);

    ASSERT_EQ(station.sensors().SensCount(), 2);
    for (int c = 0; c < 2; ++c) {
        const core::SensorRecord& sensor = station.sensors().at(c);
        // Default names join the address and a channel number counted from 1, so address 5 gives
        // "Датчик 5.1" and "Датчик 5.2". Can, by contrast, counts from 0.
        EXPECT_EQ(sensor.Name, QStringLiteral("Датчик 5.%1").arg(c + 1));
        EXPECT_TRUE(sensor.Aktiv);
        EXPECT_EQ(sensor.Adr, QStringLiteral("05"));
        EXPECT_EQ(sensor.Protocol, 1);
        EXPECT_EQ(sensor.Can, c);
        EXPECT_EQ(sensor.Dimension, QStringLiteral("°C"));
        EXPECT_EQ(sensor.CanType, 1);
        EXPECT_FLOAT_EQ(sensor.Mas, 0.1f);
        EXPECT_EQ(sensor.Dopusk, 0);
        // Period matches the polling period set in SetUp.
        EXPECT_EQ(sensor.Period, 5);
        EXPECT_EQ(sensor.Sluj, 32000);
        EXPECT_EQ(sensor.Ind, 0);
    }
}

// A serial device goes in first, so the TCP device lands at device index 1 and its sensors start
// at sensor index 1. The first descriptor becomes Dimension "Па", Mas 0.01 and Ind 1. The second
// descriptor has -1 in its second field and yields Dimension "?".
TEST_F(DeviceTableEditsTest, tcpDeviceWithDescriptorsTakesThemPerChannel)
{
    ASSERT_TRUE(add(serial(5), identified(1)).added());
    IdentificationResult result =
        identified(2, QStringLiteral("Самописец-регистратор многоканальный"));
    result.descriptorSupport = true;
    result.descriptors = {{0, 3, 1, 0.01f}, {1, -1, 1, 0.1f}};
    const AddDeviceResult added = add(tcp(10), result);
    ASSERT_EQ(added.deviceIndex, 1);

    const core::DeviceRecord& device = station.devices().at(1);
    EXPECT_EQ(device.Name, QStringLiteral("Самописец-регистрато")) << "cut to 20 characters";
    // Address 10 is stored as "0A".
    EXPECT_EQ(device.NetAdress, QStringLiteral("0A"));
    EXPECT_TRUE(device.YesRJ45);
    EXPECT_EQ(device.IP, QStringLiteral("10.0.0.7"));
    EXPECT_EQ(device.IPPort, QStringLiteral("5020"));
    // On TCP the serial port is left empty and the speed becomes "9600". In the serial case, the
    // TCP endpoint keeps its defaults instead.
    EXPECT_EQ(device.Port, QString());
    EXPECT_EQ(device.BaudRate, QStringLiteral("9600"));
    // No layout is given here, so Regtype and Prcount come out as -1 and 80.
    EXPECT_EQ(device.Regtype, -1);
    EXPECT_EQ(device.Prcount, 80);

    const core::SensorRecord& first = station.sensors().at(1);
    EXPECT_EQ(first.Name, QStringLiteral("Датчик 10.1"));
    EXPECT_EQ(first.Dimension, QStringLiteral("Па"));
    EXPECT_FLOAT_EQ(first.Mas, 0.01f);
    EXPECT_EQ(first.Ind, 1);
    EXPECT_EQ(station.sensors().at(2).Dimension, QStringLiteral("?"));
}

// The maker's protocol is stored as Modbus code 3, and a device that reported no model is named
// "Без имени". One sensor is made per channel.
TEST_F(DeviceTableEditsTest, makersProtocolDeviceIsNamedWithoutName)
{
    const AddDeviceResult added =
        add(serial(7, core::LinkProtocol::Maker), identified(3, std::nullopt));
    ASSERT_TRUE(added.added());
    EXPECT_EQ(station.devices().at(0).Name, QStringLiteral("Без имени"));
    EXPECT_EQ(station.devices().at(0).Modbus, 3);
    EXPECT_EQ(station.sensors().SensCount(), 3);
}

TEST_F(DeviceTableEditsTest, unidentifiedDeviceIsNotAdded)
{
    // A default IdentificationResult is not Identified, so the add is refused and the device table
    // stays empty.
    EXPECT_EQ(add(serial(5), IdentificationResult{}).refusal, AddRefusal::NotIdentified);
    EXPECT_EQ(station.devices().Devcount(), 0);
}

// Only model text starting with "Lumirex", with that exact case, gives a nonzero kind. "ВИТ" gives
// 2 and "ВТ" alone gives 1. When both appear, 2 wins.
TEST(DeviceTableEdits, lumirexKindFromTheModelText)
{
    EXPECT_EQ(DeviceTableEdits::lumirexOf(u"Lumirex ВИТ-2"), 2);
    EXPECT_EQ(DeviceTableEdits::lumirexOf(u"Lumirex ВТ-3"), 1);
    EXPECT_EQ(DeviceTableEdits::lumirexOf(u"Lumirex ВТ ВИТ"), 2);
    EXPECT_EQ(DeviceTableEdits::lumirexOf(u"Lumirex"), 0);
    EXPECT_EQ(DeviceTableEdits::lumirexOf(u"ВИТ ВТ"), 0);
    EXPECT_EQ(DeviceTableEdits::lumirexOf(u"lumirex ВТ"), 0);
}

// The named formulas become the sensor names, under a device called "Mathematics" at "FF". A
// second math device is refused as a duplicate address, since every math request takes the same
// address. Once both tables are cleared, a three-formula request without names is accepted, and
// its third sensor gets the default name "Формула 3".
TEST_F(DeviceTableEditsTest, mathDeviceCarriesItsFormulasAndIsUnique)
{
    const AddDeviceResult added =
        DeviceTableEdits::addMathDevice(station, math(2, {"5.1+5.2", "5.1*2"}), texts);
    ASSERT_TRUE(added.added());
    const core::DeviceRecord& device = station.devices().at(0);
    EXPECT_EQ(device.Name, QStringLiteral("Mathematics"));
    EXPECT_EQ(device.NetAdress, QStringLiteral("FF"));
    EXPECT_EQ(device.Canals, 2);
    EXPECT_TRUE(device.isMathDevice());
    EXPECT_EQ(station.sensors().at(0).Name, QStringLiteral("5.1+5.2"));
    EXPECT_EQ(station.sensors().at(1).Name, QStringLiteral("5.1*2"));
    EXPECT_TRUE(station.sensors().at(1).isFormula());

    EXPECT_EQ(DeviceTableEdits::addMathDevice(station, math(3), texts).refusal,
              AddRefusal::DuplicateAddress);
    station.devices().clear();
    station.sensors().clear();
    ASSERT_TRUE(DeviceTableEdits::addMathDevice(station, math(3), texts).added());
    EXPECT_EQ(station.sensors().at(2).Name, QStringLiteral("Формула 3"));
}

// Addresses are unique across links. TCP 5 blocks serial 5, and a different gateway host does not
// free address 10. findByAddress returns the table index, or nothing for an absent address such as
// 16.
TEST_F(DeviceTableEditsTest, addressInUseIsRefusedWhateverTheLink)
{
    ASSERT_TRUE(add(tcp(5), identified(1)).added());
    ASSERT_TRUE(add(serial(10), identified(1)).added());
    EXPECT_EQ(add(serial(5), identified(1)).refusal, AddRefusal::DuplicateAddress);
    DeviceRequest otherGateway = tcp(10);
    otherGateway.tcp.host = QStringLiteral("10.0.0.8");
    EXPECT_EQ(add(otherGateway, identified(1)).refusal, AddRefusal::DuplicateAddress);
    EXPECT_EQ(DeviceTableEdits::findByAddress(station.devices(), 10), 1);
    EXPECT_FALSE(DeviceTableEdits::findByAddress(station.devices(), 16));
    EXPECT_TRUE(add(serial(11), identified(1)).added());
    EXPECT_EQ(station.devices().Devcount(), 3);
}

// One limit scenario: how many devices and sensors fill the tables beforehand, how many channels
// the new device has, and which refusal is expected.
struct CapacityCase
{
    // Used as the instance name through the generator lambda below.
    const char* name;
    int devices;
    int sensors;
    int newChannels;
    AddRefusal expected;
};

class CapacityTest : public DeviceTableEditsTest, public ::testing::WithParamInterface<CapacityCase>
{};

// Fills the tables directly, bypassing addDevice, then adds one device at address 254. The device
// must go in with all its sensors, or both counts must stay unchanged. atCapacity is expected from
// 254 devices or 777 sensors.
TEST_P(CapacityTest, deviceIsAddedWholeOrNotAtAll)
{
    const CapacityCase& c = GetParam();
    for (int i = 0; i < c.devices; ++i) {
        core::DeviceRecord device;
        // Fillers get hex addresses from "01" upward; for example, i = 9 gives "0A". With 253
        // fillers the highest is "FD", so address 254 is still free. In the 254-filler case the
        // last filler is "FE", yet the expected refusal is Capacity, not DuplicateAddress.
        device.NetAdress = QStringLiteral("%1").arg(i + 1, 2, 16, QLatin1Char('0')).toUpper();
        ASSERT_TRUE(station.devices().append(device));
    }
    for (int i = 0; i < c.sensors; ++i)
        ASSERT_TRUE(station.sensors().append(core::SensorRecord{}));
    EXPECT_EQ(DeviceTableEdits::atCapacity(station), c.devices >= 254 || c.sensors >= 777);

    const AddDeviceResult added = add(serial(255 - 1), identified(c.newChannels));
    EXPECT_EQ(added.refusal, c.expected);
    const bool expectAdded = c.expected == AddRefusal::None;
    EXPECT_EQ(added.added(), expectAdded);
    EXPECT_EQ(station.devices().Devcount(), c.devices + (expectAdded ? 1 : 0));
    EXPECT_EQ(station.sensors().SensCount(), c.sensors + (expectAdded ? c.newChannels : 0));
}

// 253 devices still admit one more, but 254 do not. 770 sensors plus 8 channels reach 778 and fit,
// while 9 channels would make 779 and are refused. At 777 sensors even one channel is refused. A
// device may have 64 channels; 65 is TooManyChannels, checked here on empty tables.
INSTANTIATE_TEST_SUITE_P(
    Limits, CapacityTest,
    ::testing::Values(CapacityCase{"lastDevice", 253, 0, 1, AddRefusal::None},
                      CapacityCase{"deviceLimit", 254, 0, 1, AddRefusal::Capacity},
                      CapacityCase{"sensorLimit", 2, 777, 1, AddRefusal::Capacity},
                      CapacityCase{"fillsTheSensorTable", 2, 770, 8, AddRefusal::None},
                      CapacityCase{"channelsDoNotFit", 2, 770, 9, AddRefusal::Capacity},
                      CapacityCase{"sixtyFourChannels", 0, 0, 64, AddRefusal::None},
                      CapacityCase{"moreThanADeviceHas", 0, 0, 65, AddRefusal::TooManyChannels}),
    [](const auto& tested) { return std::string(tested.param.name); });

// Address 5 owns sensors 0 and 1, and address 10 owns sensors 2 to 4. Deleting device 0 drops the
// first two sensors, then rebuilds device 10's sensors by channel. The edited channel-0 record
// keeps its user values, and Can, Adr and Ind are renumbered. Channel 2 no longer matches any
// record, so a fresh one is made for it.
TEST_F(DeviceTableEditsTest, deletingTheFirstDeviceKeepsTheSecondsSensorsAndRenumbers)
{
    ASSERT_TRUE(add(serial(5), identified(2)).added());
    ASSERT_TRUE(add(tcp(10), identified(3, QStringLiteral("Lumirex ВТ"))).added());
    // Sensor 2 is channel 0 of address 10. Its user edits must survive the rebuild.
    station.sensors().edit(2, [](core::SensorRecord& s) {
        s.Name = QStringLiteral("Печь 1, верх");
        s.Dimension = QStringLiteral("Па");
        s.Mas = 0.001f;
        s.Dopusk = 15;
        s.Aktiv = false;
    });
    station.sensors().edit(4, [](core::SensorRecord& s) { s.Can = 7; }); // no longer channel 2

    const DeleteResult deleted = DeviceTableEdits::deleteDevices(station, {0}, texts);
    EXPECT_EQ(deleted.removedDevices, 1);
    // sensorCount is the size of the sensor table after the delete.
    EXPECT_EQ(deleted.sensorCount, 3);
    EXPECT_FALSE(deleted.mathDeviceRemains);
    ASSERT_EQ(station.devices().Devcount(), 1);
    EXPECT_EQ(station.devices().at(0).NetAdress, QStringLiteral("0A"));

    ASSERT_EQ(station.sensors().SensCount(), 3);
    const core::SensorRecord& kept = station.sensors().at(0);
    EXPECT_EQ(kept.Name, QStringLiteral("Печь 1, верх"));
    EXPECT_EQ(kept.Dimension, QStringLiteral("Па"));
    EXPECT_FLOAT_EQ(kept.Mas, 0.001f);
    EXPECT_EQ(kept.Dopusk, 15);
    EXPECT_FALSE(kept.Aktiv);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(station.sensors().at(i).Ind, 0);
        EXPECT_EQ(station.sensors().at(i).Can, i);
        EXPECT_EQ(station.sensors().at(i).Adr, QStringLiteral("0A"));
    }
    // Channel 2 had no record left: a fresh one, with the gauge's units.
    const core::SensorRecord& fresh = station.sensors().at(2);
    EXPECT_EQ(fresh.Name, QStringLiteral("Датчик 10.3"));
    EXPECT_EQ(fresh.Dimension, QStringLiteral("мм.рт.ст."));
    // The fresh record is built like a newly added sensor, so Period again copies the polling
    // period.
    EXPECT_TRUE(fresh.AktivBase);
    EXPECT_EQ(fresh.Period, 5);
}

// The math device sits between two ordinary devices. Deleting indices 0 and 2 in one call leaves
// it, its formula sensor moves to index 0 with Ind 0, and mathDeviceRemains reports it. Deleting
// it too empties the sensor table.
TEST_F(DeviceTableEditsTest, deletingKeepsTheMathDeviceKnown)
{
    ASSERT_TRUE(add(serial(5), identified(1)).added());
    ASSERT_TRUE(DeviceTableEdits::addMathDevice(station, math(1, {"5.1*2"}), texts).added());
    ASSERT_TRUE(add(serial(6), identified(1)).added());
    const DeleteResult deleted = DeviceTableEdits::deleteDevices(station, {0, 2}, texts);
    EXPECT_EQ(deleted.removedDevices, 2);
    EXPECT_TRUE(deleted.mathDeviceRemains);
    ASSERT_EQ(station.sensors().SensCount(), 1);
    EXPECT_EQ(station.sensors().at(0).Name, QStringLiteral("5.1*2"));
    EXPECT_EQ(station.sensors().at(0).Ind, 0);

    EXPECT_FALSE(DeviceTableEdits::deleteDevices(station, {0}, texts).mathDeviceRemains);
    EXPECT_EQ(station.sensors().SensCount(), 0);
}

TEST_F(DeviceTableEditsTest, parameterFileReplacesWhatTheDeviceSaid)
{
    // The file has a [Driver] section, per-channel sections [0] and [2], and a [Device] section.
    // The [Device] section holds both plain keys and register values written in hex.
    writeParameterFile(QStringLiteral("ТРМ"),
                       {"[Driver]", "can_count=3", "name=Driver_ТРМ.ini", "[0]",
                        "Dimension=мм рт.ст.", "Mas=1,0E-03", "CanType=16", "[2]", "Mas=0.5",
                        "[Device]", "RegType=3", "Lumirex=1", "FirstPr=1", "MSp0030=0130",
                        "MTrz0170=1234", "mpw0060=7fff"});
    IdentificationResult result = identified(3);
    result.layout = {2, 80, 1, 0, 0};
    result.descriptorSupport = true;
    result.descriptors = {{0, 3, 1, 0.01f}, {1, 4, 1, 0.01f}, {2, 5, 1, 0.01f}};
    const AddDeviceResult added = add(serial(5), result);
    ASSERT_TRUE(added.added());
    // parameterFile reports the path that was read, built from the data folder and the device
    // name.
    EXPECT_EQ(added.parameterFile, DeviceParameterFile::path(m_folder.path(), u"ТРМ"));

    const core::DeviceRecord& device = station.devices().at(0);
    EXPECT_EQ(device.ParamFromDriver, 1);
    EXPECT_EQ(device.Regtype, 3);
    EXPECT_EQ(device.Lumirex, 1);
    EXPECT_EQ(device.FirstPr, 1);
    EXPECT_EQ(device.Prcount, 20) << "a missing key gives its default";
    EXPECT_EQ(device.Modbus, 1) << "no Modbus key: the identified protocol stays";
    // Register values are read as hex, so "0130" becomes 0x0130 and "7fff" becomes 0x7FFF.
    // MTrz0170 keeps 0x0170 despite the 1234 in the file.
    EXPECT_EQ(device.registers.at(RegisterMap::MSp0030), 0x0130);
    EXPECT_EQ(device.registers.at(RegisterMap::MPw0060), 0x7FFF);
    EXPECT_EQ(device.registers.at(RegisterMap::MTrz0170), 0x0170) << "not read when adding";

    const auto& sensors = station.sensors();
    // Channel 0 takes all three keys from its section, and the comma decimal "1,0E-03" is read as
    // 0.001.
    EXPECT_EQ(sensors.at(0).Dimension, QStringLiteral("мм рт.ст."));
    EXPECT_FLOAT_EQ(sensors.at(0).Mas, 0.001f);
    EXPECT_EQ(sensors.at(0).CanType, 16);
    // No section for channel 1: it keeps what the device said.
    EXPECT_EQ(sensors.at(1).Dimension, QStringLiteral("кПа"));
    EXPECT_FLOAT_EQ(sensors.at(1).Mas, 0.01f);
    // A section with only Mas: the other keys take their defaults.
    EXPECT_EQ(sensors.at(2).Dimension, QString());
    EXPECT_FLOAT_EQ(sensors.at(2).Mas, 0.5f);
    EXPECT_EQ(sensors.at(2).CanType, 1);
}

// Modbus=0 from the file is applied as written on a serial link. The file is then rewritten under
// the same model name before a TCP add. There, Modbus=3 is stored as 2, the TCP protocol code.
TEST_F(DeviceTableEditsTest, protocolFromTheFileOnlyWhenTheLinkCarriesIt)
{
    writeParameterFile(QStringLiteral("ТРМ"), {"[Device]", "Modbus=0"});
    ASSERT_TRUE(add(serial(5), identified(1)).added());
    EXPECT_EQ(station.devices().at(0).Modbus, 0);

    writeParameterFile(QStringLiteral("ТРМ"), {"[Device]", "Modbus=3"});
    ASSERT_TRUE(add(tcp(6), identified(1)).added());
    EXPECT_EQ(station.devices().at(1).Modbus, 2) << "the maker's protocol has no TCP form";
}

// The add still succeeds when the file cannot be read: parameterFileError carries the failed read,
// and ParamFromDriver stays 0.
TEST_F(DeviceTableEditsTest, unreadableParameterFileIsReportedAndTheDeviceAddedWithoutIt)
{
    // A folder where the file should be cannot be read as one.
    ASSERT_TRUE(QDir().mkpath(DeviceParameterFile::path(m_folder.path(), u"ТРМ")));
    const AddDeviceResult added = add(serial(5), identified(1));
    ASSERT_TRUE(added.added());
    ASSERT_TRUE(added.parameterFileError);
    EXPECT_FALSE(added.parameterFileError->ok);
    EXPECT_EQ(station.devices().at(0).ParamFromDriver, 0);
}

// Uses a default Lang. The lines are separated by "\r\n" in the capacity and duplicate messages
// but by "\n\r" in the confirmation.
TEST(DeviceAddTexts, messagesOfTheAddSequence)
{
    const core::Lang lang;
    const DeviceAddTexts messages(lang);
    EXPECT_EQ(messages.capacity().caption, QStringLiteral("Информация"));
    EXPECT_EQ(
        messages.capacity().text,
        QStringLiteral("Не добавлены приборы \r\n\r\nЛимит 778  Датчиков\r\nЛимит 255  Приборы"));
    EXPECT_EQ(messages.duplicateAddress(5).text,
              QStringLiteral("5  Прибор с таким адресом уже есть в списках\r\n"));
    EXPECT_EQ(messages.noReply(7).caption, QStringLiteral("Внимание"));
    EXPECT_TRUE(messages.noReply(7).text.startsWith(QStringLiteral("7 Прибор не отвечает")));

    // Only the protocol differs between the two confirmations. For the maker's protocol it reads
    // "Vostrand", and the model line is left out.
    IdentificationResult result = identified(4, QStringLiteral("TM"));
    EXPECT_EQ(messages.confirmation(serial(5), result).text,
              QStringLiteral("Обнаружен прибор с адресом - 5\n\rЧисло каналов - 4\n\rПротокол - "
                             "ModBus RTU\n\rМодель прибора - TM\n\r\n\rДобавим в cписок ?"));
    EXPECT_EQ(messages.confirmation(serial(5, core::LinkProtocol::Maker), result).text,
              QStringLiteral("Обнаружен прибор с адресом - 5\n\rЧисло каналов - 4\n\rПротокол - "
                             "Vostrand\n\r\n\rДобавим в cписок ?"));
    // The count text starts with a space, then the label, then the number.
    EXPECT_EQ(messages.sensorCount(12), QStringLiteral(" Датчиков 12"));
}

} // namespace
} // namespace vostrand::devices
