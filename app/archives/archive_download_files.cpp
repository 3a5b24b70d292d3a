/*
 * Builds the text archive a download writes and the names of its archive and log files.
 * textArchive stacks a fixed header, the caller's device lines and one section per file from
 * fileSection, whose numbers go out as upper-case hex through hex and timeHex. archiveName and
 * logName combine the device's address, read as hex and written in decimal, with its name and
 * either the interval start or the link kind, and pass the result through the file name sanitizer.
 */
#include "archives/archive_download_files.h"

#include "core/file_name_sanitizer.h"

namespace vostrand::archives {

QStringList ArchiveDownloadFiles::textArchive(const QStringList& deviceLines,
                                              const std::vector<DownloadedFile>& files)
{
    // The device lines follow "[DEVICE]" directly, so the caller supplies them without a header of
    // their own.
    QStringList lines{QStringLiteral("[ARCFILE]"), QStringLiteral("version=from vostrand loaded"),
                      QStringLiteral("format=ASCII-HEX"), QStringLiteral("[DEVICE]")};
    lines += deviceLines;
    for (const DownloadedFile& file : files)
        lines += fileSection(file);
    return lines;
}

QStringList ArchiveDownloadFiles::fileSection(const DownloadedFile& file)
{
    // Every key but eventtext and descriptor is hex, and the record data goes as a single line
    // after "[DATA]".
    return {QStringLiteral("[FILE]"),
            QStringLiteral("number=") + hex(file.number, 4),
            QStringLiteral("time=") + timeHex(file.start),
            QStringLiteral("timestep=") + hex(file.stepSeconds, 4),
            QStringLiteral("arcchannels=") + hex(file.channels, 4),
            QStringLiteral("recordsize=") + hex(file.recordSize, 4),
            QStringLiteral("event=") + hex(file.eventCode, 2),
            QStringLiteral("eventtext=") + file.eventText,
            QStringLiteral("descriptor=") + file.descriptor,
            QStringLiteral("[DATA]"),
            file.data};
}

QString ArchiveDownloadFiles::archiveName(const core::DeviceRecord& device, const QDateTime& from,
                                          const core::RegionalFormat& format)
{
    // ':' is replaced first, then the regional time separator; 01.03.2026 10:00 becomes "01.03.26
    // 10_00", and the '.' of the date comes from the format string.
    const QString start = from.toString(QStringLiteral("dd.MM.yy HH:mm"))
                              .replace(QLatin1Char(':'), QLatin1Char('_'))
                              .replace(format.timeSeparator(), QLatin1Char('_'));
    // The address is parsed as hex, so "0A" gives 10; text that is not hex gives 0.
    const QString name = QStringLiteral("Ar_adr_%1_%2 %3.vsa")
                             .arg(device.NetAdress.toInt(nullptr, 16))
                             .arg(device.Name, start);
    return core::FileNameSanitizer::sanitize(name);
}

QString ArchiveDownloadFiles::logName(const core::DeviceRecord& device)
{
    return core::FileNameSanitizer::sanitize(QStringLiteral("LogArc %1 %2 %3.txt")
                                                 .arg(device.Name)
                                                 .arg(device.NetAdress.toInt(nullptr, 16))
                                                 .arg(linkKind(device)));
}

QString ArchiveDownloadFiles::linkKind(const core::DeviceRecord& device)
{
    using core::LinkProtocol;
    const auto protocol = device.protocol();
    // RJ45 picks IP over COM, and TCP exists only over RJ45; an unknown protocol compares unequal
    // to both, so it falls to the ASCII names.
    if (device.YesRJ45) {
        if (protocol == LinkProtocol::ModbusTcp)
            return QStringLiteral("TCP");
        return protocol == LinkProtocol::ModbusRtu ? QStringLiteral("IP RTU")
                                                   : QStringLiteral("IP ASCII");
    }
    return protocol == LinkProtocol::ModbusRtu ? QStringLiteral("COM RTU")
                                               : QStringLiteral("COM ASCII");
}

QString ArchiveDownloadFiles::protocolText(const core::DeviceRecord& device)
{
    const auto protocol = device.protocol();
    // An unknown protocol and Maker both end as the blank-padded "?".
    if (!protocol)
        return QStringLiteral("    ?    ");
    switch (*protocol) {
    case core::LinkProtocol::ModbusAscii:
        return QStringLiteral("Modbus-ASCII");
    case core::LinkProtocol::ModbusRtu:
        return QStringLiteral("Modbus-RTU");
    case core::LinkProtocol::ModbusTcp:
        return QStringLiteral("Modbus-TCP/IP");
    case core::LinkProtocol::Maker:
        break;
    }
    return QStringLiteral("    ?    ");
}

QString ArchiveDownloadFiles::timeHex(const QDateTime& time)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    // 2026-03-01 10:05:00 gives 1A 03 01 0A 05 00, that is "1A03010A0500".
    return hex(date.year() - 2000, 2) + hex(date.month(), 2) + hex(date.day(), 2) +
           hex(clock.hour(), 2) + hex(clock.minute(), 2) + hex(clock.second(), 2);
}

QString ArchiveDownloadFiles::hex(qint64 value, int digits)
{
    // Pads to `digits` but never cuts: 0x12345 with 4 digits stays "12345".
    return QString::number(value, 16).rightJustified(digits, QLatin1Char('0')).toUpper();
}

} // namespace vostrand::archives
