#include "core/system_error_text.h"

namespace vostrand::core {

namespace {

struct KnownReason
{
    QLatin1StringView phrase; // as the system or the link says it
    QStringView name;         // its text in the language tables
};

// strerror()'s texts and the TCP link's own, the longer first where one holds another.
constexpr KnownReason kReasonKeys[] = {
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

} // namespace

QString SystemErrorText::translated(const QString& reason, const TextTable& texts)
{
    for (const KnownReason& known : kReasonKeys) {
        const qsizetype at = reason.indexOf(known.phrase, 0, Qt::CaseInsensitive);
        if (at >= 0)
            return reason.left(at) + texts.text(known.name) + reason.mid(at + known.phrase.size());
    }
    return reason;
}

} // namespace vostrand::core
