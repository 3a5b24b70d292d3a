/*
 * A table model that reads the series store on demand. Column 0 is the row number, column 1 the
 * formatted time, and each later column one series with its own toggled number format. refresh
 * must run when the store or the series change, because the row count, column count and format
 * list are cached there.
 */
#include "recorders/ui/whole_table_model.h"

#include <limits>

namespace vostrand::recorders::ui {

WholeTableModel::WholeTableModel(const RecorderModel& model, RecorderTables::Format format,
                                 QObject* parent)
    : QAbstractTableModel(parent)
    , m_model(model)
    , m_format(std::move(format))
{
    refresh();
}

void WholeTableModel::refresh()
{
    beginResetModel();
    // A view holds an int of rows: beyond that the table ends (no file has that many lines).
    m_rows = static_cast<int>(
        std::min<qint64>(m_model.store().rows(), std::numeric_limits<int>::max() - 1));
    m_columns = kFirstSeriesColumn + m_model.rowCount();
    // resize keeps the formats of series that remain and gives new ones Fixed, so a refresh does
    // not reset the user's choices.
    m_columnFormats.resize(static_cast<std::size_t>(m_model.rowCount()),
                           RecorderTables::ColumnFormat::Fixed);
    endResetModel();
}

void WholeTableModel::toggleFormat(int column)
{
    const int series = seriesOfColumn(column);
    if (series < 0 || series >= static_cast<int>(m_columnFormats.size()))
        return;
    auto& form = m_columnFormats[static_cast<std::size_t>(series)];
    form = RecorderTables::toggled(form);
    // Only the toggled column is reported as changed, from the first row to the last.
    emit dataChanged(index(0, column), index(std::max(m_rows - 1, 0), column));
}

RecorderTables::ColumnFormat WholeTableModel::formatOf(int column) const
{
    const int series = seriesOfColumn(column);
    if (series < 0 || series >= static_cast<int>(m_columnFormats.size()))
        return RecorderTables::ColumnFormat::Fixed;
    return m_columnFormats[static_cast<std::size_t>(series)];
}

int WholeTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int WholeTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant WholeTableModel::data(const QModelIndex& index, int role) const
{
    // Other roles get right alignment in every column except the date-time column.
    if (!index.isValid() || role != Qt::DisplayRole)
        return role == Qt::TextAlignmentRole && index.column() != 1
                   ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                   : QVariant();
    const SeriesStore& store = m_model.store();
    const qint64 row = index.row();
    // Rows past the store's current size give empty cells instead of reading beyond it.
    if (row >= store.rows())
        return {};
    if (index.column() == 0)
        return QString::number(row);
    if (index.column() == 1)
        return RecorderTables::dateTimeText(store.time(row), m_format);
    const int series = seriesOfColumn(index.column());
    // A series without a point on this time row shows an empty cell.
    if (series < 0 || series >= store.seriesCount() || !store.column(series).hasPoint(row))
        return {};
    return RecorderTables::columnValue(store.column(series).shownValue(row),
                                       formatOf(index.column()), m_format);
}

QVariant WholeTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == 0)
        return QStringLiteral("#");
    if (section == 1)
        return QStringLiteral("X");
    const int series = seriesOfColumn(section);
    return m_model.isValidRow(series) ? m_model.style(series).title : QString();
}

} // namespace vostrand::recorders::ui
