/*
 * Keeps one Shown record per sensor, built from the latest snapshot plus two local layers: pending
 * check requests and text overrides. setSnapshot rebuilds the whole model when the sensor count
 * changes. Otherwise it recomputes every row and signals only those that differ. requestChecked,
 * setSetpointText and setPowerText change a layer and refresh their rows in the same way. A
 * pending check stays until checksApplied counts its edits down. Overrides are dropped at the
 * first snapshot of another pass, or at a rebuild.
 */
#include "acquisition/ui/sensor_list_model.h"

#include "core/sensor_address.h"
#include "core/ui/icons.h"

#include <algorithm>

namespace vostrand::acquisition::ui {

SensorListModel::SensorListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
    // Registered so that std::vector<int> can travel in checkRequested, including through queued
    // connections.
    qRegisterMetaType<std::vector<int>>();
}

bool SensorListModel::samePass(const StationSnapshot& a, const StationSnapshot& b)
{
    // Two snapshots with the same counter, time and state belong to the same pass, so a snapshot
    // published again within one pass does not undo texts set after a device command.
    return a.passCounter == b.passCounter && a.passTime == b.passTime && a.state == b.state;
}

void SensorListModel::setSnapshot(SnapshotPtr snapshot)
{
    if (!snapshot)
        return;
    // Compared before m_snapshot is replaced; the very first snapshot also starts with no
    // overrides.
    if (!m_snapshot || !samePass(*m_snapshot, *snapshot))
        m_overrides.clear();
    m_snapshot = std::move(snapshot);
    const int count = m_snapshot->sensors.SensCount();
    // m_shown's size is the model's row count, so a different sensor count must go through a model
    // reset rather than through dataChanged.
    if (count != static_cast<int>(m_shown.size())) {
        // Another table (devices added or removed): what was asked for no longer applies.
        beginResetModel();
        m_overrides.clear();
        m_pendingChecks.clear();
        m_shown.clear();
        m_shown.reserve(static_cast<std::size_t>(count));
        for (int row = 0; row < count; ++row)
            m_shown.push_back(shownOf(row));
        endResetModel();
        return;
    }
    // Same row count: every row is recomputed, and refreshRows signals only the rows whose Shown
    // differs.
    std::vector<int> rows(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row)
        rows[static_cast<std::size_t>(row)] = row;
    refreshRows(rows);
}

// Example: if rows 2, 3, 4 and 9 changed, two signals go out, one for rows 2 to 4 and one for row
// 9, each spanning all columns.
void SensorListModel::refreshRows(const std::vector<int>& rows)
{
    // Consecutive changed rows go out as one range, so a pass that changes every value costs
    // one signal instead of hundreds.
    int first = -1;
    int last = -1;
    const auto flush = [this, &first, &last] {
        if (first >= 0)
            emit dataChanged(index(first, 0), index(last, ColumnCount - 1));
        first = last = -1;
    };
    for (const int row : rows) {
        // Rows outside the model are skipped.
        if (row < 0 || row >= static_cast<int>(m_shown.size()))
            continue;
        Shown now = shownOf(row);
        Shown& before = m_shown[static_cast<std::size_t>(row)];
        if (now == before)
            continue;
        before = std::move(now);
        // A row joins the open range only when it directly follows the range's last row, so rows
        // must come in ascending order for ranges to merge.
        if (first >= 0 && row == last + 1) {
            last = row;
        } else {
            flush();
            first = last = row;
        }
    }
    flush();
}

SensorListModel::Shown SensorListModel::shownOf(int row) const
{
    Shown shown;
    const core::SensorRecord& sensor = m_snapshot->sensors.at(row);
    shown.name = sensor.Name;
    shown.address = core::SensorAddress::textOf(sensor);
    shown.unit = sensor.Dimension;
    shown.checked = sensor.Aktiv;
    // The snapshot may carry fewer value rows than sensors; such rows keep empty values and the
    // default icon.
    if (static_cast<std::size_t>(row) < m_snapshot->rows.size()) {
        const SensorRow& values = m_snapshot->rows[static_cast<std::size_t>(row)];
        shown.signal = values.signal;
        shown.setpoint = values.setpoint;
        shown.power = values.power;
        shown.icon = values.icon;
        shown.programIcon = values.programIcon;
    }
    // A pending check wins over the table's Aktiv until checksApplied removes it. The overrides
    // are laid on top afterwards, each text only when it was set.
    if (const auto pending = m_pendingChecks.find(row); pending != m_pendingChecks.end())
        shown.checked = pending->second.checked;
    if (const auto found = m_overrides.find(row); found != m_overrides.end()) {
        const Override& o = found->second;
        shown.signal = o.signal.value_or(shown.signal);
        shown.setpoint = o.setpoint.value_or(shown.setpoint);
        shown.power = o.power.value_or(shown.power);
    }
    return shown;
}

