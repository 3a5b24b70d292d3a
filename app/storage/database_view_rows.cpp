/*
 * Builds and edits the database view's check list. list() turns each stored sensor into up to
 * three rows; press, checkAll and anyChecked change or read the checked flags in place. Rows of
 * one sensor share address and name and differ only in kind, which press uses to spread a check.
 */
#include "storage/database_view_rows.h"

#include <algorithm>

namespace vostrand::storage {

int ViewRow::icon() const
{
    switch (kind) {
    case StoredKind::Value:
        return kValueIcon;
    case StoredKind::Setpoint:
        return kSetpointIcon;
    case StoredKind::Power:
        return kPowerIcon;
    }
    // Reached only for a kind outside the enum; falls back to the value icon.
    return kValueIcon;
}

std::vector<ViewRow> DatabaseViewRows::list(const std::vector<StoredSensor>& sensors,
                                            bool setpoints, bool powers)
{
    std::vector<ViewRow> rows;
    for (const StoredSensor& sensor : sensors) {
        // One row object is reused, so the setpoint and power rows differ from the value row only
        // in kind. For example, two sensors with both flags on give six rows: value, setpoint,
        // power for the first, then the same for the second.
        ViewRow row{sensor.address(),      sensor.adress,     sensor.canal,
                    sensor.name.trimmed(), StoredKind::Value, false};
        rows.push_back(row);
        if (setpoints) {
            row.kind = StoredKind::Setpoint;
            rows.push_back(row);
        }
        if (powers) {
            row.kind = StoredKind::Power;
            rows.push_back(row);
        }
    }
    return rows;
}

void DatabaseViewRows::press(std::vector<ViewRow>& rows, int index, bool checked, Spread spread)
{
    // An index outside the list changes nothing.
    if (index < 0 || index >= int(rows.size()))
        return;
    // This is a copy, because the loop may change rows[index]. Device spread compares the part
    // before the '.', so a Shift press on the setpoint row of 12.3 sets the setpoint rows of 12.1
    // and 12.2 too, but not their value rows.
    const ViewRow pressed = rows[std::size_t(index)];
    for (ViewRow& row : rows) {
        const bool spreads = (spread == Spread::Device && row.kind == pressed.kind &&
                              row.devicePart() == pressed.devicePart()) ||
                             (spread == Spread::Kind && row.kind == pressed.kind);
        if (spreads)
            row.checked = checked;
    }
    // With Spread::Row the loop matches nothing, so only this line sets the pressed row.
    rows[std::size_t(index)].checked = checked;
}

void DatabaseViewRows::checkAll(std::vector<ViewRow>& rows, bool checked)
{
    for (ViewRow& row : rows)
        row.checked = checked;
}

bool DatabaseViewRows::anyChecked(const std::vector<ViewRow>& rows)
{
    return std::any_of(rows.begin(), rows.end(), [](const ViewRow& row) { return row.checked; });
}

} // namespace vostrand::storage
