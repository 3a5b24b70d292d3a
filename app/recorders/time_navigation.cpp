/*
 * Pure functions that turn the time-axis window, measured in days, into the next window for each
 * navigation button, for zooming, fitting, following live data and opening a new live recorder.
 * They also choose the label format. None of them keeps state: each takes the current range and
 * returns a new one, and the caller applies it.
 */
#include "recorders/time_navigation.h"

#include <algorithm>
#include <cmath>

namespace vostrand::recorders {

namespace {

// One per cent of the data span is added on each side; for example, data from 10 to 20 gives a
// window of 9.9 to 20.1.
constexpr double kFitMargin = 0.01;
// For example, window [4, 5] and time 5 give max = 5 + 0.2 = 5.2, so the window becomes [4.2,
// 5.2].
constexpr double kFollowLead = 0.2;
constexpr double kHoursPerDay = 24.0;
// A window never gets narrower than a millisecond: the axis could not tell its ends apart.
constexpr double kMinimumWidth = 1.0 / 86400000.0;

// A window of width `width` whose left end is `start`.
AxisRange starting(double start, double width)
{
    return {start, start + width};
}

} // namespace

const QString TimeNavigation::kMinutesFormat = QStringLiteral("dd.MM.yy hh:mm");
const QString TimeNavigation::kSecondsFormat = QStringLiteral("dd.MM.yy hh:mm:ss");

AxisRange TimeNavigation::left(AxisRange range, bool shift, const FirstSeriesPoints& points)
{
    const double w = range.width();
    // With Shift, the width is kept and the window starts at the first point; without points the
    // window stays as it is.
    if (shift)
        return points.firstX ? starting(*points.firstX, w) : range;
    AxisRange moved{range.min - w / 2, range.max - w / 2};
    // The test is the same as the point before the last lying left of the new right end. For
    // example, [10, 12] moves to [9, 11]; a point at 10.5 recentres it to [9.5, 11.5].
    if (points.lastVisibleX && points.beforeLastVisibleX &&
        *points.beforeLastVisibleX - w < moved.min)
        moved = {*points.beforeLastVisibleX - w / 2, *points.beforeLastVisibleX + w / 2};
    return moved;
}

AxisRange TimeNavigation::right(AxisRange range, bool shift, const FirstSeriesPoints& points)
{
    const double w = range.width();
    if (shift)
        return points.lastX ? AxisRange{*points.lastX - w, *points.lastX} : range;
    AxisRange moved{range.min + w / 2, range.max + w / 2};
    // For example, [10, 12] moves to [11, 13]; a last visible point at 14 recentres it to [13,
    // 15].
    if (points.lastVisibleX && *points.lastVisibleX > moved.max)
        moved = {*points.lastVisibleX - w / 2, *points.lastVisibleX + w / 2};
    return moved;
}

AxisRange TimeNavigation::narrower(AxisRange range)
{
    // The left end stays and the width shrinks to 75 %, but never below a millisecond.
    return {range.min, range.min + std::max(0.75 * range.width(), kMinimumWidth)};
}

AxisRange TimeNavigation::wider(AxisRange range)
{
    // The left end stays and the width grows by 25 %, with no upper bound.
    return {range.min, range.min + 1.25 * range.width()};
}

AxisRange TimeNavigation::fit(AxisRange range, std::optional<AxisRange> data)
{
    if (!data || !std::isfinite(data->min) || !std::isfinite(data->max))
        return range;
    const double w = data->width();
    if (w <= 0.0) // one moment: keep the width, centred on it
        return {data->min - range.width() / 2, data->min + range.width() / 2};
    return {data->min - kFitMargin * w, data->max + kFitMargin * w};
}

std::optional<AxisRange> TimeNavigation::follow(AxisRange range, double time)
{
    // The negated test also returns no move when `time` is NaN.
    if (!(time >= range.max))
        return std::nullopt;
    const double w = range.width();
    const double max = time + kFollowLead * w;
    return AxisRange{max - w, max};
}

AxisRange TimeNavigation::initial(double now, int hours)
{
    // Fewer than one hour counts as one. For example, 3 hours gives h = 0.125 days, so the window
    // runs from now − 0.0417 to now + 0.0833.
    const double h = std::max(hours, 1) / kHoursPerDay;
    return {now - h / 3.0, now + 2.0 * h / 3.0};
}

AxisRange TimeNavigation::zoomAround(AxisRange range, double anchor, double factor)
{
    const double width = std::max(range.width() * factor, kMinimumWidth);
    // The anchor keeps its fraction of the width, and a window without width zooms about its
    // middle. For example, [0, 10] with anchor 2 and factor 0.5 gives width 5, share 0.2 and min
    // 1, so the result is [1, 6].
    const double share = range.width() > 0 ? (anchor - range.min) / range.width() : 0.5;
    const double min = anchor - share * width;
    return {min, min + width};
}

const QString& TimeNavigation::labelFormat(double width)
{
    // A window narrower than kSecondsLabelWidth shows seconds in its labels.
    return width < kSecondsLabelWidth ? kSecondsFormat : kMinutesFormat;
}

} // namespace vostrand::recorders
