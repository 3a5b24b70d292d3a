/*
 * Computes least-squares statistics over the points between two marks of one curve, and also a
 * plain mean and deviation for a set of values. compute first puts the two mark indices in order
 * and rejects indices that are out of range or equal. It then sums dx, y, dx·y, dx² and y² in one
 * pass and derives the mean, population deviation, trend and correlation from their averages. The
 * speed comes from the marks' own x and y in click order, apart from the sums.
 */
#include "recorders/interval_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vostrand::recorders {

namespace {

// Below this a variance is rounding noise of a constant: no trend or correlation from it.
constexpr double kRelativeVarianceFloor = 1e-24;

// The threshold scales with the mean square, so a variance counts only when it exceeds 1e-24 of
// it; the floor keeps the product from being built on a zero mean square.
bool varies(double variance, double meanSquare)
{
    return variance > kRelativeVarianceFloor * std::max(meanSquare, 1e-300);
}

} // namespace

IntervalStatistics::Result IntervalStatistics::compute(std::span<const double> times,
                                                       std::span<const double> values,
                                                       const IntervalMark& first,
                                                       const IntervalMark& second)
{
    Result result;
    // Spans of different sizes are cut to the shorter one, so an index past the end of either
    // counts as outside.
    const auto size = static_cast<qint64>(std::min(times.size(), values.size()));
    result.first = std::min(first.index, second.index);
    result.last = std::max(first.index, second.index);
    if (result.first < 0 || result.last >= size) {
        result.problem = Problem::OutsidePoints;
        return result;
    }
    if (result.first == result.last) {
        result.problem = Problem::SamePoint;
        return result;
    }
    result.count = result.last - result.first + 1;

    // Times are taken relative to the first point's time, so large day numbers do not swamp the
    // squares: 45000.5 − 45000.0 gives dx 0.5 instead of squaring 45000.
    const double origin = times[static_cast<std::size_t>(result.first)];
    double sumX = 0.0;
    double sumY = 0.0;
    double sumXY = 0.0;
    double sumXX = 0.0;
    double sumYY = 0.0;
    for (qint64 i = result.first; i <= result.last; ++i) {
        const double dx = times[static_cast<std::size_t>(i)] - origin;
        const double y = values[static_cast<std::size_t>(i)];
        sumX += dx;
        sumY += y;
        sumXY += y * dx;
        sumXX += dx * dx;
        sumYY += y * y;
    }
    const auto n = static_cast<double>(result.count);
    const double mx = sumX / n;
    const double my = sumY / n;
    const double mxy = sumXY / n;
    const double mxx = sumXX / n;
    const double myy = sumYY / n;
    const double varx = mxx - mx * mx;
    // Rounding can leave myy − my² slightly negative for nearly constant values; clamping it to 0
    // keeps sqrt from returning NaN.
    const double vary = std::max(myy - my * my, 0.0);
    result.mean = my;
    result.deviation = std::sqrt(vary);
    // Slope and intercept need spread in time, and the correlation also needs spread in values.
    // For example, points (0,1), (1,3), (2,5) give mx 1, my 3, mxy 13/3, mxx 5/3 and varx 2/3,
    // hence slope 2, intercept 1 and, with vary 8/3, correlation 1.
    if (varies(varx, mxx)) {
        result.slopePerDay = (mxy - mx * my) / varx;
        result.intercept = (mxx * my - mx * mxy) / varx;
        if (varies(vary, myy))
            result.correlation = (mxy - mx * my) / std::sqrt(varx * vary);
    }

    // seconds is absolute, but speed keeps click order: a rise from 10 to 12 over 0.5 day, clicked
    // in that order, gives 2/43200 per second, and clicking the later point first gives the same
    // number.
    const double days = second.x - first.x;
    result.seconds = std::fabs(days) * kSecondsPerDay;
    if (days != 0.0)
        result.speed = (second.y - first.y) / (days * kSecondsPerDay);
    return result;
}

std::optional<IntervalStatistics::Summary>
IntervalStatistics::summary(std::span<const double> values)
{
    if (values.empty())
        return std::nullopt;
    Summary made;
    made.count = static_cast<qint64>(values.size());
    double sum = 0.0;
    for (const double value : values)
        sum += value;
    made.mean = sum / static_cast<double>(made.count);
    double squares = 0.0;
    for (const double value : values)
        squares += (value - made.mean) * (value - made.mean);
    // Population deviation divides by count, not count − 1, so a single value gives 0.
    made.deviation = std::sqrt(squares / static_cast<double>(made.count));
    return made;
}

} // namespace vostrand::recorders
