#include "recorders/series_column.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vostrand::recorders {

namespace {

// A quiet NaN with a payload of its own: copied, never computed with, so it keeps its bits.
constexpr quint32 kNoPointBits = 0x7FC0'0A0Eu;

} // namespace

float SeriesColumn::noPoint()
{
    return std::bit_cast<float>(kNoPointBits);
}

bool SeriesColumn::isNoPoint(float value)
{
    return std::bit_cast<quint32>(value) == kNoPointBits;
}

bool SeriesColumn::isNullPoint(float value)
{
    return std::isnan(value) && !isNoPoint(value);
}

float SeriesColumn::sanitised(float value)
{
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
    if (!isNoPoint(kept))
        ++m_points;
    if (isNullPoint(kept))
        m_nullRows.push_back(row);
    m_lod.appended(m_values.data(), row);
}

void SeriesColumn::insert(qint64 row, float value)
{
    if (row >= rows()) {
        append(value);
        return;
    }
    const float kept = sanitised(value);
    m_values.insert(m_values.begin() + row, kept);
    if (!isNoPoint(kept))
        ++m_points;
    auto later = std::lower_bound(m_nullRows.begin(), m_nullRows.end(), row);
    for (auto it = later; it != m_nullRows.end(); ++it)
        ++*it;
    if (isNullPoint(kept))
        m_nullRows.insert(later, row);
    std::map<qint64, QString> shifted;
    for (auto& [labelRow, text] : m_labels)
        shifted.emplace(labelRow >= row ? labelRow + 1 : labelRow, std::move(text));
    m_labels = std::move(shifted);
    m_lod.rebuild(m_values.data(), rows());
}

void SeriesColumn::reserve(qint64 rows)
{
    m_values.reserve(static_cast<std::size_t>(rows));
}

void SeriesColumn::clear()
{
    m_values.clear();
    m_values.shrink_to_fit();
    m_nullRows.clear();
    m_labels.clear();
    m_lod.clear();
    m_points = 0;
}

MinMaxPyramid::Range SeriesColumn::range(qint64 first, qint64 last) const
{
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
    const auto it = std::lower_bound(m_nullRows.begin(), m_nullRows.end(), first);
    return it != m_nullRows.end() && *it <= last ? *it : -1;
}

qint64 SeriesColumn::lastNull(qint64 first, qint64 last) const
{
    auto it = std::upper_bound(m_nullRows.begin(), m_nullRows.end(), last);
    if (it == m_nullRows.begin())
        return -1;
    --it;
    return *it >= first ? *it : -1;
}

qint64 SeriesColumn::lastPointAtOrBefore(qint64 row) const
{
    const qint64 last = std::min(row, rows() - 1);
    return std::max(lastNumber(0, last), lastNull(0, last));
}

qint64 SeriesColumn::firstPointAtOrAfter(qint64 row) const
{
    const qint64 first = std::max<qint64>(row, 0);
    const qint64 number = firstNumber(first, rows() - 1);
    const qint64 null = firstNull(first, rows() - 1);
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

void SeriesColumn::setLabel(qint64 row, const QString& text)
{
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
                        m_nullRows.capacity() * sizeof(qint64) + m_lod.memoryBytes();
    for (const auto& [row, text] : m_labels)
        bytes += sizeof(row) + 48 + static_cast<std::size_t>(text.capacity()) * sizeof(QChar);
    return bytes;
}

} // namespace vostrand::recorders
