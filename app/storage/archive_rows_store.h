#pragma once

#include "storage/database_queries.h"
#include "storage/stored_rows.h"

#include <map>
#include <optional>
#include <span>
#include <vector>

#include <QString>

namespace vostrand::storage {

// Records read from the instruments' archives, added to a database per device: what the
// database already holds of each device, and the rows of one download together with the
// device's new time, all or nothing, so that a failed load is simply repeated.
class ArchiveRowsStore
{
public:
    // Per decimal address asked for: the time up to which the database holds the device's
    // records, from its names rows ("Select * From DBNames Order By MyIndex", the latest of
    // them). A device with no names row (its sensors are not stored while polling) gets the
    // time of its latest value row instead, as its names rows would not keep the time of a
    // load and the next one would add the same records again. Devices with nothing are
    // absent; so is everything while an SQLite file does not exist yet.
    static Fetched<std::map<int, double>> loadedUpTo(const DatabaseLocation& location,
                                                     const std::vector<int>& adresses);

    // Inserts `rows` into "DBVostrand" and sets the time of the names rows of `adress` to
    // `upTo`, in one transaction. Makes an SQLite file and the tables when missing. The error
    // text when nothing was written.
    static std::optional<QString> append(const DatabaseLocation& location,
                                         std::span<const ValueRow> rows, int adress, double upTo);
};

} // namespace vostrand::storage
