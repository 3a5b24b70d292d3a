#include "acquisition/polling_cycle.h"

namespace vostrand::acquisition {

using comm::StatusPanel;

namespace {

constexpr int kMillisecondsPerSecond = 1000;

} // namespace

PollingCycle::PollingCycle(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_station(dependencies.station)
    , m_texts(dependencies.texts)
    , m_poller({dependencies.station, dependencies.exchanges, dependencies.texts,
                dependencies.clock, std::move(dependencies.scheduler),
                std::move(dependencies.elapsed)},
               this)
    , m_recorder({dependencies.station, std::move(dependencies.regional),
                  std::move(dependencies.texts), std::move(dependencies.clock)},
                 this)
{
    m_status.startButton = m_texts.start;
    m_status.startMenuItem = QLatin1Char('&') + m_texts.reSens;
    connect(&m_poller, &Poller::statusChanged, this, &PollingCycle::setPanel);
    connect(&m_recorder, &Recorder::statusChanged, this, &PollingCycle::setPanel);
    connect(&m_recorder, &Recorder::captionChanged, this, &PollingCycle::setCaption);
    connect(&m_recorder, &Recorder::writeFailed, this, &PollingCycle::writeFailed);
    connect(&m_poller, &Poller::passEnded, this, &PollingCycle::passEnded);
    publish();
}

PollingCycle::~PollingCycle() = default;

std::optional<StartRefusal> PollingCycle::start(const std::optional<ChosenDataFile>& chosen)
{
    if (m_state != PollingState::Stopped)
        return StartRefusal::AlreadyPolling;
    if (m_station.devices().Devcount() == 0)
        return StartRefusal::NoDevice;

    m_recorder.begin(chosen);
    m_status.startButton = m_texts.stop;
    m_status.startMenuItem = QLatin1Char('&') + m_texts.loStop;
    m_stopAfterPass = false;
    m_state = PollingState::Polling;
    m_poller.start();
    publish();
    return std::nullopt;
}

void PollingCycle::stop()
{
    if (m_state != PollingState::Polling)
        return;
    m_poller.stop();
    m_state = PollingState::Stopping;
    if (m_poller.busy())
        m_stopAfterPass = true;
    else
        finishStop();
}

void PollingCycle::writeAgain(const std::optional<QString>& folder)
{
    if (m_state != PollingState::Stopped)
        return;
    m_recorder.writeAgain(folder);
    publish();
}

void PollingCycle::passEnded(const PassOutcome& outcome)
{
    if (outcome.ran)
        m_recorder.record(outcome);
    publish();
    if (m_stopAfterPass)
        finishStop();
}

void PollingCycle::finishStop()
{
    m_stopAfterPass = false;
    m_state = PollingState::Stopped;
    m_status.startButton = m_texts.start;
    m_status.startMenuItem = QLatin1Char('&') + m_texts.reSens;
    setPanel(StatusPanel::Messages, QStringLiteral(" "));
    setPanel(StatusPanel::Activity, QStringLiteral(" "));
    m_recorder.finish();
    if (m_station.settings().dataSource() == core::DataSource::Server)
        m_poller.forgetReplies();
    publish();
    emit stopped();
}

void PollingCycle::setPanel(StatusPanel panel, const QString& text)
{
    QString* target = panel == StatusPanel::Messages  ? &m_status.messages
                      : panel == StatusPanel::Records ? &m_status.records
                                                      : &m_status.activity;
    *target = text;
    emit statusChanged(panel, text);
}

void PollingCycle::setCaption(const QString& caption)
{
    m_status.caption = caption;
    emit captionChanged(caption);
}

void PollingCycle::publish()
{
    auto snapshot = std::make_shared<StationSnapshot>();
    snapshot->devices = m_station.devices();
    snapshot->sensors = m_station.sensors();
    snapshot->settings = m_station.settings();
    snapshot->rows = m_recorder.rows().rows();
    snapshot->rows.resize(static_cast<std::size_t>(m_station.sensors().SensCount()));
    snapshot->lastRecordLine = m_recorder.lastRecordLine();
    snapshot->passHadValue = m_recorder.passHadValue();
    snapshot->passTime = m_recorder.recordTime();
    snapshot->passDurationMs = m_poller.lastPassDurationMs();
    snapshot->passCounter = m_recorder.passCounter();
    snapshot->dataLineCount = m_recorder.dataLines().count();
    if (!m_recorder.baseName().isEmpty()) {
        snapshot->dataFile = m_recorder.currentPaths().dataFile();
        snapshot->namesFile = m_recorder.currentPaths().namesFile();
    }
    snapshot->lastWriteError = m_recorder.lastWriteError();
    snapshot->unwrittenLines = m_recorder.unwrittenLineCount();
    snapshot->state = m_state;
    snapshot->timerIntervalMs = m_poller.armedPeriodMs().value_or(
        m_station.settings().pollingPeriodS() * kMillisecondsPerSecond);
    snapshot->status = m_status;
    m_snapshot = std::move(snapshot);
    emit snapshotPublished(m_snapshot);
}

} // namespace vostrand::acquisition
