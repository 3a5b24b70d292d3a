/*
 * Wraps one libmosquitto client for tests. The library's own thread connects, subscribes from the
 * connect callback, and appends each incoming message to a vector under a mutex. Test code on
 * another thread polls that shared state through waitForSubscribed() and waitFor(), always reading
 * a copy taken under the same mutex. Because the session is persistent and the subscription is
 * repeated on every connect, messages queued by the broker during a restart are delivered once the
 * client reconnects.
 */
#include "mqtt_subscriber.h"

#include <mosquitto.h>
#include <thread>

namespace vostrand::testing {

MqttSubscriber::MqttSubscriber(const QString& host, quint16 port, const QString& topicFilter,
                               const QString& clientId)
    : m_filter(topicFilter.toUtf8())
{
    mosquitto_lib_init();
    // Passing false for clean_session keeps the broker-side session under clientId; `this` becomes
    // the userdata handed to each static callback.
    m_handle = mosquitto_new(clientId.toUtf8().constData(), false, this);
    mosquitto_connect_callback_set(m_handle, &MqttSubscriber::onConnect);
    mosquitto_subscribe_callback_set(m_handle, &MqttSubscriber::onSubscribe);
    mosquitto_message_callback_set(m_handle, &MqttSubscriber::onMessage);
    // Reconnect attempts happen every second, with no growing back-off.
    mosquitto_reconnect_delay_set(m_handle, 1, 1, false);
    // Both the connect and the loop are asynchronous, so the constructor returns before any
    // connection exists; tests call waitForSubscribed() first.
    mosquitto_connect_async(m_handle, host.toUtf8().constData(), port, 10);
    mosquitto_loop_start(m_handle);
}

MqttSubscriber::~MqttSubscriber()
{
    mosquitto_disconnect(m_handle);
    // Stopping the loop before destroy ensures no callback runs against a half-destroyed object.
    mosquitto_loop_stop(m_handle, true);
    mosquitto_destroy(m_handle);
}

bool MqttSubscriber::waitForSubscribed(std::chrono::milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        {
            const std::lock_guard lock(m_mutex);
            if (m_subscribed)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool MqttSubscriber::waitFor(const std::function<bool(const Messages&)>& done,
                             std::chrono::milliseconds timeout) const
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    // done is evaluated once before the deadline check, so a zero timeout still tests the current
    // messages.
    while (true) {
        // messages() returns a copy, so done runs without holding the lock and cannot stall the
        // network thread.
        if (done(messages()))
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

MqttSubscriber::Messages MqttSubscriber::messages() const
{
    const std::lock_guard lock(m_mutex);
    return m_messages;
}

MqttSubscriber::Messages MqttSubscriber::on(const QByteArray& topic) const
{
    Messages selected;
    // Topics are compared byte for byte; wildcards are not expanded here.
    for (const Message& message : messages()) {
        if (message.topic == topic)
            selected.push_back(message);
    }
    return selected;
}

void MqttSubscriber::onConnect(mosquitto* handle, void* self, int code)
{
    // The subscribe is sent on every successful connect, including reconnects, at QoS 1.
    if (code == 0)
        mosquitto_subscribe(handle, nullptr,
                            static_cast<MqttSubscriber*>(self)->m_filter.constData(), 1);
}

void MqttSubscriber::onSubscribe(mosquitto*, void* self, int, int, const int*)
{
    auto* subscriber = static_cast<MqttSubscriber*>(self);
    const std::lock_guard lock(subscriber->m_mutex);
    subscriber->m_subscribed = true;
}

void MqttSubscriber::onMessage(mosquitto*, void* self, const mosquitto_message* message)
{
    auto* subscriber = static_cast<MqttSubscriber*>(self);
    const std::lock_guard lock(subscriber->m_mutex);
    subscriber->m_messages.push_back(
        {QByteArray(message->topic),
         QByteArray(static_cast<const char*>(message->payload), message->payloadlen),
         message->retain});
}

} // namespace vostrand::testing
