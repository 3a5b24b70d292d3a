/*
 * Runs one worker thread that owns the mosquitto handle and moves a link through Idle, Connecting
 * and Connected, one step at a time under m_mutex. Callers on any thread change the wanted config
 * or queue messages under that mutex and wake the worker. The worker takes a config change first,
 * then connects, hands messages up to the window and pumps the library loop, releasing the lock
 * around each library call. The library's callbacks run inside those calls on the worker and
 * record the CONNACK code and acknowledgements. A loss closes the handle, puts unacknowledged
 * messages back at the front and schedules a retry.
 */
#include "publishing/mqtt_publisher.h"

#include "core/credential_file.h"
#include "publishing/pass_messages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mosquitto.h>

namespace vostrand::publishing {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Loop timeout while acknowledgements are awaited. With nothing in flight the loop runs with
// timeout 0, after the worker has waited on its own.
constexpr int kMessageWaitMs = 10; // for an acknowledgement while messages are in flight
// Serves both as the poll timeout while a CONNACK is awaited and as the longest sleep of a
// connected worker with nothing queued.
constexpr milliseconds kIdleWait{100};
// How long a closing link waits for the broker to acknowledge "offline" before it disconnects.
constexpr milliseconds kOfflineWait{2000};
// A long outage drops messages every pass: the log hears of it once a minute.
constexpr std::chrono::seconds kDropReportInterval{60};
constexpr const char* kOnline = "online";
constexpr const char* kOffline = "offline";

void initialiseLibrary()
{
    // mosquitto_lib_init runs once per process, however many publishers are made.
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

} // namespace

MqttPublisher::MqttPublisher(Options options, Reporter reporter)
    : m_options(std::move(options))
    , m_reporter(std::move(reporter))
{
    initialiseLibrary();
    // The worker starts in the body, after every member it reads has been initialised.
    m_thread = std::thread([this] { run(); });
}

MqttPublisher::~MqttPublisher()
{
    // With zero grace a connected worker does not drain its queue. It only publishes "offline",
    // waiting at most kOfflineWait for the acknowledgement, and disconnects.
    stop(milliseconds{0});
}

void MqttPublisher::configure(const PublishConfig& config)
{
    const std::lock_guard lock(m_mutex);
    // An unchanged config neither wakes the worker nor reconnects, so repeated calls cost only the
    // comparison.
    if (config == m_wanted)
        return;
    m_wanted = config;
    m_configChanged = true;
    m_wake.notify_all();
}

void MqttPublisher::enqueue(std::vector<MqttMessage> messages)
{
    const std::lock_guard lock(m_mutex);
    // While stopping, or when the wanted config is off, messages are discarded without being
    // counted as dropped.
    if (m_stopping || !m_wanted.on)
        return;
    for (MqttMessage& message : messages)
        m_waiting.push_back(std::move(message));
    dropOverflow();
    m_wake.notify_all();
}

void MqttPublisher::dropOverflow()
{
    // The bound is on what waits; those with the broker are bounded by the window.
    const auto room = std::size_t(std::max(1, m_wanted.queueSize));
    while (m_waiting.size() > room) {
        m_waiting.pop_front();
        ++m_dropped;
    }
}

qint64 MqttPublisher::queuedLocked() const
{
    // m_handing counts the message that handOne has taken from m_waiting but not yet put in
    // m_inFlight, so `queued` does not dip during the unlocked publish.
    return qint64(m_inFlight.size() + m_waiting.size()) + (m_handing ? 1 : 0);
}

void MqttPublisher::stop(milliseconds grace)
{
    {
        const std::lock_guard lock(m_mutex);
        // A second stop can only shorten the deadline: stop(3000 ms) followed by the destructor's
        // stop(0) ends the drain at once.
        if (!m_stopping) {
            m_stopping = true;
            m_stopBy = Clock::now() + grace;
        } else {
            m_stopBy = std::min(m_stopBy, Clock::now() + grace);
        }
        m_wake.notify_all();
    }
    // When stop is called on the worker thread itself it only sets the flag, and the worker ends
    // on its next step.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

MqttPublisher::Counters MqttPublisher::counters() const
{
    const std::lock_guard lock(m_mutex);
    return {queuedLocked(), m_sent, m_dropped, m_link == Link::Connected};
}

// ---- the worker -----------------------------------------------------------------------------

void MqttPublisher::run()
{
    // The worker holds the mutex throughout, except where a step releases it around a library call
    // or the reporter.
    std::unique_lock lock(m_mutex);
    while (step(lock)) {
    }
}

bool MqttPublisher::step(std::unique_lock<std::mutex>& lock)
{
    if (m_stopping) {
        // While stopping, the worker keeps stepping only while it is connected, has something
        // queued and the deadline lies ahead. Otherwise it closes, saying "offline" only if it was
        // connected, and the loop ends.
        const bool draining =
            m_link == Link::Connected && queuedLocked() > 0 && Clock::now() < m_stopBy;
        if (!draining) {
            closeLink(lock, m_link == Link::Connected);
            return false;
        }
    }
    // A config change comes before any link work. Returning true restarts the step from the
    // stopping check.
    if (m_configChanged) {
        takeConfig(lock);
        return true;
    }
    if (!m_active.on) {
        // When off, the worker sleeps until a stop or a new config. Messages queued meanwhile do
        // not wake it.
        m_wake.wait(lock, [this] { return m_stopping || m_configChanged; });
        return true;
    }
    switch (m_link) {
    case Link::Idle:
        stepIdle(lock);
        break;
    case Link::Connecting:
        stepConnecting(lock);
        break;
    case Link::Connected:
        stepConnected(lock);
        break;
    }
    return true;
}

void MqttPublisher::takeConfig(std::unique_lock<std::mutex>& lock)
{
    m_configChanged = false;
    const PublishConfig wanted = m_wanted;
    // The old link is closed with "offline" before the new config applies, so a changed broker or
    // prefix starts again from Idle with an immediate attempt.
    closeLink(lock, m_link == Link::Connected);
    m_active = wanted;
    m_away = false;
    m_nextAttempt = Clock::now();
    if (!m_active.on) {
        // Turning off discards both queues. Because closeLink has first moved the in-flight
        // messages back to waiting, both are emptied here, and none are counted as dropped.
        m_waiting.clear();
        m_inFlight.clear();
    }
}

void MqttPublisher::stepIdle(std::unique_lock<std::mutex>& lock)
{
    // Runs only while the link is idle, that is while the broker is away. The first drop is
    // reported at once, later ones at most every kDropReportInterval. Example: drops at 0 s and 20
    // s give one report at once and the next at 60 s.
    if (m_dropped != m_droppedReported) {
        const auto now = Clock::now();
        if (m_lastDropReport == Clock::time_point() ||
            now - m_lastDropReport >= kDropReportInterval) {
            m_lastDropReport = now;
            m_droppedReported = m_dropped;
            report(lock, Event::Dropped, QString());
            return;
        }
    }
    if (Clock::now() < m_nextAttempt) {
        // Waits for the retry time unless a stop or a config change comes. Returning lets step
        // check stopping first.
        m_wake.wait_until(lock, m_nextAttempt, [this] { return m_stopping || m_configChanged; });
        return;
    }
    const PublishConfig config = m_active;
    // -1 means no CONNACK has arrived yet; onConnect overwrites it. The state is set before the
    // lock is released so that the timeout counts from here.
    m_connackCode = -1;
    m_link = Link::Connecting;
    m_connectStarted = Clock::now();
    lock.unlock();
    const std::optional<QString> failure = startConnecting(config);
    lock.lock();
    // lose moves the link back to Idle and destroys any handle that startConnecting had already
    // created.
    if (failure)
        lose(lock, *failure);
}

void MqttPublisher::stepConnecting(std::unique_lock<std::mutex>& lock)
{
    // Example: a connectTimeout of 10000 ms gives "no answer within 10 s". duration_cast
    // truncates, so 1500 ms reads "1 s".
    if (Clock::now() - m_connectStarted > m_options.connectTimeout) {
        lose(lock,
             QStringLiteral("no answer within %1 s")
                 .arg(std::chrono::duration_cast<std::chrono::seconds>(m_options.connectTimeout)
                          .count()));
        return;
    }
    lock.unlock();
    // onConnect runs inside this call when the CONNACK arrives.
    const int code = mosquitto_loop(m_handle, int(kIdleWait.count()), 1);
    lock.lock();
    if (code != MOSQ_ERR_SUCCESS) {
        lose(lock, failureText(code));
        return;
    }
    // A positive code means the broker refused, and the library turns that code into the reason.
    if (m_connackCode > 0) {
        lose(lock, QString::fromUtf8(mosquitto_connack_string(m_connackCode)));
        return;
    }
    // Still -1: no answer yet, so the next step polls again.
    if (m_connackCode != 0)
        return;
    // Clearing m_away lets the next loss be reported again. The retained "online" replaces any
    // earlier "offline" or last will.
    m_link = Link::Connected;
    m_away = false;
    const QByteArray topic = PassMessages::statusTopic(m_active.prefix);
    lock.unlock();
    mosquitto_publish(m_handle, nullptr, topic.constData(), int(std::strlen(kOnline)), kOnline, 1,
                      true);
    lock.lock();
    report(lock, Event::Connected, QString());
}

void MqttPublisher::stepConnected(std::unique_lock<std::mutex>& lock)
{
    // Messages are handed until the window is full or the queue is empty. A failed hand has
    // already called lose, so the step ends.
    const auto window = std::size_t(std::max(1, m_options.window));
    while (m_inFlight.size() < window && !m_waiting.empty()) {
        if (!handOne(lock))
            return;
    }
    // With nothing to send, the worker waits up to kIdleWait for a message, a stop or a config
    // change. The loop below still runs with timeout 0, so traffic and keep-alives are handled.
    if (m_inFlight.empty() && m_waiting.empty())
        m_wake.wait_for(lock, kIdleWait,
                        [this] { return m_stopping || m_configChanged || !m_waiting.empty(); });
    const int timeout = m_inFlight.empty() ? 0 : kMessageWaitMs;
    lock.unlock();
    const int code = mosquitto_loop(m_handle, timeout, 1);
    lock.lock();
    if (code != MOSQ_ERR_SUCCESS)
        lose(lock, failureText(code));
}

bool MqttPublisher::handOne(std::unique_lock<std::mutex>& lock)
{
    // The message leaves the queue before the lock is released. m_handing keeps it counted and
    // lets onPublish record an acknowledgement whose id is not yet in m_inFlight.
    MqttMessage message = std::move(m_waiting.front());
    m_waiting.pop_front();
    m_handing = true;
    const int qos = m_active.qos;
    lock.unlock();
    int mid = 0;
    const int code =
        mosquitto_publish(m_handle, &mid, message.topic.constData(), int(message.payload.size()),
                          message.payload.constData(), qos, message.retain);
    lock.lock();
    m_handing = false;
    if (code != MOSQ_ERR_SUCCESS) {
        // Putting the message back at the front keeps the order for the next connection.
        m_waiting.push_front(std::move(message));
        lose(lock, failureText(code));
        return false;
    }
    // An acknowledgement that arrived while the lock was released counts the message as sent at
    // once, without adding it to m_inFlight.
    if (const auto early = std::find(m_earlyAcks.begin(), m_earlyAcks.end(), mid);
        early != m_earlyAcks.end()) {
        m_earlyAcks.erase(early);
        ++m_sent;
    } else {
        m_inFlight.push_back({mid, std::move(message)});
    }
    return true;
}

std::optional<QString> MqttPublisher::startConnecting(const PublishConfig& config)
{
    // Without a parsed broker the attempt fails with the URL's parse error.
    if (!config.broker)
        return config.urlError;
    const core::BrokerUrl& broker = *config.broker;
    m_lastError.clear();
    // Passing `this` as userdata lets the static callbacks find the publisher.
    m_handle = mosquitto_new(config.clientId.toUtf8().constData(), true, this);
    if (!m_handle)
        return QStringLiteral("no memory for the connection");
    mosquitto_int_option(m_handle, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // Keeps the library's own in-flight limit at the same window as m_inFlight.
    mosquitto_int_option(m_handle, MOSQ_OPT_SEND_MAXIMUM, std::max(1, m_options.window));
    mosquitto_connect_callback_set(m_handle, &MqttPublisher::onConnect);
    mosquitto_disconnect_callback_set(m_handle, &MqttPublisher::onDisconnect);
    mosquitto_publish_callback_set(m_handle, &MqttPublisher::onPublish);
    mosquitto_log_callback_set(m_handle, &MqttPublisher::onLog);
    const QByteArray statusTopic = PassMessages::statusTopic(config.prefix);
    // Set before connecting. The broker publishes this retained "offline" if the connection ends
    // without a clean disconnect.
    mosquitto_will_set(m_handle, statusTopic.constData(), int(std::strlen(kOffline)), kOffline, 1,
                       true);
    if (!config.user.isEmpty()) {
        QString password = broker.password();
        // The password in the URL comes first. Only when it is empty is the file searched, by the
        // account key. An error reading the file ends the attempt, while a missing entry sends the
        // user name with no password.
        if (password.isEmpty() && !m_options.passwordFile.isEmpty()) {
            QString fileError;
            password = core::CredentialFile::find(m_options.passwordFile,
                                                  broker.accountKey(config.user), &fileError)
                           .value_or(QString());
            if (!fileError.isEmpty())
                return fileError;
        }
        mosquitto_username_pw_set(m_handle, config.user.toUtf8().constData(),
                                  password.isEmpty() ? nullptr : password.toUtf8().constData());
    }
    if (broker.tls()) {
        // Certificates are always checked, host name included; TLS never falls back to clear.
        int code = MOSQ_ERR_SUCCESS;
        // Without a CA file, the operating system's certificates are used.
        if (config.caFile.isEmpty())
            code = mosquitto_int_option(m_handle, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        else
            code = mosquitto_tls_set(m_handle, config.caFile.toLocal8Bit().constData(), nullptr,
                                     nullptr, nullptr, nullptr);
        if (code != MOSQ_ERR_SUCCESS)
            return QStringLiteral("the CA file %1 cannot be used: %2")
                .arg(config.caFile, QString::fromUtf8(mosquitto_strerror(code)));
        // false keeps the check of the host name against the certificate.
        mosquitto_tls_insecure_set(m_handle, false);
    }
    // Returns once the CONNECT is under way. stepConnecting waits for the CONNACK.
    const int code = mosquitto_connect_async(m_handle, broker.host().toUtf8().constData(),
                                             broker.port(), m_options.keepAliveS);
    if (code != MOSQ_ERR_SUCCESS)
        return failureText(code);
    return std::nullopt;
}

void MqttPublisher::lose(std::unique_lock<std::mutex>& lock, const QString& why)
{
    // Nothing is sent on a loss: the link has failed, and the last will covers the status.
    closeLink(lock, false);
    m_nextAttempt = Clock::now() + m_options.retry;
    // Only the first loss after a connection is reported, and m_droppedAtLoss sets the base for
    // the next Connected report. Example: 40 dropped at the loss and 55 at the reconnect gives a
    // report of 15.
    if (m_away)
        return;
    m_away = true;
    m_droppedAtLoss = m_dropped;
    report(lock, Event::Lost, why);
}

void MqttPublisher::closeLink(std::unique_lock<std::mutex>& lock, bool sayOffline)
{
    mosquitto* handle = m_handle;
    m_link = Link::Idle;
    // What the broker had not acknowledged goes again, first, on the next connection.
    while (!m_inFlight.empty()) {
        // Moving from the back onto the front keeps the order: in flight [a, b] and waiting [c]
        // become [a, b, c]. dropOverflow may then discard the oldest.
        m_waiting.push_front(std::move(m_inFlight.back().message));
        m_inFlight.pop_back();
    }
    dropOverflow();
    // Early acknowledgements belong to the handle being closed, so they are cleared.
    m_earlyAcks.clear();
    // No handle when an attempt failed before mosquitto_new, or when there was never a connection.
    if (!handle)
        return;
    const QByteArray topic = PassMessages::statusTopic(m_active.prefix);
    lock.unlock();
    // "offline" is published retained at QoS 1. The loop is pumped in 10 ms steps until onPublish
    // matches m_statusMid or kOfflineWait passes. One more loop after the disconnect sends the
    // DISCONNECT.
    if (sayOffline) {
        // A clean disconnect sends no last will: "offline" is said before it.
        m_statusAcked = false;
        if (mosquitto_publish(handle, &m_statusMid, topic.constData(), int(std::strlen(kOffline)),
                              kOffline, 1, true) == MOSQ_ERR_SUCCESS) {
            const auto until = Clock::now() + kOfflineWait;
            while (!m_statusAcked && Clock::now() < until &&
                   mosquitto_loop(handle, kMessageWaitMs, 1) == MOSQ_ERR_SUCCESS) {
            }
        }
        mosquitto_disconnect(handle);
        mosquitto_loop(handle, 0, 1);
    }
    mosquitto_destroy(handle);
    lock.lock();
    // m_handle is cleared under the lock only after the handle is destroyed. Resetting m_statusMid
    // stops a later id from matching it.
    m_handle = nullptr;
    m_statusMid = -1;
}

QString MqttPublisher::failureText(int code) const
{
    // MOSQ_ERR_ERRNO means the cause is in errno. The library's last logged error, such as a TLS
    // failure, is added in parentheses.
    QString text = code == MOSQ_ERR_ERRNO ? QString::fromLocal8Bit(std::strerror(errno))
                                          : QString::fromUtf8(mosquitto_strerror(code));
    if (!m_lastError.isEmpty())
        text += QStringLiteral(" (") + m_lastError + QLatin1Char(')');
    return text;
}

void MqttPublisher::report(std::unique_lock<std::mutex>& lock, Event event, const QString& text)
{
    // `broker` is the parsed URL's display text, or the raw URL when it did not parse. Connected
    // reports drops since the last loss; the other events report the total.
    Report report{event, m_active.broker ? m_active.broker->displayText() : m_active.url, text,
                  m_dropped};
    if (event == Event::Connected)
        report.dropped = m_dropped - m_droppedAtLoss;
    // Marks these drops as told, so that stepIdle does not report them again.
    m_droppedReported = m_dropped;
    // The reporter runs without the lock, so it can call counters() or enqueue() without
    // deadlocking.
    lock.unlock();
    if (m_reporter)
        m_reporter(report);
    lock.lock();
}

// ---- the library's callbacks, on the worker thread inside its calls ---------------------------

void MqttPublisher::onConnect(mosquitto*, void* self, int code)
{
    auto* publisher = static_cast<MqttPublisher*>(self);
    const std::lock_guard lock(publisher->m_mutex);
    // 0 means accepted and a positive value means refused. stepConnecting reads it after the loop
    // returns.
    publisher->m_connackCode = code;
}

void MqttPublisher::onDisconnect(mosquitto*, void*, int)
{
    // The loop's failed return tells the worker; nothing to do here.
}

void MqttPublisher::onPublish(mosquitto*, void* self, int mid)
{
    auto* publisher = static_cast<MqttPublisher*>(self);
    const std::lock_guard lock(publisher->m_mutex);
    // The acknowledgement of "offline" only ends closeLink's wait and counts nothing.
    if (mid == publisher->m_statusMid) {
        publisher->m_statusAcked = true;
        return;
    }
    auto& inFlight = publisher->m_inFlight;
    const auto found = std::find_if(inFlight.begin(), inFlight.end(),
                                    [mid](const InFlight& entry) { return entry.mid == mid; });
    if (found == inFlight.end()) {
        // An unknown id is kept only while a publish is under way. Any other unknown id, such as
        // that of "online", is ignored.
        if (publisher->m_handing)
            publisher->m_earlyAcks.push_back(mid);
        return;
    }
    inFlight.erase(found);
    ++publisher->m_sent;
}

void MqttPublisher::onLog(mosquitto*, void* self, int level, const char* text)
{
    // Only error-level lines are kept. There is no lock here: this runs on the worker, the only
    // reader. startConnecting clears the value before each attempt.
    if (level != MOSQ_LOG_ERR || !text)
        return;
    // Read by the same thread when a call fails; TLS failures are told here only.
    static_cast<MqttPublisher*>(self)->m_lastError = QString::fromUtf8(text);
}

} // namespace vostrand::publishing
