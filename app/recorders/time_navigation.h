#pragma once

#include "recorders/axis_range.h"

#include <optional>

#include <QString>

namespace vostrand::recorders {

// What the time-axis buttons need to know of the window's first series.
struct FirstSeriesPoints
{
    std::optional<double> firstX;             // its smallest X; null without points
    std::optional<double> lastX;              // its largest X
    std::optional<double> lastVisibleX;       // X of the last point shown before the move
    std::optional<double> beforeLastVisibleX; // X of the point before that one
};

// The arithmetic of the time-axis buttons and the label format.
class TimeNavigation
{
public:
    static constexpr double kSecondsLabelWidth = 1.0 / 360.0; // 4 minutes
    static const QString kMinutesFormat;                      // "dd.MM.yy hh:mm"
    static const QString kSecondsFormat;                      // "dd.MM.yy hh:mm:ss"

    // "влево": half a window back, recentred on the point before the last one shown when that
    // would leave it behind; with Shift the window starts at the first point.
    static AxisRange left(AxisRange range, bool shift, const FirstSeriesPoints& points);
    // "вправо": half a window on, recentred on the last point shown when it lies beyond; with
    // Shift the window ends at the last point.
    static AxisRange right(AxisRange range, bool shift, const FirstSeriesPoints& points);
    static AxisRange narrower(AxisRange range); // "уменьшить интервал окна"
    static AxisRange wider(AxisRange range);    // "увеличить интервал окна"
    // "вписать график в окно": the data's span with 1 % added on each side; unchanged
    // without data.
    static AxisRange fit(AxisRange range, std::optional<AxisRange> data);
    // Live recorders with "автолента": once `time` reaches the right end, the window moves so
    // that it stands at 5/6 of the width.
    static std::optional<AxisRange> follow(AxisRange range, double time);
    // A new live recorder: now at one third of `hours`.
    static AxisRange initial(double now, int hours);
    // A window that zooms around `anchor` by `factor` (< 1 zooms in).
    static AxisRange zoomAround(AxisRange range, double anchor, double factor);

    static const QString& labelFormat(double width);
};

} // namespace vostrand::recorders
