/*
 * Runs the data server's accept-and-serve loop on a few worker threads that all poll one shared
 * listening socket. listen() opens and binds the socket, creates the wake pipe on POSIX and starts
 * the workers, each with an equal share of the connection limit. close() sets the stop flag,
 * writes to the pipe and joins the workers, and only then closes the listener and the pipe. Each
 * worker keeps its own connections in accept order: it reads one request line, asks
 * DataServerReplies for the bytes built from the current snapshot, writes them out and closes. Log
 * lines go to the owner through m_toOwner.
 */
#include "network/data_server.h"

#include "comm/plain_socket.h"
#include "core/text_codec.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <mutex>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace vostrand::network {

namespace {

using Clock = std::chrono::steady_clock;

// Upper bound on accepts per wakeup, so a burst of new connections cannot keep a worker from
// serving those it already holds.
constexpr int kAcceptBatch = 64;
// The worker count is the smallest of this, the core count and maxConnections.
constexpr int kMaxWorkers = 4;
// Size of the stack buffer for each receive; a request line may span several chunks.
constexpr std::size_t kReadChunk = 4096;
// After the reply, what the client still sends is read away (bounded) before the close, so
// that the close does not reset the connection and take the reply with it.
constexpr int kDrainReads = 4;
// Out of descriptors: the listener stays readable, so accepting pauses instead of spinning.
constexpr std::chrono::milliseconds kAcceptPause{20};

using comm::PlainSocket;
using NativeSocket = PlainSocket::Native;
constexpr NativeSocket kNoSocket = PlainSocket::kNone;
#ifdef _WIN32
// Winsock has no pipe to wake a waiting worker: it looks at the stop flag this often.
constexpr int kWakeCheckMs = 100;
#endif

// Milliseconds left until deadline, as a poll timeout; 0 once it has passed. Rounding up keeps
// poll from returning just before the deadline and spinning: 1.2 ms left gives 2, not 1. Values
// past INT_MAX are capped.
int remainingMs(Clock::time_point deadline, Clock::time_point now)
{
    if (deadline <= now)
        return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    return static_cast<int>(std::min<qint64>(ms, INT_MAX));
}

} // namespace

// What the workers share with the server object.
struct DataServer::Engine
{
    explicit Engine(core::RegionalFormat regional)
        : replies(std::move(regional))
    {}

    // Returns the current pointer under the mutex, so a setSnapshot call on another thread cannot
    // replace it mid-read. Each answer takes it once.
    acquisition::SnapshotPtr snapshot() const
    {
        const std::lock_guard lock(snapshotMutex);
        return current;
    }

    // Builds the bytes of each reply; setTexts replaces it but keeps the regional format.
    DataServerReplies replies;
    // Holds the listing stored by an "ipscan" request, which later "ipscanN" requests read line by
    // line, possibly on other workers' connections.
    ScanListing listing;
    // Clamped by setLimits; listen() splits maxConnections among the workers.
    Limits limits;
    // Read relaxed, because it only decides whether peers are recorded and log lines are posted.
    std::atomic<bool> logRequests{false};

    // Guards current only; it is mutable so that the const snapshot() can lock it.
    mutable std::mutex snapshotMutex;
    acquisition::SnapshotPtr current;

    // Listening state, changed only by listen() and close() on the owner's thread.
    NativeSocket listener = kNoSocket;
    // True from the end of a successful listen() until close() finishes; close() returns at once
    // while it is false.
    std::atomic<bool> listening{false};
    // Set from PlainSocket::localPort after bind; 0 when not listening.
    std::atomic<quint16> port{0};
    // close() stores it with release; workers load it with acquire before and after each poll.
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
#ifndef _WIN32
    std::array<int, 2> wake{-1, -1}; // written once by close(): every worker sees it readable
#endif
};

// One worker: accepts from the shared listener and serves its own connections.
class DataServer::Worker
{
public:
    // The engine is owned by the server and outlives run(), because close() joins every worker.
    Worker(DataServer& server, Engine& engine, int capacity)
        : m_server(server)
        , m_engine(engine)
        , m_capacity(capacity)
    {}

