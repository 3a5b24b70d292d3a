/*
 * Turns a failed write result into the localized warning text, giving the file with native
 * separators and the system's reason for the failure.
 */
#include "shell/recording_warning.h"

#include "core/lang.h"
#include "core/system_error_text.h"

#include <QDir>

namespace vostrand::shell {

QString RecordingWarning::text(const core::FileResult& failure, const core::Lang& lang)
{
    if (failure.ok)
        return QString();
    return lang.text(u"WriteFailing")
        .arg(QDir::toNativeSeparators(failure.fileName),
             core::SystemErrorText::fileReason(failure.error, lang.table()));
}

} // namespace vostrand::shell
