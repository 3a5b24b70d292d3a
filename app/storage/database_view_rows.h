#pragma once

#include "storage/database_queries.h"

#include <vector>

#include <QString>

namespace vostrand::storage {

// Which stored value a row of the database view draws.
enum class StoredKind
{
    Value,    // `Result`, icon 43
    Setpoint, // `Ustavka`, icon 54
    Power,    // `Power`, icon 55
};

// One row of the database view's sensor list.
struct ViewRow
{
    static constexpr int kValueIcon = 43;
    static constexpr int kSetpointIcon = 54;
    static constexpr int kPowerIcon = 55;

    QString address; // "12.3"
    int adress = 0;
    int canal = 0;
    QString name;
    StoredKind kind = StoredKind::Value;
    bool checked = false;

    QString devicePart() const { return address.section(QLatin1Char('.'), 0, 0); }
    int icon() const;

    bool operator==(const ViewRow&) const = default;
};

// The rules of the database view's sensor list: which rows it shows, and how a press with
// Shift or Ctrl spreads a row's check.
class DatabaseViewRows
{
public:
    // Per sensor in MyIndex order: its value row, then a setpoint row ("SP") and a power row
    // ("Pw") when asked; all unchecked.
    static std::vector<ViewRow> list(const std::vector<StoredSensor>& sensors, bool setpoints,
                                     bool powers);

    enum class Spread
    {
        Row,    // a plain press
        Device, // with Shift: the rows of the same device and kind
        Kind,   // with Ctrl: every row of the same kind
    };
    // The row at `index` was pressed into `checked`.
    static void press(std::vector<ViewRow>& rows, int index, bool checked, Spread spread);
    static void checkAll(std::vector<ViewRow>& rows, bool checked);
    static bool anyChecked(const std::vector<ViewRow>& rows);
};

} // namespace vostrand::storage
