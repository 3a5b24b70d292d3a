#include "recorders/ui/recorder_environment.h"

#include "core/lang.h"
#include "core/ui/ui_text.h"

namespace vostrand::recorders::ui {

QString RecorderEnvironment::text(QStringView key, const QString& russian) const
{
    return lang ? core::ui::uiText(*lang, key, russian) : russian;
}

QString RecorderEnvironment::constant(QStringView name, const QString& russian) const
{
    if (!lang)
        return russian;
    const QString found = lang->text(name);
    return found == name ? russian : found;
}

} // namespace vostrand::recorders::ui
