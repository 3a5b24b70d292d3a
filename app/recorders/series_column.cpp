/*
 * Stores one series' values as floats, one per store row, with two special markers: no point on
 * that row, and a null point. The derived state is kept in step with the values. That state is the
 * point count, the sorted rows of null points each paired with a value of its own, text labels
 * keyed by row, and a min/max pyramid for range queries. Every mutator sanitises its input first
 * and then updates or rebuilds the pyramid, so range, firstNumber and lastNumber stay current.
 * Point-index conversions walk the rows counting points, since no-point rows leave gaps.
 */
#include "recorders/series_column.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vostrand::recorders {

float SeriesColumn::sanitised(float value)
{
    // The no-point marker and finite numbers pass unchanged; any other NaN becomes the null point
    // and an infinity becomes no point.
    if (isNoPoint(value) || std::isfinite(value))
        return value;
    // An infinity cannot be drawn; any NaN but ours is the null point.
    return std::isnan(value) ? nullPoint() : noPoint();
}

void SeriesColumn::append(float value)
{
    const float kept = sanitised(value);
    m_values.push_back(kept);
    const qint64 row = rows() - 1;
    // Only no-point rows stay out of the count; null points count as points.
    if (!isNoPoint(kept))
        ++m_points;
    if (isNullPoint(kept)) {
        // An appended row is the highest yet, so pushing keeps m_nullRows sorted for the binary
        // searches.
        m_nullRows.push_back(row);
        m_nullValues.push_back(nullPoint());
    }
    // The pyramid takes only the one new row instead of a rebuild.
    m_lod.appended(m_values.data(), row);
}

void SeriesColumn::insert(qint64 row, float value)
{
    // Inserting at or past the end is an append, which skips the full rebuild below.
    if (row >= rows()) {
        append(value);
        return;
    }
    const float kept = sanitised(value);
    m_values.insert(m_values.begin() + row, kept);
    if (!isNoPoint(kept))
        ++m_points;
    // Every null row at or after the insertion moves down by one, and stays paired with its value
    // slot.
    auto later = std::lower_bound(m_nullRows.begin(), m_nullRows.end(), row);
    for (auto it = later; it != m_nullRows.end(); ++it)
        ++*it;
    if (isNullPoint(kept)) {
        // The value slot's position is worked out before m_nullRows is inserted into, because that
        // insertion invalidates `later`. The new row goes where the shifted rows begin, so the
        // list stays sorted.
        m_nullValues.insert(m_nullValues.begin() + (later - m_nullRows.begin()), nullPoint());
        m_nullRows.insert(later, row);
    }
    // Labels at or after the row move up one: with labels at 4 and 7, an insert at 5 leaves them
    // at 4 and 8.
    std::map<qint64, QString> shifted;
    for (auto& [labelRow, text] : m_labels)
        shifted.emplace(labelRow >= row ? labelRow + 1 : labelRow, std::move(text));
    m_labels = std::move(shifted);
    // A middle insert shifts every later value, so the whole pyramid is rebuilt.
    m_lod.rebuild(m_values.data(), rows());
}

void SeriesColumn::assign(std::vector<float> values)
{
    // Clearing first drops the old null rows, labels and count, which are then rebuilt from the
    // new values alone.
    clear();
    m_values = std::move(values);
    constexpr quint32 kExponent = 0x7F80'0000u;
    constexpr std::size_t kRun = 64;
    const std::size_t size = m_values.size();
    // Values are scanned in runs of 64. A run in which no value has an all-ones exponent holds
    // finite numbers only, and is counted whole.
    for (std::size_t from = 0; from < size; from += kRun) {
        const std::size_t to = std::min(size, from + kRun);
        // Most runs hold numbers only: a look at their exponents without a branch tells.
        quint32 special = 0;
        for (std::size_t r = from; r < to; ++r)
            special |= (std::bit_cast<quint32>(m_values[r]) & kExponent) == kExponent ? 1u : 0u;
        if (special == 0) {
            m_points += static_cast<qint64>(to - from);
            continue;
        }
        // A run with a special value is walked one by one. Finite values count; the others are
        // sanitised. No-point rows are skipped, and null points are counted and listed in row
        // order.
        for (std::size_t r = from; r < to; ++r) {
            float& kept = m_values[r];
            if (std::isfinite(kept)) {
                ++m_points;
                continue;
            }
            kept = sanitised(kept);
            if (isNoPoint(kept))
                continue;
            ++m_points;
            if (isNullPoint(kept)) {
                m_nullRows.push_back(static_cast<qint64>(r));
                m_nullValues.push_back(nullPoint());
            }
        }
    }
    m_lod.rebuild(m_values.data(), rows());
}

