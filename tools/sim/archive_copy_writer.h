#pragma once

#include "instrument_config.h"

#include <optional>

#include <QString>

namespace vostrand::sim {

// Writes an instrument's archive memory as a USB archive reader copies it: a container folder
// with one binary archive file per archive file ("0001.vsb", ...) and "dev_info.vsi".
class ArchiveCopyWriter
{
public:
    // The folder for the instrument inside `root`: "DI_" + decimal address.
    static QString folderFor(const QString& root, int address);
    // Null when every file was written, else what failed.
    static std::optional<QString> write(const InstrumentConfig& instrument, const QString& root);
    // The device section a reader copies: address, channels and the identification's name bytes.
    static QByteArray deviceInfo(const InstrumentConfig& instrument);
};

} // namespace vostrand::sim
