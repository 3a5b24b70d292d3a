#pragma once

#include <optional>

#include <QPoint>
#include <QString>
#include <QtGlobal>

namespace vostrand::recorders {

// Which of a sensor's three values a row shows.
enum class SignalKind
{
    Measured, // T
    Setpoint, // SP
    Power,    // Pw
};

// One row of a recorder's sensor list; row i always belongs to series i.
struct RecorderRow
{
    static constexpr qint16 kNeutralIcon = 43;
    static constexpr qint16 kSetpointIcon = 54;
    static constexpr qint16 kPowerIcon = 55;

    QString caption;    // the sensor's display name
    QString address;    // "1.2": device address, '.', channel from 1
    QString valueText;  // live recorders with option 1: the current value
    QString unitsText;  // with it: the units, "%" for a power row
    QString secondName; // the editable name that also titles the series
    bool checked = true;
    // 54 setpoint, 55 power, anything else a measured value whose state icon it is.
    qint16 icon = kNeutralIcon;
    // The program-state icon beside a setpoint row's value text; null: none.
    std::optional<qint16> valueIcon;
    // Where the row's icon stands over the schematic (window option 8); null: laid out.
    std::optional<QPoint> schematicAt;

    SignalKind kind() const { return kindOfIcon(icon); }
    static SignalKind kindOfIcon(int icon);
    static qint16 iconOf(SignalKind kind);
    // The device part of the address (before the '.'); the whole address without one.
    QString devicePart() const;

    bool operator==(const RecorderRow&) const = default;
};

} // namespace vostrand::recorders
