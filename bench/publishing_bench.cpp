// Publishing live values to an MQTT broker the benchmark starts (mosquitto on loopback):
// (1) what publishing adds to a pass on the pass's thread, for 254 devices × 30 channels with
// the sensor table full (762 active sensors), against a 1 s pass and against the pass's own
// floor (762 exchanges × the smallest delay after reply); (2) messages per second through the
// broker at QoS 1, against `mosquitto_pub -l` sending the same payloads in the same run.
// Prints figures and ratios; asserts nothing.
#include "acquisition/pass_consumer.h"
#include "core/station.h"
#include "mosquitto_broker.h"
#include "publishing/mqtt_publisher.h"
#include "publishing/pass_messages.h"
#include "publishing/publish_config.h"
#include "publishing/publishing_pass_consumer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QProcess>

namespace {

using namespace vostrand;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kDevices = 254;
constexpr int kChannels = 30;
constexpr int kSensorsPerDevice = 3; // the sensor table holds 778
constexpr int kPasses = 60;
constexpr int kThroughputPasses = 20;
constexpr int kSmallestDelayMs = 15;
constexpr int kBlocksPerDevice = 3;

// Fills the station with 254 devices, each with three active sensors on channels 0 to 2, so a pass
// has 762 sensors to publish; qFatal stops the run if either table runs out of room. Addresses are
// the device number in two upper-case hex digits, so device 10 gets "0A", and each sensor's value
// differs: device index 10, channel 2 reads 100 + 1.0 + 2 = 103.
void fill(core::Station& station, const QString& url)
{
    core::Settings& settings = station.settings();
    settings.set(core::SettingKey::PublishOn, true);
    settings.set(core::SettingKey::PublishUrl, url);
    settings.set(core::SettingKey::PublishQos, 1);
    // The queue limit is set far above the 20 × 763 = 15,260 messages that part (2) enqueues in
    // one call.
    settings.set(core::SettingKey::PublishQueue, 1'000'000);
    for (int d = 0; d < kDevices; ++d) {
        core::DeviceRecord device;
        device.Name = QStringLiteral("ТК-%1").arg(d + 1);
        device.NetAdress = QStringLiteral("%1").arg(d + 1, 2, 16, QLatin1Char('0')).toUpper();
        device.Canals = kChannels;
        if (!station.devices().append(device))
            qFatal("the device table is full");
        for (int c = 0; c < kSensorsPerDevice; ++c) {
            core::SensorRecord sensor;
            sensor.Name = QStringLiteral("Зона %1").arg(c + 1);
            sensor.Dimension = QStringLiteral("°C");
            sensor.Aktiv = true;
            sensor.Adr = device.NetAdress;
            sensor.Can = static_cast<qint16>(c);
            sensor.Ind = static_cast<qint16>(d);
            sensor.T = 100.0f + float(d) * 0.1f + float(c);
            sensor.SP = 100.0f;
            sensor.Pw = 50.0f;
            if (!station.sensors().append(sensor))
                qFatal("the sensor table is full");
        }
    }
}

// Sorts a copy and takes the element at size/2, the upper of the two middle values for an even
// count: with 60 passes it is the 31st smallest. An empty vector gives 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Checks the publisher's sent counter every millisecond until it reaches total. Returns false if
// 120 s pass first.
bool waitUntilSent(const publishing::MqttPublisher& publisher, qint64 total)
{
    const auto until = Clock::now() + 120s;
    while (publisher.counters().sent < total) {
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    testing::MosquittoBroker broker;
    if (!broker.isRunning()) {
        std::printf("no broker: %s\n", qPrintable(broker.error()));
        return 1;
    }
    // The station gets no folder; only its settings and tables are used here.
    core::Station station(QString{});
    fill(station, broker.url());

    // (1) The pass's thread.
    auto publisher = std::make_shared<publishing::MqttPublisher>(
        publishing::MqttPublisher::Options{}, publishing::MqttPublisher::Reporter{});
    publishing::PublishingPassConsumer consumer(publisher);
    // pollingStarted is called once, before any passRecorded.
    consumer.pollingStarted(station);
    std::vector<double> passUs;
    QDateTime time = QDateTime::currentDateTime();
    for (int pass = 0; pass < kPasses; ++pass) {
        // Each pass is recorded one second later than the one before, and only the passRecorded
        // call is timed.
        const acquisition::RecordedPass recorded{station, time, true, QString()};
        const auto start = Clock::now();
        consumer.passRecorded(recorded);
        passUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        time = time.addSecs(1);
        std::this_thread::sleep_for(5ms);
    }
    // Each pass yields one message more than there are active sensors: 254 × 3 + 1 = 763, so part
    // (1) waits for 60 × 763 = 45,780 sends.
    const int messagesPerPass = kDevices * kSensorsPerDevice + 1;
    // The wait's result is not checked here, so part (2) can start with part (1) still draining.
    waitUntilSent(*publisher, qint64(kPasses) * messagesPerPass);
    const double onThread = median(passUs);
    // The floor is every exchange followed by the smallest delay: 254 × 3 × 15 ms = 11,430 ms,
    // kept in microseconds as 11,430,000.
    const double floorUs = double(kDevices * kBlocksPerDevice * kSmallestDelayMs) * 1000.0;
    std::printf("Publishing, %d devices x %d channels, %d active sensors (%d messages a pass), "
                "%d passes:\n",
                kDevices, kChannels, kDevices * kSensorsPerDevice, messagesPerPass, kPasses);
    std::printf("  on the pass's thread         %8.0f us (median), worst %.0f us\n", onThread,
                *std::max_element(passUs.begin(), passUs.end()));
    // A 1 s pass is 1,000,000 us, so the percentage is onThread / 1,000,000 × 100 = onThread /
    // 1e4; a 5,000 us median prints 0.50 %.
    std::printf("  share of a 1 s pass          %8.2f %% (target at most 2 %%)\n", onThread / 1e4);
    std::printf("  share of this pass's floor   %8.3f %% (%d exchanges x %d ms)\n",
                onThread * 100.0 / floorUs, kDevices * kBlocksPerDevice, kSmallestDelayMs);

    // (2) Through the broker: our publisher, then mosquitto_pub with the same payloads.
    std::vector<publishing::MqttMessage> all;
    publishing::PassMessages::Options options;
    for (int pass = 0; pass < kThroughputPasses; ++pass) {
        // Each built pass takes its own index and a time one second later than the last, starting
        // from where part (1) stopped.
        auto messages = publishing::PassMessages::build(station, time.addSecs(pass), pass, options);
        std::move(messages.begin(), messages.end(), std::back_inserter(all));
    }
    // The counter is read before enqueueing, so the wait below counts only this batch, whatever
    // part (1) sent.
    const qint64 before = publisher->counters().sent;
    auto start = Clock::now();
    publisher->enqueue(all);
    const bool sent = waitUntilSent(*publisher, before + qint64(all.size()));
    const double ours =
        double(all.size()) / std::chrono::duration<double>(Clock::now() - start).count();
    // The publisher is stopped before the reference starts, so the two do not send to the broker
    // at once.
    publisher->stop(5s);

    QByteArray lines;
    // mosquitto_pub -l sends each stdin line as one message, so every payload ends with a newline.
    for (const auto& message : all)
        lines += message.payload + '\n';
    QProcess pub;
    pub.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The reference's time includes starting the process and connecting, since the clock starts
    // before start().
    start = Clock::now();
    pub.start(QStringLiteral("mosquitto_pub"),
              {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
               QString::number(broker.port()), QStringLiteral("-q"), QStringLiteral("1"),
               QStringLiteral("-t"), QStringLiteral("vostrand/bench"), QStringLiteral("-l")});
    pub.waitForStarted();
    pub.write(lines);
    pub.closeWriteChannel();
    // Waits up to 120 s for the process to end; its exit code is printed with the rate.
    pub.waitForFinished(120000);
    const double reference =
        double(all.size()) / std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("Through the local broker at QoS 1, %zu messages (%d passes):\n", all.size(),
                kThroughputPasses);
    std::printf("  publisher                    %8.0f messages/s%s\n", ours,
                sent ? "" : " (not all acknowledged)");
    std::printf("  mosquitto_pub -l             %8.0f messages/s (exit %d)\n", reference,
                pub.exitCode());
    // A reference rate of zero prints a ratio of 0 rather than dividing by it.
    std::printf("  ratio publisher/mosquitto_pub %.2f\n", reference > 0 ? ours / reference : 0.0);
    return 0;
}
