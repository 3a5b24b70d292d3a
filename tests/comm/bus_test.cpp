/*
 * Tests the Bus on four paths: the RTU wait factor by baud rate, switching one serial transport
 * between ports and link kinds, flagging a port that failed and reopening it, and the queue that
 * runs BusJob steps. ScriptedTransport sets the outcome of opens and sends without hardware, while
 * PtyDevice from comm_fakes gives real pseudo-terminals answered by fake devices. The job tests
 * submit jobs and spin the test thread's events with spinUntil until the finished signal has
 * delivered an outcome. The last test runs the Bus on its own QThread and checks from the trace
 * that steps never overlap and that a pass job fits between two steps of a long job. BusTest keeps
 * every statusText the Bus emits, in order, for later checks.
 */
#include "comm/bus.h"
#include "comm/modbus_exchanges.h"
#include "comm/serial_transport.h"
#include "comm/tcp_transport.h"
#include "comm_fakes.h"
#include "core/device_table.h"
#include "core/text_table.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace vostrand::comm {
namespace {

using core::ExchangeStatus;
using namespace testing;

TEST(BusRtuWaitFactor, slowLinesWaitLonger)
{
    // 115200 and 57600 baud give 1, 38400 gives 2, 19200 gives 3, and 9600 and below, including 0,
    // give 6.
    const std::vector<std::pair<qint32, int>> cases = {
        {115200, 1}, {57600, 1}, {38400, 2}, {19200, 3}, {9600, 6}, {4800, 6}, {1200, 6}, {0, 6}};
    for (const auto& [baud, factor] : cases)
        EXPECT_EQ(Bus::rtuWaitFactor(baud), factor) << baud;
}

// A serial link that can be told to fail, for the port-flag paths.
class ScriptedTransport final : public Transport
{
public:
    // Decides whether every following open succeeds; set to false to make reopening fail.
    bool openWorks = true;
    // The number of sends still to fail before sends go back to reporting whether the link is
    // open.
    int sendFailures = 0;
    // Counts open calls, so a test can tell whether the Bus reopened the port.
    int opens = 0;

    // Endpoint and timeout are ignored; only openWorks decides the result.
    bool open(const Endpoint&, std::chrono::milliseconds) override
    {
        ++opens;
        m_open = openWorks;
        return m_open;
    }
    bool isOpen() const override { return m_open; }
    void close() override { m_open = false; }
    void discardInput() override {}
    // Scripted failures are used up first; after that a send succeeds only while the link is open.
    bool send(const QByteArray&, std::chrono::milliseconds) override
    {
        if (sendFailures > 0) {
            --sendFailures;
            return false;
        }
        return m_open;
    }
    // Nothing ever arrives, so an exchange can be sent but never answered.
    Received receive(const ReplyComplete&, std::chrono::milliseconds) override { return {}; }
    QString errorText() const override { return {}; }

private:
    bool m_open = false;
};

class BusTest : public ::testing::Test
{
protected:
    // Makes sure a Qt application exists before any Bus is built or any events are processed.
    static void SetUpTestSuite() { ensureApplication(); }

    void record(Bus& bus)
    {
        // Connected without a context object, so the lambda runs directly wherever the signal is
        // emitted and appends the pairs in emission order.
        QObject::connect(&bus, &Bus::statusText,
                         [this](core::StatusKind kind, const QString& text) {
                             statusTexts.push_back({kind, text});
                         });
    }

