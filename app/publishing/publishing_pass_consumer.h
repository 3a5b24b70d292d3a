#pragma once

#include "acquisition/pass_consumer.h"

#include <memory>

namespace vostrand::publishing {

class MqttPublisher;

// The publishing side of the polling cycle, on the acquisition thread: after each recorded
// pass it builds the pass's messages and leaves them in the publisher's queue. It never waits
// for the broker; the settings are read anew each pass, so a change applies at the next one.
class PublishingPassConsumer : public acquisition::PassConsumer
{
public:
    explicit PublishingPassConsumer(std::shared_ptr<MqttPublisher> publisher);

    void passRecorded(const acquisition::RecordedPass& pass) override;
    void pollingStarted(const core::Station& station) override;

private:
    std::shared_ptr<MqttPublisher> m_publisher;
    qint64 m_sequence = 0;
};

} // namespace vostrand::publishing