void SeriesColumn::reserve(qint64 rows)
{
    m_values.reserve(static_cast<std::size_t>(rows));
}

void SeriesColumn::clear()
{
    m_values.clear();
    // shrink_to_fit gives the values' memory back, which memoryBytes sees through capacity.
    m_values.shrink_to_fit();
    m_nullRows.clear();
    m_nullValues.clear();
    m_labels.clear();
    m_lod.clear();
    m_points = 0;
}

float SeriesColumn::shownValue(qint64 row) const
{
    const float v = value(row);
    // A number comes back as it is, and a no-point row reads as the null point.
    if (!isNullPoint(v))
        return isNoPoint(v) ? nullPoint() : v;
    const auto it = std::lower_bound(m_nullRows.begin(), m_nullRows.end(), row);
    // A null point reads as its own value when setNullValue gave it one, else as the null point.
    return it != m_nullRows.end() && *it == row
               ? m_nullValues[static_cast<std::size_t>(it - m_nullRows.begin())]
               : nullPoint();
}

void SeriesColumn::setNullValue(qint64 row, float value)
{
    // Rows come last as a rule: look from the end.
    const auto it = std::lower_bound(m_nullRows.begin(), m_nullRows.end(), row);
    // Only an existing null row takes a value, and only a finite one. The stored marker stays, so
    // the pyramid needs no rebuild.
    if (it != m_nullRows.end() && *it == row && std::isfinite(value))
        m_nullValues[static_cast<std::size_t>(it - m_nullRows.begin())] = value;
}

void SeriesColumn::setValue(qint64 row, float value)
{
    // Rows outside the column, rows without a point and non-finite values are ignored.
    if (row < 0 || row >= rows() || !hasPoint(row) || !std::isfinite(value))
        return;
    // A null point keeps its marker and gets its own value instead.
    if (isNullPoint(m_values[static_cast<std::size_t>(row)])) {
        setNullValue(row, value);
        return;
    }
    m_values[static_cast<std::size_t>(row)] = value;
    m_lod.rebuild(m_values.data(), rows());
}

MinMaxPyramid::Range SeriesColumn::range(qint64 first, qint64 last) const
{
    // Bounds are clamped to the column: a first below 0 becomes 0, and a last past the end becomes
    // rows() - 1.
    return m_lod.range(m_values.data(), std::max<qint64>(first, 0), std::min(last, rows() - 1));
}

qint64 SeriesColumn::firstNumber(qint64 first, qint64 last) const
{
    return m_lod.firstNumber(m_values.data(), std::max<qint64>(first, 0),
                             std::min(last, rows() - 1));
}

qint64 SeriesColumn::lastNumber(qint64 first, qint64 last) const
{
    return m_lod.lastNumber(m_values.data(), std::max<qint64>(first, 0),
                            std::min(last, rows() - 1));
}

qint64 SeriesColumn::firstNull(qint64 first, qint64 last) const
{
    // This is a binary search over the sorted null rows: the first one at or after `first` that is
    // not past `last`, else -1.
    const auto it = std::lower_bound(m_nullRows.begin(), m_nullRows.end(), first);
    return it != m_nullRows.end() && *it <= last ? *it : -1;
}

