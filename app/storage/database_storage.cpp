/*
 * Wraps a DatabaseWriter for the program. The constructor builds the writer from the spool, retry
 * and queue-bound options, and hands each of its reports to reported() through a deliverer bound
 * to this object. attach gives the acquisition thread a consumer that shares the same writer. The
 * names-table calls queue a batch only when the station's settings name a database. Each report
 * becomes one log line and one status change, with texts from the table; finish and the destructor
 * stop the writer after a grace period.
 */
#include "storage/database_storage.h"

#include "acquisition/acquisition_thread.h"
#include "core/command_queue.h"
#include "storage/storage_names.h"
#include "storage/storage_pass_consumer.h"

#include <utility>

namespace vostrand::storage {

DatabaseStorage::DatabaseStorage(Options options, QObject* parent)
    : QObject(parent)
    , m_texts(std::move(options.texts))
{
    // The writer calls its reporter on its own thread; that reporter only passes each report to
    // this deliverer, which targets this object.
    auto deliver = core::deliverTo<DatabaseWriter::Report>(
        this, [this](DatabaseWriter::Report report) { reported(report); });
    DatabaseWriter::Options writerOptions;
    writerOptions.spoolFolder = options.spoolFolder;
    writerOptions.retry = options.retry;
    writerOptions.maxQueuedRows = options.maxQueuedRows;
    // Shared, so the consumers made by attach and this object feed one queue.
    m_writer = std::make_shared<DatabaseWriter>(
        writerOptions, [deliver](const DatabaseWriter::Report& report) { deliver(report); });
}

DatabaseStorage::~DatabaseStorage()
{
    // Unwritten rows go to the spool here. stop returns at once once the thread has been joined,
    // so calling finish() earlier makes this a no-op.
    finish();
}

void DatabaseStorage::attach(acquisition::AcquisitionThread& acquisition)
{
    acquisition.addPassConsumer(std::make_shared<StoragePassConsumer>(m_writer));
}

core::FileResult DatabaseStorage::writeSensorNames(const core::Station& station)
{
    const auto target = StorageNames::storedIn(station.settings());
    // No database in the settings means storage is off: the result is a success with an empty
    // name, and nothing is queued.
    if (!target)
        return core::FileResult::success(QString());
    enqueueNames(station, NamesWrite::AddAndUpdate, false);
    return core::FileResult::success(target->displayText());
}

void DatabaseStorage::rebuildNames(const core::Station& station)
{
    enqueueNames(station, NamesWrite::Rebuild, false);
}

void DatabaseStorage::updateNames(const core::Station& station, bool start)
{
    enqueueNames(station, NamesWrite::Update, start);
}

void DatabaseStorage::enqueueNames(const core::Station& station, NamesWrite kind, bool start)
{
    // The batch carries the current time and is queued without waiting for the write.
    if (const auto target = StorageNames::storedIn(station.settings()))
        m_writer->enqueue(
            StorageNames::batch(station, *target, kind, start, QDateTime::currentDateTime()));
}

void DatabaseStorage::finish(std::chrono::milliseconds grace)
{
    m_writer->stop(grace);
}

QString DatabaseStorage::statusText(const DatabaseWriter::Report& report) const
{
    const QString name = report.location.displayText();
    switch (report.event) {
    case DatabaseWriter::Event::Failed:
        // Every event except Recovered starts with errorText() and the database's display name.
        return errorText() + name;
    case DatabaseWriter::Event::Recovered:
        // An empty text clears the earlier error on the status panel.
        return QString();
    case DatabaseWriter::Event::Spilled:
        // For Spilled, report.text is the spool file's name.
        return errorText() + name + m_texts.text(u"DbSpilled").arg(report.rows) + report.text;
    case DatabaseWriter::Event::Dropped:
        return errorText() + name + m_texts.text(u"DbDropped").arg(report.rows);
    }
    // Reached only for a value outside the enum's four events.
    return QString();
}

QString DatabaseStorage::hintText(const DatabaseWriter::Report& report) const
{
    if (report.event == DatabaseWriter::Event::Recovered)
        return QString();
    return errorText() + report.location.displayText() + m_texts.text(u"DbErrorHint");
}

// Each report gives one log line and then one statusChanged. Failed comes only once per outage,
// because the writer's failed() reports only the first failure, so retries do not repeat it.
void DatabaseStorage::reported(const DatabaseWriter::Report& report)
{
    const QString name = report.location.displayText();
    switch (report.event) {
    case DatabaseWriter::Event::Failed:
        emit logLine(errorText() + name + QStringLiteral(": ") + report.text);
        break;
    case DatabaseWriter::Event::Recovered:
        emit logLine(m_texts.text(u"DbRecovered").arg(name, QString::number(report.rows)));
        break;
    case DatabaseWriter::Event::Spilled:
    case DatabaseWriter::Event::Dropped:
        emit logLine(statusText(report) + QStringLiteral(" (") + report.text + QLatin1Char(')'));
        break;
    }
    emit statusChanged(statusText(report), hintText(report));
}

} // namespace vostrand::storage
