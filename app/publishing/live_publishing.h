#pragma once

#include "core/text_table.h"
#include "publishing/mqtt_publisher.h"

#include <chrono>
#include <memory>

#include <QObject>
#include <QString>

namespace vostrand::acquisition {
class AcquisitionThread;
}

namespace vostrand::publishing {

// Publishing of a run, the window's and the headless program's alike: the publisher thread,
// the polling cycle's side of it, and the status texts of the broker. Made on the thread that
// shows its status (the UI thread or the headless program's loop).
class LivePublishing : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kFinishGrace{3000};

    struct Options
    {
        MqttPublisher::Options publisher;
        core::TextTable texts{};
    };

    explicit LivePublishing(Options options, QObject* parent = nullptr);
    ~LivePublishing() override;

    // The password file beside the configuration file `iniFilePath`.
    static QString passwordFileBeside(const QString& iniFilePath);

    // From the acquisition thread's next pass on, its values are published while it is on.
    void attach(acquisition::AcquisitionThread& acquisition);
    // Sends what waits within `grace` while the broker answers, then says "offline".
    void finish(std::chrono::milliseconds grace = kFinishGrace);

    MqttPublisher& publisher() { return *m_publisher; }
    // The status bar's text of a report.
    QString statusText(const MqttPublisher::Report& report) const;
    // What every text of the broker begins with, so that its status can be told apart.
    QString textPrefix() const;

signals:
    // For the status bar.
    void statusChanged(const QString& text);
    // One line for a log.
    void logLine(const QString& line);

private:
    core::TextTable m_texts;
    std::shared_ptr<MqttPublisher> m_publisher;
};

} // namespace vostrand::publishing
