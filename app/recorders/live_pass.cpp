/*
 * Builds one pass's table of polled channels, keyed by device and channel number, and looks
 * channels up by address text. of takes each active sensor of the snapshot that has a channel and
 * copies its three values and units. Where the snapshot has a row at the same position, it also
 * copies that row's texts and icons. find and insert parse the address text into the same key, so
 * filling and querying always agree.
 */
#include "recorders/live_pass.h"

#include "core/date_time.h"
#include "core/sensor_address.h"

namespace vostrand::recorders {

namespace {

quint32 keyOf(const core::SensorAddress& address)
{
    // The device goes in the high 16 bits and the channel in the low 16: device 10, channel 2
    // gives 0x000A0002. The key stays unique as long as the channel number fits in 16 bits.
    return static_cast<quint32>(address.deviceAddress()) << 16 |
           static_cast<quint32>(address.channelNumber());
}

} // namespace

const LivePass::Channel* LivePass::find(QStringView address) const
{
    const auto parsed = core::SensorAddress::parse(address);
    if (!parsed)
        return nullptr;
    const auto found = m_channels.constFind(keyOf(*parsed));
    return found == m_channels.constEnd() ? nullptr : &*found;
}

void LivePass::insert(QStringView address, Channel channel)
{
    // An address that does not parse is dropped without notice, and a key already present is
    // overwritten.
    if (const auto parsed = core::SensorAddress::parse(address))
        m_channels.insert(keyOf(*parsed), std::move(channel));
}

std::optional<LivePass> LivePass::of(const acquisition::StationSnapshot& snapshot)
{
    // A snapshot without a valid pass time yields no pass at all.
    if (!snapshot.passTime.isValid())
        return std::nullopt;
    LivePass pass;
    pass.time = core::DateTime::toDays(snapshot.passTime);
    const core::SensorTable& sensors = snapshot.sensors;
    pass.m_channels.reserve(sensors.SensCount());
    for (int i = 0; i < sensors.SensCount(); ++i) {
        const core::SensorRecord& sensor = sensors.at(i);
        // Inactive sensors and sensors with no channel are skipped.
        if (!sensor.Aktiv || !sensor.Can)
            continue;
        const auto address = core::SensorAddress::fromRecord(sensor.Adr, *sensor.Can);
        if (!address)
            continue;
        Channel channel;
        channel.T = sensor.T;
        channel.SP = sensor.SP;
        channel.Pw = sensor.Pw;
        channel.units = sensor.Dimension;
        // Rows are matched to sensors by position; a sensor past the end of rows keeps empty texts
        // and the default icons.
        if (static_cast<std::size_t>(i) < snapshot.rows.size()) {
            const acquisition::SensorRow& row = snapshot.rows[static_cast<std::size_t>(i)];
            channel.signalText = row.signal;
            channel.setpointText = row.setpoint;
            channel.powerText = row.power;
            channel.stateIcon = row.icon;
            channel.programIcon = row.programIcon;
        }
        pass.m_channels.insert(keyOf(*address), std::move(channel));
    }
    return pass;
}

} // namespace vostrand::recorders
