// A subscriber for tests: one libmosquitto client with a session the broker keeps (so that it
// misses nothing across a broker restart), run by the library's own thread, which reconnects.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#include <QByteArray>
#include <QString>

struct mosquitto;
struct mosquitto_message;

namespace vostrand::testing {

class MqttSubscriber
{
public:
    struct Message
    {
        QByteArray topic;
        QByteArray payload;
        bool retained = false;
    };
    using Messages = std::vector<Message>;

    MqttSubscriber(const QString& host, quint16 port, const QString& topicFilter,
                   const QString& clientId = QStringLiteral("test-subscriber"));
    ~MqttSubscriber();
    MqttSubscriber(const MqttSubscriber&) = delete;
    MqttSubscriber& operator=(const MqttSubscriber&) = delete;

    // True once subscribed (the broker acknowledged the subscription).
    bool waitForSubscribed(std::chrono::milliseconds timeout);
    // True when `done` holds for the messages received within `timeout`.
    bool waitFor(const std::function<bool(const Messages&)>& done,
                 std::chrono::milliseconds timeout) const;
    Messages messages() const;
    // Those on `topic` alone.
    Messages on(const QByteArray& topic) const;

private:
    static void onConnect(mosquitto* handle, void* self, int code);
    static void onSubscribe(mosquitto* handle, void* self, int mid, int count, const int* granted);
    static void onMessage(mosquitto* handle, void* self, const mosquitto_message* message);

    QByteArray m_filter;
    mosquitto* m_handle = nullptr;
    mutable std::mutex m_mutex;
    bool m_subscribed = false;
    Messages m_messages;
};

} // namespace vostrand::testing
