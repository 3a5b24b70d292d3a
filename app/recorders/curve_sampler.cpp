#include "recorders/curve_sampler.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vostrand::recorders {

namespace {

constexpr double kBreak = std::numeric_limits<double>::quiet_NaN();

// The first row in [from, end) at or after `time`: a search that gallops from `from`, since the
// next pixel's rows lie close by and the time column is far larger than the cache.
qint64 nextRow(const SeriesStore& store, double time, qint64 from, qint64 end)
{
    if (from >= end || store.time(from) >= time)
        return from;
    qint64 low = from; // time(low) < time
    qint64 step = 1;
    while (low + step < end && store.time(low + step) < time) {
        low += step;
        step *= 2;
    }
    return store.lowerRow(time, low + 1, std::min(low + step + 1, end));
}

// The rows of a pixel column's ends lie far apart in a long column and each read there would
// wait for memory: what a later column reads is asked for ahead of time.
constexpr std::size_t kPrefetchColumns = 8;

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
        if (tail - head < 3) {
            // A few rows: each as it is.
            rows(head, tail);
            return;
        }
        // Many rows under one pixel: their extremes, the one nearer the line's way in first so
        // that the stroke does not double back. Two vertices a pixel draw the same band.
        const MinMaxPyramid::Range extremes = m_column.range(head, tail);
        const bool joined = !m_points.empty() && !std::isnan(m_points.back().value);
        const double from = joined ? m_points.back().value : double(m_column.value(head));
        const bool minFirst = std::abs(from - extremes.min) <= std::abs(from - extremes.max);
        point(m_store.time(head), minFirst ? extremes.min : extremes.max);
        point(m_store.time(tail), minFirst ? extremes.max : extremes.min);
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

CurveSampler::PixelRows CurveSampler::pixelRows(const SeriesStore& store, const View& view)
{
    PixelRows rows;
    if (store.isEmpty() || !(view.keyUpper > view.keyLower) || view.pixels <= 0)
        return rows;
    rows.first = store.lowerRow(view.keyLower);
    rows.end = store.upperRow(view.keyUpper);
    if (rows.end - rows.first <= 2 * static_cast<qint64>(view.pixels))
        return rows; // few enough to draw every row
    rows.starts.reserve(static_cast<std::size_t>(view.pixels) + 1);
    const double step = (view.keyUpper - view.keyLower) / view.pixels;
    qint64 row = rows.first;
    for (int pixel = 0; pixel < view.pixels; ++pixel) {
        rows.starts.push_back(row);
        // Up to the first row at or past the pixel's right edge; the last pixel takes its
        // edge too.
        const double pixelEnd = view.keyLower + step * (pixel + 1);
        row = pixel + 1 == view.pixels ? rows.end : nextRow(store, pixelEnd, row, rows.end);
    }
    rows.starts.push_back(rows.end);
    return rows;
}

std::vector<CurvePoint> CurveSampler::sample(const SeriesStore& store, int series, const View& view)
{
    return sample(store, series, view, pixelRows(store, view));
}

std::vector<CurvePoint> CurveSampler::sample(const SeriesStore& store, int series, const View& view,
                                             const PixelRows& rows)
{
    if (series < 0 || series >= store.seriesCount() || store.isEmpty() ||
        !(view.keyUpper > view.keyLower) || view.pixels <= 0)
        return {};
    Builder builder(store, store.column(series), view.logarithmic);
    builder.leadIn(rows.first);
    if (rows.starts.empty()) {
        builder.reserve(static_cast<std::size_t>(rows.end - rows.first + 4));
        builder.rows(rows.first, rows.end - 1);
    } else {
        builder.reserve(2 * rows.starts.size() + 4);
        const SeriesColumn& column = store.column(series);
        const auto prefetch = [&](std::size_t pixel) {
            if (pixel + 1 < rows.starts.size())
                column.prefetch(rows.starts[pixel], rows.starts[pixel + 1] - 1);
        };
        for (std::size_t pixel = 0; pixel < kPrefetchColumns; ++pixel)
            prefetch(pixel);
        for (std::size_t pixel = 0; pixel + 1 < rows.starts.size(); ++pixel) {
            prefetch(pixel + kPrefetchColumns);
            if (rows.starts[pixel + 1] > rows.starts[pixel])
                builder.column(rows.starts[pixel], rows.starts[pixel + 1] - 1);
        }
    }
    builder.leadOut(rows.end);
    return builder.take();
}

} // namespace vostrand::recorders
