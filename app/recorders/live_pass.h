#pragma once

#include "acquisition/station_snapshot.h"
#include "core/no_value.h"

#include <optional>

#include <QHash>
#include <QString>
#include <QtGlobal>

namespace vostrand::recorders {

// One polling pass as the live recorders take it: for every polled channel, by its address,
// the three values and the texts the sensor list shows for them.
struct LivePass
{
    struct Channel
    {
        float T = core::NO_VALUE;
        float SP = core::NO_VALUE;
        float Pw = core::NO_VALUE;
        QString signalText;
        QString setpointText;
        QString powerText;
        QString units;
        qint16 stateIcon = 43;
        std::optional<qint16> programIcon;
    };

    double time = 0.0; // day number of the pass
    QHash<QString, Channel> channels;

    // The active sensors of a snapshot's pass; null when the snapshot carries no pass.
    static std::optional<LivePass> of(const acquisition::StationSnapshot& snapshot);
};

} // namespace vostrand::recorders
