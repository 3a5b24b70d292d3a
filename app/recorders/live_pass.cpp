#include "recorders/live_pass.h"

#include "core/date_time.h"
#include "core/sensor_address.h"

namespace vostrand::recorders {

std::optional<LivePass> LivePass::of(const acquisition::StationSnapshot& snapshot)
{
    if (!snapshot.passTime.isValid())
        return std::nullopt;
    LivePass pass;
    pass.time = core::DateTime::toDays(snapshot.passTime);
    const core::SensorTable& sensors = snapshot.sensors;
    pass.channels.reserve(sensors.SensCount());
    for (int i = 0; i < sensors.SensCount(); ++i) {
        const core::SensorRecord& sensor = sensors.at(i);
        if (!sensor.Aktiv)
            continue;
        const QString address = core::SensorAddress::textOf(sensor);
        if (address.isEmpty())
            continue;
        Channel channel;
        channel.T = sensor.T;
        channel.SP = sensor.SP;
        channel.Pw = sensor.Pw;
        channel.units = sensor.Dimension;
        if (static_cast<std::size_t>(i) < snapshot.rows.size()) {
            const acquisition::SensorRow& row = snapshot.rows[static_cast<std::size_t>(i)];
            channel.signalText = row.signal.trimmed();
            channel.setpointText = row.setpoint.trimmed();
            channel.powerText = row.power.trimmed();
            channel.stateIcon = row.icon;
            channel.programIcon = row.programIcon;
        }
        pass.channels.insert(address, std::move(channel));
    }
    return pass;
}

} // namespace vostrand::recorders
