#include "recorders/curve_sampler.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vostrand::recorders {

namespace {

constexpr double kBreak = std::numeric_limits<double>::quiet_NaN();

} // namespace

class CurveSampler::Builder
{
public:
    Builder(const SeriesStore& store, const SeriesColumn& column, bool logarithmic)
        : m_store(store)
        , m_column(column)
        , m_log(logarithmic)
    {}

    std::vector<CurvePoint> take() { return std::move(m_points); }

    void reserve(std::size_t count) { m_points.reserve(count); }

    // Every row of first..last as it is.
    void rows(qint64 first, qint64 last)
    {
        for (qint64 row = first; row <= last; ++row) {
            const float value = m_column.value(row);
            if (SeriesColumn::isNoPoint(value))
                continue;
            if (SeriesColumn::isNullPoint(value))
                lineBreak();
            else
                point(m_store.time(row), value);
        }
    }

    // The rows first..last that lie under one pixel column, null points splitting them.
    void column(qint64 first, qint64 last)
    {
        const qint64 firstNull = m_column.firstNull(first, last);
        if (firstNull < 0) {
            segment(first, last);
            return;
        }
        // What lies between the first and the last null point of one pixel is not shown.
        segment(first, firstNull - 1);
        lineBreak();
        segment(m_column.lastNull(first, last) + 1, last);
    }

    // The last point before `row` leads the line in from the left, unless a null point
    // stands between.
    void leadIn(qint64 row)
    {
        const qint64 before = m_column.lastPointAtOrBefore(row - 1);
        if (before >= 0)
            rows(before, before);
    }

    void leadOut(qint64 row)
    {
        const qint64 after = m_column.firstPointAtOrAfter(row);
        if (after >= 0)
            rows(after, after);
    }

private:
    void segment(qint64 first, qint64 last)
    {
        if (first > last)
            return;
        const qint64 head = m_column.firstNumber(first, last);
        if (head < 0)
            return;
        const qint64 tail = m_column.lastNumber(head, last);
        const float headValue = m_column.value(head);
        if (head == tail) {
            point(m_store.time(head), headValue);
            return;
        }
        const MinMaxPyramid::Range extremes = m_column.range(head, tail);
        const float tailValue = m_column.value(tail);
        const double middle = (m_store.time(head) + m_store.time(tail)) / 2.0;
        point(m_store.time(head), headValue);
        // The extreme nearer the way in comes first, so the stroke does not double back.
        const bool minFirst =
            std::abs(headValue - extremes.min) <= std::abs(headValue - extremes.max);
        const float nearer = minFirst ? extremes.min : extremes.max;
        const float farther = minFirst ? extremes.max : extremes.min;
        if (nearer != headValue)
            point(middle, nearer);
        if (farther != tailValue)
            point(middle, farther);
        point(m_store.time(tail), tailValue);
    }

    void point(double key, float value)
    {
        if (m_log && !(value > 0.0f)) {
            lineBreak();
            return;
        }
        m_points.push_back({key, static_cast<double>(value)});
    }

    void lineBreak()
    {
        if (!m_points.empty() && !std::isnan(m_points.back().value))
            m_points.push_back({m_points.back().key, kBreak});
    }

    const SeriesStore& m_store;
    const SeriesColumn& m_column;
    const bool m_log;
    std::vector<CurvePoint> m_points;
};

std::vector<CurvePoint> CurveSampler::sample(const SeriesStore& store, int series, const View& view)
{
    if (series < 0 || series >= store.seriesCount() || store.isEmpty() ||
        !(view.keyUpper > view.keyLower) || view.pixels <= 0)
        return {};
    const SeriesColumn& column = store.column(series);
    Builder builder(store, column, view.logarithmic);
    const qint64 first = store.lowerRow(view.keyLower);
    const qint64 end = store.upperRow(view.keyUpper);
    builder.leadIn(first);
    if (end - first <= 2 * static_cast<qint64>(view.pixels)) {
        builder.reserve(static_cast<std::size_t>(end - first + 4));
        builder.rows(first, end - 1);
    } else {
        builder.reserve(static_cast<std::size_t>(view.pixels) * 4 + 4);
        const double step = (view.keyUpper - view.keyLower) / view.pixels;
        qint64 row = first;
        for (int pixel = 0; pixel < view.pixels && row < end; ++pixel) {
            const double pixelEnd =
                pixel + 1 == view.pixels ? view.keyUpper : view.keyLower + step * (pixel + 1);
            // The rows of this pixel: up to the first at or past its right edge (the last
            // pixel takes its edge too).
            qint64 next = pixel + 1 == view.pixels ? end : store.lowerRow(pixelEnd, row, end);
            if (next > row)
                builder.column(row, next - 1);
            row = next;
        }
    }
    builder.leadOut(end);
    return builder.take();
}

} // namespace vostrand::recorders
