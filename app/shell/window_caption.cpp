#include "shell/window_caption.h"

#include "core/lang.h"

namespace vostrand::shell {

const QString WindowCaption::kProgramTitle = QStringLiteral("VostrandNet 5.10");

QString WindowCaption::text(const acquisition::FileCaption& caption, const core::Lang& lang,
                            bool writeFailing)
{
    if (!caption.writing)
        return kProgramTitle + lang.text(u"NoFileCaption");
    if (writeFailing)
        return kProgramTitle + lang.text(u"WriteFailCaption") + QStringLiteral(" : ") +
               caption.baseName;
    return kProgramTitle + QStringLiteral(" - ") + lang.text(u"Sa_f") + QStringLiteral(" : ") +
           caption.baseName;
}

} // namespace vostrand::shell
