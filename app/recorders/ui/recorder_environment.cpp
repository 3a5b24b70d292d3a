/*
 * Falls back when no language is set: text returns the key itself, and table returns an empty
 * TextTable.
 */
#include "recorders/ui/recorder_environment.h"

#include "core/lang.h"

namespace vostrand::recorders::ui {

QString RecorderEnvironment::text(QStringView key) const
{
    return lang ? lang->text(key) : key.toString();
}

core::TextTable RecorderEnvironment::table() const
{
    return lang ? lang->table() : core::TextTable();
}

} // namespace vostrand::recorders::ui
