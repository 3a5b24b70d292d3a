/*
 * Tests the add-device form and the device deletion list. AddDeviceForm maps a link and a combo
 * index to a protocol code. It then turns the form's text fields into a device request or an
 * error, and math devices take a formula count that falls back to one with a notice.
 * DeviceDeletion builds the rows of a deletion list from a device table and removes marked
 * devices, and the sensors tied to them, from a Station.
 */
#include "core/station.h"
#include "devices/add_device_form.h"
#include "devices/device_deletion.h"

#include <gtest/gtest.h>

namespace vostrand::devices {
namespace {

TEST(AddDeviceForm, protocolItemsMapToTheirCodesByLink)
{
    EXPECT_EQ(AddDeviceForm::protocolItems(DeviceLink::Serial),
              (QStringList{"Modbus ASCII", "Modbus RTU", "Vostrand"}));
    EXPECT_EQ(AddDeviceForm::protocolItems(DeviceLink::Tcp).at(2), QStringLiteral("Modbus TCP/IP"));
    // Math devices have no protocol list at all.
    EXPECT_TRUE(AddDeviceForm::protocolItems(DeviceLink::Math).isEmpty());

    // Index 2 means a different protocol per link, Maker on serial and ModbusTcp on TCP, but index
    // 1 is ModbusRtu on both.
    EXPECT_EQ(AddDeviceForm::protocolCode(DeviceLink::Serial, 2), core::LinkProtocol::Maker);
    EXPECT_EQ(AddDeviceForm::protocolCode(DeviceLink::Tcp, 2), core::LinkProtocol::ModbusTcp);
    EXPECT_EQ(AddDeviceForm::protocolCode(DeviceLink::Tcp, 1), core::LinkProtocol::ModbusRtu);
    // An index outside the list, whether negative or one past the end, gives an empty optional
    // rather than a code.
    EXPECT_FALSE(AddDeviceForm::protocolCode(DeviceLink::Serial, -1));
    EXPECT_FALSE(AddDeviceForm::protocolCode(DeviceLink::Tcp, 3));
    // After a link switch the protocol combo lands on index 1 for serial (Modbus RTU) and on index
    // 0 for TCP.
    EXPECT_EQ(AddDeviceForm::protocolIndexOnSwitch(DeviceLink::Serial), 1);
    EXPECT_EQ(AddDeviceForm::protocolIndexOnSwitch(DeviceLink::Tcp), 0);
}

// Valid serial fields: link index 0 is serial, protocol index 2 gives Maker, and the address is
// decimal text.
AddDeviceFields serialFields()
{
    AddDeviceFields fields;
    fields.linkIndex = 0;
    fields.portName = QStringLiteral("/tmp/ttySIM0");
    fields.baudRate = QStringLiteral("19200");
    fields.protocolIndex = 2;
    fields.address = QStringLiteral("7");
    return fields;
}

TEST(AddDeviceForm, fieldsMakeTheRequestOfTheirLink)
{
    const AddDeviceFormResult serial = AddDeviceForm::request(serialFields(), core::TextTable());
    ASSERT_TRUE(serial.request) << serial.error.toStdString();
    EXPECT_EQ(serial.request->link, DeviceLink::Serial);
    EXPECT_EQ(serial.request->address, 7);
    EXPECT_EQ(serial.request->protocol, core::LinkProtocol::Maker);
    EXPECT_EQ(serial.request->serial, (comm::SerialEndpoint{"/tmp/ttySIM0", 19200}));

    // Only the link and the IP fields change, so the same protocol index 2 now resolves to
    // ModbusTcp.
    AddDeviceFields ip = serialFields();
    ip.linkIndex = 1;
    ip.ipAddress = QStringLiteral("127.0.0.1");
    ip.ipPort = QStringLiteral("1502");
    const AddDeviceFormResult tcp = AddDeviceForm::request(ip, core::TextTable());
    ASSERT_TRUE(tcp.request);
    EXPECT_EQ(tcp.request->protocol, core::LinkProtocol::ModbusTcp);
    EXPECT_EQ(tcp.request->tcp, (comm::TcpEndpoint{"127.0.0.1", 1502}));
}

TEST(AddDeviceForm, fieldsThatCannotBeUsedAreRefusedWithAReason)
{
    // Each variant breaks one field: a port name of blanks only, address 255 on a serial link, and
    // an IP port above 65535.
    AddDeviceFields noPort = serialFields();
    noPort.portName = QStringLiteral("  ");
    AddDeviceFields badAddress = serialFields();
    badAddress.address = QStringLiteral("255");
    AddDeviceFields badIpPort = serialFields();
    badIpPort.linkIndex = 1;
    badIpPort.ipAddress = QStringLiteral("127.0.0.1");
    badIpPort.ipPort = QStringLiteral("70000");
    for (const AddDeviceFields& fields : {noPort, badAddress, badIpPort}) {
        // A refused request carries no request and always a non-empty reason.
        const AddDeviceFormResult result = AddDeviceForm::request(fields, core::TextTable());
        EXPECT_FALSE(result.request);
        EXPECT_FALSE(result.error.isEmpty());
    }
}

TEST(AddDeviceForm, mathDeviceFallsBackToOneFormulaWithANotice)
{
    AddDeviceFields math;
    // Link index 2 is math; unlike the serial case, address 255 is accepted here.
    math.linkIndex = 2;
    math.address = QStringLiteral("255");
    // Only "3" is a usable count; "x", "0" and the empty string each give one formula and a
    // non-empty notice.
    for (const char* text : {"3", "x", "0", ""}) {
        math.formulas = QString::fromLatin1(text);
        const AddDeviceFormResult result = AddDeviceForm::request(math, core::TextTable());
        ASSERT_TRUE(result.request) << text;
        EXPECT_EQ(result.request->address, 255);
        const bool good = math.formulas == QLatin1String("3");
        EXPECT_EQ(result.request->formulaCount, good ? 3 : 1) << text;
        EXPECT_EQ(result.notice.isEmpty(), good) << text;
    }
    // The notice quotes the rejected text and follows it with a carriage return.
    math.formulas = QStringLiteral("x");
    EXPECT_TRUE(AddDeviceForm::request(math, core::TextTable())
                    .notice.startsWith(QStringLiteral("Неверное количество формул x\r")));
}

// Builds a device record from a name, a hex network address and a channel count; other fields keep
// their defaults.
core::DeviceRecord device(const char* name, const char* netAdress, qint16 canals)
{
    core::DeviceRecord record;
    record.Name = QString::fromUtf8(name);
    record.NetAdress = QString::fromLatin1(netAdress);
    record.Canals = canals;
    return record;
}

TEST(DeviceDeletion, rowsShowDecimalAddressesAndCheckTheFocusedDevice)
{
    core::DeviceTable devices;
    EXPECT_TRUE(devices.append(device("TM", "0A", 4)));
    EXPECT_TRUE(devices.append(device("Mathematics", "FF", 2)));
    // Rows show the hex address in decimal with the channel count, so "0A" with 4 channels gives
    // "10 - 4". Only the row whose address equals the focused one is checked, and an empty focus
    // checks none.
    const std::vector<DeletionRow> rows = DeviceDeletion::rows(devices, QStringLiteral("FF"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].caption, QStringLiteral("TM"));
    EXPECT_EQ(rows[0].column, QStringLiteral("10 - 4"));
    EXPECT_FALSE(rows[0].checked);
    EXPECT_EQ(rows[1].column, QStringLiteral("255 - 2"));
    EXPECT_TRUE(rows[1].checked);
    EXPECT_FALSE(DeviceDeletion::rows(devices, QString())[0].checked);
}

TEST(DeviceDeletion, deletesOnlyDevicesStillWhereTheListSawThem)
{
    // Each sensor is tied to its device by address, with Ind set to that device's position.
    core::Station station{QString()};
    EXPECT_TRUE(station.devices().append(device("A", "01", 1)));
    EXPECT_TRUE(station.devices().append(device("B", "02", 1)));
    for (int d = 0; d < 2; ++d) {
        core::SensorRecord sensor;
        sensor.Name = QStringLiteral("s%1").arg(d);
        sensor.Adr = station.devices().at(d).NetAdress;
        sensor.Can = 0;
        sensor.Ind = static_cast<qint16>(d);
        EXPECT_TRUE(station.sensors().append(sensor));
    }
    // Listed as device 1 at "03": no longer there, so nothing is deleted.
    DeleteResult none = DeviceDeletion::deleteMarked(station, {{1, "03"}}, {});
    EXPECT_EQ(none.removedDevices, 0);
    EXPECT_EQ(station.devices().Devcount(), 2);

    // A mark pairs a list position with the address seen there. Position 0 still holds "01", so
    // device A and its sensor go, and the remaining sensor's Ind drops from 1 to 0 to follow
    // device B's new position.
    const DeleteResult first = DeviceDeletion::deleteMarked(station, {{0, "01"}}, {});
    EXPECT_EQ(first.removedDevices, 1);
    ASSERT_EQ(station.devices().Devcount(), 1);
    EXPECT_EQ(station.devices().at(0).NetAdress, QStringLiteral("02"));
    ASSERT_EQ(station.sensors().SensCount(), 1);
    EXPECT_EQ(station.sensors().at(0).Name, QStringLiteral("s1"));
    EXPECT_EQ(station.sensors().at(0).Ind, 0);
}

} // namespace
} // namespace vostrand::devices
