/*
 * Presents one series of a RecorderModel as a table of points. m_rows, read once at construction,
 * maps each table row to a store row. Edits never reach the model. Typed labels and values go into
 * m_labels and m_values, keyed by store row. data() and labelOf() look there before they look in
 * the store, so the table shows the edits until the dialog takes them. toggleFormat switches the
 * number form of the value column alone.
 */
#include "recorders/ui/point_table_model.h"

#include "recorders/window_settings_rules.h"

#include <algorithm>
#include <cmath>

namespace vostrand::recorders::ui {

PointTableModel::PointTableModel(const RecorderModel& model, int series,
                                 RecorderTables::Format format, QObject* parent)
    : QAbstractTableModel(parent)
    , m_model(model)
    , m_series(series)
    , m_format(std::move(format))
    , m_rows(RecorderTables::rowsOfSeries(model.store(), series))
{}

// Relies on m_rows being ascending, as upper_bound requires. With m_rows {3, 7, 12}, row 8 finds
// 12 at index 2, and stepping back one gives point 1 (row 7). Row 1 finds index 0; the result -1
// is clamped to point 0, and an empty table also gives 0.
int PointTableModel::pointOfRow(qint64 row) const
{
    const auto found = std::upper_bound(m_rows.begin(), m_rows.end(), row);
    return static_cast<int>(std::max<std::ptrdiff_t>(found - m_rows.begin() - 1, 0));
}

// An out-of-range point gives -1, which data and setData treat as no point.
qint64 PointTableModel::storeRow(int point) const
{
    return point >= 0 && point < static_cast<int>(m_rows.size())
               ? m_rows[static_cast<std::size_t>(point)]
               : -1;
}

void PointTableModel::toggleFormat(int column)
{
    if (column != ValueColumn)
        return;
    m_valueFormat = RecorderTables::toggled(m_valueFormat);
    // The change is signalled for the whole value column so that views redraw every value in the
    // new form.
    emit dataChanged(index(0, column), index(std::max(rowCount() - 1, 0), column));
}

QString PointTableModel::labelOf(qint64 row) const
{
    // An edited label, even an empty one, overrides the store's label, so clearing a label in the
    // table hides the stored one.
    if (const auto edited = m_labels.find(row); edited != m_labels.end())
        return edited->second;
    const auto& labels = m_model.store().column(m_series).labels();
    const auto found = labels.find(row);
    return found == labels.end() ? QString() : found->second;
}

int PointTableModel::nextLabelled(int point, bool forward) const
{
    const int step = forward ? 1 : -1;
    // Starts one step away from `point`, so `point` itself is never returned. The search stops at
    // either end without wrapping around.
    for (int p = point + step; p >= 0 && p < rowCount(); p += step) {
        if (!labelOf(storeRow(p)).isEmpty())
            return p;
    }
    return -1;
}

int PointTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int PointTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PointTableModel::data(const QModelIndex& index, int role) const
{
    // The edit role gets the same text as the display role, so an editor opens with the text that
    // is shown.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const qint64 row = storeRow(index.row());
    if (row < 0)
        return {};
    const SeriesStore& store = m_model.store();
    switch (index.column()) {
    case IndexColumn:
        // The point number is the table row, counting from 0.
        return QString::number(index.row());
    case LabelColumn:
        return labelOf(row);
    case TimeColumn:
        return RecorderTables::dateTimeText(store.time(row), m_format);
    case ValueColumn: {
        const auto edited = m_values.find(row);
        // An edited value takes precedence over the store's shown value.
        const float value =
            edited != m_values.end() ? edited->second : store.column(m_series).shownValue(row);
        return RecorderTables::columnValue(value, m_valueFormat, m_format);
    }
    default:
        return {};
    }
}

QVariant PointTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case IndexColumn:
        return QStringLiteral("#");
    case LabelColumn:
        return m_labelHeader;
    case TimeColumn:
        return QStringLiteral("X");
    case ValueColumn:
        return QStringLiteral("Y");
    default:
        return {};
    }
}

Qt::ItemFlags PointTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Values are always editable; labels are editable only after setLabelsEditable(true).
    if (index.column() == ValueColumn || (index.column() == LabelColumn && m_labelsEditable))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool PointTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const qint64 row = storeRow(index.row());
    if (row < 0)
        return false;
    if (index.column() == LabelColumn && m_labelsEditable) {
        // Any label text is accepted, including an empty one.
        m_labels[row] = value.toString();
    } else if (index.column() == ValueColumn) {
        // The value is parsed with the regional decimal separator. On failure setData returns
        // false and leaves both the table and m_values unchanged.
        const auto number =
            WindowSettingsRules::number(value.toString(), m_format.regional.decimalSeparator());
        if (!number)
            return false; // not a number: the value stays
        m_values[row] = static_cast<float>(*number);
    } else {
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

} // namespace vostrand::recorders::ui
