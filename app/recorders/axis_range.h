#pragma once

namespace vostrand::recorders {

// The limits of one chart axis: day numbers for the time axis, values for the others.
struct AxisRange
{
    double min = 0.0;
    double max = 1.0;

    double width() const { return max - min; }
    bool operator==(const AxisRange&) const = default;
};

} // namespace vostrand::recorders
