// The publisher against a real broker: a throw-away mosquitto the suite starts on loopback.
// These start a process, so they run outside ThreadSanitizer (the suites' names say so).

#include "mosquitto_broker.h"
#include "mqtt_subscriber.h"
#include "publishing/mqtt_publisher.h"
#include "publishing/pass_messages.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace vostrand::publishing {
namespace {

using namespace std::chrono_literals;
using testing::MosquittoBroker;
using testing::MqttSubscriber;

// The reports of a publisher, as its status bar and log would take them.
class Reports
{
public:
    // The reporter appends under the mutex and all() copies under it, so waitFor can scan while
    // reports come in; the reporter captures this, so Reports must outlive the publisher that uses
    // it.
    MqttPublisher::Reporter reporter()
    {
        return [this](const MqttPublisher::Report& report) {
            const std::lock_guard lock(m_mutex);
            m_reports.push_back(report);
        };
    }
    std::vector<MqttPublisher::Report> all() const
    {
        const std::lock_guard lock(m_mutex);
        return m_reports;
    }
    // Polls a fresh copy every 10 ms until a report of the event appears at or after index from,
    // or the timeout passes; a from taken before a restart skips the earlier Connected.
    std::optional<MqttPublisher::Report> waitFor(MqttPublisher::Event event, std::size_t from = 0,
                                                 std::chrono::milliseconds timeout = 10s) const
    {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until) {
            const auto reports = all();
            for (std::size_t i = from; i < reports.size(); ++i) {
                if (reports[i].event == event)
                    return reports[i];
            }
            std::this_thread::sleep_for(10ms);
        }
        return std::nullopt;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<MqttPublisher::Report> m_reports;
};

// A client id built from the prefix keeps two publishers in one test apart; queueSize bounds how
// many messages wait while no broker answers, as the outage test checks.
PublishConfig configFor(const QString& url, const QString& prefix, int queueSize = 1000)
{
    PublishConfig config;
    config.on = true;
    config.url = url;
    config.broker = core::BrokerUrl::parse(url, &config.urlError);
    config.clientId = QStringLiteral("station-") + prefix;
    config.qos = 1;
    config.prefix = prefix;
    config.queueSize = queueSize;
    return config;
}

MqttMessage passMessage(const QString& prefix, int pass)
{
    return {PassMessages::passTopic(prefix), "{\"pass\":" + QByteArray::number(pass) + '}', false};
}

// The pass numbers received on PREFIX/pass in the order they first came: at QoS 1 a message
// whose acknowledgement was lost with the broker comes again.
std::vector<int> passesOf(const MqttSubscriber& subscriber, const QString& prefix)
{
    // mid(8) skips the eight characters {"pass": and chopped(1) drops the closing brace, leaving
    // the number; a repeated number is counted once.
    std::vector<int> passes;
    for (const auto& message : subscriber.on(PassMessages::passTopic(prefix))) {
        const int pass = message.payload.mid(8).chopped(1).toInt();
        if (std::find(passes.begin(), passes.end(), pass) == passes.end())
            passes.push_back(pass);
    }
    return passes;
}

// True once the publisher has nothing queued, false if ten seconds pass first.
bool waitUntilAcknowledged(const MqttPublisher& publisher)
{
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (publisher.counters().queued > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
    return publisher.counters().queued == 0;
}

std::vector<int> range(int first, int last)
{
    std::vector<int> numbers;
    for (int n = first; n <= last; ++n)
        numbers.push_back(n);
    return numbers;
}

// How long the broker stays away: short in the suite, longer by hand
// (VOSTRAND_MQTT_OUTAGE_MS=10000).
std::chrono::milliseconds outageLength()
{
    // Unset, unparsable or non-positive values give the two-second default.
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("VOSTRAND_MQTT_OUTAGE_MS", &ok);
    return ok && ms > 0 ? std::chrono::milliseconds(ms) : 2000ms;
}

TEST(MqttBrokerOutage, passesWaitInOrderWhileTheBrokerIsAwayAndTheOverflowIsCounted)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.isRunning()) << broker.error().toStdString();
    MqttSubscriber subscriber(QStringLiteral("127.0.0.1"), broker.port(),
                              QStringLiteral("plant/#"));
    ASSERT_TRUE(subscriber.waitForSubscribed(10s));

