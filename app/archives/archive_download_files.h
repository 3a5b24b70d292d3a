#pragma once

#include "archives/archive_request.h"
#include "core/text_codec.h"

#include <QString>
#include <QStringList>

namespace vostrand::archives {

// The text archive a download produces and the names of the files it writes.
class ArchiveDownloadFiles
{
public:
    // "[ARCFILE]" header, the device section, then one [FILE] section per file.
    static QStringList textArchive(const QStringList& deviceLines,
                                   const std::vector<DownloadedFile>& files);
    static QStringList fileSection(const DownloadedFile& file);

    // "Ar_adr_5_ТК-08 01.03.26 10_00.vsa": decimal address, device name, interval start with
    // the time separator made '_' and the date separator '.'.
    static QString archiveName(const core::DeviceRecord& device, const QDateTime& from,
                               const core::RegionalFormat& format);
    // "LogArc ТК-08 5 COM RTU.txt".
    static QString logName(const core::DeviceRecord& device);
    // "IP ASCII", "IP RTU", "TCP", "COM ASCII" or "COM RTU".
    static QString linkKind(const core::DeviceRecord& device);
    // "Modbus-ASCII", "Modbus-RTU", "Modbus-TCP/IP", "    ?    " for any other code.
    static QString protocolText(const core::DeviceRecord& device);

    // "YYMMDDhhmmss" in hex pairs, year − 2000.
    static QString timeHex(const QDateTime& time);
    static QString hex(qint64 value, int digits);
};

} // namespace vostrand::archives
