/*
 * Converts the reader's CSV bytes into numbered record lines. `convert` drops a byte-order mark,
 * decodes the bytes and splits them into lines, then splits each line with `fields`. From those it
 * builds a record of the date, the time and the values in order, each cleaned by `tokenOf`.
 * `dataFilePath` names the output file beside the input.
 */
#include "archives/reader_csv.h"

#include <QDir>
#include <QFileInfo>

namespace vostrand::archives {

namespace {

constexpr int kLeadingFields = 2; // date and time

QString tokenOf(QString field)
{
    // An empty field becomes "X", so every value stays one token and the value marks keep their
    // positions.
    if (field.isEmpty())
        return QStringLiteral("X");
    for (QChar& c : field)
        if (c.isSpace() || c == QLatin1Char('^'))
            c = QLatin1Char('_');
    return field;
}

} // namespace

QStringList ReaderCsv::fields(QStringView line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('"')) {
            // Inside quotes, a doubled quote is one literal quote; any other quote toggles quoting
            // and is dropped.
            if (quoted && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                field += c;
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == QLatin1Char(';') && !quoted) {
            fields << field.trimmed();
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field.trimmed();
    return fields;
}

ReaderCsv::Converted ReaderCsv::convert(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    Converted converted;
    const QStringList lines = core::TextCodec::splitLines(core::TextCodec::decode(bytes));
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        const QStringList parts = fields(line);
        // Records are numbered from 1 by the lines kept, so a left-out line leaves no gap: the
        // second kept line gets 2 even after a skipped one.
        if (parts.size() <= kLeadingFields || parts[0].isEmpty() || parts[1].isEmpty()) {
            ++converted.leftOut;
            continue;
        }
        QString text = QString::number(converted.lines.size() + 1) + QLatin1Char(' ') +
                       tokenOf(parts[0]) + QLatin1Char(' ') + tokenOf(parts[1]);
        for (qsizetype k = kLeadingFields; k < parts.size(); ++k)
            text += QStringLiteral(" ^1.") + QString::number(k - kLeadingFields + 1) +
                    QLatin1Char(' ') + tokenOf(parts[k]);
        // Every record line ends with a blank after its last token.
        converted.lines << text + QLatin1Char(' ');
    }
    return converted;
}

QString ReaderCsv::dataFilePath(const QString& csvPath)
{
    const QFileInfo info(csvPath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".vst"));
}

} // namespace vostrand::archives
