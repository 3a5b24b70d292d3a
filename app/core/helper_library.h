#pragma once

#include "core/text_table.h"

#include <cstdint>
#include <memory>
#include <optional>

#include <QLibrary>
#include <QString>
#include <QStringList>

namespace vostrand::core {

// The outcome of one call through the helper library: the export's own integer result, or
// the binding failure (library or export missing).
struct LibraryCall
{
    std::optional<std::int32_t> result;
    // Unbound: the export that could not be had; null when the library itself is missing.
    const char* missingExport = nullptr;

    bool bound() const { return result.has_value(); }
    // The user's message for an unbound call, in the language of `texts`.
    QString bindingError(const TextTable& texts) const;
};

// The helper library vostrand_lib, bound by name at run time and never linked, so that a
// missing library fails only the paths that need it. Unloaded when the object goes.
class HelperLibrary
{
public:
    static constexpr const char* kBaseName = "vostrand_lib";

    // Where to look, in order: the configured install folder when there is one; otherwise
    // beside the program, then the installed library folder, then the bare name.
    static QStringList searchPaths(const std::optional<QString>& installFolder,
                                   const QString& programFolder);

    explicit HelperLibrary(QStringList searchPaths);
    ~HelperLibrary();
    HelperLibrary(const HelperLibrary&) = delete;
    HelperLibrary& operator=(const HelperLibrary&) = delete;

    bool isLoaded() const { return m_library != nullptr; }
    // Empty when loaded, else the user's message for a missing library.
    QString loadError(const TextTable& texts) const
    {
        return isLoaded() ? QString() : libraryMissing(texts);
    }
    QString fileName() const;

    // The texts shown when the library, or `exportName` in it, cannot be had.
    static QString libraryMissing(const TextTable& texts);
    static QString functionMissing(const char* exportName, const TextTable& texts);

    // The address of an export, or null (also when the library itself is missing).
    QFunctionPointer resolve(const char* exportName) const;

    LibraryCall vsb2vsa(const QString& source, const QString& target, int address) const;
    LibraryCall vsb2vsa_m(const QString& folder, const QString& target) const;
    // Result = length of the TCP frame placed in `tcpFrame` (0 when the text is no frame).
    LibraryCall convertModbusAsciiToTcp(const QByteArray& asciiFrame, int transactionId,
                                        QByteArray& tcpFrame) const;

private:
    std::unique_ptr<QLibrary> m_library;
};

} // namespace vostrand::core
