/*
 * Keeps secrets in a line-based file, one line per account: an escaped key prefix followed by the
 * escaped secret. key() builds the prefix that keep() and find() match with startsWith, so both
 * must be given the same key() output. keep() reads the whole file, drops the lines of that key
 * and writes everything back through QSaveFile. find() refuses a file with any group or other
 * permission bit, then reads the first matching line.
 */
#include "core/credential_file.h"

#include <QFile>
#include <QSaveFile>

namespace vostrand::core {

namespace {

// Write bits count too, so find() also refuses a file that others may change.
constexpr QFileDevice::Permissions kOthersMayRead =
    QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
    QFileDevice::WriteOther;

// Drops each backslash and keeps the character after it as is: the text p\:w\\x gives p:w\x.
QString unescaped(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing after it and is copied as is.
        if (text[i] == u'\\' && i + 1 < text.size())
            ++i;
        result += text[i];
    }
    return result;
}

} // namespace

// Backslashes must go first; doing colons first would double the backslash each colon gets. a:b\c
// becomes a\:b\\c.
QString CredentialFile::escaped(QString field)
{
    field.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    field.replace(QLatin1Char(':'), QStringLiteral("\\:"));
    return field;
}

// Fields host, 21, u give host:21:u:, and the closing colon stops that key from matching a line
// for user u2. An empty list gives an empty key, which every line starts with.
QString CredentialFile::key(const QStringList& fields)
{
    QString result;
    for (const QString& field : fields)
        result += escaped(field) + QLatin1Char(':');
    return result;
}

FileResult CredentialFile::keep(const QString& file, const QString& key, const QString& secret)
{
    QStringList lines;
    QFile existing(file);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly))
            return FileResult::failure(file, existing.errorString());
        lines = QString::fromUtf8(existing.readAll()).split(QLatin1Char('\n'));
    }
    // Every line of the key goes, so duplicates end as one.
    lines.removeIf([&key](const QString& line) { return line.startsWith(key); });
    // A file ending in a newline splits into a last empty line; dropping trailing blanks keeps the
    // new line right after the last entry.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    lines << key + escaped(secret);
    // The target is replaced only on commit(), so a failed open, write or commit leaves the old
    // file.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return FileResult::failure(file, out.errorString());
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    if (!out.commit())
        return FileResult::failure(file, out.errorString());
    return FileResult::success(file);
}

std::optional<QString> CredentialFile::find(const QString& file, const QString& key, QString* error)
{
    QFile in(file);
    // A missing file is no error: the result is null and `error` is left untouched.
    if (!in.exists())
        return std::nullopt;
    // Any group or other bit refuses the file, whatever the owner's bits are.
    if (in.permissions() & kOthersMayRead) {
        if (error)
            *error = file + QStringLiteral(": others may read it; chmod 600 ") + file;
        return std::nullopt;
    }
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file + QStringLiteral(": ") + in.errorString();
        return std::nullopt;
    }
    const QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // The first line of the key wins.
        if (!line.startsWith(key))
            continue;
        QStringView secret = QStringView(line).mid(key.size());
        // One CR is cut, so a file saved with CR LF still gives the bare secret.
        if (secret.endsWith(u'\r'))
            secret.chop(1);
        return unescaped(secret);
    }
    return std::nullopt;
}

} // namespace vostrand::core
