#pragma once

#include "core/station.h"
#include "storage/stored_rows.h"

#include <optional>

#include <QDateTime>

namespace vostrand::storage {

// The names-table steps as batches for the writer, built from the station on its thread.
class StorageNames
{
public:
    // The configured database while storage is on; null when it is off or names nothing.
    static std::optional<DatabaseLocation> storedIn(const core::Settings& settings);

    // The step of a kind for every sensor of the station (`start`: polling runs).
    static StorageBatch batch(const core::Station& station, const DatabaseLocation& target,
                              NamesWrite kind, bool start, const QDateTime& now);
};

} // namespace vostrand::storage
