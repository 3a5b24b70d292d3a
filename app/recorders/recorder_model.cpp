/*
 * Holds one recorder's rows, their series styles and the stored points, and keeps the three the
 * same length. setRows sizes the styles and a fresh SeriesStore to the rows. takeFill accepts a
 * filled store only while its series count still matches. The other methods read the store:
 * extents for the axes, point times for the view, labels converted between point indices and store
 * rows, and rows found by address. Labels set before the points exist wait in m_pendingLabels, so
 * attachPendingLabels has to run after a fill has loaded the points.
 */
#include "recorders/recorder_model.h"

#include <algorithm>
#include <cmath>

namespace vostrand::recorders {

RecorderModel::RecorderModel(int number)
    : m_number(number)
{}

void RecorderModel::setRows(std::vector<RecorderRow> rows, std::vector<SeriesStyle> styles)
{
    // The styles are padded or cut to the row count, and the store starts empty with one series
    // per row, so all earlier points are dropped. A highlight beyond the new rows becomes -1.
    styles.resize(rows.size());
    m_rows = std::move(rows);
    m_styles = std::move(styles);
    m_store = SeriesStore(rowCount());
    m_previousTimes.assign(m_rows.size(), 0.0);
    if (!isValidRow(m_view.highlighted))
        m_view.highlighted = -1;
}

void RecorderModel::takeFill(FillResult&& result)
{
    if (result.store.seriesCount() != rowCount())
        return; // made for other rows: the window changed meanwhile
    m_store = std::move(result.store);
    m_previousTimes = std::move(result.previousTimes);
    // Previous times are padded with zeros or cut to the row count, whatever length the fill
    // delivered.
    m_previousTimes.resize(m_rows.size(), 0.0);
    m_view.numericX = result.spectrum;
}

void RecorderModel::clearPoints()
{
    m_store.clearPoints();
}

std::optional<AxisRange> RecorderModel::timeExtent() const
{
    if (m_store.isEmpty())
        return std::nullopt;
    return AxisRange{m_store.times().front(), m_store.times().back()};
}

std::optional<AxisRange> RecorderModel::valueExtent(bool right, bool positiveOnly) const
{
    MinMaxPyramid::Range all;
    // Only active series on the requested axis count, up to the smaller of the row count and the
    // store's series count.
    for (int s = 0; s < rowCount() && s < m_store.seriesCount(); ++s) {
        if (!style(s).active || style(s).rightAxis != right)
            continue;
        const SeriesColumn& column = m_store.column(s);
        const MinMaxPyramid::Range range = column.range(0, column.rows() - 1);
        if (!range.valid())
            continue;
        if (!positiveOnly || range.min > 0.0f) {
            all.add(range);
            continue;
        }
        // Positive values only: the smallest one takes a look at the rows themselves.
        float smallest = 0.0f;
        // For example, values -2, 0, 0.5 and 3 give 0.5 to 3; a column with no positive value adds
        // nothing.
        for (qint64 r = 0; r < column.rows(); ++r) {
            const float v = column.value(r);
            if (v > 0.0f && (smallest == 0.0f || v < smallest))
                smallest = v;
        }
        if (smallest > 0.0f) {
            all.add(smallest);
            all.add(range.max);
        }
    }
    if (!all.valid())
        return std::nullopt;
    return AxisRange{all.min, all.max};
}

FirstSeriesPoints RecorderModel::firstSeriesPoints(AxisRange shown) const
{
    FirstSeriesPoints points;
    if (m_store.seriesCount() == 0 || m_store.isEmpty())
        return points;
    const SeriesColumn& column = m_store.column(0);
    const qint64 first = column.firstPointAtOrAfter(0);
    // A negative result means the column holds no point, and every field keeps its default.
    if (first < 0)
        return points;
    points.firstX = m_store.time(first);
    points.lastX = m_store.time(column.lastPointAtOrBefore(column.rows() - 1));
    // The last point within the view, and the one before it.
    const qint64 end = m_store.upperRow(shown.max) - 1;
    const qint64 last = column.lastPointAtOrBefore(end);
    // The search runs back from the row before upperRow(shown.max). A point earlier than shown.min
    // leaves lastVisibleX unset.
    if (last >= 0 && m_store.time(last) >= shown.min) {
        points.lastVisibleX = m_store.time(last);
        const qint64 before = column.lastPointAtOrBefore(last - 1);
        if (before >= 0)
            points.beforeLastVisibleX = m_store.time(before);
    }
    return points;
}

bool RecorderModel::rightAxisInUse() const
{
    for (int s = 0; s < rowCount(); ++s) {
        // Reads checked rows, not active styles; setChecked sets both together.
        if (row(s).checked && style(s).rightAxis)
            return true;
    }
    return false;
}

void RecorderModel::setPendingLabels(int series, std::vector<PointLabel> labels)
{
    // An empty list removes the entry, so only series with labels wait.
    if (labels.empty())
        m_pendingLabels.erase(series);
    else
        m_pendingLabels[series] = std::move(labels);
}

void RecorderModel::attachPendingLabels()
{
    for (auto& [series, labels] : m_pendingLabels) {
        if (series < 0 || series >= m_store.seriesCount())
            continue;
        // The stable sort keeps the order of equal indices. rows[k] belongs to labels[k], and a
        // negative row drops that label.
        std::stable_sort(
            labels.begin(), labels.end(),
            [](const PointLabel& a, const PointLabel& b) { return a.index < b.index; });
        std::vector<qint64> indices;
        indices.reserve(labels.size());
        for (const PointLabel& label : labels)
            indices.push_back(label.index);
        SeriesColumn& column = m_store.column(series);
        const std::vector<qint64> rows = column.rowsOfPoints(indices);
        for (std::size_t k = 0; k < labels.size(); ++k) {
            if (rows[k] >= 0)
                column.setLabel(rows[k], labels[k].text);
        }
    }
    // Labels for series the store lacks are discarded here too, so each label is attached at most
    // once.
    m_pendingLabels.clear();
}

std::vector<PointLabel> RecorderModel::labelsOf(int series) const
{
    std::vector<PointLabel> labels;
    if (series < 0 || series >= m_store.seriesCount())
        return labels;
    const SeriesColumn& column = m_store.column(series);
    std::vector<qint64> rows;
    // Only non-empty texts are turned back into point indices, paired in the order labels() yields
    // their rows.
    for (const auto& [row, text] : column.labels()) {
        if (!text.isEmpty())
            rows.push_back(row);
    }
    const std::vector<qint64> indices = column.pointIndicesOf(rows);
    for (std::size_t k = 0; k < rows.size(); ++k)
        labels.push_back({indices[k], column.labels().at(rows[k])});
    return labels;
}

std::vector<int> RecorderModel::rowsOfAddress(const QString& address) const
{
    std::vector<int> found;
    for (int s = 0; s < rowCount(); ++s) {
        // Exact match: rows sharing an address all come back, in row order.
        if (row(s).address == address)
            found.push_back(s);
    }
    return found;
}

} // namespace vostrand::recorders
