#pragma once

#include "recorders/min_max_pyramid.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <vector>

#include <QString>
#include <QtGlobal>

namespace vostrand::recorders {

// The values of one series along the shared time column of its window, 4 bytes a row. A row
// holds a value, a null point (the line breaks there and nothing is painted) or no point at
// all (the series had no value then, and its line runs on past the row). Both markers are
// NaNs of different payloads, so that neither ever takes part in a minimum or maximum.
class SeriesColumn
{
    // A quiet NaN with a payload of its own: copied, never computed with, so it keeps its bits.
    static constexpr quint32 kNoPointBits = 0x7FC0'0A0Eu;

public:
    static float nullPoint() { return std::numeric_limits<float>::quiet_NaN(); }
    static float noPoint() { return std::bit_cast<float>(kNoPointBits); }
    static bool isNoPoint(float value) { return std::bit_cast<quint32>(value) == kNoPointBits; }
    static bool isNullPoint(float value) { return std::isnan(value) && !isNoPoint(value); }

    qint64 rows() const { return static_cast<qint64>(m_values.size()); }
    // Rows that hold a point, a null point included.
    qint64 pointCount() const { return m_points; }
    float value(qint64 row) const { return m_values[static_cast<std::size_t>(row)]; }
    // The value a table shows for a row: a null point's own value (kept beside it, since the
    // line only breaks there), NaN for a null point without one or no point.
    float shownValue(qint64 row) const;
    // A null point at `row` keeps `value` to show in tables.
    void setNullValue(qint64 row, float value);
    // Replaces the value of a row that holds a point (an edit in a table).
    void setValue(qint64 row, float value);
    bool hasPoint(qint64 row) const { return !isNoPoint(value(row)); }
    const float* data() const { return m_values.data(); }

    // `value` is a number, nullPoint() or noPoint(); any other NaN or an infinity is no point.
    void append(float value);
    void insert(qint64 row, float value);
    // Takes a whole column at once (a fill): its extremes are built in one pass.
    void assign(std::vector<float> values);
    void reserve(qint64 rows);
    void clear();

    // Extremes and numbers within rows first..last (inclusive).
    MinMaxPyramid::Range range(qint64 first, qint64 last) const;
    qint64 firstNumber(qint64 first, qint64 last) const;
    // What range(first, last) will read is asked of memory ahead.
    void prefetch(qint64 first, qint64 last) const { m_lod.prefetch(m_values.data(), first, last); }
    qint64 lastNumber(qint64 first, qint64 last) const;
    // The first / last null point within first..last; -1 when none.
    qint64 firstNull(qint64 first, qint64 last) const;
    qint64 lastNull(qint64 first, qint64 last) const;
    // The last row at or before `row` that holds a point (null or not); -1 when none.
    qint64 lastPointAtOrBefore(qint64 row) const;
    qint64 firstPointAtOrAfter(qint64 row) const;
    // The series' point number of a row that holds a point, as labels count points.
    qint64 pointIndexOf(qint64 row) const;
    // The row of the series' point number `index`; -1 beyond the points.
    qint64 rowOfPoint(qint64 index) const;
    // The same for many at once, in one pass: `indices` ascending; -1 beyond the points.
    std::vector<qint64> rowsOfPoints(const std::vector<qint64>& indices) const;
    // The point numbers of rows that hold a point, in one pass: `rows` ascending.
    std::vector<qint64> pointIndicesOf(const std::vector<qint64>& rows) const;

    // Point labels by row (event texts, text marks).
    const std::map<qint64, QString>& labels() const { return m_labels; }
    void setLabel(qint64 row, const QString& text);

    std::size_t memoryBytes() const;

private:
    static float sanitised(float value);

    std::vector<float> m_values;
    std::vector<qint64> m_nullRows;  // ascending
    std::vector<float> m_nullValues; // parallel to m_nullRows
    std::map<qint64, QString> m_labels;
    MinMaxPyramid m_lod;
    qint64 m_points = 0;
};

} // namespace vostrand::recorders
