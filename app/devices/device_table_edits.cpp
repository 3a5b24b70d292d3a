/*
 * Builds and removes rows of the station's device and sensor tables. Adding goes through
 * refusalFor, which checks capacity, a free address and the channel count. It then calls newDevice
 * and, for each channel, newSensor, and finishes in append, which adds the device with all its
 * sensors or nothing and then applies the device's parameter file if there is one. Deleting
 * rebuilds both tables from copies: each sensor's Ind becomes its device's new row, and an old
 * sensor record is kept wherever its address and channel match.
 */
#include "devices/device_table_edits.h"

#include "core/date_time.h"
#include "core/lang.h"
#include "core/station.h"
#include "devices/device_parameter_file.h"

#include <algorithm>

namespace vostrand::devices {

namespace {

const QString kDefaultUnits = QStringLiteral("°C");
const QString kLumirexUnits = QStringLiteral("мм.рт.ст.");
const QString kDefaultBaudRate = QStringLiteral("9600");
const QString kDefaultIp = QStringLiteral("192.168.1.4");
const QString kDefaultIpPort = QStringLiteral("502");
constexpr qint16 kServiceZone = 32000;
constexpr int kMaxChannels = static_cast<int>(core::DeviceRecord::kMaxChannels);

// NetAdress is read as hexadecimal: "0A" gives 10 and "FF" gives 255. Text that is no hex number
// gives null, which matches no address.
std::optional<int> addressOf(QStringView netAdress)
{
    bool ok = false;
    const int value = netAdress.toInt(&ok, 16);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// What a fresh sensor is before a survivor's record or a descriptor fills it in.
core::SensorRecord freshSensor(const QString& name, const QString& netAdress, int channel,
                               int deviceIndex, int period)
{
    // Can is the channel index and Ind is the device's row; the parameter file finds a device's
    // sensors by these two fields.
    core::SensorRecord sensor;
    sensor.Name = name;
    sensor.Aktiv = true;
    sensor.Adr = netAdress;
    sensor.Protocol = 1;
    sensor.Dimension = kDefaultUnits;
    sensor.CanType = 1;
    sensor.Mas = 0.1f;
    sensor.Dopusk = 0;
    sensor.Period = period;
    // Stored in the database like the sensors that a device search or a rebuild makes.
    sensor.AktivBase = true;
    // Sluj gets the same 32000 that newDevice puts in Zon.
    sensor.Sluj = kServiceZone;
    sensor.aTim = 0.0;
    sensor.Can = static_cast<qint16>(channel);
    sensor.Ind = static_cast<qint16>(deviceIndex);
    return sensor;
}

// A result with only the refusal set: no device index and no parameter file.
AddDeviceResult refused(AddRefusal refusal)
{
    AddDeviceResult result;
    result.refusal = refusal;
    return result;
}

} // namespace

const QString DeviceTableEdits::kMathName = QStringLiteral("Mathematics");

bool DeviceTableEdits::atCapacity(const core::Station& station)
{
    // A full table of either kind refuses the add before the address or the channel count is
    // looked at.
    return station.sensors().SensCount() >= kSensorLimit ||
           station.devices().Devcount() >= kDeviceLimit;
}

std::optional<int> DeviceTableEdits::findByAddress(const core::DeviceTable& devices, int address)
{
    // Linear scan that returns the first row whose NetAdress parses to the address; a row whose
    // address cannot be parsed never matches.
    for (int i = 0; i < devices.Devcount(); ++i) {
        if (addressOf(devices.at(i).NetAdress) == address)
            return i;
    }
    return std::nullopt;
}

AddDeviceResult DeviceTableEdits::addDevice(core::Station& station, const DeviceRequest& request,
                                            const IdentificationResult& identification,
                                            const core::TextTable& texts)
{
    // The station is changed only when identification succeeded and refusalFor raises no
    // objection.
    if (!identification.identified())
        return refused(AddRefusal::NotIdentified);
    const int count = identification.channelCount;
    if (const AddRefusal refusal = refusalFor(station, request.address, count);
        refusal != AddRefusal::None)
        return refused(refusal);

    // A device that told no model is named by the No_name text, so its parameter file is looked
    // for under that name.
    const QString model = identification.model.value_or(texts.text(u"No_name"));
    core::DeviceRecord device = newDevice(request, model, count);
    // The Lumirex kind comes from the model text, and the regulator fields come from the layout
    // that identification decoded.
    device.Lumirex = lumirexOf(model);
    device.Regtype = identification.layout.Regtype;
    device.Prcount = identification.layout.Prcount;
    device.Prtype = identification.layout.Prtype;
    device.Sttype = identification.layout.Sttype;
    device.Pidtype = identification.layout.Pidtype;

    // The new device is appended last, so its row index is the current count, and each sensor gets
    // it as Ind before the device exists.
    const int deviceIndex = station.devices().Devcount();
    std::vector<core::SensorRecord> sensors;
    for (int c = 0; c < count; ++c) {
        core::SensorRecord sensor = newSensor(station, request, c, deviceIndex);
        sensor.Name = sensorName(texts, request.address, c);
        const auto descriptors = identification.descriptors.size();
        // Descriptor values replace the defaults only when the device reports descriptor support
        // and has a descriptor for this channel; with 8 channels and 6 descriptors, channels 7 and
        // 8 keep °C, type 1 and scale 0.1.
        if (identification.descriptorSupport && static_cast<std::size_t>(c) < descriptors) {
            const ChannelDescriptor& descriptor =
                identification.descriptors[static_cast<std::size_t>(c)];
            // Can comes from the descriptor, so it can differ from the channel index c.
            sensor.Can = descriptor.can;
            sensor.Dimension = descriptor.units();
            sensor.CanType = descriptor.dataType;
            sensor.Mas = descriptor.scale;
        }
        sensors.push_back(std::move(sensor));
    }
    return append(station, std::move(device), sensors);
}

AddDeviceResult DeviceTableEdits::addMathDevice(core::Station& station,
                                                const DeviceRequest& request,
                                                const core::TextTable& texts)
{
    const int count = request.formulaCount;
    // Checked at address 255, so a station that already has a math device refuses a second one as
    // a duplicate address; refusalFor also rejects a negative formula count.
    if (const AddRefusal refusal = refusalFor(station, DeviceRequest::kMathAddress, count);
        refusal != AddRefusal::None)
        return refused(refusal);
    DeviceRequest math = request;
    math.link = DeviceLink::Math;
    math.address = DeviceRequest::kMathAddress;
    math.protocol = core::LinkProtocol::ModbusAscii; // never used: the device has no link
    core::DeviceRecord device = newDevice(math, kMathName, count);

    const int deviceIndex = station.devices().Devcount();
    std::vector<core::SensorRecord> sensors;
    for (int c = 0; c < count; ++c) {
        core::SensorRecord sensor = newSensor(station, math, c, deviceIndex);
        // Names come from the formula list in order; channels past its end get the Formula text
        // and a number counted from 1, so the third of three channels with two names ends in " 3".
        sensor.Name = c < request.formulas.size()
                          ? request.formulas.at(c)
                          : texts.text(u"Formula") + QLatin1Char(' ') + QString::number(c + 1);
        sensors.push_back(std::move(sensor));
    }
    return append(station, std::move(device), sensors);
}

DeleteResult DeviceTableEdits::deleteDevices(core::Station& station,
                                             const std::vector<int>& indexes,
                                             const core::TextTable& texts)
{
    // Copies are taken first, because both tables are cleared below and survivors are looked up in
    // the old sensor list.
    const std::vector<core::DeviceRecord> oldDevices = station.devices().records();
    const std::vector<core::SensorRecord> oldSensors = station.sensors().records();
    const int period = station.settings().pollingPeriodS();

    std::vector<core::DeviceRecord> kept;
    // Kept devices stay in their old order; an index that is out of range or given twice has no
    // further effect.
    for (int i = 0; i < static_cast<int>(oldDevices.size()); ++i) {
        if (std::find(indexes.begin(), indexes.end(), i) == indexes.end())
            kept.push_back(oldDevices[static_cast<std::size_t>(i)]);
    }

    core::SensorTable& sensors = station.sensors();
    sensors.clear();
    // Sensors are rebuilt first, with Ind set to n, the device's position among the kept devices:
    // deleting row 1 of rows 0, 1 and 2 gives the sensors of old row 2 an Ind of 1.
    for (int n = 0; n < static_cast<int>(kept.size()); ++n) {
        const core::DeviceRecord& device = kept[static_cast<std::size_t>(n)];
        const int address = addressOf(device.NetAdress).value_or(0);
        for (int c = 0; c < device.Canals; ++c) {
            core::SensorRecord sensor =
                freshSensor(sensorName(texts, address, c), device.NetAdress, c, n, period);
            // The Lumirex units go on the fresh sensor only; a survivor found below keeps its own
            // units.
            if (device.Name.contains(QLatin1String("Lumirex")))
                sensor.Dimension = kLumirexUnits;
            // An old sensor is matched by address and channel number, not by its old Ind, and the
            // first match in the old table is taken.
            const auto old = std::find_if(
                oldSensors.begin(), oldSensors.end(), [&](const core::SensorRecord& candidate) {
                    return candidate.Adr == device.NetAdress && candidate.Can == c;
                });
            if (old != oldSensors.end()) {
                // The survivor keeps its name and settings but takes the new Ind and the fresh Can
                // and Protocol.
                core::SensorRecord survivor = *old;
                survivor.Ind = sensor.Ind;
                survivor.Can = sensor.Can;
                survivor.Protocol = sensor.Protocol;
                sensor = std::move(survivor);
            }
            // A configuration with more channels than the table holds keeps what fits.
            if (!sensors.append(std::move(sensor)))
                break;
        }
    }

    // The device table is refilled after the sensors, in the same order that gave each sensor its
    // Ind.
    core::DeviceTable& devices = station.devices();
    devices.clear();
    for (core::DeviceRecord& device : kept) {
        if (!devices.append(std::move(device)))
            break; // cannot happen: fewer devices than before
    }

    DeleteResult result;
    // Counted from the tables, so an index that names no row is not counted as removed.
    result.removedDevices = static_cast<int>(oldDevices.size()) - devices.Devcount();
    result.sensorCount = sensors.SensCount();
    // Tells the caller whether a device still sits at the math address after the deletion.
    result.mathDeviceRemains = devices.FindDeviceByAddress(core::kMathNetAdress).has_value();
    return result;
}

qint16 DeviceTableEdits::lumirexOf(QStringView model)
{
    // Zero unless the model contains "Lumirex". Then "ВТ" gives 1 and "ВИТ" gives 2, and the later
    // test wins when both appear: "Lumirex ВТ" gives 1 and "Lumirex ВИТ" gives 2.
    qint16 kind = 0;
    if (!model.contains(u"Lumirex"))
        return kind;
    if (model.contains(u"ВТ"))
        kind = 1;
    if (model.contains(u"ВИТ"))
        kind = 2;
    return kind;
}

QString DeviceTableEdits::sensorName(const core::TextTable& texts, int address, int channel)
{
    // The address is written in decimal and the channel counted from 1: address 10 with channel 0
    // gives the Sens text followed by " 10.1".
    return texts.text(u"Sens") + QLatin1Char(' ') + QString::number(address) + QLatin1Char('.') +
           QString::number(channel + 1);
}

AddRefusal DeviceTableEdits::refusalFor(const core::Station& station, int address, int channelCount)
{
    // The checks run in this order, so a full station reports Capacity even when the address is
    // also taken.
    if (atCapacity(station))
        return AddRefusal::Capacity;
    if (findByAddress(station.devices(), address))
        return AddRefusal::DuplicateAddress;
    // A negative count is also reported as too many channels.
    if (channelCount < 0 || channelCount > kMaxChannels)
        return AddRefusal::TooManyChannels;
    // Whole or not at all: a device whose channels would run past the table is refused.
    if (station.sensors().SensCount() + channelCount > core::SensorTable::kCapacity)
        return AddRefusal::Capacity;
    return AddRefusal::None;
}

core::DeviceRecord DeviceTableEdits::newDevice(const DeviceRequest& request, const QString& name,
                                               int channelCount)
{
    // Every field is set here; the regulator fields take RegulatorLayout's defaults, which
    // addDevice and DeviceSearch::foundRecord overwrite with identified values.
    core::DeviceRecord device;
    device.Name = name;
    device.NetAdress = request.netAdress();
    device.Canals = static_cast<qint16>(channelCount);
    device.setProtocol(request.protocol);
    device.Lumirex = 0;
    const RegulatorLayout defaults;
    device.Regtype = defaults.Regtype;
    device.Prcount = defaults.Prcount;
    device.Prtype = defaults.Prtype;
    device.Sttype = defaults.Sttype;
    device.Pidtype = defaults.Pidtype;
    device.FirstPr = 0;
    device.timer_in = 0;
    device.alarm_in = 0;
    device.Zon = kServiceZone;
    // A TCP device gets no port name and the default baud rate, but its own host and port; any
    // other link, the math device included, keeps the serial port and gets the default IP address
    // and port 502.
    const bool tcp = request.link == DeviceLink::Tcp;
    device.Port = tcp ? QString() : request.serial.portName;
    // A serial baud rate of zero or less also falls back to "9600".
    device.BaudRate = tcp || request.serial.baudRate <= 0
                          ? kDefaultBaudRate
                          : QString::number(request.serial.baudRate);
    device.IP = tcp ? request.tcp.host : kDefaultIp;
    device.IPPort = tcp ? QString::number(request.tcp.port) : kDefaultIpPort;
    device.YesRJ45 = tcp;
    device.registers = core::RegisterMap();
    device.ParamFromDriver = 0;
    device.ltim = 0.0;
    device.rtim = 0.0;
    device.stim = 1;
    device.ybase = false;
    // Both timestamps start at the moment of creation.
    device.lti = core::DateTime::now();
    device.rti = device.lti;
    device.sti = 60;
    return device;
}

core::SensorRecord DeviceTableEdits::newSensor(const core::Station& station,
                                               const DeviceRequest& request, int channel,
                                               int deviceIndex)
{
    // The name is left empty for the caller to set; the period is the station's polling period.
    return freshSensor(QString(), request.netAdress(), channel, deviceIndex,
                       station.settings().pollingPeriodS());
}

AddDeviceResult DeviceTableEdits::append(core::Station& station, core::DeviceRecord device,
                                         const std::vector<core::SensorRecord>& sensors)
{
    // Read before the device is appended, so it is the row the new device will take.
    const int deviceIndex = station.devices().Devcount();
    device.boundTexts(); // the file is looked for by the name as the record keeps it
    // Whole or not at all: a device whose sensors would not all fit is not added.
    if (station.sensors().SensCount() + std::ssize(sensors) > core::SensorTable::kCapacity ||
        !station.devices().append(device))
        return refused(AddRefusal::Capacity);
    // Reached only after the room check passed and the device was appended, so each sensor append
    // is expected to succeed.
    for (const core::SensorRecord& sensor : sensors) {
        [[maybe_unused]] const bool added = station.sensors().append(sensor);
        Q_ASSERT(added); // room was checked above
    }

    AddDeviceResult result;
    // The parameter file is looked for only after both tables hold the new rows, because applying
    // it edits the device at deviceIndex and the sensors whose Ind is deviceIndex.
    const QString dataFolder = station.settings().dataFolder();
    const QString path = DeviceParameterFile::path(dataFolder, device.Name);
    // Without a data folder there is no Options folder to look in (never the working folder).
    const ParameterFileRead read = dataFolder.isEmpty() ? ParameterFileRead{{}, true, std::nullopt}
                                                        : DeviceParameterFile::read(path);
    if (read.file) {
        // The file is applied to the stored row with the AddDevice reader, which reads 20 register
        // entries and may read the protocol code.
        station.devices().edit(deviceIndex, [&](core::DeviceRecord& added) {
            read.file->apply(added, station.sensors(), deviceIndex,
                             DeviceParameterFile::Reader::AddDevice);
        });
        result.parameterFile = path;
    } else if (!read.notFound) {
        result.parameterFileError = read.result;
    }
    result.deviceIndex = deviceIndex;
    return result;
}

} // namespace vostrand::devices
