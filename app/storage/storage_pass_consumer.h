#pragma once

#include "acquisition/pass_consumer.h"
#include "storage/current_value_sampler.h"

#include <functional>
#include <memory>

#include <QDateTime>

namespace vostrand::storage {

class DatabaseWriter;

// The database side of the polling cycle, on the acquisition thread: after each recorded pass
// it picks the values due (while storage and "Добавлять текущие измерения" are on) and hands
// them to the writer's queue; when polling starts and stops it has the names table brought up
// to date. It never waits for the database.
class StoragePassConsumer : public acquisition::PassConsumer
{
public:
    using Clock = std::function<QDateTime()>;

    explicit StoragePassConsumer(std::shared_ptr<DatabaseWriter> writer, Clock clock = {});

    void passRecorded(const acquisition::RecordedPass& pass) override;
    void pollingStarted(const core::Station& station) override;
    void pollingStopped(const core::Station& station) override;

    const CurrentValueSampler& sampler() const { return m_sampler; }

private:
    // The passes a record time stands for: skipped ticks count as the timer would have.
    qint64 intervalMs(const QDateTime& recordTime) const;

    std::shared_ptr<DatabaseWriter> m_writer;
    Clock m_clock;
    CurrentValueSampler m_sampler;
    qint64 m_periodMs = 1000;
    QDateTime m_lastPass;
};

} // namespace vostrand::storage
