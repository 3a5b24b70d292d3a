/*
 * Turns English error reasons from the system and the links into texts in the window's language by
 * searching the reason for a known phrase from one of two tables. Link reasons keep whatever
 * surrounds the phrase, file reasons are replaced whole, and reasons with no known phrase come
 * back unchanged.
 */
#include "core/system_error_text.h"

#include <optional>
#include <span>

namespace vostrand::core {

namespace {

// Pairs a phrase, matched without regard to case, with the name of its text in the TextTable.
struct KnownReason
{
    QLatin1StringView phrase; // as the system or the link says it
    QStringView name;         // its text in the language tables
};

// strerror()'s texts and the TCP link's own, the longer first where one holds another.
constexpr KnownReason kLinkReasons[] = {
    {QLatin1StringView("host not found"), u"SysHostNotFound"},
    {QLatin1StringView("send timed out"), u"SysTimedOut"},
    {QLatin1StringView("connection timed out"), u"SysTimedOut"},
    {QLatin1StringView("connection refused"), u"SysRefused"},
    {QLatin1StringView("connection reset by peer"), u"SysReset"},
    {QLatin1StringView("network is unreachable"), u"SysUnreachable"},
    {QLatin1StringView("no route to host"), u"SysUnreachable"},
    {QLatin1StringView("no such file or directory"), u"SysNoSuchPort"},
    {QLatin1StringView("permission denied"), u"SysNoAccess"},
    {QLatin1StringView("device or resource busy"), u"SysBusy"},
    {QLatin1StringView("no serial port given"), u"SysNoPortGiven"},
};

// Why a data file or folder cannot be written; "not writable" is our own check's word.
constexpr KnownReason kFileReasons[] = {
    {QLatin1StringView("permission denied"), u"WhyNoAccess"},
    {QLatin1StringView("not writable"), u"WhyNoAccess"},
    {QLatin1StringView("no space left on device"), u"WhyDiskFull"},
    {QLatin1StringView("disk quota exceeded"), u"WhyDiskFull"},
    {QLatin1StringView("no such file or directory"), u"WhyNoFolder"},
    {QLatin1StringView("read-only file system"), u"WhyReadOnly"},
    {QLatin1StringView("not a directory"), u"WhyNotFolder"},
};

struct Found
{
    qsizetype at;
    const KnownReason* known;
};

// Returns the first table entry whose phrase occurs anywhere in the reason, together with its
// position, so table order decides when two phrases both occur.
std::optional<Found> findKnown(const QString& reason, std::span<const KnownReason> table)
{
    for (const KnownReason& known : table) {
        const qsizetype at = reason.indexOf(known.phrase, 0, Qt::CaseInsensitive);
        if (at >= 0)
            return Found{at, &known};
    }
    return std::nullopt;
}

} // namespace

// Example: "COM3: Permission denied" keeps "COM3: " and puts the SysNoAccess text in place of the
// phrase; any text after the phrase is kept as well.
QString SystemErrorText::translated(const QString& reason, const TextTable& texts)
{
    const std::optional<Found> found = findKnown(reason, kLinkReasons);
    if (!found)
        return reason;
    return reason.left(found->at) + texts.text(found->known->name) +
           reason.mid(found->at + found->known->phrase.size());
}

// No position is needed here, since the whole reason gives way to the table's text.
QString SystemErrorText::fileReason(const QString& reason, const TextTable& texts)
{
    const std::optional<Found> found = findKnown(reason, kFileReasons);
    return found ? texts.text(found->known->name) : reason;
}

} // namespace vostrand::core
