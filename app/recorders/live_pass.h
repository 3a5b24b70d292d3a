#pragma once

#include "acquisition/station_snapshot.h"
#include "core/no_value.h"

#include <optional>

#include <QHash>
#include <QString>
#include <QStringView>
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
        // As the sensor list has them, blanks around included.
        QString signalText;
        QString setpointText;
        QString powerText;
        QString units;
        qint16 stateIcon = 43;
        std::optional<qint16> programIcon;
    };

    double time = 0.0; // day number of the pass

    // The channel of an address text ("10.2"); null when the pass has none.
    const Channel* find(QStringView address) const;
    void insert(QStringView address, Channel channel);

    // The active sensors of a snapshot's pass; null when the snapshot carries no pass.
    static std::optional<LivePass> of(const acquisition::StationSnapshot& snapshot);

private:
    // By device and channel number: a pass holds every polled sensor, and making each one's
    // address text would cost more than all the rest of the pass.
    QHash<quint32, Channel> m_channels;
};

} // namespace vostrand::recorders
