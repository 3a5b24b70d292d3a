/*
 * Loads the helper library once, at construction, from the first search path that loads, and
 * reaches its exports by name on each call. Each call wrapper resolves its export, casts it to the
 * export's signature and returns a LibraryCall. That LibraryCall holds either the export's integer
 * result or which binding failed, and bindingError() turns a failure into the user's text. A
 * missing library makes every resolve() return null.
 */
#include "core/helper_library.h"

#include <QDir>
#include <QFile>

namespace vostrand::core {

namespace {

using Vsb2VsaFn = std::int32_t (*)(const char*, const char*, std::int32_t);
using Vsb2VsaMFn = std::int32_t (*)(const char*, const char*);
using AsciiToTcpFn = std::int32_t (*)(const char*, std::uint8_t*, std::int32_t);

// The library's file name in the platform's form, used for every search path.
QString platformFileName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("vostrand_lib.dll");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("libvostrand_lib.dylib");
#else
    return QStringLiteral("libvostrand_lib.so");
#endif
}

// The cast gives the untyped address the signature each export is called with, so the type
// argument has to match that export.
template <typename Fn> Fn resolveAs(const HelperLibrary& library, const char* exportName)
{
    return reinterpret_cast<Fn>(library.resolve(exportName));
}

// Names the export, so bindingError() picks the function-missing text.
LibraryCall missing(const char* exportName)
{
    return {std::nullopt, exportName};
}

// Archive conversions load the library per call, so they report the library itself missing.
LibraryCall conversionMissing(const HelperLibrary& library, const char* exportName)
{
    // An unloaded library gives an empty LibraryCall, whose null export makes bindingError()
    // report the library itself missing.
    return library.isLoaded() ? missing(exportName) : LibraryCall{};
}

} // namespace

QString LibraryCall::bindingError(const TextTable& texts) const
{
    return missingExport ? HelperLibrary::functionMissing(missingExport, texts)
                         : HelperLibrary::libraryMissing(texts);
}

QString HelperLibrary::libraryMissing(const TextTable& texts)
{
    return texts.text(u"LibMissing");
}

// On Linux, install folder /opt/v gives only /opt/v/libvostrand_lib.so. With no install folder and
// program folder /usr/bin, the list is /usr/bin/libvostrand_lib.so, then
// /usr/bin/../lib/vostrandnet/libvostrand_lib.so, then the bare libvostrand_lib.so, left to
// QLibrary's own search.
QStringList HelperLibrary::searchPaths(const std::optional<QString>& installFolder,
                                       const QString& programFolder)
{
    const QString file = platformFileName();
    // A configured folder is the only place tried, with no fallback.
    if (installFolder)
        return {QDir(*installFolder).filePath(file)};
    QStringList paths;
    if (!programFolder.isEmpty()) {
        paths << QDir(programFolder).filePath(file)
              << QDir(programFolder).filePath(QStringLiteral("../lib/vostrandnet/") + file);
    }
    paths << file;
    return paths;
}

HelperLibrary::HelperLibrary(QStringList searchPaths)
{
    // The first path that loads wins; if none does, m_library stays null and isLoaded() is false.
    for (const QString& path : searchPaths) {
        auto library = std::make_unique<QLibrary>(path);
        if (library->load()) {
            m_library = std::move(library);
            return;
        }
    }
}

HelperLibrary::~HelperLibrary()
{
    if (m_library)
        m_library->unload();
}

QString HelperLibrary::fileName() const
{
    return m_library ? m_library->fileName() : QString();
}

QString HelperLibrary::functionMissing(const char* exportName, const TextTable& texts)
{
    return texts.text(u"LibFunctionMissing").arg(QLatin1String(exportName));
}

QFunctionPointer HelperLibrary::resolve(const char* exportName) const
{
    return m_library ? m_library->resolve(exportName) : nullptr;
}

LibraryCall HelperLibrary::vsb2vsa(const QString& source, const QString& target, int address) const
{
    const auto fn = resolveAs<Vsb2VsaFn>(*this, "vsb2vsa");
    if (!fn)
        return conversionMissing(*this, "vsb2vsa");
    // Paths are passed in the local file-name encoding, and the export's return is passed back
    // unchanged.
    return {
        fn(QFile::encodeName(source).constData(), QFile::encodeName(target).constData(), address),
        {}};
}

LibraryCall HelperLibrary::vsb2vsa_m(const QString& folder, const QString& target) const
{
    const auto fn = resolveAs<Vsb2VsaMFn>(*this, "vsb2vsa_m");
    if (!fn)
        return conversionMissing(*this, "vsb2vsa_m");
    return {fn(QFile::encodeName(folder).constData(), QFile::encodeName(target).constData()), {}};
}

LibraryCall HelperLibrary::convertModbusAsciiToTcp(const QByteArray& asciiFrame, int transactionId,
                                                   QByteArray& tcpFrame) const
{
    // The missing library was reported once when it was bound; each frame reports the export.
    const auto fn = resolveAs<AsciiToTcpFn>(*this, "convert_MODBUS_ASCII_to_TCP");
    if (!fn)
        return missing("convert_MODBUS_ASCII_to_TCP");
    // Six header bytes plus at most one byte per two characters of the text.
    tcpFrame.resize(6 + asciiFrame.size() / 2 + 1);
    const std::int32_t length =
        fn(asciiFrame.constData(), reinterpret_cast<std::uint8_t*>(tcpFrame.data()), transactionId);
    // A zero or negative length leaves an empty frame, but the raw length is still returned as the
    // result.
    tcpFrame.resize(length > 0 ? length : 0);
    return {length, {}};
}

} // namespace vostrand::core
