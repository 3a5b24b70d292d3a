/*
 * Turns polling events into batches on the database writer's queue. It never touches the database
 * itself. Polling start queues an add-and-update of the names table and stop queues an update,
 * both with the clock's time. Each recorded pass has its gap from the previous pass rounded to
 * whole polling periods; the sampler then fills a value batch with that gap. `pollingStarted`
 * resets the period, last pass and sampler that `passRecorded` relies on.
 */
#include "storage/storage_pass_consumer.h"

#include "storage/database_writer.h"
#include "storage/storage_names.h"

#include <cmath>

namespace vostrand::storage {

namespace {

constexpr qint64 kMillisecondsPerSecond = 1000;

} // namespace

// An empty clock falls back to the current local time.
StoragePassConsumer::StoragePassConsumer(std::shared_ptr<DatabaseWriter> writer, Clock clock)
    : m_writer(std::move(writer))
    , m_clock(clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); })
{}

void StoragePassConsumer::pollingStarted(const core::Station& station)
{
    // Each start forgets the previous run, so the first pass counts as one period.
    m_sampler.reset();
    m_lastPass = QDateTime();
    // The period is at least one second: a setting of 0 gives 1000 ms.
    m_periodMs = std::max(station.settings().pollingPeriodS(), 1) * kMillisecondsPerSecond;
    // A sensor new to the table gets its row before its values come.
    if (const auto target = StorageNames::storedIn(station.settings()))
        m_writer->enqueue(
            StorageNames::batch(station, *target, NamesWrite::AddAndUpdate, true, m_clock()));
}

void StoragePassConsumer::pollingStopped(const core::Station& station)
{
    if (const auto target = StorageNames::storedIn(station.settings()))
        m_writer->enqueue(
            StorageNames::batch(station, *target, NamesWrite::Update, false, m_clock()));
}

void StoragePassConsumer::passRecorded(const acquisition::RecordedPass& pass)
{
    // The interval is taken before `m_lastPass` moves on. `m_lastPass` moves even when nothing is
    // stored, so switching storage on later does not count the whole idle gap.
    const qint64 interval = intervalMs(pass.recordTime);
    m_lastPass = pass.recordTime;
    const core::Settings& settings = pass.station.settings();
    const auto target = StorageNames::storedIn(settings);
    // The pass is not stored while storage is off or adding current values is switched off.
    if (!target || !settings.databaseAddCurrent())
        return;
    StorageBatch batch;
    batch.target = *target;
    // The names row says that polling runs while values come in.
    m_sampler.sample(pass.station, interval, true, pass.recordTime, batch);
    m_writer->enqueue(std::move(batch));
}

qint64 StoragePassConsumer::intervalMs(const QDateTime& recordTime) const
{
    if (!m_lastPass.isValid() || !recordTime.isValid())
        return m_periodMs;
    // The gap is rounded to whole periods with a minimum of one. With a 2000 ms period, a 5100 ms
    // gap gives 2.55, which rounds to 3 and yields 6000. A 300 ms gap gives 0, which is raised to
    // 1 and yields 2000.
    const double periods = double(m_lastPass.msecsTo(recordTime)) / double(m_periodMs);
    return std::max<qint64>(1, std::llround(periods)) * m_periodMs;
}

} // namespace vostrand::storage
