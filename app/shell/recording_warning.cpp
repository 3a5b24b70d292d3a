#include "shell/recording_warning.h"

#include "core/lang.h"

#include <QDir>

namespace vostrand::shell {

namespace {

// What the system says (its own words, as file errors bring them) and the table's text.
struct KnownReason
{
    const char* systemText;
    const char16_t* key;
};

constexpr KnownReason kKnownReasons[] = {
    {"Permission denied", u"WhyNoAccess"},         {"not writable", u"WhyNoAccess"},
    {"No space left on device", u"WhyDiskFull"},   {"Disk quota exceeded", u"WhyDiskFull"},
    {"No such file or directory", u"WhyNoFolder"}, {"Read-only file system", u"WhyReadOnly"},
    {"Not a directory", u"WhyNotFolder"},
};

} // namespace

QString RecordingWarning::reason(const QString& systemText, const core::Lang& lang)
{
    for (const KnownReason& known : kKnownReasons) {
        if (systemText.contains(QLatin1String(known.systemText), Qt::CaseInsensitive))
            return lang.text(known.key);
    }
    return systemText;
}

QString RecordingWarning::text(const core::FileResult& failure, const core::Lang& lang)
{
    if (failure.ok)
        return QString();
    return lang.text(u"WriteFailing")
        .arg(QDir::toNativeSeparators(failure.fileName), reason(failure.error, lang));
}

} // namespace vostrand::shell
