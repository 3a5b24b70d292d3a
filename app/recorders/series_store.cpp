/*
 * Keeps one window's points as an ascending time column and one SeriesColumn per series, every
 * column holding rows() rows. addRow appends a row to all columns at once, or inserts it in time
 * order. shiftSeries merges the old rows with the moved points into a new store and then replaces
 * this one. The lookups by time use binary search, so they rely on ascending times, which
 * assignTimes does not check.
 */
#include "recorders/series_store.h"

#include <algorithm>
#include <cmath>

namespace vostrand::recorders {

SeriesStore::SeriesStore(int seriesCount)
{
    setSeriesCount(seriesCount);
}

void SeriesStore::setSeriesCount(int count)
{
    // A negative count acts as zero. New columns are padded with no-point rows up to rows();
    // shrinking drops the trailing columns with their points.
    const auto wanted = static_cast<std::size_t>(std::max(count, 0));
    const std::size_t before = m_columns.size();
    m_columns.resize(wanted);
    for (std::size_t c = before; c < wanted; ++c) {
        m_columns[c].reserve(rows());
        for (qint64 row = 0; row < rows(); ++row)
            m_columns[c].append(SeriesColumn::noPoint());
    }
}

qint64 SeriesStore::addRow(double time, std::span<const float> values)
{
    // NaN or infinite times are refused because the time order and the binary searches depend on
    // comparable times.
    if (!std::isfinite(time))
        return -1; // a time that cannot be placed adds nothing
    // A values span shorter than the series count is allowed: the series past its end get no
    // point.
    const auto valueOf = [&values](std::size_t series) {
        return series < values.size() ? values[series] : SeriesColumn::noPoint();
    };
    // An equal time also appends, so rows of the same time stay in the order they came.
    if (m_times.empty() || time >= m_times.back()) {
        m_times.push_back(time);
        for (std::size_t c = 0; c < m_columns.size(); ++c)
            m_columns[c].append(valueOf(c));
        return rows() - 1;
    }
    // upperRow puts the new row after rows of the same time: times 1, 2, 2, 5 and a new 2 give row
    // 3.
    const qint64 row = upperRow(time);
    m_times.insert(m_times.begin() + row, time);
    for (std::size_t c = 0; c < m_columns.size(); ++c)
        m_columns[c].insert(row, valueOf(c));
    return row;
}

void SeriesStore::reserve(qint64 rows)
{
    m_times.reserve(static_cast<std::size_t>(rows));
    for (SeriesColumn& column : m_columns)
        column.reserve(rows);
}

void SeriesStore::clearPoints()
{
    m_times.clear();
    // shrink_to_fit gives the memory back as well, not just the size.
    m_times.shrink_to_fit();
    for (SeriesColumn& column : m_columns)
        column.clear();
}

void SeriesStore::shiftSeries(int series, double days)
{
    // An unknown series, a non-finite shift or a zero shift leaves the store as it is.
    if (series < 0 || series >= seriesCount() || !std::isfinite(days) || days == 0.0)
        return;
    struct Moved
    {
        double time;
        qint64 row; // where it came from
    };
    const SeriesColumn& shifted = column(series);
    std::vector<Moved> moved;
    // Every point moves by the same days, so moved stays in ascending time, which the merge below
    // needs.
    for (qint64 r = 0; r < rows(); ++r) {
        if (shifted.hasPoint(r))
            moved.push_back({time(r) + days, r});
    }
    // The new store gets one column per series and room for the worst case, every moved point on a
    // row of its own.
    SeriesStore made(seriesCount());
    made.reserve(rows() + static_cast<qint64>(moved.size()));
    std::vector<float> values(static_cast<std::size_t>(seriesCount()));
    // Copies what the old row `from` of column `c` holds into the new row `to`.
    const auto carry = [&](int c, qint64 from, qint64 to) {
        const SeriesColumn& old = column(c);
        SeriesColumn& target = made.column(c);
        if (SeriesColumn::isNullPoint(old.value(from)))
            target.setNullValue(to, old.shownValue(from));
        if (const auto label = old.labels().find(from); label != old.labels().end())
            target.setLabel(to, label->second);
    };
    std::size_t next = 0;
    qint64 r = 0;
    while (r < rows() || next < moved.size()) {
        // On equal times the old row is taken first, and a moved point of that time joins it
        // instead of making a row: an old row at 3.0 and a moved point at 3.0 give one row.
        const bool takeRow = r < rows() && (next >= moved.size() || time(r) <= moved[next].time);
        const double at = takeRow ? time(r) : moved[next].time;
        std::fill(values.begin(), values.end(), SeriesColumn::noPoint());
        // any stays false when only the shifted series had a point in this old row, so that row is
        // dropped.
        bool any = false;
        if (takeRow) {
            for (int c = 0; c < seriesCount(); ++c) {
                if (c == series)
                    continue;
                values[static_cast<std::size_t>(c)] = column(c).value(r);
                any |= column(c).hasPoint(r);
            }
        }
        const bool joins = next < moved.size() && moved[next].time == at;
        if (joins) {
            values[static_cast<std::size_t>(series)] = shifted.value(moved[next].row);
            any = true;
        }
        if (any) {
            // Times reach made in nondecreasing order, so each addRow here appends.
            const qint64 row = made.addRow(at, values);
            // Null values and labels are carried after addRow, since addRow takes only the values.
            for (int c = 0; c < seriesCount() && takeRow; ++c) {
                if (c != series && column(c).hasPoint(r))
                    carry(c, r, row);
            }
            if (joins)
                carry(series, moved[next].row, row);
        }
        // A moved point earlier than the current old row is placed in a pass where takeRow is
        // false, so next and r advance separately.
        if (joins)
            ++next;
        if (takeRow)
            ++r;
    }
    *this = std::move(made);
}

qint64 SeriesStore::lowerRow(double time) const
{
    return std::lower_bound(m_times.begin(), m_times.end(), time) - m_times.begin();
}

qint64 SeriesStore::upperRow(double time) const
{
    return std::upper_bound(m_times.begin(), m_times.end(), time) - m_times.begin();
}

qint64 SeriesStore::lowerRow(double time, qint64 from, qint64 to) const
{
    // Both limits are clamped to 0..rows(); the result counts rows from the start of the whole
    // column.
    const auto begin = m_times.begin() + std::clamp<qint64>(from, 0, rows());
    const auto end = m_times.begin() + std::clamp<qint64>(to, 0, rows());
    return std::lower_bound(begin, end, time) - m_times.begin();
}

std::size_t SeriesStore::memoryBytes() const
{
    // Capacity is counted, not size, since reserved memory is held too.
    std::size_t bytes = sizeof(*this) + m_times.capacity() * sizeof(double);
    for (const SeriesColumn& column : m_columns)
        bytes += column.memoryBytes();
    return bytes;
}

} // namespace vostrand::recorders
