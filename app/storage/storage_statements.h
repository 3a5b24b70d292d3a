#pragma once

#include "storage/database_location.h"

#include <QStringList>

namespace vostrand::storage {

// The statements of both engines: the same parameterised texts, tables and columns on SQLite
// and PostgreSQL. Only the column types of the two "Create Table" statements differ:
// - SQLite keeps `Date_Time` as a REAL day number since 1899-12-30 00:00 local time (the
//   program's date-time form: `datetime(Date_Time + 2415018.5)` shows it as text), values as
//   REAL (a single written through its shortest decimal, so 21.3 stays 21.3);
// - PostgreSQL keeps `Date_Time` as "timestamp with time zone", values as real.
// Both have an index on the time column and one on address, channel and time, so that a view
// of a span never reads the whole table.
struct StorageStatements
{
    static constexpr const char* kInsertValue =
        "INSERT INTO DBVostrand VALUES (:TTime, :Adress, :Canal, :TResult, :TUstavka, :TPower)";
    static constexpr const char* kUpdateLatest =
        "UPDATE DBNames SET Start = :Start, Date_Time = :TTime, Result = :TResult, "
        "Ustavka = :TUstavka, Power = :TPower WHERE MyIndex = :Index";
    static constexpr const char* kDeleteNames = "DELETE FROM DBNames ";
    static constexpr const char* kInsertName =
        "INSERT INTO DBNames (Date_Time, Opros, Start, Adress, Canal, MyIndex, Result, Ustavka, "
        "Edin, Power, Name, Protocol, VostrandName, Dopusk, Period) VALUES (:TTime, :Opros, "
        ":Start, :Adress, :Canal, :Index, :TResult, :TUstavka, :Edin, :TPower, :SensName, "
        ":Protocol, :DevName, :Dopusk, :Period);";
    static constexpr const char* kUpdateName =
        "UPDATE DBNames SET Start = :Start, Dopusk = :Dopusk, Edin = :Edin, Opros = :Opros, "
        "MyIndex = :Index, Name = :SensName, Protocol = :Protocol, VostrandName = :DevName, "
        "Period = :Period WHERE (Adress = :Adress) and (Canal = :Canal);";
    static constexpr const char* kSelectNames = "Select * From DBNames Order By MyIndex";
    static constexpr const char* kSelectSpan =
        "SELECT Date_Time, Adress, Canal, Result, Ustavka, Power FROM DBVostrand "
        "WHERE Date_Time >= :From AND Date_Time < :To ORDER BY Date_Time";
    static constexpr const char* kCountSpan =
        "SELECT COUNT(*) FROM DBVostrand WHERE Date_Time >= :From AND Date_Time < :To";
    static constexpr const char* kCountAll = "SELECT COUNT(*) FROM DBVostrand";
    // A device's records loaded from its archive: the time they reach.
    static constexpr const char* kUpdateLoadedUpTo =
        "UPDATE DBNames SET Date_Time = :Atime WHERE Adress = :Adress";
    static constexpr const char* kLatestValueOf =
        "SELECT MAX(Date_Time) FROM DBVostrand WHERE Adress = :Adress";

    // The tables and indexes, each made only when missing.
    static QStringList schema(DatabaseEngine engine);
};

} // namespace vostrand::storage
