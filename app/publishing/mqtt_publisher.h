#pragma once

#include "publishing/mqtt_message.h"
#include "publishing/publish_config.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <QString>

struct mosquitto;

namespace vostrand::publishing {

// Hands messages to an MQTT broker from a thread of its own, so that a slow or absent broker
// never holds up a pass. Messages wait in a bounded queue, in order, until they are handed to
// the broker; at most `window` are with it unacknowledged (QoS 1). When the queue is full the
// oldest waiting are dropped and counted. A lost broker is tried again every `retry`; the messages
// not acknowledged when it went away are sent again, in order. A retained PREFIX/status says
// "online" while connected, and "offline" after a stop or, as the broker's last will, when the
// station vanishes.
class MqttPublisher
{
public:
    enum class Event
    {
        Connected, // the broker answers (again); `dropped` counts the messages lost meanwhile
        Lost,      // the broker went away or refused; `text` says why
        Dropped,   // the queue is full while the broker is away; `dropped` in all
    };
    struct Report
    {
        Event event;
        QString broker; // the URL without its password
        QString text;
        qint64 dropped = 0; // since the publisher began
    };
    using Reporter = std::function<void(const Report&)>;

    struct Options
    {
        QString passwordFile; // where the password of a broker account is kept
        std::chrono::milliseconds retry{2000};
        std::chrono::milliseconds connectTimeout{10000};
        int keepAliveS = 30;
        int window = 100; // messages handed to the broker and not yet acknowledged
    };

    struct Counters
    {
        qint64 queued = 0; // waiting or in flight
        qint64 sent = 0;   // acknowledged (QoS 1) or written (QoS 0)
        qint64 dropped = 0;
        bool connected = false;
    };

    MqttPublisher(Options options, Reporter reporter);
    // stop() with no grace.
    ~MqttPublisher();
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    // Any thread. Cheap when nothing changed; a change takes the broker anew. Off: the queue is
    // emptied and the connection closed with "offline".
    void configure(const PublishConfig& config);
    // Any thread; never waits for the broker.
    void enqueue(std::vector<MqttMessage> messages);
    // Sends what waits for at most `grace` while the broker answers, says "offline" and ends
    // the thread. Nothing is taken after it.
    void stop(std::chrono::milliseconds grace);

    Counters counters() const;

private:
    enum class Link
    {
        Idle,       // off, or waiting for the next attempt
        Connecting, // CONNECT sent, no CONNACK yet
        Connected,
    };

    void run();
    bool step(std::unique_lock<std::mutex>& lock);
    void takeConfig(std::unique_lock<std::mutex>& lock);
    void stepIdle(std::unique_lock<std::mutex>& lock);
    void stepConnecting(std::unique_lock<std::mutex>& lock);
    void stepConnected(std::unique_lock<std::mutex>& lock);
    // Without the lock: a failure text, or nothing when the CONNECT went out.
    std::optional<QString> startConnecting(const PublishConfig& config);
    bool handOne(std::unique_lock<std::mutex>& lock);
    void lose(std::unique_lock<std::mutex>& lock, const QString& why);
    void closeLink(std::unique_lock<std::mutex>& lock, bool sayOffline);
    qint64 queuedLocked() const;
    void dropOverflow();
    QString failureText(int code) const;
    void report(std::unique_lock<std::mutex>& lock, Event event, const QString& text);

    static void onConnect(mosquitto* handle, void* self, int code);
    static void onDisconnect(mosquitto* handle, void* self, int code);
    static void onPublish(mosquitto* handle, void* self, int mid);
    static void onLog(mosquitto* handle, void* self, int level, const char* text);

    const Options m_options;
    const Reporter m_reporter;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    PublishConfig m_wanted;
    bool m_stopping = false;
    std::chrono::steady_clock::time_point m_stopBy;
    struct InFlight
    {
        int mid;
        MqttMessage message;
    };
    // Oldest first: those with the broker and not yet acknowledged, then those waiting. One
    // more may be on its way between the two (`m_handing`).
    std::deque<InFlight> m_inFlight;
    std::deque<MqttMessage> m_waiting;
    bool m_handing = false;
    std::vector<int> m_earlyAcks; // acknowledged before publish() returned its id
    bool m_configChanged = false;
    qint64 m_sent = 0;
    qint64 m_dropped = 0;
    qint64 m_droppedReported = 0;
    qint64 m_droppedAtLoss = 0;
    Link m_link = Link::Idle;

    // The worker's own.
    PublishConfig m_active;
    mosquitto* m_handle = nullptr;
    int m_statusMid = -1;
    bool m_statusAcked = false;
    int m_connackCode = -1;
    bool m_away = false; // a loss was reported and no connection came since
    QString m_lastError;
    std::chrono::steady_clock::time_point m_nextAttempt;
    std::chrono::steady_clock::time_point m_connectStarted;
    std::chrono::steady_clock::time_point m_lastDropReport;

    std::thread m_thread;
};

} // namespace vostrand::publishing
