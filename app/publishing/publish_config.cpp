/*
 * Turns the stored settings into one PublishConfig: text fields are trimmed, a blank client id or
 * user is filled from the host name or the parsed broker URL, and the prefix is made topic-safe.
 * Two configs compare equal when every setting-derived field matches.
 */
#include "publishing/publish_config.h"

#include "core/settings.h"
#include "publishing/topic_name.h"

#include <QSysInfo>

namespace vostrand::publishing {

PublishConfig PublishConfig::from(const core::Settings& settings)
{
    PublishConfig config;
    config.on = settings.publishOn();
    config.url = settings.publishUrl();
    // A malformed URL leaves `broker` empty with the reason in `urlError`, while the rest of the
    // config is still filled.
    config.broker = core::BrokerUrl::parse(config.url, &config.urlError);
    config.caFile = settings.publishCaFile().trimmed();
    config.clientId = settings.publishClientId().trimmed();
    if (config.clientId.isEmpty())
        config.clientId = defaultClientId();
    config.user = settings.publishUser().trimmed();
    // The URL's user is used only when the setting is blank and the URL parsed.
    if (config.user.isEmpty() && config.broker)
        config.user = config.broker->user();
    config.qos = settings.publishQos();
    config.prefix = TopicName::prefix(settings.publishPrefix());
    config.queueSize = settings.publishQueue();
    config.setpoint = settings.publishSetpoint();
    config.power = settings.publishPower();
    return config;
}

QString PublishConfig::defaultClientId()
{
    return QStringLiteral("vostrandnet-") + TopicName::level(QSysInfo::machineHostName());
}

bool PublishConfig::operator==(const PublishConfig& other) const
{
    // The broker follows from the URL.
    return on == other.on && url == other.url && caFile == other.caFile &&
           clientId == other.clientId && user == other.user && qos == other.qos &&
           prefix == other.prefix && queueSize == other.queueSize && setpoint == other.setpoint &&
           power == other.power;
}

} // namespace vostrand::publishing