    // Twenty passes against a queue of eight: twelve are dropped, and passes 18 to 25, the newest
    // eight, are kept.
    constexpr int kQueue = 8;
    constexpr int kPassesAway = 20;
    const QString prefix = QStringLiteral("plant");
    Reports reports;
    MqttPublisher::Options options;
    options.retry = 200ms;
    MqttPublisher publisher(options, reports.reporter());
    publisher.configure(configFor(broker.url(), prefix, kQueue));
    ASSERT_TRUE(reports.waitFor(MqttPublisher::Event::Connected));
    // Five passes are delivered and acknowledged first, so nothing from before the outage is still
    // queued when the broker stops.
    for (int pass = 1; pass <= 5; ++pass)
        publisher.enqueue({passMessage(prefix, pass)});
    ASSERT_TRUE(subscriber.waitFor(
        [&](const auto&) { return passesOf(subscriber, prefix).size() == 5; }, 10s));
    ASSERT_TRUE(waitUntilAcknowledged(publisher));

    ASSERT_TRUE(broker.stop());
    const auto lost = reports.waitFor(MqttPublisher::Event::Lost);
    ASSERT_TRUE(lost);
    EXPECT_FALSE(lost->text.isEmpty());
    // Passes go on while it is away; none of them waits for the broker.
    const auto outage = outageLength();
    const auto began = std::chrono::steady_clock::now();
    for (int pass = 6; pass < 6 + kPassesAway; ++pass) {
        const auto before = std::chrono::steady_clock::now();
        publisher.enqueue({passMessage(prefix, pass)});
        // Each enqueue returns within 50 ms although no broker answers.
        EXPECT_LT(std::chrono::steady_clock::now() - before, 50ms);
        // Spreads the twenty passes over the outage: pass 6 waits until a twentieth of it has gone
        // by, and pass 25 until its end.
        std::this_thread::sleep_until(began + outage * (pass - 5) / kPassesAway);
    }
    EXPECT_EQ(publisher.counters().queued, kQueue);
    EXPECT_EQ(publisher.counters().dropped, kPassesAway - kQueue);
    // Reports are counted before the restart, so the Connected found next is the reconnection, not
    // the first connection.
    const std::size_t beforeRestart = reports.all().size();
    ASSERT_TRUE(broker.start()) << broker.error().toStdString();
    const auto back = reports.waitFor(MqttPublisher::Event::Connected, beforeRestart);
    ASSERT_TRUE(back);
    // The reconnection report carries the twelve dropped.
    EXPECT_EQ(back->dropped, kPassesAway - kQueue);
    for (int pass = 26; pass <= 30; ++pass)
        publisher.enqueue({passMessage(prefix, pass)});

    // Every pass before and after, in order, and of those while away the newest the queue held.
    std::vector<int> expected = range(1, 5);
    // 6 + 20 - 8 is 18, the oldest pass the queue still held.
    for (const int pass : range(6 + kPassesAway - kQueue, 30))
        expected.push_back(pass);
    EXPECT_TRUE(subscriber.waitFor(
        [&](const auto&) { return passesOf(subscriber, prefix).size() >= expected.size(); }, 15s));
    EXPECT_EQ(passesOf(subscriber, prefix), expected);
    EXPECT_EQ(publisher.counters().dropped, kPassesAway - kQueue);
    bool droppedReported = false;
    // At least one Dropped report with a nonzero count must have reached the reporter.
    for (const auto& report : reports.all())
        droppedReported = droppedReported ||
                          (report.event == MqttPublisher::Event::Dropped && report.dropped > 0);
    EXPECT_TRUE(droppedReported);

    // A stop says "offline", kept by the broker for those who come later.
    EXPECT_EQ(subscriber.on("plant/status").back().payload, QByteArray("online"));
    publisher.stop(2s);
    // A subscriber with its own client id joins after the stop and gets the retained offline, not
    // the earlier online.
    MqttSubscriber later(QStringLiteral("127.0.0.1"), broker.port(), QStringLiteral("plant/status"),
                         QStringLiteral("later"));
    ASSERT_TRUE(later.waitFor([](const auto& messages) { return !messages.empty(); }, 10s));
    EXPECT_EQ(later.messages().front().payload, QByteArray("offline"));
    EXPECT_TRUE(later.messages().front().retained);
}

class MqttBrokerTls : public ::testing::Test
{
protected:
    // Two certificates are made in a temporary directory: the broker serves its own, and the
    // stranger's serves as a CA that does not vouch for it.
    void SetUp() override
    {
        ASSERT_TRUE(m_certificates.isValid());
        m_own = MosquittoBroker::makeCertificate(m_certificates.path(), QStringLiteral("broker"));
        m_stranger =
            MosquittoBroker::makeCertificate(m_certificates.path(), QStringLiteral("stranger"));
        ASSERT_TRUE(m_own && m_stranger) << "openssl could not make a certificate";
    }

