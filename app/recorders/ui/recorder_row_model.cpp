/*
 * Presents the rows of a RecorderModel as a five-column Qt table. Each column maps to one text
 * field of a row. The caption column also carries the check box, the row's icon and its series
 * colour, and the value column carries an optional icon and right alignment. Only a reference to
 * the RecorderModel is kept, so whoever changes the rows must call reset, rowsChanged or
 * valuesChanged. Edits never touch the RecorderModel: checking or renaming a caption only emits
 * checkRequested or renameRequested, and the receiver applies the change.
 */
#include "recorders/ui/recorder_row_model.h"

#include "core/ui/icons.h"
#include "recorders/series_palette.h"

#include <QColor>
#include <QIcon>

namespace vostrand::recorders::ui {

namespace {

// This is a weighted luminance on the 0–255 scale, above which a caption colour is darkened. Pure
// yellow (255,255,0) gives about 226 and is darkened, while pure blue (0,0,255) gives about 29 and
// is kept.
constexpr double kReadableLuminance = 140.0;

} // namespace

RecorderRowModel::RecorderRowModel(const RecorderModel& model, QObject* parent)
    : QAbstractTableModel(parent)
    , m_model(model)
{}

// The model holds nothing besides the reference, so an empty reset is enough to make views read
// row counts and cells again.
void RecorderRowModel::reset()
{
    beginResetModel();
    endResetModel();
}

// The range is clamped to existing rows. For example, rowsChanged(-2, 10) on 4 rows signals rows
// 0..3 across every column, and an inverted range or an empty model signals nothing.
void RecorderRowModel::rowsChanged(int first, int last)
{
    if (first > last || m_model.rowCount() == 0)
        return;
    emit dataChanged(index(std::max(first, 0), 0),
                     index(std::min(last, m_model.rowCount() - 1), ColumnCount - 1));
}

// Only the value and units columns are signalled, so captions, addresses and names are not
// repainted.
void RecorderRowModel::valuesChanged()
{
    if (m_model.rowCount() > 0)
        emit dataChanged(index(0, ValueColumn), index(m_model.rowCount() - 1, UnitsColumn));
}

int RecorderRowModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_model.rowCount();
}

int RecorderRowModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RecorderRowModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_model.isValidRow(index.row()))
        return {};
    const RecorderRow& row = m_model.row(index.row());
    const int column = index.column();
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (column) {
        case CaptionColumn:
            return row.caption;
        case AddressColumn:
            return row.address;
        case ValueColumn:
            return row.valueText;
        case UnitsColumn:
            return row.unitsText;
        case NameColumn:
            return row.secondName;
        default:
            return {};
        }
    }
    if (role == Qt::CheckStateRole && column == CaptionColumn)
        return row.checked ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::DecorationRole && column == CaptionColumn)
        return core::ui::Icons::icon(row.icon);
    if (role == Qt::DecorationRole && column == ValueColumn && row.valueIcon)
        return core::ui::Icons::icon(*row.valueIcon);
    if (role == Qt::ForegroundRole && column == CaptionColumn) {
        // The caption in its series' colour ties the row to its curve.
        const quint32 colour = m_model.style(index.row()).colour;
        const QColor shown(SeriesPalette::red(colour), SeriesPalette::green(colour),
                           SeriesPalette::blue(colour));
        // Light colours (gold, aqua, lime) are darkened to stay readable on the list's white.
        const double luminance = 0.299 * shown.red() + 0.587 * shown.green() + 0.114 * shown.blue();
        // darker(170) divides the colour's brightness by 1.7 and keeps its hue.
        return luminance > kReadableLuminance ? shown.darker(170) : shown;
    }
    if (role == Qt::TextAlignmentRole && column == ValueColumn)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant RecorderRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // If the header list is shorter than the columns, the remaining sections stay blank instead of
    // reading past the list.
    if (section < 0 || section >= m_headers.size())
        return {};
    return m_headers.at(section);
}

void RecorderRowModel::setHeaders(const QStringList& headers)
{
    m_headers = headers;
    // The signal covers every column, whatever the length of the list given.
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

Qt::ItemFlags RecorderRowModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Only the caption column can be checked or edited, and setData rejects every other column.
    if (index.column() == CaptionColumn)
        flags |= Qt::ItemIsUserCheckable | Qt::ItemIsEditable;
    return flags;
}

bool RecorderRowModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !m_model.isValidRow(index.row()) || index.column() != CaptionColumn)
        return false;
    if (role == Qt::CheckStateRole) {
        // Returning true does not change the row. The view keeps showing row.checked from the
        // RecorderModel until the receiver updates it and this model is told.
        emit checkRequested(index.row(), value.toInt() == Qt::Checked);
        return true;
    }
    if (role == Qt::EditRole) {
        emit renameRequested(index.row(), value.toString());
        return true;
    }
    return false;
}

} // namespace vostrand::recorders::ui