    void run();

private:
    // State of one accepted socket: reading until a full line arrives, then writing output, then
    // done. Only run() and acceptBatch() remove it.
    struct Connection
    {
        NativeSocket socket = kNoSocket;
        // Reset when the reply starts, so the client gets idleTimeout to send its line and again
        // to take the reply.
        Clock::time_point deadline;
        // Bytes received so far, kept across reads until a line end arrives.
        QByteArray input;
        QByteArray output;
        // Bytes of output already sent; writeTo resumes from here after a would-block.
        qsizetype sent = 0;
        // Filled only while request logging is on.
        QString peer;
        // Makes run() poll for POLLOUT instead of POLLIN, and keeps acceptBatch from evicting the
        // connection.
        bool writing = false;
        // Set by any step that ends the connection; run() closes the socket and drops the
        // connection after the event pass.
        bool done = false;
    };

    void acceptBatch(Clock::time_point now);
    void readFrom(Connection& c, Clock::time_point now);
    void answer(Connection& c, QByteArrayView line, Clock::time_point now);
    void writeTo(Connection& c);
    void finish(Connection& c);
    void log(const Connection& c, const QString* line);

    DataServer& m_server;
    Engine& m_engine;
    const int m_capacity; // this worker's share of the connection limit
    // Kept in accept order, which acceptBatch relies on to find the oldest reader. During one
    // pass, m_fds[first + i] belongs to m_connections[i].
    std::vector<Connection> m_connections;
    std::vector<pollfd> m_fds;
    // Accepting stays off until this time after an out-of-descriptors error. The default value
    // lets accepting start at once.
    Clock::time_point m_acceptPausedUntil{};
};

// Each round builds the poll set from scratch: the listener (with no events while accepting is
// paused), the wake pipe on POSIX, then one entry per connection. The timeout is the nearest
// connection deadline or the end of the pause. With nothing pending it is infinite on POSIX, where
// the pipe ends the wait; on Windows it is capped at kWakeCheckMs.
void DataServer::Worker::run()
{
    while (!m_engine.stop.load(std::memory_order_acquire)) {
        const Clock::time_point before = Clock::now();
        const bool accepting = before >= m_acceptPausedUntil;
        m_fds.clear();
        m_fds.push_back({m_engine.listener, static_cast<short>(accepting ? POLLIN : 0), 0});
#ifndef _WIN32
        m_fds.push_back({m_engine.wake[0], POLLIN, 0});
#endif
        const std::size_t first = m_fds.size();
        int timeoutMs = accepting ? -1 : remainingMs(m_acceptPausedUntil, before);
        for (const Connection& c : m_connections) {
            m_fds.push_back({c.socket, static_cast<short>(c.writing ? POLLOUT : POLLIN), 0});
            const int left = remainingMs(c.deadline, before);
            timeoutMs = timeoutMs < 0 ? left : std::min(timeoutMs, left);
        }
#ifdef _WIN32
        timeoutMs = timeoutMs < 0 ? kWakeCheckMs : std::min(timeoutMs, kWakeCheckMs);
#endif
        const int ready = PlainSocket::poll(m_fds.data(), m_fds.size(), timeoutMs);
        // An interrupted poll just starts another round; any other poll failure ends the worker.
        if (ready < 0 && !PlainSocket::interrupted(PlainSocket::lastError()))
            break;
        // Checked again after the wait, because close() wakes the workers only through this flag
        // and the pipe.
        if (m_engine.stop.load(std::memory_order_acquire))
            break;
        const Clock::time_point now = Clock::now();
        for (std::size_t i = 0; i < m_connections.size(); ++i) {
            Connection& c = m_connections[i];
            // When poll timed out or was interrupted, revents are not consulted, but the deadline
            // check below still runs.
            const short events = ready > 0 ? m_fds[first + i].revents : short(0);
            if (events != 0) {
                if (c.writing)
                    writeTo(c);
                else
                    readFrom(c, now);
            }
            // A deadline that passes while reading is logged as a connection with no request line.
            // One that passes while writing is not logged, since answer() already logged the
            // request.
            if (!c.done && now >= c.deadline) {
                if (!c.writing)
                    log(c, nullptr);
                c.done = true;
            }
        }
        // Compacts in place, keeping order, after closing the sockets of connections that are
        // done.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < m_connections.size(); ++i) {
            if (m_connections[i].done)
                finish(m_connections[i]);
            else if (kept++ != i)
                m_connections[kept - 1] = std::move(m_connections[i]);
        }
        m_connections.erase(m_connections.begin() + static_cast<std::ptrdiff_t>(kept),
                            m_connections.end());
        // Accepting comes after compaction: acceptBatch appends and evicts connections, so running
        // it during the pass would misalign m_fds with m_connections.
        if (ready > 0 && (m_fds[0].revents & POLLIN))
            acceptBatch(now);
    }
    // On stop or poll failure, every remaining socket is closed here; DataServer::close() closes
    // the listener itself.
    for (Connection& c : m_connections)
        finish(c);
    m_connections.clear();
}

