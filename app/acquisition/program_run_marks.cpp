/*
 * Sets a sensor's status text and program icons after a pass. For a sensor that is not monitored,
 * it stores the plain setpoint text and clears the row icon. For a monitored program regulator
 * channel, it reads the channel's program words, builds the status through ProgramStatus, and,
 * when an icon results, stores that icon in the row and in the owning device's channel.
 */
#include "acquisition/program_run_marks.h"

#include "acquisition/program_status.h"

namespace vostrand::acquisition {

using core::DeviceRecord;
using core::SensorRecord;

void ProgramRunMarks::apply(core::Station& station, int sensorIndex, const DeviceRecord& device,
                            const SensorListOptions& options, SensorRow& row)
{
    core::SensorTable& sensors = station.sensors();
    const SensorRecord& sensor = sensors.at(sensorIndex);
    // Monitoring needs the option turned on, a program regulator device, and a channel number on
    // the sensor.
    const bool monitored =
        options.monitorPrograms && device.Regtype == DeviceRecord::kProgramRegulator && sensor.Can;
    QString setpointText = SensorListRows::setpointText(sensor, device.Err == 0, options);
    if (!monitored) {
        row.programIcon.reset();
        sensors.edit(sensorIndex,
                     [&setpointText](SensorRecord& s) { s.StatusText = setpointText; });
        return;
    }
    const int can = *sensor.Can;
    const ProgramWords words = ProgramWords::ofChannel(device, can);
    const double mas = sensor.Mas;
    // When setpoints are not polled, the setpoint part comes from the computed S5 word instead.
    if (!options.readSetpoint)
        setpointText =
            ProgramStatus::computedSetpointText(words, mas, sensor.CanType, options.format);
    const QString status = ProgramStatus::text(words, mas, setpointText);
    sensors.edit(sensorIndex, [&status](SensorRecord& s) { s.StatusText = status; });
    if (const auto icon = ProgramStatus::icon(words)) {
        row.programIcon = *icon;
        // A channel beyond the device's arrays still gets the row icon but no device icon.
        if (static_cast<std::size_t>(can) < DeviceRecord::kMaxChannels) {
            const int owner = *sensor.Ind;
            station.devices().edit(owner, [can, icon](DeviceRecord& d) {
                d.ProgramIcon[static_cast<std::size_t>(can)] = *icon;
            });
        }
    }
}

} // namespace vostrand::acquisition
