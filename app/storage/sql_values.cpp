/*
 * Turns what either SQL engine returns into forms the rest of storage uses: error texts that are
 * never empty, and time columns as day numbers.
 */
#include "storage/sql_values.h"

#include "core/date_time.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace vostrand::storage {

QString SqlValues::errorOf(const QSqlError& error)
{
    const QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("unknown database error") : text;
}

QString SqlValues::errorOf(const QSqlQuery& query)
{
    return errorOf(query.lastError());
}

double SqlValues::daysOf(const QVariant& value)
{
    // PostgreSQL's timestamptz column arrives as a QDateTime, while SQLite's REAL time is already
    // a day number.
    if (value.metaType().id() == QMetaType::QDateTime)
        return core::DateTime::toDays(value.toDateTime());
    return value.toDouble();
}

} // namespace vostrand::storage
