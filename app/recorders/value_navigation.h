#pragma once

#include "recorders/axis_range.h"

#include <optional>

namespace vostrand::recorders {

// The arithmetic of the value-axis buttons, for a linear and a logarithmic axis.
class ValueNavigation
{
public:
    static constexpr double kLogSpan = 1e16;
    static constexpr double kLogFloor = 1e-16;

    // "вписать": the data's span with 5 % added above and below (linear); on a logarithmic
    // axis the span of the positive data, the maximum doubled and at least min + 1e16.
    // Unchanged without data.
    static AxisRange fit(AxisRange range, std::optional<AxisRange> data, bool logarithmic);
    static AxisRange wider(AxisRange range, bool logarithmic); // "увеличивать интервал"
    static AxisRange narrower(AxisRange range, bool logarithmic); // "уменьшать интервал"
    static AxisRange up(AxisRange range, bool logarithmic);       // "вверх"
    static AxisRange down(AxisRange range, bool logarithmic); // "вниз"
    // A logarithmic axis cannot start at or below zero: a minimum below 1e-16 becomes 1e-16
    // and the maximum keeps the width above it.
    static AxisRange logarithmicLimits(AxisRange range);
    static AxisRange initialLeft() { return {0.0, 100.0}; }
};

} // namespace vostrand::recorders
