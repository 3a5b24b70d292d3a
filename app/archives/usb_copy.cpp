/*
 * Maps extensions and dialog filter indices to CopyFilter, and loads a copy's file as a
 * TextArchive. Each failure becomes the text to show. A .vsb file is first converted by the helper
 * library's vsb2vsa into a temporary folder, then read along the same path as a .vsa file.
 */
#include "archives/usb_copy.h"

#include "core/helper_library.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace vostrand::archives {

namespace {

// The device address `vsb2vsa` writes: a single file does not say which device it came from.
constexpr int kCopyAddress = 1;

QString readError(const core::FileResult& result)
{
    return QDir::toNativeSeparators(result.fileName) + QStringLiteral(": ") + result.error;
}

} // namespace

std::optional<CopyFilter> UsbCopy::filterOf(const QString& path)
{
    // The suffix is lowercased, so "DATA.VSA" matches as well.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("vsa"))
        return CopyFilter::TextArchive;
    if (suffix == QLatin1String("vsb"))
        return CopyFilter::BinaryArchive;
    if (suffix == QLatin1String("csv"))
        return CopyFilter::Table;
    return std::nullopt;
}

std::optional<CopyFilter> UsbCopy::filterOfIndex(int index)
{
    // Only 1..4 map to a filter: 0 or 5 give nothing.
    if (index < int(CopyFilter::TextArchive) || index > int(CopyFilter::ReaderCsv))
        return std::nullopt;
    return static_cast<CopyFilter>(index);
}

LoadedArchive UsbCopy::loadTextArchive(const QString& path)
{
    auto read = TextArchive::read(path);
    if (!read.archive)
        return {std::nullopt, readError(read.result)};
    return {std::move(read.archive), {}};
}

LoadedArchive UsbCopy::convertBinary(const core::HelperLibrary& library, const QString& path,
                                     const core::TextTable& texts)
{
    const QString failed =
        QDir::toNativeSeparators(path) + QStringLiteral(" - ") + texts.text(u"Arch_ConvErr");
    // The folder and the converted file are removed when this function returns, after
    // loadTextArchive has read them.
    const QTemporaryDir folder;
    if (!folder.isValid())
        return {std::nullopt, failed + QStringLiteral(" (") + folder.errorString() + u')'};
    const QString target = folder.filePath(QStringLiteral("copy.vsa"));
    const core::LibraryCall call = library.vsb2vsa(path, target, kCopyAddress);
    // An unbound library yields its own binding error text.
    if (!call.bound())
        return {std::nullopt, call.bindingError(texts)};
    // A zero result from vsb2vsa counts as a failed conversion.
    if (*call.result == 0)
        return {std::nullopt, failed};
    return loadTextArchive(target);
}

} // namespace vostrand::archives
