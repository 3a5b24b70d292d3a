#pragma once

#include "core/text_codec.h"
#include "storage/database_location.h"

namespace vostrand::core {
class Settings;
}

#include <QString>

namespace vostrand::storage {

// The password file libpq reads on its own when a URL carries no password: PGPASSFILE, or
// ~/.pgpass. A password typed into the database field is kept here, readable by the user
// alone, so that the configuration never holds it in clear.
class PasswordFile
{
public:
    // PGPASSFILE when it is set, else ".pgpass" in the home folder.
    static QString path();

    // Adds the location's password as the entry of its host, port, database and user, in
    // place of an entry for the same four; the file is (re)made with mode 0600.
    static core::FileResult keep(const DatabaseLocation& location, const QString& file = path());

    // One line of the file for these fields, with ':' and '\' escaped.
    static QString entry(const DatabaseLocation& location);

    // A password in the settings' server URL goes to the file, and the settings keep the URL
    // without it; nothing changes when the file cannot be written.
    static core::FileResult takeFrom(core::Settings& settings, const QString& file = path());
};

} // namespace vostrand::storage
