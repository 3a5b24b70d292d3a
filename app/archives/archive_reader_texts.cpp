/*
 * Builds the archive reader's event labels and skip messages from the struct's text fields, and
 * fills those fields from a language table.
 */
#include "archives/archive_reader_texts.h"

#include "archives/archive_fragment.h"
#include "core/lang.h"

namespace vostrand::archives {

// The fragment's own event text wins. Otherwise an eventCode of 0 to 3 picks from `events` (code 2
// gives the clock-correction text), and a negative or larger code gives "?".
QString ArchiveReaderTexts::eventLabel(const ArchiveFragment& fragment) const
{
    if (!fragment.eventText.isEmpty())
        return fragment.eventText;
    if (fragment.eventCode >= 0 && fragment.eventCode < int(events.size()))
        return events[std::size_t(fragment.eventCode)];
    return QStringLiteral("?");
}

QString ArchiveReaderTexts::skipMessage(const ArchiveFragment& fragment,
                                        const QString& parameter) const
{
    // A fragment without a number is named "?" in the message.
    const QString number =
        fragment.number ? QString::number(*fragment.number) : QStringLiteral("?");
    return file + QLatin1Char(' ') + number + parameterError + parameter + skipped;
}

// Every field, including all four event texts, is replaced by the language table's text for the
// key noted beside its default, so none of the defaults remain.
ArchiveReaderTexts ArchiveReaderTexts::fromLang(const core::Lang& lang)
{
    ArchiveReaderTexts texts;
    texts.file = lang.text(u"File");
    texts.parameterError = lang.text(u"Arch_ParErr");
    texts.skipped = lang.text(u"Arch_Skipped");
    texts.events = {lang.text(u"Arch_Event0"), lang.text(u"Arch_Event1"), lang.text(u"Arch_Event2"),
                    lang.text(u"Arch_Event3")};
    texts.conversionError = lang.text(u"Arch_ConvErr");
    texts.copyOf = lang.text(u"Arch_CopyOf");
    texts.fromArchive = lang.text(u"Arch_FromArchive");
    texts.notShown = lang.text(u"Arch_NotShown");
    texts.sensor = lang.text(u"Sens");
    texts.wrongCsv = lang.text(u"Arch_CsvWrong");
    texts.wrongCsvHint = lang.text(u"Arch_CsvHint");
    texts.noVsbFiles = lang.text(u"Arch_InFolder");
    texts.noVsbFilesEnd = lang.text(u"Arch_NoVsb");
    texts.noVsbFolders = lang.text(u"Arch_NoVsbFolders");
    return texts;
}

} // namespace vostrand::archives
