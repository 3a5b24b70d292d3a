/*
 * Feeds the publisher from the polling cycle. When polling starts it hands over a config so the
 * connection can begin. After each pass it rebuilds the config, passes it on and queues that
 * pass's messages.
 */
#include "publishing/publishing_pass_consumer.h"

#include "core/station.h"
#include "publishing/mqtt_publisher.h"
#include "publishing/pass_messages.h"
#include "publishing/publish_config.h"

namespace vostrand::publishing {

PublishingPassConsumer::PublishingPassConsumer(std::shared_ptr<MqttPublisher> publisher)
    : m_publisher(std::move(publisher))
{}

void PublishingPassConsumer::pollingStarted(const core::Station& station)
{
    // The broker is taken before the first pass, so that its values need not wait.
    m_publisher->configure(PublishConfig::from(station.settings()));
}

void PublishingPassConsumer::passRecorded(const acquisition::RecordedPass& pass)
{
    const core::Settings& settings = pass.station.settings();
    const PublishConfig config = PublishConfig::from(settings);
    m_publisher->configure(config);
    // Configuring comes before this check, so switching publishing off still reaches the
    // publisher.
    if (!config.on)
        return;
    PassMessages::Options options;
    options.prefix = config.prefix;
    options.setpoint = config.setpoint;
    options.power = config.power;
    options.programs = settings.readProgramState();
    options.format = {settings.decimals(), settings.significantDigits(), QLatin1Char('.')};
    // The counter rises only for built passes, so the first published pass is 1.
    m_publisher->enqueue(PassMessages::build(pass.station, pass.recordTime, ++m_sequence, options));
}

} // namespace vostrand::publishing
