#pragma once

#include "core/no_value.h"
#include "core/station.h"
#include "storage/stored_rows.h"

#include <vector>

#include <QDateTime>

namespace vostrand::storage {

// What the names table says of each sensor of the station, in table order.
class NameRows
{
public:
    static constexpr int kIndexPerDevice = 128;
    static constexpr qsizetype kNameLength = 32;
    static constexpr qsizetype kUnitLength = 20;
    static constexpr qsizetype kPeriodLength = 20;

    // `start` is whether polling runs; `now` the time of sensors never polled.
    static std::vector<NameRow> of(const core::Station& station, bool start, const QDateTime& now);
    static NameRow of(const core::Station& station, int sensorIndex, bool start,
                      const QDateTime& now);

    // The decimal address and channel of a sensor; 0 and 0 when its address does not read.
    struct Key
    {
        int adress = 0;
        int canal = 0;
        int myIndex = 0;
    };
    static Key keyOf(const core::SensorRecord& sensor);

    // A value as the tables keep it: 32767 for one that is not a number.
    static float stored(float value);
    // The time of a sensor's values: its device's `PollTime`, else `fallback`.
    static double timeOf(const core::Station& station, int sensorIndex, const QDateTime& fallback);
};

} // namespace vostrand::storage