// Accepts sockets one after another, up to kAcceptBatch, until accept fails. Running out of
// descriptors sets the pause that run() honours, an interruption retries, and any other failure
// ends the batch.
void DataServer::Worker::acceptBatch(Clock::time_point now)
{
    for (int i = 0; i < kAcceptBatch; ++i) {
        sockaddr_storage peer{};
        const NativeSocket s = PlainSocket::accept(m_engine.listener, peer);
        if (s == kNoSocket) {
            const int error = PlainSocket::lastError();
            if (PlainSocket::outOfDescriptors(error))
                m_acceptPausedUntil = now + kAcceptPause;
            if (PlainSocket::interrupted(error))
                continue;
            return; // would block, or another worker took it
        }
        // Only open connections are held here, because run() compacts before calling.
        if (static_cast<int>(m_connections.size()) >= m_capacity) {
            // Full: the oldest connection still waiting for its line makes room, so that idle
            // connections cannot lock out clients that send their request at once.
            const auto oldest = std::find_if(m_connections.begin(), m_connections.end(),
                                             [](const Connection& c) { return !c.writing; });
            // Every held connection is already writing, so the new socket is closed without being
            // served.
            if (oldest == m_connections.end()) {
                PlainSocket::close(s);
                continue;
            }
            log(*oldest, nullptr);
            finish(*oldest);
            m_connections.erase(oldest);
        }
        Connection c;
        c.socket = s;
        c.deadline = now + m_engine.limits.idleTimeout;
        if (m_engine.logRequests.load(std::memory_order_relaxed))
            c.peer = PlainSocket::addressText(peer);
        // The request is often there already: answer without a round through poll.
        readFrom(c, now);
        // A reply sent in full at once, a closed connection or a too-long request ends here,
        // before the connection is ever stored.
        if (c.done)
            finish(c);
        else
            m_connections.push_back(std::move(c));
    }
}

// Reads until the socket would block, a line end arrives or the client closes. Only the newly
// appended bytes are searched for '\n'. A '\r' before the line end is dropped, which is why the
// first check allows maxLineBytes + 1 bytes: with a limit of 4096, a 4097-byte line ending in '\r'
// still passes. Bytes after the first line end are ignored.
void DataServer::Worker::readFrom(Connection& c, Clock::time_point now)
{
    std::array<char, kReadChunk> buffer;
    for (;;) {
        const qsizetype got =
            PlainSocket::receive(c.socket, buffer.data(), qsizetype(buffer.size()));
        if (got < 0) {
            const int error = PlainSocket::lastError();
            if (PlainSocket::interrupted(error))
                continue;
            // Any error other than would-block or interruption ends the connection without a log
            // line.
            if (!PlainSocket::wouldBlock(error))
                c.done = true;
            return;
        }
        if (got == 0) {
            // The client ended its side: a last line without its line end still counts.
            if (!c.input.isEmpty() && c.input.size() <= m_engine.limits.maxLineBytes)
                answer(c, c.input, now);
            else
                c.done = true;
            return;
        }
        const qsizetype searchFrom = c.input.size();
        c.input.append(buffer.data(), got);
        const qsizetype end = c.input.indexOf('\n', searchFrom);
        const qsizetype lineSize = end < 0 ? c.input.size() : end;
        if (lineSize > m_engine.limits.maxLineBytes + 1) {
            log(c, nullptr);
            c.done = true;
            return;
        }
        if (end >= 0) {
            QByteArrayView line(c.input.constData(), end);
            if (line.endsWith('\r'))
                line.chop(1);
            if (line.size() > m_engine.limits.maxLineBytes) {
                log(c, nullptr);
                c.done = true;
                return;
            }
            answer(c, line, now);
            return;
        }
    }
}

