#pragma once

#include "core/text_codec.h"
#include "storage/database_location.h"

#include <QString>

namespace vostrand::storage {

// What a compaction left: the sizes before and after.
struct Compaction
{
    bool ok = false;
    QString error;
    qint64 oldBytes = 0;
    qint64 newBytes = 0;

    // 100 − new × 100 / old, rounded: how much smaller it became.
    int percent() const;
};

// Making and compacting databases. Blocking: run them off the UI thread, and a compaction
// through the writer (DatabaseWriter::runAlone) so that no row is written meanwhile.
class DatabaseMaintenance
{
public:
    static constexpr const char* kExtension = ".db";
    static constexpr const char* kDefaultName = "DataVost";

    // The name typed for a new database without anything from its first "." on ("Plant.2026"
    // is "Plant"), trimmed; empty when nothing is left.
    static QString baseName(const QString& typed);
    // The file of a new database: folder (without a trailing separator) + "/" + name + ".db".
    static QString newFilePath(const QString& folder, const QString& typed);

    // A new SQLite file with the two tables; refused when the file exists already.
    static core::FileResult create(const QString& filePath);

    // SQLite: VACUUM INTO a temporary file beside it, then the file is replaced by it in one
    // rename (a failure leaves the old file as it was). PostgreSQL: VACUUM, sizes from the
    // server. Refused while another program has the SQLite file open in WAL mode.
    static Compaction compact(const DatabaseLocation& location);

    // "База данных" + " " + name + " " + "сжата на" + " " + percent + "% - " + KB + " Kb  ".
    static QString compactionMessage(const QString& dataBase, const QString& name,
                                     const QString& press, const Compaction& compaction);
};

} // namespace vostrand::storage