    std::vector<std::pair<core::StatusKind, QString>> statusTexts;
};

TEST_F(BusTest, portIsSwitchedBetweenDevicesOnTwoLines)
{
    // The ASCII fake holds 11 in register 0 and the RTU fake holds 22, so each reply shows which
    // device answered.
    PtyDevice first(deviceResponder(Link::SerialAscii, Registers{{{0, 11}}}, Fault::None));
    PtyDevice second(deviceResponder(Link::SerialRtu, Registers{{{0, 22}}}, Fault::None));
    ASSERT_TRUE(first.ok() && second.ok());
    core::DeviceTable devices;
    // Device 01 is given Modbus 0 and device 02 Modbus 1, paired with the ASCII and RTU fakes that
    // the reads are sent to.
    EXPECT_TRUE(devices.append([] {
        core::DeviceRecord d;
        d.NetAdress = "01";
        d.Modbus = 0;
        return d;
    }()));
    EXPECT_TRUE(devices.append([] {
        core::DeviceRecord d;
        d.NetAdress = "02";
        d.Modbus = 1;
        return d;
    }()));
    Bus bus(std::make_unique<SerialTransport>(), std::make_unique<TcpTransport>());
    ModbusExchanges exchanges(bus, devices);

    // Two passes make each port be selected again after the other one; each fake counting two
    // requests shows that every switch reached the right device.
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(bus.selectPort({first.slavePath(), 9600}));
        const BlockReply a = exchanges.ReadRegisterBlock(0, 1, 0);
        ASSERT_TRUE(bus.selectPort({second.slavePath(), 115200}));
        const BlockReply b = exchanges.ReadRegisterBlock(1, 1, 0);
        EXPECT_EQ(ModbusCodec::registerValue(a.reply, 0), 11);
        EXPECT_EQ(ModbusCodec::registerValue(b.reply, 0), 22);
    }
    // The request counts confirm that each switch reached its own device.
    EXPECT_EQ(first.requestCount(), 2);
    EXPECT_EQ(second.requestCount(), 2);
}

TEST_F(BusTest, vanishedPortIsFlaggedAndReopenFailureSaysReplug)
{
    PtyDevice line(deviceResponder(Link::SerialAscii, Registers{}, Fault::None));
    ASSERT_TRUE(line.ok());
    const QString port = line.slavePath();
    core::DeviceTable devices;
    EXPECT_TRUE(devices.append([] {
        core::DeviceRecord d;
        d.NetAdress = "01";
        return d;
    }()));
    Bus bus(std::make_unique<SerialTransport>(), std::make_unique<TcpTransport>());
    bus.setTiming({100ms, 0ms});
    // Short texts under the keys the Bus looks up, so the expectations can compare plain strings.
    bus.setTexts(core::TextTable({{QStringLiteral("err_port"), QStringLiteral("Err ports")},
                                  {QStringLiteral("busreplugusb"), QStringLiteral("Replug")}}));
    record(bus);
    ModbusExchanges exchanges(bus, devices);
    ASSERT_TRUE(bus.selectPort({port, 9600}));
    ASSERT_EQ(exchanges.ReadRegisterBlock(0, 1, 0).status, ExchangeStatus::Good);

    // Unplugging closes the master and removes the slave path; the next read must find no reply
    // and the port must be flagged.
    line.unplug();
    EXPECT_EQ(exchanges.ReadRegisterBlock(0, 1, 0).status, ExchangeStatus::NoReply);
    EXPECT_FALSE(bus.portAvailable(port));

    // Reading again tries to reopen the vanished port; the failure is reported as a link message
    // with the replug text.
    EXPECT_EQ(exchanges.ReadRegisterBlock(0, 1, 0).status, ExchangeStatus::NoReply);
    ASSERT_FALSE(statusTexts.empty());
    EXPECT_EQ(statusTexts.back(),
              std::make_pair(core::StatusKind::LinkMessage, QStringLiteral("Replug")));

    const auto summary = bus.endOfPassSummary();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->errorText, QStringLiteral("Err ports"));
    // Each failed port is listed as a space, the port name and a comma.
    EXPECT_EQ(summary->failedPorts, QLatin1Char(' ') + port + QLatin1Char(','));
    // After the flags are reset there is nothing left to summarise.
    bus.resetPortFlags();
    EXPECT_FALSE(bus.endOfPassSummary());
}

TEST_F(BusTest, flaggedPortIsReopenedBeforeTheNextSend)
{
    auto scripted = std::make_unique<ScriptedTransport>();
    ScriptedTransport& link = *scripted;
    Bus bus(std::move(scripted), std::make_unique<TcpTransport>());
    record(bus);
    ASSERT_TRUE(bus.selectPort({QStringLiteral("/dev/ttyUSB0"), 9600}));

    // One failed send is enough to flag the port.
    link.sendFailures = 1;
    EXPECT_FALSE(bus.serialExchange("x", {}, 10ms).sent);
    EXPECT_FALSE(bus.portAvailable(QStringLiteral("/dev/ttyUSB0")));

    // This send reports success even though no reply can come (the predicate always refuses and
    // receive is empty). The second open shows the port was reopened first, and exactly one status
    // text tells of it.
    EXPECT_TRUE(bus.serialExchange(
                       "x", [](const QByteArray&) { return false; }, 10ms)
                    .sent);
    EXPECT_EQ(link.opens, 2);
    ASSERT_EQ(statusTexts.size(), 1u);
    EXPECT_EQ(statusTexts[0].second, QStringLiteral("Повторно открыт /dev/ttyUSB0"));
    EXPECT_TRUE(bus.portAvailable(QStringLiteral("/dev/ttyUSB0")));
}