// Builds the whole reply at once, logs the request, then starts writing with a fresh deadline. An
// empty reply, as for an unknown request, closes the connection without sending anything.
void DataServer::Worker::answer(Connection& c, QByteArrayView line, Clock::time_point now)
{
    // One snapshot for the whole reply, taken once the line is complete.
    static const acquisition::StationSnapshot noStation;
    const acquisition::SnapshotPtr snapshot = m_engine.snapshot();
    c.output =
        m_engine.replies.replyBytes(line, snapshot ? *snapshot : noStation, m_engine.listing);
    if (m_engine.logRequests.load(std::memory_order_relaxed)) {
        const QString text = core::TextCodec::decode(line);
        log(c, &text);
    }
    // line points into input, so input is cleared only after its last use.
    c.input.clear();
    if (c.output.isEmpty()) {
        c.done = true;
        return;
    }
    c.writing = true;
    c.deadline = now + m_engine.limits.idleTimeout;
    writeTo(c);
}

// Sends from sent until all output is out or the socket would block; after a would-block, run()
// polls for POLLOUT and calls this again. Once everything is sent, at most kDrainReads reads take
// away what the client still sends, stopping at end of stream, an error or would-block. The
// connection is done either way.
void DataServer::Worker::writeTo(Connection& c)
{
    while (c.sent < c.output.size()) {
        const qsizetype put =
            PlainSocket::send(c.socket, c.output.constData() + c.sent, c.output.size() - c.sent);
        if (put < 0) {
            const int error = PlainSocket::lastError();
            if (PlainSocket::interrupted(error))
                continue;
            if (!PlainSocket::wouldBlock(error))
                c.done = true;
            return;
        }
        c.sent += put;
    }
    std::array<char, kReadChunk> buffer;
    for (int i = 0; i < kDrainReads; ++i)
        if (PlainSocket::receive(c.socket, buffer.data(), qsizetype(buffer.size())) <= 0)
            break;
    c.done = true;
}

// Closes at most once: the socket is cleared after closing, so a second call does nothing.
void DataServer::Worker::finish(Connection& c)
{
    if (c.socket == kNoSocket)
        return;
    PlainSocket::close(c.socket);
    c.socket = kNoSocket;
}

// Posts nothing while logging is off. A null line means the connection ended without a usable
// request, so only the host line goes out. The lambda captures the list by value because the
// connection may be gone when the lambda runs.
void DataServer::Worker::log(const Connection& c, const QString* line)
{
    if (!m_engine.logRequests.load(std::memory_order_relaxed))
        return;
    QStringList lines{QStringLiteral("Remote Host: ") + c.peer + QStringLiteral(" (") + c.peer +
                      u')'};
    if (line)
        lines << *line;
    // Through the server's own thread, under a lock race checkers see.
    DataServer* server = &m_server;
    m_server.m_toOwner.post([server, lines] { emit server->requestLogged(lines); });
}

DataServer::DataServer(core::RegionalFormat regional, QObject* parent)
    : QObject(parent)
    , m_engine(std::make_unique<Engine>(std::move(regional)))
{}

// close() joins the workers before m_engine is destroyed, since they hold references to it.
DataServer::~DataServer()
{
    close();
}

// Raises each limit to at least 1 (or 1 ms). A maxConnections of 0 would make listen() divide by a
// worker count of zero.
void DataServer::setLimits(Limits limits)
{
    limits.maxLineBytes = std::max(limits.maxLineBytes, 1);
    limits.maxConnections = std::max(limits.maxConnections, 1);
    limits.idleTimeout = std::max(limits.idleTimeout, std::chrono::milliseconds(1));
    m_engine->limits = limits;
}

// Keeps the current regional format and replaces only the text table.
void DataServer::setTexts(core::TextTable texts)
{
    m_engine->replies = DataServerReplies(m_engine->replies.regional(), std::move(texts));
}

void DataServer::setSnapshot(acquisition::SnapshotPtr snapshot)
{
    const std::lock_guard lock(m_engine->snapshotMutex);
    m_engine->current = std::move(snapshot);
}

