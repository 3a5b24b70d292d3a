/*
 * Builds the names-table rows of a station's sensors, one per sensor index in order. `keyOf` turns
 * a sensor's address record into the address, channel and `myIndex` the table is keyed by.
 * `stored` swaps values that are not numbers for the no-value mark. `timeOf` takes the poll time
 * of the device that owns the sensor. `of` for one sensor joins these with the sensor's texts,
 * each cut to its column's width.
 */
#include "storage/name_rows.h"

#include "core/date_time.h"
#include "core/sensor_address.h"

#include <cmath>

namespace vostrand::storage {

namespace {

// `Dopusk` is divided by this and rounded half away from zero: 25 gives 3 and 14 gives 1.
constexpr int kDopuskUnits = 10;

// What the names table holds for a name that is not given.
QString orNoName(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("noname") : text;
}

} // namespace

NameRows::Key NameRows::keyOf(const core::SensorRecord& sensor)
{
    // A sensor with no `Can` gets the all-zero key, as does one whose address does not read.
    if (!sensor.Can)
        return {};
    const auto address = core::SensorAddress::fromRecord(sensor.Adr, *sensor.Can);
    if (!address)
        return {};
    // `myIndex` packs device and `can()` together, for example device 5 with can 3 gives 5 × 128 +
    // 3 = 643.
    return {address->deviceAddress(), address->channelNumber(),
            address->deviceAddress() * kIndexPerDevice + address->can()};
}

float NameRows::stored(float value)
{
    // NaN and both infinities become `NO_VALUE`, so only finite numbers reach the tables.
    return std::isfinite(value) ? value : core::NO_VALUE;
}

double NameRows::timeOf(const core::Station& station, int sensorIndex, const QDateTime& fallback)
{
    const auto owner = station.sensors().ownerOf(sensorIndex, station.devices());
    // A sensor with no owning device, or whose device was never polled (invalid `PollTime`), falls
    // back to `fallback`.
    const QDateTime pollTime = owner ? station.devices().at(*owner).PollTime : QDateTime();
    return core::DateTime::toDays(pollTime.isValid() ? pollTime : fallback);
}

NameRow NameRows::of(const core::Station& station, int sensorIndex, bool start,
                     const QDateTime& now)
{
    const core::SensorRecord& sensor = station.sensors().at(sensorIndex);
    const auto owner = station.sensors().ownerOf(sensorIndex, station.devices());
    const Key key = keyOf(sensor);
    NameRow row;
    row.time = timeOf(station, sensorIndex, now);
    row.opros = sensor.Aktiv;
    row.start = start;
    row.adress = key.adress;
    row.canal = key.canal;
    row.myIndex = key.myIndex;
    row.result = stored(sensor.T);
    row.setpoint = stored(sensor.SP);
    row.power = stored(sensor.Pw);
    // Texts are cut to the widths of their varchar columns so that an insert never overflows them.
    row.edin = sensor.Dimension.left(kUnitLength);
    // The name is trimmed before it is cut, so leading spaces do not use up the 32 characters; a
    // blank name is stored as "noname".
    row.name = orNoName(sensor.Name.trimmed().left(kNameLength));
    row.protocol = QStringLiteral("M");
    row.deviceName =
        orNoName(owner ? station.devices().at(*owner).Name.left(kNameLength) : QString());
    row.dopusk = static_cast<int>(std::lround(double(sensor.Dopusk) / kDopuskUnits));
    row.period = QString::number(sensor.Period).left(kPeriodLength);
    return row;
}

std::vector<NameRow> NameRows::of(const core::Station& station, bool start, const QDateTime& now)
{
    std::vector<NameRow> rows;
    // Reserved once, since there is exactly one row per sensor index.
    rows.reserve(static_cast<std::size_t>(station.sensors().SensCount()));
    for (int s = 0; s < station.sensors().SensCount(); ++s)
        rows.push_back(of(station, s, start, now));
    return rows;
}

} // namespace vostrand::storage
