/*
 * Converts between QString and a single-byte encoding whose bytes 0x80..0xFF come from a 128-entry
 * table, with ASCII passed through unchanged. It also reads and writes text files in that
 * encoding. Reading decodes the whole file and splits it at CR, LF or CRLF. Writing encodes each
 * line, ends every line with CRLF and saves through QSaveFile.
 */
#include "core/text_codec.h"

#include <array>

#include <QFile>
#include <QHash>
#include <QSaveFile>

namespace vostrand::core {

namespace {

// Code points of the bytes 0x80..0xFF. 0x98 has no character in 1251; it maps to U+0098 so
// that it survives a round trip.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, // F8
};

// Built once, on first use, by inverting kHighHalf, so encode() finds the byte for each non-ASCII
// code unit with a hash lookup.
const QHash<char16_t, char>& reverseTable()
{
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> reverse;
        for (std::size_t i = 0; i < kHighHalf.size(); ++i)
            reverse.insert(kHighHalf[i], static_cast<char>(0x80 + i));
        return reverse;
    }();
    return table;
}

} // namespace

// Gives one byte per character: ASCII as itself, a table character as its byte, and anything else
// as kUnmappable. A surrogate pair counts as one character and produces a single byte.
QByteArray TextCodec::encode(QStringView text)
{
    const auto& reverse = reverseTable();
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            bytes.append(static_cast<char>(unit));
            continue;
        }
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        bytes.append(reverse.value(unit, kUnmappable));
    }
    return bytes;
}

// Every byte gives exactly one UTF-16 unit, so the text has as many characters as there are bytes
// and decoding cannot fail.
QString TextCodec::decode(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        *out++ = QChar(value < 0x80 ? static_cast<char16_t>(value) : kHighHalf[value - 0x80]);
    }
    return text;
}

// CR, LF and CRLF each end a line. A final terminator adds no empty line, while blank lines inside
// are kept, so "a\r\n\nb\r" gives "a", "", "b".
QStringList TextCodec::splitLines(QStringView text)
{
    QStringList lines;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') {
            ++i;
            continue;
        }
        lines.append(text.mid(start, i - start).toString());
        // A CR followed by LF is stepped over as one terminator, so CRLF does not produce an extra
        // empty line.
        i += (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
        start = i;
    }
    if (start < text.size())
        lines.append(text.mid(start).toString());
    return lines;
}

// The second field is true only when the file does not exist, which lets callers tell a missing
// file from one that could not be opened or read.
TextFileLines TextCodec::readLines(const QString& fileName)
{
    QFile file(fileName);
    if (!file.exists())
        return {FileResult::failure(fileName, QStringLiteral("file not found")), true, {}};
    if (!file.open(QIODevice::ReadOnly))
        return {FileResult::failure(fileName, file.errorString()), false, {}};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {FileResult::failure(fileName, file.errorString()), false, {}};
    return {FileResult::success(fileName), false, splitLines(decode(bytes))};
}

// Every line ends with CRLF, the last one included; splitLines ignores that final terminator, so
// reading the bytes back gives the same lines.
QByteArray TextCodec::joinLines(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes.append(encode(line));
        bytes.append("\r\n");
    }
    return bytes;
}

FileResult TextCodec::writeLines(const QString& fileName, const QStringList& lines)
{
    return writeBytes(fileName, joinLines(lines));
}

// QSaveFile writes to a temporary file and replaces the target only on commit. A failed open, a
// short write, which also cancels the writing, or a failed commit therefore leaves any existing
// file as it was.
FileResult TextCodec::writeBytes(const QString& fileName, const QByteArray& bytes)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return FileResult::failure(fileName, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return FileResult::failure(fileName, reason);
    }
    if (!file.commit())
        return FileResult::failure(fileName, file.errorString());
    return FileResult::success(fileName);
}

} // namespace vostrand::core
