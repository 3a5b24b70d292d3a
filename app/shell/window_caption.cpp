/*
 * Composes the main window caption from the program title, language texts and the state of the
 * polling data file.
 */
#include "shell/window_caption.h"

#include "core/lang.h"
#include "core/program_version.h"

namespace vostrand::shell {

const QString WindowCaption::kProgramTitle = core::programTitle();

QString WindowCaption::text(const acquisition::FileCaption& caption, const core::Lang& lang,
                            bool writeFailing)
{
    // Not writing wins over every other case: writeFailing is ignored then, and no file name is
    // shown.
    if (!caption.writing)
        return kProgramTitle + lang.text(u"NoFileCaption");
    if (writeFailing)
        return kProgramTitle + lang.text(u"WriteFailCaption") + QStringLiteral(" : ") +
               caption.baseName;
    return kProgramTitle + QStringLiteral(" - ") + lang.text(u"Sa_f") + QStringLiteral(" : ") +
           caption.baseName;
}

} // namespace vostrand::shell