TEST_F(BusTest, usePortKeepsTheSelectedPortAndSelectsAnother)
{
    auto scripted = std::make_unique<ScriptedTransport>();
    ScriptedTransport& link = *scripted;
    Bus bus(std::move(scripted), std::make_unique<TcpTransport>());
    const SerialEndpoint first{QStringLiteral("/dev/ttyUSB0"), 9600};
    const SerialEndpoint faster{QStringLiteral("/dev/ttyUSB0"), 115200};
    ASSERT_TRUE(bus.usePort(first));
    // Asking for the selected endpoint again must not reopen it.
    EXPECT_TRUE(bus.usePort(first));
    EXPECT_EQ(link.opens, 1) << "the selected port is not reopened";

    link.openWorks = false;
    // The same path at another speed counts as a new selection: it opens again and, even though
    // the open fails, becomes the serial endpoint.
    EXPECT_FALSE(bus.usePort(faster)) << "another speed is another selection";
    EXPECT_EQ(link.opens, 2);
    EXPECT_EQ(bus.serialEndpoint(), faster);
}

// Runs the events of the test thread until `done` holds or five seconds pass.
bool spinUntil(const std::function<bool()>& done)
{
    // Gives up after 5000 ms, processing events in slices of at most 10 ms, and checks once more
    // at the end so a success at the deadline still counts.
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

TEST_F(BusTest, abortedJobRunsNoFurtherStep)
{
    Bus bus(std::make_unique<ScriptedTransport>(), std::make_unique<ScriptedTransport>());
    auto job = std::make_shared<BusJob>(BusJob::Kind::Long);
    std::vector<int> ran;
    std::optional<BusJob::Outcome> outcome;
    std::vector<int> progress;
    // The first step aborts its own job and still returns true; no later step may run, and
    // progress reports just one step done.
    job->addStep([&](Bus&) {
        ran.push_back(1);
        job->abort();
        return true;
    });
    job->addStep([&](Bus&) {
        ran.push_back(2);
        return true;
    });
    job->addStep([&](Bus&) {
        ran.push_back(3);
        return true;
    });
    // finished and progress are emitted on this thread, so the spin loop below delivers them.
    QObject::connect(job.get(), &BusJob::finished, [&](BusJob::Outcome o) { outcome = o; });
    QObject::connect(job.get(), &BusJob::progress,
                     [&](int done, int) { progress.push_back(done); });

    bus.submit(job);

    ASSERT_TRUE(spinUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, BusJob::Outcome::Aborted);
    EXPECT_EQ(ran, std::vector<int>{1});
    EXPECT_EQ(progress, std::vector<int>{1});
    // Once the aborted job is gone, the Bus must become idle.
    EXPECT_TRUE(spinUntil([&] { return !bus.busy(); }));
}

// A loop runs one slice at a time until it says it is done, then the job goes on; a pass
// submitted meanwhile goes between two of its turns.
TEST_F(BusTest, loopStepRunsUntilDoneAndLetsPassesIn)
{
    Bus bus(std::make_unique<ScriptedTransport>(), std::make_unique<ScriptedTransport>());
    auto job = std::make_shared<BusJob>(BusJob::Kind::Long);
    std::vector<QString> ran;
    std::optional<BusJob::Outcome> outcome;
    auto pass = std::make_shared<BusJob>(BusJob::Kind::Pass);
    pass->addStep([&](Bus&) {
        ran.push_back(QStringLiteral("pass"));
        return true;
    });
    int turns = 0;
    // Returning true asks for another turn. Turn 1 submits the pass and returns true, the pass
    // runs, turn 2 returns true, turn 3 returns false, and then "after" runs.
    job->addLoop([&](Bus& onBus) {
        ran.push_back(QStringLiteral("loop"));
        if (++turns == 1)
            onBus.submit(pass);
        return turns < 3;
    });
    job->addStep([&](Bus&) {
        ran.push_back(QStringLiteral("after"));
        return true;
    });
    QObject::connect(job.get(), &BusJob::finished, [&](BusJob::Outcome o) { outcome = o; });

    bus.submit(job);

    ASSERT_TRUE(spinUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, BusJob::Outcome::Completed);
    EXPECT_EQ(ran, (std::vector<QString>{"loop", "pass", "loop", "loop", "after"}));
}

// A step may hold its job for a while: a pass that comes meanwhile runs at once, the job's
// next step only once the hold is over, and an abort does not wait a long hold out.
TEST_F(BusTest, aHeldJobLetsPassesInAndGoesOnWhenTheHoldEnds)
{
    using Clock = std::chrono::steady_clock;
    Bus bus(std::make_unique<ScriptedTransport>(), std::make_unique<ScriptedTransport>());
    std::vector<QString> ran;
    // Builds a job whose first step holds it until now plus `hold` and submits a pass, and whose
    // second step records when it ran.
    const auto heldJob = [&](std::chrono::milliseconds hold, Clock::time_point& until,
                             Clock::time_point& next) {
        auto job = std::make_shared<BusJob>(BusJob::Kind::Long);
        // Captures the job as a raw pointer: storing its shared pointer inside its own step would
        // let the job keep itself alive.
        job->addStep([&, hold, held = job.get()](Bus& onBus) {
            ran.push_back(QStringLiteral("hold"));
            until = Clock::now() + hold;
            held->holdUntil(until);
            auto pass = std::make_shared<BusJob>(BusJob::Kind::Pass);
            pass->addStep([&](Bus&) {
                ran.push_back(QStringLiteral("pass"));
                return true;
            });
            onBus.submit(pass);
            return true;
        });
        job->addStep([&](Bus&) {
            ran.push_back(QStringLiteral("after"));
            next = Clock::now();
            return true;
        });
        return job;
    };
    Clock::time_point until;
    Clock::time_point next;
    auto job = heldJob(150ms, until, next);
    std::optional<BusJob::Outcome> outcome;
    QObject::connect(job.get(), &BusJob::finished, [&](BusJob::Outcome o) { outcome = o; });
    bus.submit(job);
    ASSERT_TRUE(spinUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, BusJob::Outcome::Completed);
    EXPECT_EQ(ran, (std::vector<QString>{"hold", "pass", "after"}));
    // The second step must not start before the hold ends.
    EXPECT_GE(next, until);

    ran.clear();
    outcome.reset();
    // A one-minute hold: the abort below must end the job well within spinUntil's five seconds.
    auto aborted = heldJob(std::chrono::minutes(1), until, next);
    QObject::connect(aborted.get(), &BusJob::finished, [&](BusJob::Outcome o) { outcome = o; });
    bus.submit(aborted);
    // Both the hold step and the pass have run, so the job is now only waiting out its hold.
    ASSERT_TRUE(spinUntil([&] { return ran.size() == 2; }));
    aborted->abort();
    ASSERT_TRUE(spinUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, BusJob::Outcome::Aborted);
    EXPECT_EQ(ran, (std::vector<QString>{"hold", "pass"}));
    EXPECT_TRUE(spinUntil([&] { return !bus.busy(); }));
}

TEST_F(BusTest, stepThatFailsStopsItsJob)
{
    Bus bus(std::make_unique<ScriptedTransport>(), std::make_unique<ScriptedTransport>());
    // A pass job is used; the first step's false must end it as Stopped before the second step.
    auto job = std::make_shared<BusJob>(BusJob::Kind::Pass);
    int ran = 0;
    std::optional<BusJob::Outcome> outcome;
    job->addStep([&](Bus&) {
        ++ran;
        return false;
    });
    job->addStep([&](Bus&) {
        ++ran;
        return true;
    });
    QObject::connect(job.get(), &BusJob::finished, [&](BusJob::Outcome o) { outcome = o; });

    bus.submit(job);

    ASSERT_TRUE(spinUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, BusJob::Outcome::Stopped);
    EXPECT_EQ(ran, 1);
}

// The Bus on a thread of its own; jobs come from the test thread while it works.
TEST_F(BusTest, oneExchangeAtATimeAndPassesGoBetweenLongSteps)
{
    QThread thread;
    auto bus = std::make_unique<Bus>(std::make_unique<ScriptedTransport>(),
                                     std::make_unique<ScriptedTransport>());
    // Moved before the thread starts, so the Bus's queued work runs on that thread while the test
    // thread submits.
    bus->moveToThread(&thread);
    thread.start();

    std::mutex mutex;
    std::vector<QString> trace; // "+name" on entering a step, "-name" on leaving
    // The number of steps running right now; more than one at once sets overlapped.
    std::atomic<int> inFlight{0};
    std::atomic<bool> overlapped{false};
    // Set by the first download step, so the later jobs are submitted while a long job is mid-run.
    std::atomic<bool> longStarted{false};
    std::atomic<int> finished{0};
    const auto step = [&](const QString& name) {
        return [&, name](Bus&) {
            if (++inFlight > 1)
                overlapped = true;
            {
                const std::lock_guard lock(mutex);
                trace.push_back(QLatin1Char('+') + name);
            }
            longStarted = true;
            // The sleep gives a second step time to start if the Bus let two run at once.
            std::this_thread::sleep_for(30ms); // stands for an exchange in flight
            {
                const std::lock_guard lock(mutex);
                trace.push_back(QLatin1Char('-') + name);
            }
            --inFlight;
            return true;
        };
    };
    const auto makeJob = [&](BusJob::Kind kind, const QString& name, int steps) {
        auto job = std::make_shared<BusJob>(kind, name);
        for (int i = 0; i < steps; ++i)
            job->addStep(step(name));
        // No context object: the counter is bumped on the Bus thread, hence atomic.
        QObject::connect(job.get(), &BusJob::finished, [&](BusJob::Outcome) { ++finished; });
        return job;
    };

    bus->submit(makeJob(BusJob::Kind::Long, QStringLiteral("download"), 4));
    // Busy-waits on the test thread, since this thread processes no events.
    while (!longStarted)
        std::this_thread::sleep_for(1ms);
    bus->submit(makeJob(BusJob::Kind::Long, QStringLiteral("search"), 1));
    bus->submit(makeJob(BusJob::Kind::Pass, QStringLiteral("pass"), 2));
    // The download job still has steps left, so the Bus must report busy.
    EXPECT_TRUE(bus->busy());

    QDeadlineTimer deadline(5000);
    // Waits up to five seconds for all three jobs to finish.
    while (finished < 3 && !deadline.hasExpired())
        std::this_thread::sleep_for(5ms);
    // Taken down on its own thread, as the acquisition thread does, and told through a standard
    // mutex: race checkers do not see Qt's wait for a thread's end.
    QObject onThread;
    onThread.moveToThread(&thread);
    std::condition_variable gone;
    bool isGone = false;
    // Runs on the worker thread through an object living there, so the Bus is destroyed on its own
    // thread; the condition variable then releases the test thread.
    QMetaObject::invokeMethod(&onThread, [&] {
        bus.reset();
        const std::lock_guard lock(mutex);
        isGone = true;
        gone.notify_one();
    });
    {
        std::unique_lock lock(mutex);
        gone.wait(lock, [&] { return isGone; });
    }
    // The thread stops only after the Bus is gone.
    thread.quit();
    thread.wait();

    ASSERT_EQ(finished, 3);
    EXPECT_FALSE(overlapped);
    const std::lock_guard lock(mutex);
    QStringList order;
    // The trace holds each step's enter and leave marks next to each other; pairing them checks
    // that no step was entered while another ran.
    for (qsizetype i = 0; i < qsizetype(trace.size()); i += 2) {
        EXPECT_EQ(trace[size_t(i)].mid(1), trace[size_t(i + 1)].mid(1)); // no step cut into
        order.append(trace[size_t(i)].mid(1));
    }
    // The pass runs whole between two download steps; the second long job waits its turn.
    const qsizetype firstPass = order.indexOf(QStringLiteral("pass"));
    // The pass is not first, because the download had already started.
    ASSERT_GT(firstPass, 0);
    // Both pass steps run back to back.
    EXPECT_EQ(order[firstPass + 1], QStringLiteral("pass"));
    // The pass ends before the last download step, so it ran between download steps.
    EXPECT_LT(order.lastIndexOf(QStringLiteral("pass")),
              order.lastIndexOf(QStringLiteral("download")));
    // The search job, submitted as a second long job, runs only after the download has finished.
    EXPECT_EQ(order.last(), QStringLiteral("search"));
}

} // namespace
} // namespace vostrand::comm
