/*
 * Builds the acquisition thread's worker (Station, Bus, poll exchanges, polling cycle and command
 * queue) on the constructing thread, then moves its Qt objects onto m_thread and starts it. Each
 * command from other threads is posted as a lambda to the worker's CommandQueue, so it runs on the
 * acquisition thread in posting order; submit() alone goes straight to the Bus. Signals of the
 * cycle and the Bus are caught by direct connections on the acquisition thread and re-emitted on
 * the owner's thread through m_toOwner. The destructor posts the teardown into the same queue and
 * blocks until it has run before quitting the thread.
 */
#include "acquisition/acquisition_thread.h"

#include "acquisition/bus_poll_exchanges.h"
#include "acquisition/pass_consumer.h"
#include "comm/bus_job.h"
#include "comm/exchange_timing.h"
#include "comm/serial_transport.h"
#include "comm/tcp_transport.h"
#include "core/command_queue.h"

#include <condition_variable>
#include <mutex>

namespace vostrand::acquisition {

namespace {

// Every pass is a Bus job, so that it never overlaps another exchange on the links.
PollingCycle::PassScheduler busScheduler(comm::Bus& bus)
{
    // The scheduler keeps a reference to the Bus, so the cycle that holds it must be destroyed
    // before the Bus, as the destructor does.
    return [&bus](std::function<void()> pass) {
        auto job = std::make_shared<comm::BusJob>(comm::BusJob::Kind::Pass,
                                                  QStringLiteral("polling pass"));
        // The pass callback is moved into the single step, so the job owns it until the Bus runs
        // that step.
        job->addStep([pass = std::move(pass)](comm::Bus&) {
            pass();
            return true;
        });
        bus.submit(std::move(job));
    };
}

} // namespace

// The destructor takes these down in a fixed order: consumers unhooked, then cycle, consumers,
// exchanges and Bus on the thread, and the command queue last, after the thread ended.
struct AcquisitionThread::Worker
{
    std::unique_ptr<core::Station> station;
    std::unique_ptr<comm::Bus> bus;
    // Refers to *bus and to the station's device table, so it must go before either of them.
    std::unique_ptr<BusPollExchanges> exchanges;
    // Holds references to the station and the exchanges and a scheduler bound to the bus.
    std::unique_ptr<PollingCycle> cycle;
    // Kept for the thread's whole run; the cycle's recorder tells them of passes.
    std::vector<std::shared_ptr<PassConsumer>> consumers;
    // Every command from other threads comes through here, in order.
    std::unique_ptr<core::CommandQueue> commands;
};

AcquisitionThread::AcquisitionThread(Setup setup, QObject* parent)
    : QObject(parent)
    , m_worker(std::make_unique<Worker>())
{
    // Registered so these types can be carried by queued signals and QVariant across threads.
    qRegisterMetaType<SnapshotPtr>();
    qRegisterMetaType<core::StatusKind>();
    qRegisterMetaType<FileCaption>();
    m_thread.setObjectName(QStringLiteral("acquisition"));
    Worker& worker = *m_worker;
    worker.station = std::move(setup.station);
    worker.bus = std::make_unique<comm::Bus>(std::make_unique<comm::SerialTransport>(),
                                             std::make_unique<comm::TcpTransport>());
    // Timing is read from the settings once, here.
    worker.bus->setTiming(comm::ExchangeTiming::fromSettings(worker.station->settings()));
    worker.bus->setTexts(setup.texts);
    worker.bus->setAsciiToTcp(std::move(setup.asciiToTcp));
    worker.exchanges = std::make_unique<BusPollExchanges>(*worker.bus, worker.station->devices());
    // The clock gives local time; the scheduler turns each pass into a Bus job.
    worker.cycle = std::make_unique<PollingCycle>(PollingCycle::Dependencies{
        *worker.station, *worker.exchanges, std::move(setup.regional), std::move(setup.texts),
        [] { return QDateTime::currentDateTime(); }, busScheduler(*worker.bus)});
    worker.cycle->setServerSource(std::move(setup.serverSource));
    worker.commands = std::make_unique<core::CommandQueue>();
    // Connections are made before the objects move: direct connections then run on whichever
    // thread emits, which is the acquisition thread once it runs.
    connectWorker();
    // Made here, then handed over before the thread runs: nothing has touched a link yet.
    worker.bus->moveToThread(&m_thread);
    worker.cycle->moveToThread(&m_thread);
    worker.commands->moveToThread(&m_thread);
    m_thread.start();
    // Windows show the tables before the first pass.
    post([](core::Station&, comm::Bus&) {});
}

// The mutex, condition and flag live on this stack frame; they stay valid because this function
// does not return before the posted teardown has set `done`.
AcquisitionThread::~AcquisitionThread()
{
    // The links and the timer belong to the thread: take them down there, and wait.
    std::mutex mutex;
    std::condition_variable condition;
    bool done = false;
    m_worker->commands->post([&, worker = m_worker.get()] {
        // Consumers are unhooked from the recorder while the cycle that owns it still exists.
        for (const auto& consumer : worker->consumers)
            worker->cycle->recording().removeConsumer(*consumer);
        // The cycle goes first because it refers to the exchanges and the Bus.
        worker->cycle.reset();
        worker->consumers.clear();
        worker->exchanges.reset();
        worker->bus.reset();
        // Setting `done` under the lock keeps the wait below from missing the notification.
        const std::lock_guard lock(mutex);
        done = true;
        condition.notify_one();
    });
    {
        std::unique_lock lock(mutex);
        // The predicate also covers spurious wakeups and a teardown that finished before the wait
        // began.
        condition.wait(lock, [&] { return done; });
    }
    // Quit only after the teardown, so the event loop has run it; wait() joins the thread.
    m_thread.quit();
    m_thread.wait();
    // The thread has ended: nothing else can reach the queue now.
    m_worker->commands.reset();
}

void AcquisitionThread::connectWorker()
{
    PollingCycle* cycle = m_worker->cycle.get();
    comm::Bus* bus = m_worker->bus.get();
    // The worker's signals are relayed through a queue of this object's thread rather than
    // by queued connections: their arguments then cross under a lock race checkers see.
    const auto relay = [this](auto emitter) {
        // m_toOwner runs each emitter on this object's thread, so every signal below reaches its
        // receivers there, in emitting order.
        m_toOwner.post(std::move(emitter));
    };
    connect(
        cycle, &PollingCycle::snapshotPublished, this,
        [this, relay](const SnapshotPtr& snapshot) {
            // Runs on the acquisition thread under m_snapshotMutex, before the relayed signal is
            // even queued.
            keepSnapshot(snapshot); // at once, so that lastSnapshot() is never behind
            relay([this, snapshot] { emit snapshotPublished(snapshot); });
        },
        Qt::DirectConnection);
    // Shared by the cycle's and the Bus's status signals, so both come out as one statusChanged
    // stream.
    const auto relayStatus = [this, relay](core::StatusKind kind, const QString& text) {
        relay([this, kind, text] { emit statusChanged(kind, text); });
    };
    connect(cycle, &PollingCycle::statusChanged, this, relayStatus, Qt::DirectConnection);
    connect(bus, &comm::Bus::statusText, this, relayStatus, Qt::DirectConnection);
    connect(
        cycle, &PollingCycle::captionChanged, this,
        [this, relay](const FileCaption& caption) {
            relay([this, caption] { emit captionChanged(caption); });
        },
        Qt::DirectConnection);
    connect(
        cycle, &PollingCycle::writeFailed, this,
        [this, relay](const QString& text) { relay([this, text] { emit writeFailed(text); }); },
        Qt::DirectConnection);
    connect(
        cycle, &PollingCycle::stopped, this,
        [this, relay] { relay([this] { emit pollingStopped(); }); }, Qt::DirectConnection);
    connect(
        bus, &comm::Bus::message, this,
        [this, relay](const QString& text) { relay([this, text] { emit message(text); }); },
        Qt::DirectConnection);
    connect(
        bus, &comm::Bus::repeatingFailure, this,
        [this, relay](const QString& text) {
            relay([this, text] { emit repeatingFailure(text); });
        },
        Qt::DirectConnection);
}

void AcquisitionThread::startPolling(std::function<void(std::optional<StartRefusal>)> done)
{
    // No chosen file: the cycle names the file itself.
    startPolling(std::nullopt, std::move(done));
}

void AcquisitionThread::startPolling(std::optional<ChosenDataFile> chosen,
                                     std::function<void(std::optional<StartRefusal>)> done)
{
    m_worker->commands->post(
        [cycle = m_worker->cycle.get(), chosen = std::move(chosen), done = std::move(done)] {
            // A null refusal means polling started.
            const std::optional<StartRefusal> refusal = cycle->start(chosen);
            // `done` may be empty, the default.
            if (done)
                done(refusal);
        });
}

void AcquisitionThread::writeAgain(std::optional<QString> folder,
                                   std::function<void(int remaining, const QString& error)> done)
{
    m_worker->commands->post(
        [cycle = m_worker->cycle.get(), folder = std::move(folder), done = std::move(done)] {
            cycle->writeAgain(folder);
            // Both values are read after writeAgain on the acquisition thread, so they reflect
            // this attempt.
            if (done)
                done(cycle->recording().unwrittenLineCount(), cycle->recording().lastWriteError());
        });
}

void AcquisitionThread::stopPolling()
{
    // Posted like the other commands, so a stop follows any start posted before it.
    m_worker->commands->post([cycle = m_worker->cycle.get()] { cycle->stop(); });
}

void AcquisitionThread::post(Edit edit)
{
    m_worker->commands->post([worker = m_worker.get(), edit = std::move(edit)] {
        // The edit runs between two passes, then a fresh snapshot carries its result to every
        // reader.
        edit(*worker->station, *worker->bus);
        worker->cycle->republish();
    });
}

void AcquisitionThread::addPassConsumer(std::shared_ptr<PassConsumer> consumer)
{
    m_worker->commands->post([worker = m_worker.get(), consumer = std::move(consumer)] {
        // The recorder holds only a reference; the shared pointer kept in `consumers` keeps the
        // consumer alive until the destructor unhooks it.
        worker->cycle->recording().addConsumer(*consumer);
        worker->consumers.push_back(consumer);
    });
}

void AcquisitionThread::submit(std::shared_ptr<comm::BusJob> job)
{
    // Called on the calling thread, not through the command queue.
    m_worker->bus->submit(std::move(job));
}

void AcquisitionThread::readDataLines(std::function<void(std::vector<QByteArray> lines)> done)
{
    m_worker->commands->post([cycle = m_worker->cycle.get(), done = std::move(done)] {
        // The copied list is handed over on the acquisition thread.
        done(cycle->dataLines().lines());
    });
}

SnapshotPtr AcquisitionThread::lastSnapshot() const
{
    // Returns a copy of the shared pointer under the lock; null until the first snapshot.
    const std::lock_guard lock(m_snapshotMutex);
    return m_lastSnapshot;
}

void AcquisitionThread::keepSnapshot(const SnapshotPtr& snapshot)
{
    const std::lock_guard lock(m_snapshotMutex);
    m_lastSnapshot = snapshot;
}

} // namespace vostrand::acquisition
