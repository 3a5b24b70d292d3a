#include "recorders/ui/recorder_environment.h"

#include "core/lang.h"

namespace vostrand::recorders::ui {

QString RecorderEnvironment::text(QStringView key) const
{
    return lang ? lang->text(key) : key.toString();
}

} // namespace vostrand::recorders::ui
