#include "recorders/ui/recorder_environment.h"

#include "core/lang.h"
#include "core/ui/ui_text.h"

namespace vostrand::recorders::ui {

QString RecorderEnvironment::text(QStringView key) const
{
    return lang ? lang->text(key) : key.toString();
}

core::TextTable RecorderEnvironment::table() const
{
    return lang ? lang->table() : core::TextTable();
}

QString RecorderEnvironment::text(QStringView key, const QString& russian) const
{
    return lang ? core::ui::uiText(*lang, key, russian) : russian;
}

} // namespace vostrand::recorders::ui
