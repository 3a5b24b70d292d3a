/*
 * Drives a DataServer over real loopback TCP and checks its line protocol: one request line per
 * connection, then a reply, then a close by the server. Each test starts the fixture's server on a
 * port the system picks, using short limits. It then talks to the server through exchange, which
 * opens a fresh socket per request and records the reply, whether the server closed, and how long
 * it took. The tests cover snapshot swaps while serving, oversized and random input, idle and
 * half-sent connections, and a flood of idle sockets. They also cover concurrent clients against a
 * flipping snapshot, request logging, and listen failures and restarts.
 */
#include "network/data_server.h"
#include "server_fake_line_server.h"
#include "snapshot_fixture.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace vostrand::network {
namespace {

using namespace std::chrono_literals;

// Collects what one client connection saw, so a test can tell a prompt close by the server from a
// close by the idle time-out through elapsedMs.
struct Outcome
{
    QByteArray reply;
    bool closed = false; // by the server, before the wait ran out
    qint64 elapsedMs = 0;
};

// One connection: send `request`, read until the server closes or `waitMs` runs out.
Outcome exchange(quint16 port, const QByteArray& request, int waitMs = 3000)
{
    Outcome outcome;
    QElapsedTimer clock;
    clock.start();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // A failed connect returns the outcome at its defaults: an empty reply, closed false and
    // elapsed 0.
    if (!socket.waitForConnected(waitMs))
        return outcome;
    // An empty request sends nothing, which lets a caller watch how the server treats a silent
    // connection.
    if (!request.isEmpty()) {
        socket.write(request);
        socket.waitForBytesWritten(waitMs);
    }
    // The read wait counts from after the write, so a slow write does not shorten it; the clock
    // above still measures the whole exchange.
    const QDeadlineTimer deadline(waitMs);
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        // When the server closes, this wait returns false and the state test ends the loop.
        if (socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            outcome.reply += socket.readAll();
    }
    // Picks up bytes that arrived together with the close.
    outcome.reply += socket.readAll();
    // Read after the loop, so closed is false only when the deadline ran out with the connection
    // still up.
    outcome.closed = socket.state() != QAbstractSocket::ConnectedState;
    outcome.elapsedMs = clock.elapsed();
    return outcome;
}

// Reply only, for checks that do not care about closing or timing.
QByteArray ask(quint16 port, const QByteArray& request)
{
    return exchange(port, request).reply;
}

class DataServerTest : public ::testing::Test
{
protected:
    // The snapshot is set before listening, so the very first connection already sees the example
    // station.
    void start(DataServer::Limits limits = fastLimits())
    {
        server.setLimits(limits);
        server.setSnapshot(test::share(test::exampleSnapshot()));
        const auto error = server.listen(QStringLiteral("127.0.0.1"), 0);
        // listen gives an empty result on success and an error text on failure.
        ASSERT_FALSE(error) << error->toStdString();
        port = server.port();
        ASSERT_NE(port, 0);
    }

    // Small limits keep the tests quick: the long inputs below exceed the 64-byte line cap, and
    // the first test times its close against the 300 ms idle time-out.
    static DataServer::Limits fastLimits()
    {
        DataServer::Limits limits;
        limits.maxLineBytes = 64;
        limits.idleTimeout = 300ms;
        limits.maxConnections = 16;
        return limits;
    }

