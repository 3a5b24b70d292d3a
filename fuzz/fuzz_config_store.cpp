// Any bytes as the INI configuration file, loaded into a station (tables, search parameters,
// settings, the math constants and the window layout), saved back into the same file as the
// program does at exit, and loaded again. The loaded tables keep their bounds and links, and
// the second load gives exactly what the first one did.
#include "core/config_store.h"
#include "core/station.h"
#include "fuzz_input.h"
#include "temp_folder.h"

#include <chrono>
#include <filesystem>

namespace {

using namespace vostrand;
using core::DeviceRecord;
using core::SensorRecord;
using core::Station;

constexpr int kMostSavedRecords = 16;

QString number(double value)
{
    return QString::number(value, 'g', 17);
}

QString optional(const std::optional<qint16>& value)
{
    return value ? QString::number(*value) : QStringLiteral("none");
}

// Every persisted field of a device, as text.
QStringList persisted(const DeviceRecord& d)
{
    QStringList fields{d.Name, d.NetAdress, d.Port, d.BaudRate, d.IP, d.IPPort};
    for (const qint16 value : {d.Canals, d.Prot, d.Modbus, d.Lumirex, d.Regtype, d.Prcount,
                               d.Prtype, d.Sttype, d.FirstPr, d.Pidtype, d.timer_in, d.alarm_in,
                               d.Zon, d.Err, d.ParamFromDriver, d.stim, d.sti})
        fields << QString::number(value);
    fields << QString::number(d.YesRJ45) << QString::number(d.ybase);
    for (const double value : {d.lti, d.rti, d.ltim, d.rtim})
        fields << number(value);
    for (std::size_t r = 0; r < core::RegisterMap::kSize; ++r)
        fields << QString::number(d.registers.at(static_cast<core::RegisterMap::Entry>(r)));
    return fields;
}

QStringList persisted(const SensorRecord& s)
{
    QStringList fields{s.Name, s.Adr, s.Dimension};
    for (const int value : {int(s.Aktiv), int(s.AktivBase), int(s.Protocol), int(s.CanType),
                            int(s.Dopusk), int(s.Sluj), int(s.Period)})
        fields << QString::number(value);
    return fields << number(static_cast<double>(s.Mas)) << number(s.aTim) << optional(s.Can)
                  << optional(s.Ind);
}

QStringList persisted(const Station& station)
{
    QStringList fields;
    for (const DeviceRecord& device : station.devices().records())
        fields << persisted(device);
    for (const SensorRecord& sensor : station.sensors().records())
        fields << persisted(sensor);
    for (const core::SettingDefinition& setting : core::Settings::definitions())
        fields << station.settings().text(setting.key);
    return fields << station.mathConstants();
}

// A sensor is linked to a device of its address, or to none and switched off.
void checkTables(const Station& station)
{
    const core::DeviceTable& devices = station.devices();
    FUZZ_CHECK(devices.Devcount() <= core::DeviceTable::kCapacity &&
               station.sensors().SensCount() <= core::SensorTable::kCapacity);
    for (const DeviceRecord& device : devices.records())
        FUZZ_CHECK(device.Canals >= 0 && device.Canals <= qint16(DeviceRecord::kMaxChannels));
    for (int s = 0; s < station.sensors().SensCount(); ++s) {
        const SensorRecord& sensor = station.sensors().at(s);
        if (sensor.Ind)
            FUZZ_CHECK(station.sensors().ownerOf(s, devices) == *sensor.Ind);
        else
            FUZZ_CHECK(!sensor.Aktiv && !devices.FindDeviceByAddress(sensor.Adr));
    }
}

Station loaded(const core::ConfigStore& store)
{
    Station station{QStringLiteral("/documents")};
    store.loadSettings(station);
    store.loadDevicesAndSensors(station);
    store.installPath();
    return station;
}

// The settings layer keeps a file it read and reads it again only when its size or time
// changed: every input gets a time of its own, so the file name can stay the same.
void writeInput(const std::filesystem::path& path, const QByteArray& bytes)
{
    static std::filesystem::file_time_type time = std::filesystem::file_time_type::clock::now();
    time -= std::chrono::seconds(1);
    vostrand::testing::writeFileBytes(path, bytes.toStdString());
    std::filesystem::last_write_time(path, time);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const vostrand::testing::TempFolder folder;
    const auto path = folder / "config.ini";
    fuzzing::FuzzInput in(data, size);
    writeInput(path, in.rest());
    const core::ConfigStore store(QString::fromStdString(path.string()));

    const Station first = loaded(store);
    checkTables(first);
    // Saving full tables takes long; their round trip has a test of its own.
    if (first.devices().Devcount() > kMostSavedRecords ||
        first.sensors().SensCount() > kMostSavedRecords)
        return 0;
    FUZZ_CHECK(store.saveSettings(first).ok && store.saveDevicesAndSensors(first).ok);
    const Station second = loaded(store);
    FUZZ_CHECK(persisted(second) == persisted(first));
    FUZZ_CHECK(second.scan() == first.scan() && second.windowLayout() == first.windowLayout());
    return 0;
}
