/*
 * Reads which database storage targets and builds the batch that carries a names-table step for
 * every sensor of the station.
 */
#include "storage/storage_names.h"

#include "storage/name_rows.h"

namespace vostrand::storage {

std::optional<DatabaseLocation> StorageNames::storedIn(const core::Settings& settings)
{
    // With storage off this returns null even when a database file is set; an unparseable file
    // also gives null.
    if (!settings.databaseOn())
        return std::nullopt;
    return DatabaseLocation::parse(settings.databaseFile());
}

StorageBatch StorageNames::batch(const core::Station& station, const DatabaseLocation& target,
                                 NamesWrite kind, bool start, const QDateTime& now)
{
    StorageBatch batch;
    batch.target = target;
    batch.namesWrite = kind;
    batch.names = NameRows::of(station, start, now);
    return batch;
}

} // namespace vostrand::storage
