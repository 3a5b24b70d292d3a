#pragma once

#include <QDateTime>
#include <QString>

namespace vostrand::core {
class Station;
}

namespace vostrand::acquisition {

// One recorded pass, as those that keep passes beside the data file see it.
struct RecordedPass
{
    const core::Station& station; // the tables with this pass's values
    QDateTime recordTime;
    bool hasValue = false;
    QString recordLine; // as the data file has it; empty when the pass had no value
};

// Takes every recorded pass after the recording step (the database writer, for one). Called
// on the acquisition thread, where the Station lives; it must not keep `pass.station`.
class PassConsumer
{
public:
    virtual ~PassConsumer() = default;
    virtual void passRecorded(const RecordedPass& pass) = 0;
};

} // namespace vostrand::acquisition
