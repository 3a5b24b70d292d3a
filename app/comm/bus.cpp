/*
 * Runs link jobs one at a time on a single queue. submit() counts each job and posts it through
 * m_commands to enqueue(), and each queued runSlice() call either runs a Pass job to its end or
 * runs one step of another job. Between steps of a Long job, a waiting Pass goes first, and a held
 * Long job is rechecked by a single-shot timer. Serial exchanges remember ports that failed to
 * write and reopen them before their next use; each TCP exchange opens and closes its own
 * connection.
 */
#include "comm/bus.h"

#include <cmath>
#include <thread>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace vostrand::comm {

namespace {

// Serial write limits kept from the line's driver settings: a constant plus a share per byte.
constexpr std::chrono::milliseconds kWriteConstant{60};
constexpr std::chrono::milliseconds kWritePerByte{15};
constexpr double kFastestBaud = 115200.0;

// For example, 8 bytes allow 60 + 8 * 15 = 180 ms.
std::chrono::milliseconds writeTimeout(qsizetype bytes)
{
    return kWriteConstant + kWritePerByte * bytes;
}

// The pause after a reply is part of the line's timing and comes after every exchange: it
// should end when asked, not up to the kernel's default timer slack (50 us) later. The slack
// is the calling thread's own, so the Bus thread's sleeps and polls alone are tightened.
void sleepOnTime(std::chrono::milliseconds duration)
{
#ifdef Q_OS_LINUX
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
    std::this_thread::sleep_for(duration);
}

// Ends a TCP exchange whichever way it leaves: the client is never left connected.
class ConnectionGuard
{
public:
    explicit ConnectionGuard(Transport& link)
        : m_link(link)
    {}
    ~ConnectionGuard() { m_link.close(); }
    ConnectionGuard(const ConnectionGuard&) = delete;
    ConnectionGuard& operator=(const ConnectionGuard&) = delete;

private:
    Transport& m_link;
};

} // namespace

// Half of the fastest rate over the line's rate, rounded and clamped. 9600 baud gives 6, 115200
// gives 0.5, which rounds to 1, and a non-positive rate gives kMaxRtuWaitFactor.
int Bus::rtuWaitFactor(qint32 baudRate)
{
    if (baudRate <= 0)
        return kMaxRtuWaitFactor;
    const long factor = std::lround(kFastestBaud / baudRate / 2.0);
    return static_cast<int>(std::clamp<long>(factor, 1, kMaxRtuWaitFactor));
}

Bus::Bus(std::unique_ptr<Transport> serial, std::unique_ptr<Transport> tcp, QObject* parent)
    : QObject(parent)
    , m_serial(std::move(serial))
    , m_tcp(std::move(tcp))
    , m_pauser(sleepOnTime)
    , m_holdTimer(new QTimer(this))
{
    m_holdTimer->setSingleShot(true);
    m_holdTimer->setTimerType(Qt::PreciseTimer);
    // When a hold wait ends, the timer asks for the next slice.
    connect(m_holdTimer, &QTimer::timeout, this, &Bus::scheduleSlice);
}

Bus::~Bus()
{
    m_serial->close();
    m_tcp->close();
}

void Bus::submit(std::shared_ptr<BusJob> job)
{
    // A null job is ignored and never counted.
    if (!job)
        return;
    // The counts rise here, before the posted command runs, and fall only in jobDone.
    ++m_jobsOutstanding;
    if (job->kind() == BusJob::Kind::Pass)
        ++m_passesOutstanding;
    m_commands.post([this, job = std::move(job)] { enqueue(job); });
}

bool Bus::selectPort(const SerialEndpoint& endpoint)
{
    m_serial->close();
    // The endpoint is stored even if opening fails, so usePort with the same endpoint will not
    // retry.
    m_serialEndpoint = endpoint;
    return openSerial();
}

bool Bus::usePort(const SerialEndpoint& endpoint)
{
    // The same endpoint keeps the port as it is, without reopening it.
    return m_serialEndpoint == endpoint || selectPort(endpoint);
}

bool Bus::openSerialIfClosed()
{
    return m_serial->isOpen() || openSerial();
}

bool Bus::openSerial()
{
    const bool opened = m_serial->open(m_serialEndpoint, m_timing.replyTimeout);
    // The error text is cleared on success.
    m_linkError = opened ? QString() : m_serial->errorText();
    return opened;
}

LinkReply Bus::serialExchange(const QByteArray& request, const ReplyComplete& isComplete,
                              std::chrono::milliseconds wait)
{
    const QString port = m_serialEndpoint.portName;
    // A port marked unavailable is closed and reopened before this write.
    if (!portAvailable(port))
        reopenUnavailablePort();
    LinkReply reply;
    // Stale input is dropped so that it cannot join this reply.
    m_serial->discardInput();
    // A failed write marks the port unavailable and returns a reply with sent false.
    if (!m_serial->send(request, writeTimeout(request.size()))) {
        setPortAvailable(port, false);
        return reply;
    }
    setPortAvailable(port, true);
    reply.sent = true;
    Received received = m_serial->receive(isComplete, wait);
    reply.bytes = std::move(received.bytes);
    reply.complete = received.complete;
    return reply;
}

