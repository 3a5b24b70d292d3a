/*
 * Makes settings and station texts usable as MQTT topic levels. Single characters are replaced one
 * by one, a prefix is rebuilt from cleaned levels, and joining cleans only the added levels.
 */
#include "publishing/topic_name.h"

namespace vostrand::publishing {

namespace {

bool meaningful(QChar c)
{
    return c == u'+' || c == u'#' || c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7F ||
           c.category() == QChar::Other_Control;
}

} // namespace

QString TopicName::level(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text)
        result += meaningful(c) ? kReplacement : c;
    // An empty text would give an empty level, so it becomes a single '_'.
    if (result.isEmpty())
        return QString(kReplacement);
    return result;
}

QString TopicName::prefix(QStringView text, const QString& fallback)
{
    QStringList levels;
    // Parts are trimmed and blank ones dropped, e.g. " a/ /b" gives "a/b".
    for (const QStringView part : text.split(u'/', Qt::SkipEmptyParts)) {
        const QStringView trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            levels << level(trimmed);
    }
    if (levels.isEmpty())
        return fallback;
    // Only the first level needs this, e.g. "$SYS/x" gives "_SYS/x".
    if (levels.first().startsWith(u'$'))
        levels.first()[0] = kReplacement;
    const QString joined = levels.join(u'/');
    // Room is left for the address, channel and the fixed levels behind the prefix.
    return joined.toUtf8().size() > kMaxBytes / 2 ? fallback : joined;
}

QString TopicName::join(const QString& prefix, std::initializer_list<QString> levels)
{
    // The prefix is not cleaned here, only the levels added to it.
    QString topic = prefix;
    for (const QString& part : levels)
        topic += u'/' + level(part);
    return topic;
}

} // namespace vostrand::publishing
