#pragma once

#include "acquisition/pass_outcome.h"
#include "acquisition/tick_schedule.h"
#include "comm/bus.h"
#include "core/station.h"
#include "core/text_table.h"

#include <functional>
#include <optional>

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

namespace vostrand::acquisition {

class PollExchanges;

// The polling side of the cycle: a tick per polling period, and a pass that asks every
// device with an active sensor (or the data server) for its replies and stores them in the
// device records. After each pass it hands what the pass produced to the recording step
// (passEnded). A tick that comes while a pass is still waiting or running, and a tick that
// falls due while a pass outlasts the period, is skipped with the overload message and never
// made up: the next pass keeps to the schedule.
class Poller : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;
    // Milliseconds of a monotonic clock, for the tick schedule.
    using ElapsedClock = std::function<qint64()>;
    // Runs a pass later on the acquisition thread (as a Bus job); tests run it by hand.
    using PassScheduler = std::function<void(std::function<void()> pass)>;
    // Shows a text in a status panel, as the cycle shows its own.
    using StatusSink = std::function<void(core::StatusKind kind, const QString& text)>;
    // Fills the stored replies from a data server; the record time of the pass (null: now).
    using ServerSource =
        std::function<std::optional<QDateTime>(core::Station&, const StatusSink& showStatus)>;

    struct Dependencies
    {
        core::Station& station;
        PollExchanges& exchanges;
        core::TextTable texts; // the language of the status texts
        Clock clock;
        PassScheduler scheduler;
        ElapsedClock elapsed; // null: the steady clock
    };

    explicit Poller(Dependencies dependencies, QObject* parent = nullptr);

    // Polling begins: every device forgets its replies and failures, every port is usable
    // again, and the first tick falls due one polling period from now.
    void start();
    // No tick from now on; a pass already scheduled ends without asking anything.
    void stop();
    // One timer tick; the timer calls it while polling, tests call it directly.
    void tick();
    // With the server as data source, a stop leaves every device with no replies.
    void forgetReplies();

    // Whether start() arms the polling timer (tests drive the ticks instead).
    void setTimerDriven(bool timerDriven) { m_timerDriven = timerDriven; }
    void setServerSource(ServerSource source) { m_serverSource = std::move(source); }

    // A pass is scheduled or running.
    bool busy() const { return m_busy; }
    qint64 lastPassDurationMs() const { return m_lastPassMs; }
    // The ticks skipped since polling began.
    qint64 skippedTicks() const { return m_skippedTicks; }
    // The interval the timer was armed with at the last start; null before.
    std::optional<int> armedPeriodMs() const { return m_armedPeriodMs; }
    // Until the timer fires next; null while it is not armed.
    std::optional<qint64> msUntilNextTick() const;

signals:
    void statusChanged(vostrand::core::StatusKind kind, const QString& text);
    // After every pass that was scheduled, whether it ran or found polling stopped.
    void passEnded(const vostrand::acquisition::PassOutcome& outcome);

private:
    void runPass();
    PassOutcome pollOnce();
    PassOutcome askServer();
    void pollDevices();
    void pollDevice(int index, const QSet<QString>& active);
    void pollModbus(int index);
    void pollProgramState(int index, core::ExchangeStatus& last);
    void pollMaker(int index);
    void countFailure(int index, core::ExchangeStatus status);
    // The addresses of the active sensors: a device without one is not polled.
    QSet<QString> activeAddresses() const;

    // Ticks that fell due while the pass ran are skipped, with the message at once.
    void noteOverrun();
    void skipTicks(qint64 count);
    void armTimer();
    void showStatus(core::StatusKind kind, const QString& text);
    QDateTime now() const { return m_clock(); }

    core::Station& m_station;
    PollExchanges& m_exchanges;
    const core::TextTable m_texts;
    const Clock m_clock;
    const PassScheduler m_scheduler;
    const ElapsedClock m_elapsed;
    ServerSource m_serverSource;
    QTimer m_timer;
    bool m_timerDriven = true;
    std::optional<int> m_armedPeriodMs;
    TickSchedule m_schedule;

    bool m_running = false;
    bool m_busy = false;
    QDateTime m_passTime;
    qint64 m_lastPassMs = 0;
    qint64 m_skippedTicks = 0;
};

} // namespace vostrand::acquisition