void DataServer::setLogRequests(bool on)
{
    m_engine->logRequests.store(on, std::memory_order_relaxed);
}

// Restarts from scratch, because any previous listener and workers are closed first. Returns
// nullopt on success, or an error text built by failure(). Only the first address that getaddrinfo
// returns is tried.
std::optional<QString> DataServer::listen(const QString& address, quint16 port)
{
    close();
    Engine& e = *m_engine;
    const QString host =
        address.trimmed().isEmpty() ? QStringLiteral("0.0.0.0") : address.trimmed();
    const auto failure = [&](const QString& reason) {
        return QStringLiteral("cannot listen on %1:%2: %3").arg(host).arg(port).arg(reason);
    };
    if (!PlainSocket::ready())
        return failure(QStringLiteral("sockets are not available"));

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const QByteArray hostBytes = host.toUtf8();
    const QByteArray portBytes = QByteArray::number(port);
    if (const int error =
            ::getaddrinfo(hostBytes.constData(), portBytes.constData(), &hints, &found);
        error != 0 || !found) {
        return failure(QString::fromLocal8Bit(::gai_strerror(error)));
    }
    // Frees the getaddrinfo list on every return below.
    const std::unique_ptr<addrinfo, void (*)(addrinfo*)> addresses(found, ::freeaddrinfo);

    const NativeSocket s = PlainSocket::open(*found);
    if (s == kNoSocket)
        return failure(PlainSocket::errorText(PlainSocket::lastError()));
#ifndef _WIN32
    // A restart must not wait for the old connections' TIME_WAIT.
    const int reuse = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
#endif
    if (::bind(s, found->ai_addr, static_cast<int>(found->ai_addrlen)) != 0 ||
        ::listen(s, SOMAXCONN) != 0) {
        const int error = PlainSocket::lastError();
        PlainSocket::close(s);
        return failure(PlainSocket::errorText(error));
    }
    const quint16 boundPort = PlainSocket::localPort(s);
#ifndef _WIN32
    // On failure, whichever pipe ends were opened are closed and reset to -1 and the listener is
    // closed, so nothing stays half set up.
    if (::pipe(e.wake.data()) != 0 || !PlainSocket::makeNonBlocking(e.wake[0]) ||
        !PlainSocket::makeNonBlocking(e.wake[1])) {
        const int error = PlainSocket::lastError();
        for (int& end : e.wake) {
            if (end >= 0)
                ::close(end);
            end = -1;
        }
        PlainSocket::close(s);
        return failure(PlainSocket::errorText(error));
    }
#endif
    // Engine state is set before any thread starts, so each worker sees the listener and stop as
    // false.
    e.listener = s;
    e.port = boundPort;
    e.stop = false;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const int workerCount =
        std::min({static_cast<int>(cores), kMaxWorkers, e.limits.maxConnections});
    // Capacity is rounded down: 10 connections over 4 workers gives 2 each, 8 in all. With a limit
    // of 3 on 4 cores there are 3 workers with 1 each.
    const int capacity = e.limits.maxConnections / workerCount;
    for (int i = 0; i < workerCount; ++i)
        e.workers.emplace_back([this, capacity] { Worker(*this, *m_engine, capacity).run(); });
    e.listening = true;
    return std::nullopt;
}

// The order matters: flag and wake byte first, then join. Only after every worker has left poll
// are the listener and pipe closed, so no worker polls a closed descriptor.
void DataServer::close()
{
    Engine& e = *m_engine;
    if (!e.listening)
        return;
    e.stop.store(true, std::memory_order_release);
#ifndef _WIN32
    const char byte = 0;
    [[maybe_unused]] const auto written = ::write(e.wake[1], &byte, 1);
#endif
    for (std::thread& worker : e.workers)
        worker.join();
    e.workers.clear();
    PlainSocket::close(e.listener);
    e.listener = kNoSocket;
#ifndef _WIN32
    for (int& end : e.wake) {
        ::close(end);
        end = -1;
    }
#endif
    e.port = 0;
    e.listening = false;
}

bool DataServer::isListening() const
{
    return m_engine->listening;
}

quint16 DataServer::port() const
{
    return m_engine->port;
}

} // namespace vostrand::network
