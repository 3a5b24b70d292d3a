/*
 * Builds the user-facing texts about an archive fragment from the text table: the label of its
 * event, and the message shown when a fragment is skipped over a bad parameter.
 */
#include "archives/fragment_labels.h"

#include "archives/archive_fragment.h"

namespace vostrand::archives {

QString eventLabel(const ArchiveFragment& fragment, const core::TextTable& texts)
{
    // An event text in the fragment wins over its code; codes 0 to 3 have table texts, and any
    // other code shows "?".
    if (!fragment.eventText.isEmpty())
        return fragment.eventText;
    switch (fragment.eventCode) {
    case 0:
        return texts.text(u"Arch_Event0");
    case 1:
        return texts.text(u"Arch_Event1");
    case 2:
        return texts.text(u"Arch_Event2");
    case 3:
        return texts.text(u"Arch_Event3");
    default:
        return QStringLiteral("?");
    }
}

QString skipMessage(const ArchiveFragment& fragment, const QString& parameter,
                    const core::TextTable& texts)
{
    // A fragment without a number shows "?" in its place.
    const QString number =
        fragment.number ? QString::number(*fragment.number) : QStringLiteral("?");
    return texts.text(u"File") + QLatin1Char(' ') + number + texts.text(u"Arch_ParErr") +
           parameter + texts.text(u"Arch_Skipped");
}

} // namespace vostrand::archives
