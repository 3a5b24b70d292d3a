/*
 * Runs the polling cycle through three states (Stopped, Polling, Stopping). start() begins the
 * recording and then the poller. stop() halts the poller and either finishes at once or waits for
 * the pass in flight. Each passEnded from the poller feeds the recording and, when a stop is
 * pending, completes it. Status texts from both halves are kept in m_status and emitted again, and
 * publish() builds a fresh snapshot at construction, at start, after each pass, at each stop and
 * after a writeAgain made while stopped.
 */
#include "acquisition/polling_cycle.h"

namespace vostrand::acquisition {

using core::StatusKind;

namespace {

// Converts the configured polling period in seconds into the timer interval a snapshot shows
// before the timer has been armed.
constexpr int kMillisecondsPerSecond = 1000;

} // namespace

// The poller gets copies of the texts and clock, and the recording gets them moved. This order is
// sound because m_poller is declared before m_recording and so is initialized first, before the
// values are moved away.
PollingCycle::PollingCycle(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_station(dependencies.station)
    , m_poller({dependencies.station, dependencies.exchanges, dependencies.texts,
                dependencies.clock, std::move(dependencies.scheduler),
                std::move(dependencies.elapsed)},
               this)
    , m_recording({dependencies.station, std::move(dependencies.regional),
                   std::move(dependencies.texts), std::move(dependencies.clock)},
                  this)
{
    // Status texts from both halves pass through setStatus, so m_status holds the latest text of
    // each panel whichever half sent it.
    connect(&m_poller, &Poller::statusChanged, this, &PollingCycle::setStatus);
    connect(&m_recording, &PassRecording::statusChanged, this, &PollingCycle::setStatus);
    connect(&m_recording, &PassRecording::captionChanged, this, &PollingCycle::setCaption);
    connect(&m_recording, &PassRecording::writeFailed, this, &PollingCycle::writeFailed);
    // passEnded is the path from a finished pass to the recording, and it also completes a stop
    // that waited for that pass.
    connect(&m_poller, &Poller::passEnded, this, &PollingCycle::passEnded);
    // An initial snapshot exists before any start, so snapshot() is not null right after
    // construction.
    publish();
}

PollingCycle::~PollingCycle() = default;

std::optional<StartRefusal> PollingCycle::start(const std::optional<ChosenDataFile>& chosen)
{
    // A start is also refused while Stopping, so a new run cannot begin before the pass a stop is
    // waiting for has ended.
    if (m_state != PollingState::Stopped)
        return StartRefusal::AlreadyPolling;
    // With no device there is nothing to poll, and the recording is not begun.
    if (m_station.devices().Devcount() == 0)
        return StartRefusal::NoDevice;

    // The recording begins before the poller starts, so its file, counters and rows are ready
    // before any pass can end.
    m_recording.begin(chosen);
    m_stopAfterPass = false;
    m_state = PollingState::Polling;
    m_poller.start();
    publish();
    return std::nullopt;
}

void PollingCycle::stop()
{
    // Only a polling cycle stops; a second stop while Stopping does nothing.
    if (m_state != PollingState::Polling)
        return;
    // The poller stops first, so no further tick schedules a pass, while a pass already scheduled
    // still ends through passEnded.
    m_poller.stop();
    m_state = PollingState::Stopping;
    // With a pass in flight, the final write waits for that pass's passEnded so its values reach
    // the file; otherwise the stop finishes now.
    if (m_poller.busy())
        m_stopAfterPass = true;
    else
        finishStop();
}

void PollingCycle::writeAgain(const std::optional<QString>& folder)
{
    // Only while stopped, so this write never interleaves with the writes that passes make.
    if (m_state != PollingState::Stopped)
        return;
    m_recording.writeAgain(folder);
    publish();
}

void PollingCycle::passEnded(const PassOutcome& outcome)
{
    // A pass that found polling stopped has nothing to record, but it still publishes and may
    // complete a deferred stop.
    if (outcome.ran)
        m_recording.record(outcome);
    publish();
    // Example: stop() during a pass sets Stopping and the flag; that pass ends here, is recorded,
    // and then finishStop writes and emits stopped().
    if (m_stopAfterPass)
        finishStop();
}

void PollingCycle::finishStop()
{
    m_stopAfterPass = false;
    m_state = PollingState::Stopped;
    // A single space blanks both panels so the last pass's texts do not stay shown after the stop.
    setStatus(core::StatusKind::LinkMessage, QStringLiteral(" "));
    setStatus(core::StatusKind::Activity, QStringLiteral(" "));
    m_recording.finish();
    // With the server as data source, the devices' replies are cleared so the stopped station
    // shows none.
    if (m_station.settings().dataSource() == core::DataSource::Server)
        m_poller.forgetReplies();
    publish();
    // stopped() follows the final snapshot, so a listener already has a snapshot in the Stopped
    // state.
    emit stopped();
}

void PollingCycle::setStatus(core::StatusKind kind, const QString& text)
{
    // RecordCount goes to the records text, LinkMessage to the messages text, and every other kind
    // to the activity text.
    QString* target = kind == core::StatusKind::LinkMessage   ? &m_status.messages
                      : kind == core::StatusKind::RecordCount ? &m_status.records
                                                              : &m_status.activity;
    *target = text;
    emit statusChanged(kind, text);
}

void PollingCycle::setCaption(const FileCaption& caption)
{
    m_status.caption = caption;
    emit captionChanged(caption);
}

void PollingCycle::publish()
{
    // Each publish builds a new object, so a snapshot handed out earlier stays as it was.
    auto snapshot = std::make_shared<StationSnapshot>();
    snapshot->devices = m_station.devices();
    snapshot->sensors = m_station.sensors();
    snapshot->settings = m_station.settings();
    snapshot->rows = m_recording.rows().rows();
    // Rows are padded or cut to the sensor count, so there is one row per sensor even after the
    // table changed between passes; for example, 5 rows and 7 sensors give 7 rows.
    snapshot->rows.resize(static_cast<std::size_t>(m_station.sensors().SensCount()));
    snapshot->lastRecordLine = m_recording.lastRecordLine();
    snapshot->passHadValue = m_recording.passHadValue();
    snapshot->passTime = m_recording.recordTime();
    snapshot->passDurationMs = m_poller.lastPassDurationMs();
    snapshot->passCounter = m_recording.passCounter();
    snapshot->dataLineCount = m_recording.dataLines().count();
    // With no base name yet there is no file, and both paths stay default-constructed.
    if (!m_recording.baseName().isEmpty()) {
        snapshot->dataFile = m_recording.currentPaths().dataFile();
        snapshot->namesFile = m_recording.currentPaths().namesFile();
    }
    snapshot->lastWriteError = m_recording.lastWriteError();
    snapshot->writeFailure = m_recording.lastWriteFailure();
    snapshot->unwrittenLines = m_recording.unwrittenLineCount();
    snapshot->state = m_state;
    // Before the first start the interval comes from the settings; for example, a 5 s period gives
    // 5000 ms.
    snapshot->timerIntervalMs = m_poller.armedPeriodMs().value_or(
        m_station.settings().pollingPeriodS() * kMillisecondsPerSecond);
    snapshot->status = m_status;
    m_snapshot = std::move(snapshot);
    emit snapshotPublished(m_snapshot);
}

} // namespace vostrand::acquisition
