/*
 * Takes the devices a search found into the station's device and sensor tables, in two phases.
 * makeJob builds a Bus job with one step per found channel. Each step reads two descriptor
 * registers and stores the decoded descriptor, under m_mutex, in m_descriptors, which the
 * constructor sizes parallel to m_found. apply then runs on the tables' thread. For each found
 * device it refreshes the last listed device with the same NetAdress, or appends the device, and
 * matches or creates sensors by address and channel, overlaying any descriptor that was read.
 * Finally it applies the parameter file of every listed device.
 */
#include "devices/search_acceptance.h"

#include "comm/bus.h"
#include "comm/bus_job.h"
#include "comm/modbus_exchanges.h"
#include "core/station.h"
#include "devices/device_identification.h"
#include "devices/device_parameter_file.h"
#include "devices/device_table_edits.h"
#include "devices/identification_mode.h"

namespace vostrand::devices {

namespace {

// Sensors created while refreshing a listed device start with these units. Sensors of an appended
// device start with Units::kUnknown instead.
const QString kDefaultUnits = QStringLiteral("°C");
constexpr qint16 kServiceZone = 32000;

// The last listed device, in table order, with the address.
std::optional<int> lastDeviceWith(const core::DeviceTable& devices, const QString& netAdress)
{
    // The search runs from the end, so when two listed devices share an address, the later one is
    // refreshed.
    for (int i = devices.Devcount() - 1; i >= 0; --i) {
        if (devices.at(i).NetAdress == netAdress)
            return i;
    }
    return std::nullopt;
}

// Finds the first sensor whose address text and channel both match. Names, zones and other fields
// are ignored.
std::optional<int> sensorOf(const core::SensorTable& sensors, const QString& netAdress, int channel)
{
    for (int i = 0; i < sensors.SensCount(); ++i) {
        const core::SensorRecord& sensor = sensors.at(i);
        if (sensor.Adr == netAdress && sensor.Can == channel)
            return i;
    }
    return std::nullopt;
}

// Builds a fresh sensor for channel `channel`, named from the found device's decimal address. Ind
// holds the device's table index. The type and scale defaults here are what is kept when no
// descriptor was read.
core::SensorRecord newSensor(const SearchTexts& texts, const FoundDevice& found, int channel,
                             int deviceIndex, int period, const QString& units)
{
    core::SensorRecord sensor;
    sensor.Name = DeviceTableEdits::sensorName(texts.table(), found.address, channel);
    sensor.Aktiv = true;
    sensor.Adr = found.record.NetAdress;
    sensor.Protocol = 1;
    sensor.CanType = 1;
    sensor.Dimension = units;
    sensor.Mas = 0.1f;
    sensor.Dopusk = 0;
    sensor.Period = period;
    sensor.AktivBase = true;
    sensor.Sluj = kServiceZone;
    sensor.aTim = 0.0;
    sensor.Can = static_cast<qint16>(channel);
    sensor.Ind = static_cast<qint16>(deviceIndex);
    return sensor;
}

} // namespace

// One empty slot per channel; a negative Canals gives none. Slots stay null until a job step fills
// them.
SearchAcceptance::SearchAcceptance(std::vector<FoundDevice> found, int serviceZone)
    : m_found(std::move(found))
    , m_serviceZone(serviceZone)
{
    for (const FoundDevice& device : m_found)
        m_descriptors.emplace_back(
            static_cast<std::size_t>(std::max<int>(device.record.Canals, 0)));
}

// Each step captures `self`, so the object outlives the job. Steps return true even when a read
// fails, so one silent channel does not stop the job. For example, devices with 4 and 8 channels
// give 12 steps.
std::shared_ptr<comm::BusJob> SearchAcceptance::makeJob(std::shared_ptr<SearchAcceptance> self)
{
    auto job = std::make_shared<comm::BusJob>(comm::BusJob::Kind::Long,
                                              QStringLiteral("channel descriptors"));
    for (std::size_t device = 0; device < self->m_found.size(); ++device) {
        for (int channel = 0; channel < self->m_found[device].record.Canals; ++channel) {
            job->addStep([self, device, channel](comm::Bus& bus) {
                self->readDescriptor(bus, device, channel);
                return true;
            });
        }
    }
    return job;
}

std::optional<ChannelDescriptor> SearchAcceptance::descriptor(std::size_t device, int channel) const
{
    // Locked because job steps may write while the dialog reads. An index out of range reads as
    // null.
    const std::lock_guard lock(m_mutex);
    if (device >= m_descriptors.size() || channel < 0 ||
        static_cast<std::size_t>(channel) >= m_descriptors[device].size())
        return std::nullopt;
    return m_descriptors[device][static_cast<std::size_t>(channel)];
}

void SearchAcceptance::readDescriptor(comm::Bus& bus, std::size_t device, int channel)
{
    const core::DeviceRecord& record = m_found[device].record;
    const comm::SerialEndpoint line{record.Port, record.BaudRate.toInt()};
    // If the port cannot be used, the slot stays null and applyDescriptor leaves the sensor as it
    // was.
    if (!bus.usePort(line))
        return;
    // The mode sets the framing from the found record's protocol for this one exchange and clears
    // it when the scope ends.
    const IdentificationMode mode(bus, record.protocol());
    comm::ModbusExchanges exchanges(bus, m_unlisted);
    const comm::BlockReply block = exchanges.ReadRegisters(
        record.NetAdress,
        core::channelRegister(core::IdentificationRegisters::kDescriptor, channel), 2);
    if (!block.good())
        return;
    const ChannelDescriptor read =
        DeviceIdentification::descriptorOf(channel, block.registers(), m_serviceZone);
    // Only the store is locked, not the bus exchange, so readers never wait on the line.
    const std::lock_guard lock(m_mutex);
    m_descriptors[device][static_cast<std::size_t>(channel)] = read;
}

void SearchAcceptance::applyDescriptor(core::SensorRecord& sensor, std::size_t device,
                                       int channel) const
{
    // A failed read leaves what the sensor had.
    if (const auto read = descriptor(device, channel)) {
        sensor.Dimension = read->units();
        sensor.CanType = read->dataType;
        sensor.Mas = read->scale;
    }
}

AcceptResult SearchAcceptance::apply(core::Station& station, const SearchTexts& texts) const
{
    AcceptResult result;
    for (std::size_t found = 0; found < m_found.size(); ++found) {
        const auto listed = lastDeviceWith(station.devices(), m_found[found].record.NetAdress);
        if (listed) {
            refreshDevice(station, found, *listed, texts, result);
            ++result.devicesRefreshed;
        } else if (appendDevice(station, found, texts, result)) {
            ++result.devicesAdded;
        } else {
            // This stops the loop. Later found devices are neither refreshed nor added, but
            // parameter files and the sensor count below still run.
            break; // the device table is full: no further entry
        }
    }
    applyParameterFiles(station, result);
    result.sensorCountText = texts.sensorCount(station.sensors().SensCount());
    return result;
}

bool SearchAcceptance::refreshDevice(core::Station& station, std::size_t found, int deviceIndex,
                                     const SearchTexts& texts, AcceptResult& result) const
{
    const FoundDevice& entry = m_found[found];
    // The record starts from what the search found. The fields below are copied back from the
    // listed record so that archive and polling state survive.
    core::DeviceRecord record = entry.record;
    const core::DeviceRecord& old = station.devices().at(deviceIndex);
    // What the archive download and the polling keep about the device stays.
    record.ltim = old.ltim;
    record.rtim = old.rtim;
    record.stim = old.stim;
    record.ybase = old.ybase;
    record.Err = old.Err;
    record.YesRJ45 = false;
    station.devices().replace(deviceIndex, record);

    core::SensorTable& sensors = station.sensors();
    const int period = station.settings().pollingPeriodS();
    // Existing sensors keep their name, zones and period. Only the descriptor fields, Can and Ind
    // change, and Ind follows the device's current index.
    for (int channel = 0; channel < record.Canals; ++channel) {
        if (const auto index = sensorOf(sensors, record.NetAdress, channel)) {
            sensors.edit(*index, [&](core::SensorRecord& sensor) {
                applyDescriptor(sensor, found, channel);
                sensor.Can = static_cast<qint16>(channel);
                sensor.Ind = static_cast<qint16>(deviceIndex);
            });
            continue;
        }
        core::SensorRecord sensor =
            newSensor(texts, entry, channel, deviceIndex, period, kDefaultUnits);
        applyDescriptor(sensor, found, channel);
        if (!sensors.append(std::move(sensor))) {
            result.limitText = texts.sensorLimit();
            // Sensor-table overflow ends this device's channels, but the device still counts as
            // refreshed, because the function returns true.
            break;
        }
    }
    return true;
}

bool SearchAcceptance::appendDevice(core::Station& station, std::size_t found,
                                    const SearchTexts& texts, AcceptResult& result) const
{
    const FoundDevice& entry = m_found[found];
    // The count before appending is the new device's index. For example, with 3 devices listed it
    // gets index 3.
    const int deviceIndex = station.devices().Devcount();
    if (!station.devices().append(entry.record)) {
        result.limitText = texts.deviceLimit();
        return false;
    }

    core::SensorTable& sensors = station.sensors();
    const int period = station.settings().pollingPeriodS();
    for (int channel = 0; channel < entry.record.Canals; ++channel) {
        if (const auto index = sensorOf(sensors, entry.record.NetAdress, channel)) {
            sensors.edit(*index, [&](core::SensorRecord& sensor) {
                applyDescriptor(sensor, found, channel);
                sensor.Can = static_cast<qint16>(channel);
                sensor.Ind = static_cast<qint16>(deviceIndex);
            });
            continue;
        }
        // Units "?" until the channel's descriptor says otherwise.
        core::SensorRecord sensor =
            newSensor(texts, entry, channel, deviceIndex, period, core::Units::kUnknown);
        applyDescriptor(sensor, found, channel);
        if (!sensors.append(std::move(sensor))) {
            result.limitText = texts.sensorLimit();
            break; // the device's remaining channels are skipped
        }
    }
    return true;
}

// Runs over every listed device, not only the found ones. A missing file is skipped silently, and
// any other read failure is collected.
void SearchAcceptance::applyParameterFiles(core::Station& station, AcceptResult& result)
{
    const QString dataFolder = station.settings().dataFolder();
    // Without a data folder there is no Options folder to look in (never the working folder).
    if (dataFolder.isEmpty())
        return;
    core::DeviceTable& devices = station.devices();
    for (int i = 0; i < devices.Devcount(); ++i) {
        const QString path = DeviceParameterFile::path(dataFolder, devices.at(i).Name);
        const ParameterFileRead read = DeviceParameterFile::read(path);
        if (!read.file) {
            if (!read.notFound)
                result.unreadableFiles.push_back(read.result);
            continue;
        }
        devices.edit(i, [&](core::DeviceRecord& device) {
            read.file->apply(device, station.sensors(), i,
                             DeviceParameterFile::Reader::DeviceSearch);
        });
        // Devices that share a name resolve to the same path, which is listed only once.
        if (!result.filesUsed.contains(path))
            result.filesUsed << path;
    }
}

} // namespace vostrand::devices