LinkReply Bus::tcpExchange(const TcpEndpoint& endpoint, const QByteArray& request,
                           const ReplyComplete& isComplete)
{
    LinkReply reply;
    // The guard closes the connection on every return below.
    const ConnectionGuard guard(*m_tcp);
    if (!m_tcp->open(endpoint, m_timing.replyTimeout)) {
        m_linkError = m_tcp->errorText();
        return reply;
    }
    m_linkError.clear();
    if (!m_tcp->send(request, m_timing.replyTimeout))
        return reply;
    reply.sent = true;
    Received received = m_tcp->receive(isComplete, m_timing.replyTimeout);
    reply.bytes = std::move(received.bytes);
    reply.complete = received.complete;
    return reply;
}

void Bus::pause(std::chrono::milliseconds duration)
{
    // Zero or negative durations skip the pause entirely.
    if (duration.count() > 0)
        m_pauser(duration);
}

bool Bus::portAvailable(const QString& portName) const
{
    return !m_unavailablePorts.contains(portName);
}

std::optional<PortSummary> Bus::endOfPassSummary() const
{
    if (m_unavailablePorts.empty())
        return std::nullopt;
    PortSummary summary;
    summary.errorText = m_texts.text(u"Err_Port");
    for (const QString& port : m_unavailablePorts) {
        // Each port adds a space, its name and a comma: COM3 and COM5 give " COM3, COM5,".
        summary.failedPorts += QLatin1Char(' ') + port + QLatin1Char(',');
        summary.ports.append(port);
    }
    return summary;
}

void Bus::showStatus(core::StatusKind kind, const QString& text)
{
    emit statusText(kind, text);
}

void Bus::showMessage(const QString& text)
{
    emit message(text);
}

void Bus::reportRepeatingFailure(const QString& text)
{
    emit repeatingFailure(text);
}

void Bus::reopenUnavailablePort()
{
    const QString port = m_serialEndpoint.portName;
    m_serial->close();
    if (m_serial->open(m_serialEndpoint, m_timing.replyTimeout)) {
        showStatus(core::StatusKind::LinkMessage, m_texts.text(u"BusReopened") + port);
        setPortAvailable(port, true);
    } else {
        showStatus(core::StatusKind::LinkMessage, m_texts.text(u"BusReplugUsb"));
        setPortAvailable(port, false);
    }
}

void Bus::setPortAvailable(const QString& portName, bool available)
{
    if (available)
        m_unavailablePorts.erase(portName);
    else
        m_unavailablePorts.insert(portName);
}

void Bus::enqueue(std::shared_ptr<BusJob> job)
{
    m_queue.push_back(std::move(job));
    scheduleSlice();
}

void Bus::scheduleSlice()
{
    // At most one runSlice call is queued at a time.
    if (m_sliceScheduled)
        return;
    m_sliceScheduled = true;
    // Queued, so that timers and newly submitted jobs get their turn between slices.
    QMetaObject::invokeMethod(this, &Bus::runSlice, Qt::QueuedConnection);
}

void Bus::runSlice()
{
    // Cleared first, so that this slice can queue the next one.
    m_sliceScheduled = false;
    if (m_current && m_current->kind() == BusJob::Kind::Long) {
        if (const auto pass = takeWaitingPass()) {
            runToEnd(pass);
            scheduleSlice();
            return;
        }
        // While held, no slice is queued; the hold timer brings the next one.
        if (holdsBack(*m_current))
            return;
    }
    if (!m_current) {
        if (m_queue.empty())
            return;
        m_current = std::move(m_queue.front());
        m_queue.pop_front();
    }
    // A Pass runs to its end in one slice. Other jobs run one step, and a false return means the
    // job is finished.
    if (m_current->kind() == BusJob::Kind::Pass) {
        runToEnd(m_current);
        m_current.reset();
    } else if (!m_current->runNextStep(*this)) {
        jobDone(*m_current);
        m_current.reset();
    }
    if (m_current || !m_queue.empty())
        scheduleSlice();
}

bool Bus::holdsBack(BusJob& job)
{
    // Looked at again at least this often, so that an abort does not wait out the hold.
    constexpr auto kLongestNap = std::chrono::milliseconds(20);
    const auto until = job.heldUntil();
    const auto now = std::chrono::steady_clock::now();
    // No hold, an expired hold, or a requested abort all end the hold and let the job step.
    if (!until || *until <= now || job.abortRequested()) {
        job.endHold();
        return false;
    }
    // Rounded up, so 3.2 ms left waits 4 ms. With 150 ms left, the timer is set for 20 ms and the
    // hold is checked again then.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - now);
    m_holdTimer->start(std::min(left, kLongestNap));
    return true;
}

std::shared_ptr<BusJob> Bus::takeWaitingPass()
{
    // The first Pass in queue order is taken, ahead of any jobs queued before it.
    const auto found = std::find_if(m_queue.begin(), m_queue.end(), [](const auto& job) {
        return job->kind() == BusJob::Kind::Pass;
    });
    if (found == m_queue.end())
        return nullptr;
    auto pass = std::move(*found);
    m_queue.erase(found);
    return pass;
}

void Bus::runToEnd(const std::shared_ptr<BusJob>& job)
{
    while (job->runNextStep(*this)) {
    }
    jobDone(*job);
}

// The counterpart of submit's counting: a Pass lowers both counts.
void Bus::jobDone(const BusJob& job)
{
    if (job.kind() == BusJob::Kind::Pass)
        --m_passesOutstanding;
    --m_jobsOutstanding;
}

} // namespace vostrand::comm
