#pragma once

#include "acquisition/data_file_naming.h"
#include "acquisition/data_line_list.h"
#include "acquisition/pass_recording.h"
#include "acquisition/poller.h"
#include "acquisition/sensor_list_rows.h"
#include "acquisition/station_snapshot.h"
#include "comm/bus.h"
#include "core/regional_format.h"
#include "core/station.h"
#include "core/text_table.h"

#include <optional>

#include <QDateTime>
#include <QObject>
#include <QString>

namespace vostrand::acquisition {

class PollExchanges;

// Why a start did not happen.
enum class StartRefusal
{
    AlreadyPolling,
    NoDevice,
};

// The polling cycle: starts and stops polling, and joins the poller (a tick per polling
// period, a pass over the devices or the data server) to the pass recording (the recording step
// after each pass). Owns the status texts and publishes a snapshot after every pass and every
// stop. Lives on the acquisition thread with the Station and the Bus.
class PollingCycle : public QObject
{
    Q_OBJECT

public:
    using Clock = Poller::Clock;
    using ElapsedClock = Poller::ElapsedClock;
    using PassScheduler = Poller::PassScheduler;
    using StatusSink = Poller::StatusSink;
    using ServerSource = Poller::ServerSource;

    static constexpr int kPassCounterWrap = PassRecording::kPassCounterWrap;

    struct Dependencies
    {
        core::Station& station;
        PollExchanges& exchanges;
        core::RegionalFormat regional;
        core::TextTable texts; // the language of the status texts
        Clock clock;
        PassScheduler scheduler;
        ElapsedClock elapsed = {}; // null: the steady clock
    };

    explicit PollingCycle(Dependencies dependencies, QObject* parent = nullptr);
    ~PollingCycle() override;

    // Starts polling, continuing the current file when it exists. `chosen` is the file the
    // user picked for a per-start period; the caller asks, the cycle never does.
    std::optional<StartRefusal> start(const std::optional<ChosenDataFile>& chosen = {});
    // Ends polling: the pass in flight finishes, then the file is written a last time and
    // stopped() follows (at once when no pass is in flight).
    void stop();
    // While stopped: writes the lines a failed last write left, into `folder` when given;
    // publishes the outcome.
    void writeAgain(const std::optional<QString>& folder);
    // One timer tick; the timer calls it while polling, tests call it directly.
    void tick() { m_poller.tick(); }
    // Publishes a snapshot of the tables as they are now (after an edit between passes).
    void republish() { publish(); }
    // Whether start() arms the polling timer (tests drive the ticks instead).
    void setTimerDriven(bool timerDriven) { m_poller.setTimerDriven(timerDriven); }
    void setServerSource(ServerSource source) { m_poller.setServerSource(std::move(source)); }

    Poller& poller() { return m_poller; }
    PassRecording& recording() { return m_recording; }

    PollingState state() const { return m_state; }
    bool busy() const { return m_poller.busy(); }
    const StatusTexts& status() const { return m_status; }
    const DataLineList& dataLines() const { return m_recording.dataLines(); }
    const SensorListRows& rows() const { return m_recording.rows(); }
    const DataFilePaths& currentPaths() const { return m_recording.currentPaths(); }
    const QString& baseName() const { return m_recording.baseName(); }
    QDateTime fileBoundary() const { return m_recording.fileBoundary(); }
    int passCounter() const { return m_recording.passCounter(); }
    int writeCounter() const { return m_recording.writeCounter(); }
    int noValueCounter() const { return m_recording.noValueCounter(); }
    qint64 lastPassDurationMs() const { return m_poller.lastPassDurationMs(); }
    SnapshotPtr snapshot() const { return m_snapshot; }

signals:
    void statusChanged(vostrand::core::StatusKind kind, const QString& text);
    void captionChanged(const vostrand::acquisition::FileCaption& caption);
    void snapshotPublished(vostrand::acquisition::SnapshotPtr snapshot);
    // A data file or names file could not be written; the lines stay for the next write.
    void writeFailed(const QString& message);
    void stopped();

private:
    void passEnded(const PassOutcome& outcome);
    void finishStop();
    void setStatus(core::StatusKind kind, const QString& text);
    void setCaption(const FileCaption& caption);
    void publish();

    core::Station& m_station;
    Poller m_poller;
    PassRecording m_recording;

    PollingState m_state = PollingState::Stopped;
    bool m_stopAfterPass = false;
    StatusTexts m_status;
    SnapshotPtr m_snapshot;
};

} // namespace vostrand::acquisition
