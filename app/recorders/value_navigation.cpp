/*
 * Static arithmetic for the value-axis buttons: each function takes the current range and the
 * logarithmic flag and returns a new range, or the old one when the data are unusable or the
 * result would be empty. Linear steps are fractions of the width; logarithmic steps multiply or
 * divide by two.
 */
#include "recorders/value_navigation.h"

#include <cmath>

namespace vostrand::recorders {

namespace {

constexpr double kFitMargin = 0.05;
constexpr double kStep = 0.2;
constexpr double kShift = 0.1;

bool usable(const std::optional<AxisRange>& data)
{
    return data && std::isfinite(data->min) && std::isfinite(data->max) && data->min <= data->max;
}

} // namespace

AxisRange ValueNavigation::fit(AxisRange range, std::optional<AxisRange> data, bool logarithmic)
{
    if (!usable(data))
        return range;
    if (logarithmic) {
        if (!(data->max > 0.0))
            return range; // nothing a logarithmic axis can show
        // E.g. data 0..50: the minimum is not positive, so the maximum starts the range, giving
        // 50..100, and the span is then raised to 50..50+1e16.
        AxisRange fitted{data->min > 0.0 ? data->min : data->max, data->max * 2.0};
        if (fitted.max - fitted.min < kLogSpan)
            fitted.max = fitted.min + kLogSpan;
        return fitted;
    }
    const double r = data->width();
    if (r == 0.0) // a flat line: a unit above and below it
        return {data->min - 1.0, data->max + 1.0};
    // E.g. data 10..30 has width 20 and fits as 9..31.
    return {data->min - kFitMargin * r, data->max + kFitMargin * r};
}

AxisRange ValueNavigation::wider(AxisRange range, bool logarithmic)
{
    if (logarithmic)
        return {range.min, range.max + 2.0 * range.max};
    return {range.min, range.max + kStep * range.width()};
}

AxisRange ValueNavigation::narrower(AxisRange range, bool logarithmic)
{
    if (logarithmic) {
        const AxisRange made{range.min, range.max - range.max / 2.0};
        return made.max > made.min ? made : range;
    }
    const AxisRange made{range.min, range.max - kStep * range.width()};
    // A step that would leave max at or below min keeps the old range.
    return made.max > made.min ? made : range;
}

AxisRange ValueNavigation::up(AxisRange range, bool logarithmic)
{
    if (logarithmic)
        return {range.min * 2.0, range.max * 2.0};
    const double r = range.width();
    return {range.min + kShift * r, range.max + kShift * r};
}

AxisRange ValueNavigation::down(AxisRange range, bool logarithmic)
{
    if (logarithmic)
        return {range.min / 2.0, range.max / 2.0};
    const double r = range.width();
    return {range.min - kShift * r, range.max - kShift * r};
}

AxisRange ValueNavigation::logarithmicLimits(AxisRange range)
{
    if (range.min >= kLogFloor)
        return range;
    return {kLogFloor, kLogFloor + range.width()};
}

} // namespace vostrand::recorders
