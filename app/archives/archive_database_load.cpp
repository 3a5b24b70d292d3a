/*
 * Turns a downloaded archive into database rows and appends them. run rebuilds the text archive
 * from the download and converts it with rowsOf, storing per-fragment progress under a mutex so
 * progress() can read it from another thread. It then counts records, finds the latest time and
 * hands everything to ArchiveRowsStore in a single append. All rows from one record share that
 * record's time, and the record count relies on this.
 */
#include "archives/archive_database_load.h"

#include "archives/archive_download_files.h"
#include "core/date_time.h"
#include "core/no_value.h"
#include "storage/archive_rows_store.h"

namespace vostrand::archives {

namespace {

// The position of a value among one channel's values in a record.
enum Kind
{
    kMeasured = 0,
    kSetpoint = 1,
    kPower = 2,
};

float valueOf(const ArchiveFragment& fragment, qint64 record, int channel, int kind,
              int serviceZone)
{
    // A fragment that holds fewer values per channel, for example no power, yields NO_VALUE for
    // each missing kind.
    if (kind >= fragment.valuesPerChannel())
        return core::NO_VALUE;
    const auto value = fragment.value(record, channel, kind, serviceZone);
    return value ? float(*value) : core::NO_VALUE;
}

} // namespace

ArchiveDatabaseLoad::ArchiveDatabaseLoad(storage::DatabaseLocation location, int serviceZone)
    : m_location(std::move(location))
    , m_serviceZone(serviceZone)
{}

TextArchive ArchiveDatabaseLoad::textArchiveOf(const ArchiveDownloadResult& result)
{
    const QStringList lines = ArchiveDownloadFiles::textArchive(result.deviceLines, result.files);
    return TextArchive::parse(lines.join(QStringLiteral("\r\n")).toLatin1());
}

std::vector<storage::ValueRow>
ArchiveDatabaseLoad::rowsOf(const TextArchive& archive, const QString& netAdress,
                            std::optional<double> after, int serviceZone, const Progress& progress)
{
    bool ok = false;
    // The address is hex, so "1A" reads as 26; when it does not parse, every row gets address 0
    // and channel 0.
    const int adress = netAdress.toInt(&ok, 16);
    std::vector<storage::ValueRow> rows;
    ArchiveDatabaseLoadProgress where;
    where.files = int(archive.fragments.size());
    for (const ArchiveFragment& fragment : archive.fragments) {
        ++where.file;
        // A fragment whose parameters failed adds no rows but still counts in `where.file`.
        if (fragment.failedParameter())
            continue;
        const qint64 records = *fragment.recordCount();
        for (qint64 record = 0; record < records; ++record) {
            // The device's clock as read: its date and time are the record's local time.
            const QDateTime at = fragment.recordTime(record);
            const double time = core::DateTime::toDays(at.date(), at.time());
            // The cut is widened by kSameTime, so a record already stored with a slightly
            // different rounding is not added a second time.
            if (after && time <= *after + kSameTime)
                continue;
            for (int channel = 0; channel < *fragment.channels; ++channel) {
                // Channels are stored counting from 1.
                rows.push_back({time, ok ? adress : 0, ok ? channel + 1 : 0,
                                valueOf(fragment, record, channel, kMeasured, serviceZone),
                                valueOf(fragment, record, channel, kSetpoint, serviceZone),
                                valueOf(fragment, record, channel, kPower, serviceZone)});
            }
        }
        where.records += records;
        // Progress is reported once per fragment, not once per record.
        if (progress)
            progress(where);
    }
    return rows;
}

QString ArchiveDatabaseLoad::label(const QString& filling,
                                   const ArchiveDatabaseLoadProgress& progress)
{
    return QString(filling).arg(progress.file).arg(progress.files).arg(progress.records);
}

ArchiveDatabaseLoadResult ArchiveDatabaseLoad::run(const ArchiveDownloadResult& download,
                                                   const QString& netAdress,
                                                   std::optional<double> after)
{
    const std::vector<storage::ValueRow> rows =
        rowsOf(textArchiveOf(download), netAdress, after, m_serviceZone,
               [this](const ArchiveDatabaseLoadProgress& progress) {
                   const std::lock_guard lock(m_mutex);
                   m_progress = progress;
               });
    ArchiveDatabaseLoadResult result;
    // Nothing new: the result has no error, no rows and an empty upTo, and the database is left
    // untouched.
    if (rows.empty())
        return result;
    double upTo = rows.front().time;
    qint64 records = 0;
    double previous = -1.0;
    for (const storage::ValueRow& row : rows) {
        upTo = std::max(upTo, row.time);
        // Rows of one record are adjacent and share a time, so each change of time starts a
        // record; two records of three channels give six rows and a count of 2.
        if (row.time != previous)
            ++records;
        previous = row.time;
    }
    bool ok = false;
    const int adress = netAdress.toInt(&ok, 16);
    if (const auto error =
            storage::ArchiveRowsStore::append(m_location, rows, ok ? adress : 0, upTo)) {
        result.error = *error;
        return result;
    }
    result.rows = qint64(rows.size());
    result.records = records;
    result.upTo = upTo;
    return result;
}

ArchiveDatabaseLoadProgress ArchiveDatabaseLoad::progress() const
{
    const std::lock_guard lock(m_mutex);
    return m_progress;
}

} // namespace vostrand::archives