    DataServer server{core::RegionalFormat::russian()};
    quint16 port = 0;
};

TEST_F(DataServerTest, answersOneRequestPerConnectionAndCloses)
{
    start();
    const Outcome dttimer = exchange(port, "dttimer\r\n");
    EXPECT_EQ(dttimer.reply, "3\r\n");
    EXPECT_TRUE(dttimer.closed);
    EXPECT_LT(dttimer.elapsedMs, 300); // closed after the reply, not by the idle time-out
    // A bare LF also ends a line, and the reply still ends in CRLF.
    EXPECT_EQ(ask(port, "dttimer\n"), "3\r\n");
    // t1 answers with an empty first line before the values, and decimals use the comma of the
    // Russian regional format.
    EXPECT_EQ(ask(port, "t1\r\n"), "\r\n11.12.2026 13:31:24 25,0 25,1 25,2\r\n");
    // ipscan gives the listing's line count, and 11 matches 2N + 2M + 3 with N = 1 device and M =
    // 3 sensors.
    EXPECT_EQ(ask(port, "ipscan\r\n"), "11\r\n");
    EXPECT_EQ(ask(port, "ipscan1\r\n"), "\xD2\xD0\xCC-05\r\n");
    // An unknown command gets no reply at all, but the connection is still closed.
    const Outcome nothing = exchange(port, "nonsense\r\n");
    EXPECT_TRUE(nothing.reply.isEmpty());
    EXPECT_TRUE(nothing.closed);
    // An empty line is likewise answered with nothing.
    EXPECT_TRUE(exchange(port, "\r\n").reply.isEmpty());
}

TEST_F(DataServerTest, answersFromTheLatestSnapshot)
{
    start();
    // IPTimer22 follows the snapshot's polling state: 1 for the example station, then 0 once a
    // stopped copy replaces it.
    EXPECT_EQ(ask(port, "IPTimer22\r\n"), "1\r\n");
    acquisition::StationSnapshot stopped = test::exampleSnapshot();
    stopped.state = acquisition::PollingState::Stopped;
    // The new snapshot takes effect for the next connection without a restart.
    server.setSnapshot(test::share(stopped));
    EXPECT_EQ(ask(port, "IPTimer22\r\n"), "0\r\n");
    EXPECT_EQ(ask(port, "allmodbus\r\n"), "0\r\n");
    // Before any snapshot: an empty station that does not poll.
    server.setSnapshot(nullptr);
    // A null snapshot serves like a stopped, empty station, and the dttimer reply stays 3 even
    // then.
    EXPECT_EQ(ask(port, "IPTimer22\r\n"), "0\r\n");
    EXPECT_EQ(ask(port, "dttimer\r\n"), "3\r\n");
}

TEST_F(DataServerTest, badInputClosesTheConnectionWithoutReply)
{
    DataServer::Limits limits = fastLimits();
    limits.idleTimeout = 5s; // so that a close before it is the server's own decision
    start(limits);
    // 1000 bytes with no line end exceed the 64-byte cap, so the server must drop the connection
    // while the line is still open.
    const Outcome oversized = exchange(port, QByteArray(1000, 'a'));
    EXPECT_TRUE(oversized.reply.isEmpty());
    EXPECT_TRUE(oversized.closed);
    EXPECT_LT(oversized.elapsedMs, 2000);

    // A line that does end but is longer than 64 bytes is refused just the same.
    const Outcome longLine = exchange(port, QByteArray(100, 'b') + "\r\n");
    EXPECT_TRUE(longLine.reply.isEmpty());
    EXPECT_TRUE(longLine.closed);

    // 4 << 20 is 4 MiB, and the close must still come within 2 s.
    const Outcome megabytes = exchange(port, QByteArray(4 << 20, 'c'));
    EXPECT_TRUE(megabytes.reply.isEmpty());
    EXPECT_TRUE(megabytes.closed);
    EXPECT_LT(megabytes.elapsedMs, 2000);

    // A fixed seed keeps the 64 KiB of noise the same on every run.
    std::mt19937 random(20261211);
    QByteArray noise(64 * 1024, Qt::Uninitialized);
    for (char& byte : noise)
        byte = static_cast<char>(random());
    EXPECT_TRUE(exchange(port, noise).closed);

    // After these inputs, an ordinary request is still served.
    EXPECT_EQ(ask(port, "dttimer\r\n"), "3\r\n");
}

TEST_F(DataServerTest, idleAndPartialConnectionsTimeOutWhileOthersAreServed)
{
    start();
    // Two connections sit on the server: one sends nothing, and one sends the start of a line with
    // no line end.
    QTcpSocket idle;
    idle.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(idle.waitForConnected(2000));
    QTcpSocket partial;
    partial.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(partial.waitForConnected(2000));
    partial.write("dttim");
    ASSERT_TRUE(partial.waitForBytesWritten(2000));

    // A third client is served while both hang, so neither blocks it.
    EXPECT_EQ(ask(port, "dttimer\r\n"), "3\r\n");

    for (QTcpSocket* socket : {&idle, &partial}) {
        QElapsedTimer clock;
        clock.start();
        // Passes when nothing arrives or what arrives is empty, so neither connection may get a
        // reply.
        EXPECT_FALSE(socket->waitForReadyRead(3000) && !socket->readAll().isEmpty());
        if (socket->state() == QAbstractSocket::ConnectedState)
            socket->waitForDisconnected(3000);
        EXPECT_NE(socket->state(), QAbstractSocket::ConnectedState);
        // With the 300 ms idle time-out, each must already be closed well within 2 s of this
        // check.
        EXPECT_LT(clock.elapsed(), 2000);
    }
}

TEST_F(DataServerTest, manyIdleConnectionsDoNotLockOutAClient)
{
    DataServer::Limits limits = fastLimits();
    // A 30 s time-out keeps all 300 idle sockets open for the whole test, far beyond the
    // 16-connection limit.
    limits.idleTimeout = 30s;
    start(limits);
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 300; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, port);
        idle.push_back(std::move(socket));
    }
    for (auto& socket : idle)
        socket->waitForConnected(2000);
    const Outcome served = exchange(port, "dttimer\r\n");
    EXPECT_EQ(served.reply, "3\r\n");
    EXPECT_LT(served.elapsedMs, 2000);
}

