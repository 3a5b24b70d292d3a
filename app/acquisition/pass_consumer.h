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

// Takes every recorded pass after the recording step (the database writer, for one), and is
// told when polling begins and ends. Called on the acquisition thread, where the Station lives;
// it must not keep the station it is shown.
class PassConsumer
{
public:
    virtual ~PassConsumer() = default;
    virtual void passRecorded(const RecordedPass& pass) = 0;
    // After the recording side began (the file is loaded, no pass has run yet).
    virtual void pollingStarted(const core::Station& station) { (void)station; }
    // After the last write of a stop.
    virtual void pollingStopped(const core::Station& station) { (void)station; }
};

} // namespace vostrand::acquisition
