#pragma once

#include "core/regional_format.h"
#include "core/text_table.h"
#include "storage/database_location.h"

#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

namespace vostrand::storage {

// A sensor as the names table lists it.
struct StoredSensor
{
    int adress = 0;
    int canal = 0;
    int myIndex = 0;
    QString name;
    double time = 0.0; // of its latest values

    // "12.3": the address and channel joined by a '.'.
    QString address() const;
    bool operator==(const StoredSensor&) const = default;
};

// The records of a span and of the whole table.
struct SpanCount
{
    qint64 inSpan = 0;
    qint64 total = 0;
};

// A result read from a database, or why it could not be.
template <typename T> struct Fetched
{
    std::optional<T> value;
    QString error;

    bool ok() const { return value.has_value(); }
};

// What the views read from a database, each on a connection of its own opened on the calling
// thread (so any thread may ask). A database that is not there is an error, never created.
// Spans are day numbers, From inside, To outside.
class DatabaseQueries
{
public:
    // "Select * From DBNames Order By MyIndex".
    static Fetched<std::vector<StoredSensor>> sensors(const DatabaseLocation& location);
    static Fetched<SpanCount> count(const DatabaseLocation& location, double from, double to);

    // One value row as it is read, in time order.
    using RowSink = std::function<void(double time, int adress, int canal, double result,
                                       double setpoint, double power)>;
    // Every row of the span in time order; the number of rows read.
    static Fetched<qint64> read(const DatabaseLocation& location, double from, double to,
                                const RowSink& sink);

    // How the database answers the span query for [from, to): the lines of its plan.
    static Fetched<QStringList> spanPlan(const DatabaseLocation& location, double from, double to);

    // "Что в базе": the records, their first and last time, and per sensor its count.
    static Fetched<QStringList> describe(const DatabaseLocation& location,
                                         const core::RegionalFormat& regional,
                                         const core::TextTable& texts);
};

} // namespace vostrand::storage
