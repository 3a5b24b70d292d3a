/*
 * Sets the rules for a sensor's storage period in seconds. A period is a positive multiple of the
 * polling period, capped at the qint32 maximum, and typed text and '+'/'-' steps both go through
 * round(). The choice list copies each sensor's index, address, channel, shown period and storage
 * flag for editing. Applying the list writes back only where the sensor at that index still has
 * the same address and channel.
 */
#include "shell/storage_period.h"

#include "core/sensor_table.h"
#include "core/settings.h"

#include <algorithm>
#include <limits>

namespace vostrand::shell {

namespace {

constexpr qint64 kMaxPeriod = std::numeric_limits<qint32>::max();

} // namespace

int StoragePeriod::round(qint64 seconds, int pollingPeriodS)
{
    // A polling period below 1 counts as 1. Rounding goes down to a multiple but never below one
    // period: 25 s with a 10 s poll gives 20, and 0 or a negative value gives 10.
    const qint64 period = std::max(pollingPeriodS, 1);
    const qint64 bounded = std::clamp<qint64>(seconds, 0, kMaxPeriod);
    const qint64 multiple = bounded / period * period;
    return static_cast<int>(std::max(multiple, period));
}

int StoragePeriod::shown(qint32 storedPeriod, int pollingPeriodS)
{
    // The shown value is the stored one raised to at least one polling period, without rounding it
    // to a multiple.
    return std::max(storedPeriod, static_cast<qint32>(std::max(pollingPeriodS, 1)));
}

std::optional<int> StoragePeriod::parse(const QString& text, int pollingPeriodS)
{
    const QString trimmed = text.trimmed();
    // Only digits are accepted, so a sign, a separator or an inner space makes the text invalid.
    if (trimmed.isEmpty() ||
        !std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    bool ok = false;
    const qulonglong value = trimmed.toULongLong(&ok);
    // A run of digits too long for any number is still a very long period.
    const qint64 seconds =
        ok ? static_cast<qint64>(std::min<qulonglong>(value, kMaxPeriod)) : kMaxPeriod;
    return round(seconds, pollingPeriodS);
}

int StoragePeriod::step(int seconds, int direction, int pollingPeriodS)
{
    const qint64 period = std::max(pollingPeriodS, 1);
    // A step moves by one polling period and is rounded again. With a 10 s poll, '-' from 20 gives
    // 10, and a further '-' stays at 10.
    return round(static_cast<qint64>(seconds) + (direction < 0 ? -period : period), pollingPeriodS);
}

StoragePeriod::Key StoragePeriod::classify(QChar typed)
{
    if (typed == u'+')
        return Key::Increase;
    // U+2212, the typographic minus sign, is treated like '-'.
    if (typed == u'-' || typed == QChar(0x2212))
        return Key::Decrease;
    if (typed.isDigit())
        return Key::Digit;
    return Key::Ignored;
}

std::vector<StoragePeriodChoice> storagePeriodChoices(const core::SensorTable& sensors,
                                                      int pollingPeriodS)
{
    std::vector<StoragePeriodChoice> choices;
    choices.reserve(sensors.records().size());
    for (int i = 0; i < sensors.SensCount(); ++i) {
        const core::SensorRecord& sensor = sensors.at(i);
        choices.push_back({i, sensor.Adr, sensor.Can,
                           StoragePeriod::shown(sensor.Period, pollingPeriodS), sensor.AktivBase});
    }
    return choices;
}

void applyStoragePeriods(core::SensorTable& sensors,
                         const std::vector<StoragePeriodChoice>& choices)
{
    for (const StoragePeriodChoice& choice : choices) {
        if (!sensors.isValidIndex(choice.sensorIndex))
            continue;
        const core::SensorRecord& sensor = sensors.at(choice.sensorIndex);
        // A choice is skipped if its index is gone or now holds another address or channel.
        if (sensor.Adr != choice.adr || sensor.Can != choice.can)
            continue;
        sensors.edit(choice.sensorIndex, [&](core::SensorRecord& record) {
            record.Period = choice.period;
            record.AktivBase = choice.stored;
        });
    }
}

bool noSensorMarkedForStorage(const core::SensorTable& sensors)
{
    // An empty table does not count as storing no sensor.
    return sensors.SensCount() > 0 &&
           std::none_of(sensors.records().begin(), sensors.records().end(),
                        [](const core::SensorRecord& sensor) { return sensor.AktivBase; });
}

bool storesNoSensor(const core::Settings& settings, const core::SensorTable& sensors)
{
    return settings.databaseOn() && settings.databaseAddCurrent() &&
           noSensorMarkedForStorage(sensors);
}

void markAllStored(core::SensorTable& sensors)
{
    for (int i = 0; i < sensors.SensCount(); ++i)
        sensors.edit(i, [](core::SensorRecord& record) { record.AktivBase = true; });
}

} // namespace vostrand::shell
