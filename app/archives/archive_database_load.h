#pragma once

#include "archives/archive_request.h"
#include "archives/text_archive.h"
#include "storage/database_location.h"
#include "storage/stored_rows.h"

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include <QString>

namespace vostrand::archives {

// Where a load into the database stands, for the dialog's label.
struct ArchiveDatabaseLoadProgress
{
    int file = 0; // from 1
    int files = 0;
    qint64 records = 0; // records of the archive gone through so far
};

struct ArchiveDatabaseLoadResult
{
    qint64 rows = 0;            // inserted: one per record and channel
    qint64 records = 0;         // records newer than what the database held
    std::optional<double> upTo; // the device's new database time; null when nothing came
    QString error;              // the database's, when nothing was written

    bool ok() const { return error.isEmpty(); }
};

// Adds the records of a downloaded archive that are newer than what the database holds of
// the device to the database: every record decoded as the archive reader decodes it
// (measured values and setpoints scaled by their channel's decimals, or 16-bit floats on a
// float channel, whose raw word scaled as an integer would be a wrong value; power × 0.1),
// a value that is missing or at or beyond the service zone stored as 32767, one row per
// channel, then the device's database time set to the last record's, all in one
// transaction. Runs on any thread but the window's: it opens its own connection.
class ArchiveDatabaseLoad
{
public:
    using Progress = std::function<void(const ArchiveDatabaseLoadProgress&)>;

    // A second or less apart: the same record, whichever way the database rounds its times.
    static constexpr double kSameTime = 0.5 / 86400.0;

    ArchiveDatabaseLoad(storage::DatabaseLocation location, int serviceZone);

    // The download's text archive as the reader reads it.
    static TextArchive textArchiveOf(const ArchiveDownloadResult& result);
    // The records of `archive` after `after` (a day number; every record without it) as rows
    // of the device at `netAdress` (hex; address and channel 0 when it does not read).
    static std::vector<storage::ValueRow> rowsOf(const TextArchive& archive,
                                                 const QString& netAdress,
                                                 std::optional<double> after, int serviceZone,
                                                 const Progress& progress = {});
    // "Заливка в базу. Файл 1 из 3 - Записей 120" from `filling` ("... %1 из %2 ... %3").
    static QString label(const QString& filling, const ArchiveDatabaseLoadProgress& progress);

    ArchiveDatabaseLoadResult run(const ArchiveDownloadResult& download, const QString& netAdress,
                                  std::optional<double> after);

    // Any thread.
    ArchiveDatabaseLoadProgress progress() const;

private:
    const storage::DatabaseLocation m_location;
    const int m_serviceZone;
    mutable std::mutex m_mutex;
    ArchiveDatabaseLoadProgress m_progress;
};

} // namespace vostrand::archives
