/*
 * Wraps one MqttPublisher for a run and turns its reports into text. Each report from the
 * publisher goes through a handler bound to this object, becomes one status text and is emitted
 * twice: as a log line, with the reason added on a loss, and as the status bar text. attach gives
 * an acquisition thread a pass consumer that shares the same publisher. finish, or the destructor,
 * stops the publisher with a grace period.
 */
#include "publishing/live_publishing.h"

#include "acquisition/acquisition_thread.h"
#include "core/broker_url.h"
#include "core/command_queue.h"
#include "publishing/publishing_pass_consumer.h"

#include <QFileInfo>

namespace vostrand::publishing {

LivePublishing::LivePublishing(Options options, QObject* parent)
    : QObject(parent)
    , m_texts(std::move(options.texts))
{
    auto deliver =
        core::deliverTo<MqttPublisher::Report>(this, [this](MqttPublisher::Report report) {
            const QString text = statusText(report);
            // Only the log line gets the reason of a loss, e.g. "… (connection refused)"; the
            // status bar gets the plain text.
            emit logLine(report.event == MqttPublisher::Event::Lost
                             ? text + QStringLiteral(" (") + report.text + QLatin1Char(')')
                             : text);
            emit statusChanged(text);
        });
    // Held by shared_ptr so that the pass consumer made in attach can share this publisher.
    m_publisher = std::make_shared<MqttPublisher>(
        options.publisher, [deliver](const MqttPublisher::Report& report) { deliver(report); });
}

LivePublishing::~LivePublishing()
{
    // Uses the default grace of kFinishGrace (3000 ms). A later stop on the publisher can only
    // bring its deadline closer.
    finish();
}

QString LivePublishing::passwordFileBeside(const QString& iniFilePath)
{
    return core::BrokerUrl::passwordFileIn(QFileInfo(iniFilePath).absolutePath());
}

void LivePublishing::attach(acquisition::AcquisitionThread& acquisition)
{
    acquisition.addPassConsumer(std::make_shared<PublishingPassConsumer>(m_publisher));
}

void LivePublishing::finish(std::chrono::milliseconds grace)
{
    m_publisher->stop(grace);
}

QString LivePublishing::textPrefix() const
{
    return m_texts.text(u"MqttBroker");
}

QString LivePublishing::statusText(const MqttPublisher::Report& report) const
{
    const QString head = textPrefix() + QLatin1Char(' ') + report.broker;
    switch (report.event) {
    case MqttPublisher::Event::Connected:
        // For Connected, `dropped` counts only the messages lost since the last loss, not the
        // total.
        if (report.dropped > 0)
            return head + m_texts.text(u"MqttBackDropped").arg(report.dropped);
        return head + m_texts.text(u"MqttBack");
    case MqttPublisher::Event::Lost:
        return head + m_texts.text(u"MqttLost");
    case MqttPublisher::Event::Dropped:
        // Dropped reuses the loss text and adds the total count since the publisher began.
        return head + m_texts.text(u"MqttLost") + m_texts.text(u"MqttDropped").arg(report.dropped);
    }
    return head;
}

} // namespace vostrand::publishing
