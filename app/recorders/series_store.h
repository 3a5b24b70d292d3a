#pragma once

#include "recorders/series_column.h"

#include <cstddef>
#include <span>
#include <vector>

#include <QtGlobal>

namespace vostrand::recorders {

// The points of one recorder window: one time column (8-byte day numbers, ascending) shared
// by every series, and one value column per series. A window's series are fed together (a
// record line, a polling pass), so a row of the time column stands for one moment of all of
// them.
class SeriesStore
{
public:
    explicit SeriesStore(int seriesCount = 0);

    int seriesCount() const { return static_cast<int>(m_columns.size()); }
    // New series get no point in the rows already there; removed series lose theirs.
    void setSeriesCount(int count);

    qint64 rows() const { return static_cast<qint64>(m_times.size()); }
    bool isEmpty() const { return m_times.empty(); }
    double time(qint64 row) const { return m_times[static_cast<std::size_t>(row)]; }
    const std::vector<double>& times() const { return m_times; }
    const SeriesColumn& column(int series) const
    {
        return m_columns[static_cast<std::size_t>(series)];
    }
    SeriesColumn& column(int series) { return m_columns[static_cast<std::size_t>(series)]; }

    // Adds a row at `time` with one value per series (a number, SeriesColumn::nullPoint() or
    // SeriesColumn::noPoint(); missing entries are no point). A time before the last row's
    // goes into its place in time order, after the rows of the same time. Returns the row, or -1
    // for a time that is not a finite number (nothing is added).
    qint64 addRow(double time, std::span<const float> values);
    // The time column of columns assigned whole (SeriesColumn::assign), as many rows as they.
    void assignTimes(std::vector<double> times) { m_times = std::move(times); }
    void reserve(qint64 rows);
    // Every point goes; the series stay.
    void clearPoints();
    // Moves every point of one series by `days` (a device clock that was set wrong): the
    // points keep their order, values, null points and labels; rows left without any point
    // go.
    void shiftSeries(int series, double days);

    // The first row whose time is at or after `time` / after `time` (rows() when none).
    qint64 lowerRow(double time) const;
    qint64 upperRow(double time) const;
    qint64 lowerRow(double time, qint64 from, qint64 to) const;

    std::size_t memoryBytes() const;

private:
    std::vector<double> m_times;
    std::vector<SeriesColumn> m_columns;
};

} // namespace vostrand::recorders
