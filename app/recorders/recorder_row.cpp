/*
 * Maps a row's icon number to the signal it shows and back, and cuts the device part out of a
 * sensor address.
 */
#include "recorders/recorder_row.h"

namespace vostrand::recorders {

SignalKind RecorderRow::kindOfIcon(int icon)
{
    if (icon == kSetpointIcon)
        return SignalKind::Setpoint;
    if (icon == kPowerIcon)
        return SignalKind::Power;
    return SignalKind::Measured;
}

qint16 RecorderRow::iconOf(SignalKind kind)
{
    switch (kind) {
    case SignalKind::Setpoint:
        return kSetpointIcon;
    case SignalKind::Power:
        return kPowerIcon;
    case SignalKind::Measured:
        break;
    }
    // Measured rows map back to the neutral icon, so a measured row's own state icon is lost on a
    // round trip.
    return kNeutralIcon;
}

QString RecorderRow::devicePart() const
{
    const qsizetype dot = address.indexOf(QLatin1Char('.'));
    // Only the first dot splits: "1.2" gives "1".
    return dot < 0 ? address : address.left(dot);
}

} // namespace vostrand::recorders