qint64 SeriesColumn::lastNull(qint64 first, qint64 last) const
{
    // Gives the last null row at or before `last` that is not before `first`, else -1.
    auto it = std::upper_bound(m_nullRows.begin(), m_nullRows.end(), last);
    if (it == m_nullRows.begin())
        return -1;
    --it;
    return *it >= first ? *it : -1;
}

qint64 SeriesColumn::lastPointAtOrBefore(qint64 row) const
{
    const qint64 last = std::min(row, rows() - 1);
    // A point is either a number or a null point, so the later of the two finds is the last point;
    // -1 from both gives -1.
    return std::max(lastNumber(0, last), lastNull(0, last));
}

qint64 SeriesColumn::firstPointAtOrAfter(qint64 row) const
{
    const qint64 first = std::max<qint64>(row, 0);
    const qint64 number = firstNumber(first, rows() - 1);
    const qint64 null = firstNull(first, rows() - 1);
    // -1 means none, so the minimum is taken only when both searches found a row.
    if (number < 0)
        return null;
    if (null < 0)
        return number;
    return std::min(number, null);
}

qint64 SeriesColumn::pointIndexOf(qint64 row) const
{
    // Labels are rare and few: counting the rows before is fine here.
    qint64 index = 0;
    // Counts the points in rows before `row`; a row past the end counts every point. Points at
    // rows 0, 2 and 5 give index 2 for row 5.
    for (qint64 r = 0; r < row && r < rows(); ++r) {
        if (hasPoint(r))
            ++index;
    }
    return index;
}

qint64 SeriesColumn::rowOfPoint(qint64 index) const
{
    if (index < 0)
        return -1;
    qint64 seen = 0;
    for (qint64 r = 0; r < rows(); ++r) {
        if (!hasPoint(r))
            continue;
        if (seen == index)
            return r;
        ++seen;
    }
    return -1;
}

std::vector<qint64> SeriesColumn::rowsOfPoints(const std::vector<qint64>& indices) const
{
    std::vector<qint64> found(indices.size(), -1);
    std::size_t next = 0;
    // Leading negative indices stay -1. The rest must ascend, because one pass over the rows
    // matches them in order. Equal indices share a row, and an index past the last point stays -1.
    while (next < indices.size() && indices[next] < 0)
        ++next;
    qint64 seen = 0;
    for (qint64 r = 0; r < rows() && next < indices.size(); ++r) {
        if (!hasPoint(r))
            continue;
        while (next < indices.size() && indices[next] == seen)
            found[next++] = r;
        ++seen;
    }
    return found;
}

std::vector<qint64> SeriesColumn::pointIndicesOf(const std::vector<qint64>& wanted) const
{
    std::vector<qint64> found;
    found.reserve(wanted.size());
    qint64 index = 0;
    qint64 r = 0;
    for (const qint64 row : wanted) {
        // `wanted` must ascend, because r carries over between entries and each entry gets the
        // count of points before its row. Rows 3 and 8 with points at 0, 4 and 6 give 1 and 3.
        for (; r < row && r < rows(); ++r) {
            if (hasPoint(r))
                ++index;
        }
        found.push_back(index);
    }
    return found;
}

void SeriesColumn::setLabel(qint64 row, const QString& text)
{
    // Rows outside the column are ignored, and an empty text removes the row's label.
    if (row < 0 || row >= rows())
        return;
    if (text.isEmpty())
        m_labels.erase(row);
    else
        m_labels[row] = text;
}

std::size_t SeriesColumn::memoryBytes() const
{
    std::size_t bytes = sizeof(*this) + m_values.capacity() * sizeof(float) +
                        m_nullRows.capacity() * sizeof(qint64) +
                        m_nullValues.capacity() * sizeof(float) + m_lod.memoryBytes();
    for (const auto& [row, text] : m_labels)
        bytes += sizeof(row) + 48 + static_cast<std::size_t>(text.capacity()) * sizeof(QChar);
    return bytes;
}

} // namespace vostrand::recorders