void SensorListModel::setHeaderIcon(int icon)
{
    if (icon == m_headerIcon)
        return;
    m_headerIcon = icon;
    emit headerDataChanged(Qt::Horizontal, NameColumn, NameColumn);
}

void SensorListModel::requestChecked(const std::vector<int>& rows, bool checked)
{
    std::vector<int> asked;
    for (const int row : rows) {
        if (row < 0 || row >= rowCount())
            continue;
        PendingCheck& pending = m_pendingChecks[row];
        pending.checked = checked;
        // Counting edits keeps the wish shown while later requests for the same row are still on
        // their way: two quick clicks give edits 2, and the first checksApplied leaves 1.
        ++pending.edits;
        // Unchecking blanks signal, setpoint and power at once through an override, which lasts
        // until a snapshot of another pass arrives.
        if (!checked)
            m_overrides[row] = Override{QString(), QString(), QString()};
        asked.push_back(row);
    }
    if (asked.empty())
        return;
    // Rows are refreshed before the signal, so the view shows the wish before the panel has posted
    // the edit.
    refreshRows(asked);
    emit checkRequested(asked, checked);
}

void SensorListModel::checksApplied(const std::vector<int>& rows)
{
    for (const int row : rows) {
        const auto pending = m_pendingChecks.find(row);
        // A row that is not pending, for example after a reset cleared the map, is ignored.
        if (pending != m_pendingChecks.end() && --pending->second.edits <= 0)
            m_pendingChecks.erase(pending);
    }
}

void SensorListModel::setSetpointText(int row, const QString& text)
{
    if (row < 0 || row >= rowCount())
        return;
    // Creates the row's override if there is none; its other texts stay unset and keep the
    // snapshot's values.
    m_overrides[row].setpoint = text;
    refreshRows({row});
}

void SensorListModel::setPowerText(int row, const QString& text)
{
    if (row < 0 || row >= rowCount())
        return;
    m_overrides[row].power = text;
    refreshRows({row});
}

int SensorListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

int SensorListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SensorListModel::data(const QModelIndex& index, int role) const
{
    // Rows are bounded by m_shown, not by the snapshot's tables.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Shown& row = shown(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case NameColumn:
            return row.name;
        case AddressColumn:
            return row.address;
        case SignalColumn:
            return row.signal;
        case SetpointColumn:
            return row.setpoint;
        case UnitColumn:
            return row.unit;
        case PowerColumn:
            return row.power;
        default:
            return {};
        }
    case Qt::CheckStateRole:
        if (index.column() == NameColumn)
            return row.checked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DecorationRole:
        if (index.column() == NameColumn)
            return core::ui::Icons::icon(row.icon);
        // The program-state icon appears only when the row has one.
        if (index.column() == SetpointColumn && row.programIcon)
            return core::ui::Icons::icon(*row.programIcon);
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == SignalColumn || index.column() == SetpointColumn ||
            index.column() == PowerColumn)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole:
        // The tooltip is asked of the hint provider on each request; it is not part of Shown.
        return m_hint ? QVariant(m_hint(index.row())) : QVariant();
    default:
        return {};
    }
}

void SensorListModel::setCaptions(const QStringList& captions)
{
    m_captions = captions;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

QVariant SensorListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    // A missing caption gives an empty header, since QStringList::value returns a default string
    // for an index out of range.
    if (role == Qt::DisplayRole)
        return m_captions.value(section);
    if (role == Qt::DecorationRole && section == NameColumn)
        return core::ui::Icons::icon(m_headerIcon);
    return {};
}

Qt::ItemFlags SensorListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == NameColumn) {
        flags |= Qt::ItemIsUserCheckable;
        // Only the name column can be checked and, while renaming is allowed, edited.
        if (m_renameAllowed)
            flags |= Qt::ItemIsEditable;
    }
    return flags;
}

bool SensorListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != NameColumn)
        return false;
    if (role == Qt::CheckStateRole) {
        // The check box is not changed here: it becomes a request that shows at once and that the
        // panel posts as an edit.
        requestChecked({index.row()}, value.toInt() == Qt::Checked);
        return true;
    }
    if (role == Qt::EditRole) {
        if (!m_renameAllowed)
            return false;
        // Returning true only accepts the edit; the shown name changes when a later snapshot
        // brings the new name.
        emit renameRequested(index.row(), value.toString());
        return true;
    }
    return false;
}

} // namespace vostrand::acquisition::ui
