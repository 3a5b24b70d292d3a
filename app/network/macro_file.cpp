/*
 * Reads and writes macro files. Reading refuses files over the size bound and decodes the text as
 * UTF-8, with or without a BOM, falling back to the program's codec. It then splits the text into
 * lines. Writing goes through the common line writer.
 */
#include "network/macro_file.h"

#include <QFile>
#include <QStringDecoder>

namespace vostrand::network {

namespace {

QString decoded(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.sliced(3));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    // Plain ASCII decodes the same either way; only bytes that are not valid UTF-8 fall back.
    return utf8.hasError() ? core::TextCodec::decode(bytes) : text;
}

} // namespace

const QString MacroFile::kSuffix = QStringLiteral("vma");

MacroRead MacroFile::read(const QString& path, const core::TextTable& texts)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {core::FileResult::failure(path, file.errorString()), {}};
    // A macro is a few lines; anything this big is not one, and is not read into memory.
    if (file.size() > kMaxBytes)
        return {core::FileResult::failure(path, texts.text(u"MacroTooBig").arg(kMaxBytes >> 20)),
                {}};
    const QByteArray bytes = file.readAll();
    // A failed read is reported the same way as a failed open.
    if (file.error() != QFileDevice::NoError)
        return {core::FileResult::failure(path, file.errorString()), {}};
    return {core::FileResult::success(path), core::TextCodec::splitLines(decoded(bytes))};
}

core::FileResult MacroFile::write(const QString& path, const QStringList& lines)
{
    return core::TextCodec::writeLines(path, lines);
}

} // namespace vostrand::network
