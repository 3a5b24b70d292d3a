/*
 * Writes an instrument's simulated archive to disk in the layout of a USB reader's copy. `write`
 * builds an `ArchiveImage` from the instrument's archive settings and saves each file's binary
 * copy under a numbered name. It then saves the device-info text that `deviceInfo` builds from
 * register reads on a fresh `InstrumentModel`. Every file goes through `save`, which uses
 * `QSaveFile`, so a file only appears once it is fully written.
 */
#include "archive_copy_writer.h"

#include "archive_image.h"
#include "instrument_model.h"

#include <QDir>
#include <QSaveFile>

namespace vostrand::sim {

namespace {

// Read from `kModelText` on, two bytes per register, high byte first.
constexpr int kNameRegisters = 12; // 24 bytes, 48 hex digits

std::optional<QString> save(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // Without a successful `commit()` the target file is left untouched; the error text names the
    // path.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("%1: %2").arg(path, file.errorString());
    return std::nullopt;
}

} // namespace

QString ArchiveCopyWriter::folderFor(const QString& root, int address)
{
    return QDir(root).filePath(QStringLiteral("DI_%1").arg(address));
}

std::optional<QString> ArchiveCopyWriter::write(const InstrumentConfig& instrument,
                                                const QString& root)
{
    // Nothing is created on disk for an instrument without archive settings.
    if (!instrument.archive)
        return QStringLiteral("instrument %1 has no archive").arg(instrument.address);
    const QString folder = folderFor(root, instrument.address);
    if (!QDir().mkpath(folder))
        return QStringLiteral("%1: cannot create the folder").arg(folder);
    const ArchiveImage image(*instrument.archive, instrument);
    for (std::size_t index = 0; index < image.files().size(); ++index) {
        // Four zero-padded decimal digits counted from 1: index 0 gives "0001.vsb" and index 9
        // gives "0010.vsb".
        const QString name = QStringLiteral("%1.vsb").arg(index + 1, 4, 10, QLatin1Char('0'));
        // The first failed save stops the loop; files already written stay in the folder.
        if (auto error = save(QDir(folder).filePath(name), image.binaryCopy(index)))
            return error;
    }
    return save(QDir(folder).filePath(QStringLiteral("dev_info.vsi")), deviceInfo(instrument));
}

QByteArray ArchiveCopyWriter::deviceInfo(const InstrumentConfig& instrument)
{
    InstrumentModel model(instrument);
    QByteArray name;
    for (int index = 0; index < kNameRegisters; ++index) {
        // Registers are read at time 0.0; a register that yields no value contributes two zero
        // bytes.
        const quint16 word =
            model.readRegister(static_cast<quint16>(InstrumentModel::kModelText + index), 0.0)
                .value_or(0);
        name.append(static_cast<char>(word >> 8));
        name.append(static_cast<char>(word & 0xFF));
    }
    // Keeps only the low byte, as two uppercase hex digits: address 10 gives "0A" and 300 gives
    // "2C".
    const auto hex2 = [](int value) {
        return QByteArray::number(value & 0xFF, 16).rightJustified(2, '0').toUpper();
    };
    // CRLF between the lines and none after the last; the 24 name bytes become 48 uppercase hex
    // digits.
    return "[DEVICE]\r\nadress=" + hex2(instrument.address) +
           "\r\nchannels=" + hex2(static_cast<int>(instrument.channels.size())) +
           "\r\nname=" + name.toHex().toUpper();
}

} // namespace vostrand::sim
