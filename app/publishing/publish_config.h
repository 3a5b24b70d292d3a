#pragma once

#include "core/broker_url.h"

#include <optional>

#include <QString>

namespace vostrand::core {
class Settings;
}

namespace vostrand::publishing {

// What publishing is told by the settings, taken on every pass so that a change in the settings
// window takes effect at the next one. The password is not here: the publisher reads it from
// the password file when it connects (or takes it from a URL given for this run).
struct PublishConfig
{
    bool on = false;
    QString url;                           // as the settings hold it
    std::optional<core::BrokerUrl> broker; // null: `url` is malformed (`urlError` says why)
    QString urlError;
    QString caFile;   // empty: the system's certificates
    QString clientId; // never empty: the host name's when the setting is
    QString user;     // the setting's, else the URL's
    int qos = 1;
    QString prefix; // sanitised
    int queueSize = 100000;
    bool setpoint = true;
    bool power = true;

    static PublishConfig from(const core::Settings& settings);
    // "vostrandnet-" and the host name: unique per station without a setting.
    static QString defaultClientId();

    bool operator==(const PublishConfig& other) const;
};

} // namespace vostrand::publishing
