#pragma once

#include <QByteArray>

namespace vostrand::publishing {

// One message for the broker: its topic and payload as they go on the wire.
struct MqttMessage
{
    QByteArray topic;
    QByteArray payload;
    bool retain = false;
};

} // namespace vostrand::publishing