    QString tlsUrl(quint16 port) const { return QStringLiteral("mqtts://127.0.0.1:%1").arg(port); }

    QTemporaryDir m_certificates;
    std::optional<MosquittoBroker::Certificate> m_own;
    std::optional<MosquittoBroker::Certificate> m_stranger;
};

TEST_F(MqttBrokerTls, publishesOverTlsAndRefusesABrokerItsCaDoesNotVouchFor)
{
    MosquittoBroker broker(m_own);
    ASSERT_TRUE(broker.isRunning()) << broker.error().toStdString();
    MqttSubscriber subscriber(QStringLiteral("127.0.0.1"), broker.port(), QStringLiteral("#"));
    ASSERT_TRUE(subscriber.waitForSubscribed(10s));

    Reports trusted;
    MqttPublisher good({}, trusted.reporter());
    PublishConfig config = configFor(tlsUrl(broker.tlsPort()), QStringLiteral("tls"));
    // Trusting the broker's own certificate as CA, the publisher gets pass 1 through; on failure
    // the last report is printed.
    config.caFile = m_own->certFile;
    good.configure(config);
    good.enqueue({passMessage(QStringLiteral("tls"), 1)});
    EXPECT_TRUE(subscriber.waitFor(
        [&](const auto&) { return passesOf(subscriber, QStringLiteral("tls")).size() == 1; }, 10s))
        << (trusted.all().empty() ? std::string() : trusted.all().back().text.toStdString());

    Reports refused;
    MqttPublisher wrong({}, refused.reporter());
    config = configFor(tlsUrl(broker.tlsPort()), QStringLiteral("wrong"));
    // Trusting the stranger's certificate instead, the connection is lost with a verification
    // failure and nothing is sent.
    config.caFile = m_stranger->certFile;
    wrong.configure(config);
    wrong.enqueue({passMessage(QStringLiteral("wrong"), 1)});
    const auto lost = refused.waitFor(MqttPublisher::Event::Lost);
    ASSERT_TRUE(lost);
    EXPECT_TRUE(lost->text.contains(QStringLiteral("certificate verify failed")))
        << lost->text.toStdString();
    EXPECT_EQ(wrong.counters().sent, 0);
    wrong.stop(0ms);
    // Gives any late delivery 200 ms to arrive before the check that no wrong/ topic reached the
    // broker.
    std::this_thread::sleep_for(200ms);
    for (const auto& message : subscriber.messages())
        EXPECT_FALSE(message.topic.startsWith("wrong/")) << message.topic.toStdString();
}

TEST_F(MqttBrokerTls, nothingGoesInClearToAnAddressThatAnswersWithoutTls)
{
    // A listener that takes whatever comes and answers nothing TLS would accept.
    QTcpServer listener;
    // Port 0 takes a free loopback port, read back with serverPort().
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    Reports reports;
    MqttPublisher::Options options;
    // A one-second connect timeout makes the failed handshake show up as a Lost report soon.
    options.connectTimeout = 1s;
    MqttPublisher publisher(options, reports.reporter());
    PublishConfig config = configFor(tlsUrl(listener.serverPort()), QStringLiteral("secret-plant"));
    config.caFile = m_own->certFile;
    config.user = QStringLiteral("station");
    publisher.configure(config);
    publisher.enqueue({passMessage(QStringLiteral("secret-plant"), 1)});
    ASSERT_TRUE(listener.waitForNewConnection(10000));
    QTcpSocket* socket = listener.nextPendingConnection();
    QByteArray received;
    // Collects what the publisher sends until 300 ms pass without data.
    while (socket->waitForReadyRead(300))
        received += socket->readAll();
    // Answers with plain text, which no TLS handshake accepts.
    socket->write("MQTT in clear, please\r\n");
    socket->waitForBytesWritten(1000);
    socket->disconnectFromHost();
    ASSERT_TRUE(reports.waitFor(MqttPublisher::Event::Lost));
    ASSERT_FALSE(received.isEmpty());
    // Only a TLS handshake was sent: the prefix, the text MQTT and the user name never appear in
    // what the listener received, and nothing counts as sent.
    EXPECT_EQ(received.at(0), 0x16) << "a TLS handshake record";
    EXPECT_FALSE(received.contains("secret-plant"));
    EXPECT_FALSE(received.contains("MQTT"));
    EXPECT_FALSE(received.contains("station"));
    EXPECT_EQ(publisher.counters().sent, 0);
}

} // namespace
} // namespace vostrand::publishing
