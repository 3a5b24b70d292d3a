/*
 * Gives the schema statements for either engine: two tables and four indexes. Each is made only if
 * missing, so running them on an existing database does nothing.
 */
#include "storage/storage_statements.h"

namespace vostrand::storage {

QStringList StorageStatements::schema(DatabaseEngine engine)
{
    // Only the column types depend on the engine: time, single-precision values and flags.
    const bool sqlite = engine == DatabaseEngine::Sqlite;
    const QString time = sqlite ? QStringLiteral("REAL") : QStringLiteral("timestamptz");
    const QString single = sqlite ? QStringLiteral("REAL") : QStringLiteral("real");
    const QString logical = sqlite ? QStringLiteral("INTEGER") : QStringLiteral("boolean");
    // The tables come first, because each index needs its table to exist.
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS DBVostrand(Date_Time %1, Adress integer, "
                       "Canal integer, Result %2, Ustavka %2, Power %2)")
            .arg(time, single),
        QStringLiteral("CREATE TABLE IF NOT EXISTS DBNames(Date_Time %1, Opros %3, Start %3, "
                       "Adress integer, Canal integer, MyIndex integer, Result %2, Ustavka %2, "
                       "Edin varchar(20), Power %2, Name varchar(32), Protocol char(1), "
                       "VostrandName varchar(32), Dopusk integer, Period varchar(20))")
            .arg(time, single, logical),
        QStringLiteral("CREATE INDEX IF NOT EXISTS DBVostrand_Time ON DBVostrand(Date_Time)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS DBVostrand_Sensor ON "
                       "DBVostrand(Adress, Canal, Date_Time)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS DBNames_Index ON DBNames(MyIndex)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS DBNames_Sensor ON DBNames(Adress, Canal)"),
    };
}

} // namespace vostrand::storage
