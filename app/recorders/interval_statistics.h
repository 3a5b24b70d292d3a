#pragma once

#include <optional>
#include <span>

#include <QtGlobal>

namespace vostrand::recorders {

// One Ctrl+click on a curve: the point's date-time (day number), value and index among the
// series' points.
struct IntervalMark
{
    double x = 0.0;
    double y = 0.0;
    qint64 index = 0;
};

// The statistics of the points between two marks of one curve. The sums run over the points in
// index order whichever mark came first; the speed follows the click order.
class IntervalStatistics
{
public:
    static constexpr double kSecondsPerDay = 86400.0;

    enum class Problem
    {
        None,
        SamePoint,    // both marks on one point: no interval to speak of
        OutsidePoints // a mark's index is not among the points given
    };

    struct Result
    {
        Problem problem = Problem::None;
        qint64 first = 0; // point indices, first ≤ last
        qint64 last = 0;
        qint64 count = 0;
        double mean = 0.0;
        double deviation = 0.0;
        // The trend y = a·dx + b, dx in days from the first point; none when every point has
        // the same time.
        std::optional<double> slopePerDay;
        std::optional<double> intercept;
        // None when the times or the values do not vary.
        std::optional<double> correlation;
        // |X2 − X1| in seconds and (Y2 − Y1)/(X2 − X1) per second, marks in click order; no
        // speed when both marks have the same time.
        double seconds = 0.0;
        std::optional<double> speed;
    };

    // `times` and `values` are the series' points (equal sizes).
    static Result compute(std::span<const double> times, std::span<const double> values,
                          const IntervalMark& first, const IntervalMark& second);

    // "Статистика выделенного": the mean and the deviation of `values` (none for no value).
    struct Summary
    {
        qint64 count = 0;
        double mean = 0.0;
        double deviation = 0.0;
    };
    static std::optional<Summary> summary(std::span<const double> values);
};

} // namespace vostrand::recorders