TEST_F(DataServerTest, concurrentClientsEachGetOneConsistentState)
{
    start();
    // The two snapshots differ by one device, so a reply mixing them would carry a count that fits
    // neither.
    acquisition::StationSnapshot one = test::exampleSnapshot();
    acquisition::StationSnapshot two = one;
    EXPECT_TRUE(
        two.devices.append(test::device(QStringLiteral("second"), QStringLiteral("0A"), 2)));
    const auto snapshots = std::array{test::share(one), test::share(two)};
    std::atomic<bool> stop{false};
    std::thread publisher([&] {
        // Flips between the two snapshots about every millisecond while the clients run.
        for (std::size_t i = 0; !stop; ++i) {
            server.setSnapshot(snapshots[i % 2]);
            std::this_thread::sleep_for(1ms);
        }
    });
    std::atomic<int> bad{0};
    std::vector<std::thread> clients;
    for (int t = 0; t < 4; ++t) {
        clients.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                // Requests alternate, offset by t so the threads start on different commands.
                const QByteArray request = (i + t) % 2 ? "allmodbus\r\n" : "ipscan\r\n";
                const QByteArray reply = ask(port, request);
                if (request.startsWith("ipscan")) {
                    // 2N + 2M + 3 lines for one or two devices
                    if (reply != "11\r\n" && reply != "13\r\n")
                        ++bad;
                    // ipscan0 goes over a new connection and may see the other snapshot, so it is
                    // checked on its own; the first listing line is the device count, 1 or 2.
                    const QByteArray first = ask(port, "ipscan0\r\n");
                    if (first != "1\r\n" && first != "2\r\n")
                        ++bad;
                    continue;
                }
                // Fields are tab-separated, and the third with its last character dropped is the
                // device count, so one device gives 7 fields and two give 9.
                const QList<QByteArray> fields = reply.split('\t');
                const int devices = fields.value(2).chopped(1).toInt();
                // Count, interval, devices, time, then T and SP replies of every device.
                if (fields.size() != 4 + 2 * devices + 1 || (devices != 1 && devices != 2))
                    ++bad;
            }
        });
    }
    // The publisher is stopped only after every client is done, so the flips go on through all
    // requests.
    for (std::thread& client : clients)
        client.join();
    stop = true;
    publisher.join();
    EXPECT_EQ(bad, 0);
}

TEST_F(DataServerTest, logsTheClientAndItsLine)
{
    // processEvents below needs an application object.
    testing::ensureApplication();
    std::mutex mutex;
    std::vector<QStringList> logged;
    // A direct connection runs the lambda on whichever thread emits, hence the mutex around
    // logged.
    QObject::connect(
        &server, &DataServer::requestLogged, &server,
        [&](const QStringList& lines) {
            const std::lock_guard lock(mutex);
            logged.push_back(lines);
        },
        Qt::DirectConnection);
    start();
    // This request goes out before logging is on and must not be logged, which the count of 1
    // below checks.
    ask(port, "dttimer\r\n");
    server.setLogRequests(true);
    ask(port, "dttimer\r\n");
    // The lines reach the server's own thread through its event loop.
    const QDeadlineTimer deadline(5000);
    const auto count = [&] {
        const std::lock_guard lock(mutex);
        return logged.size();
    };
    // Spins the event loop in 10 ms steps for up to 5 s until the log arrives.
    while (count() == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const std::lock_guard lock(mutex);
    ASSERT_EQ(logged.size(), 1u);
    // The logged request has its CRLF removed.
    EXPECT_EQ(logged[0],
              (QStringList{QStringLiteral("Remote Host: 127.0.0.1 (127.0.0.1)"), "dttimer"}));
}

TEST_F(DataServerTest, listenFailureNamesAddressAndPortAndRestartWorks)
{
    start();
    DataServer second(core::RegionalFormat::russian());
    // The fixture's server already holds this port, so this listen fails and its error names
    // address and port.
    const auto taken = second.listen(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(taken);
    EXPECT_TRUE(taken->contains(QStringLiteral("127.0.0.1:%1").arg(port)));
    EXPECT_FALSE(second.isListening());
    // An address that does not parse fails too, and the text is quoted as given.
    const auto bad = second.listen(QStringLiteral("300.1.2.3"), 5000);
    ASSERT_TRUE(bad);
    EXPECT_TRUE(bad->contains(QStringLiteral("300.1.2.3:5000")));

    // A restart takes the new address at once; the listing outlives it.
    EXPECT_EQ(ask(port, "ipscan\r\n"), "11\r\n");
    // Listening again on a running server with an empty address and port 0 succeeds and moves it
    // to a new port.
    ASSERT_FALSE(server.listen(QString(), 0));
    EXPECT_TRUE(server.isListening());
    EXPECT_EQ(ask(server.port(), "ipscan10\r\n"), "3^\t\r\n");
    server.close();
    EXPECT_FALSE(server.isListening());
    // Checking only the reply's start accepts an empty result from a refused or unanswered
    // connection.
    EXPECT_FALSE(exchange(port, "dttimer\r\n", 500).reply.startsWith("3"));
}

} // namespace
} // namespace vostrand::network
