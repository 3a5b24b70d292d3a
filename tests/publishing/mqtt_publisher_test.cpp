// The publisher's queue without a broker: nothing here starts a process.

#include "publishing/mqtt_publisher.h"
#include "publishing/pass_messages.h"

#include <gtest/gtest.h>
#include <mutex>
#include <thread>

#include <QTcpServer>

namespace vostrand::publishing {
namespace {

using namespace std::chrono_literals;

quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort(); // closed again when the probe goes
}

TEST(MqttPublisherQueue, aBrokerAwayNeverHoldsUpAPassAndTheOldestAreDroppedAndCounted)
{
    std::mutex mutex;
    std::vector<MqttPublisher::Report> reports;
    MqttPublisher::Options options;
    options.retry = 100ms;
    MqttPublisher publisher(options, [&](const MqttPublisher::Report& report) {
        const std::lock_guard lock(mutex);
        reports.push_back(report);
    });
    PublishConfig config;
    config.on = true;
    config.url = QStringLiteral("mqtt://127.0.0.1:%1").arg(closedPort());
    config.broker = core::BrokerUrl::parse(config.url);
    config.clientId = QStringLiteral("queue-test");
    config.prefix = QStringLiteral("q");
    config.queueSize = 4;
    publisher.configure(config);

    const auto began = std::chrono::steady_clock::now();
    for (int pass = 1; pass <= 10; ++pass)
        publisher.enqueue({{PassMessages::passTopic(config.prefix), QByteArray::number(pass)}});
    EXPECT_LT(std::chrono::steady_clock::now() - began, 100ms);
    EXPECT_EQ(publisher.counters().queued, 4);
    EXPECT_EQ(publisher.counters().dropped, 6);

    const auto until = std::chrono::steady_clock::now() + 5s;
    bool lost = false;
    bool dropped = false;
    while (std::chrono::steady_clock::now() < until && !(lost && dropped)) {
        std::this_thread::sleep_for(20ms);
        const std::lock_guard lock(mutex);
        for (const auto& report : reports) {
            lost = lost || report.event == MqttPublisher::Event::Lost;
            dropped = dropped || report.dropped == 6;
        }
    }
    EXPECT_TRUE(lost);
    EXPECT_TRUE(dropped);
    {
        const std::lock_guard lock(mutex);
        EXPECT_EQ(reports.front().broker, config.url);
    }

    // Switched off: what waited is let go, and nothing more is taken.
    config.on = false;
    publisher.configure(config);
    publisher.enqueue({{PassMessages::passTopic(config.prefix), "11"}});
    const auto settled = std::chrono::steady_clock::now() + 2s;
    while (publisher.counters().queued != 0 && std::chrono::steady_clock::now() < settled)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(publisher.counters().queued, 0);
    publisher.stop(1s);
}

TEST(MqttPublisherQueue, aMalformedUrlIsReportedNotTried)
{
    std::mutex mutex;
    std::vector<MqttPublisher::Report> reports;
    MqttPublisher publisher({}, [&](const MqttPublisher::Report& report) {
        const std::lock_guard lock(mutex);
        reports.push_back(report);
    });
    PublishConfig config;
    config.on = true;
    config.url = QStringLiteral("tcp://broker");
    config.broker = core::BrokerUrl::parse(config.url, &config.urlError);
    config.clientId = QStringLiteral("bad-url");
    publisher.configure(config);
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < until) {
        {
            const std::lock_guard lock(mutex);
            if (!reports.empty())
                break;
        }
        std::this_thread::sleep_for(10ms);
    }
    const std::lock_guard lock(mutex);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().event, MqttPublisher::Event::Lost);
    EXPECT_TRUE(reports.front().text.contains(QStringLiteral("mqtt://")))
        << reports.front().text.toStdString();
}

} // namespace
} // namespace vostrand::publishing
