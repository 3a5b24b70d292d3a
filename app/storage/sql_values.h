#pragma once

#include <QString>

class QSqlError;
class QSqlQuery;
class QVariant;

namespace vostrand::storage {

// What comes back from either database engine, in the forms the room works with.
class SqlValues
{
public:
    // The engine's own text, or a plain one when it gave none.
    static QString errorOf(const QSqlError& error);
    static QString errorOf(const QSqlQuery& query);
    // A time column as a day number, whichever engine wrote it.
    static double daysOf(const QVariant& value);
};

} // namespace vostrand::storage
