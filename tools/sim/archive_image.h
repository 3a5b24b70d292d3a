#pragma once

#include "archive_config.h"
#include "instrument_config.h"

#include <vector>

#include <QByteArray>
#include <QDateTime>

namespace vostrand::sim {

// One archive file as the instrument keeps it: its start and the blocks that follow the time
// block (event, parameters, descriptor, data header, records), as bytes in wire order.
struct ArchiveFileImage
{
    QDateTime start;
    QByteArray blocks;
    qsizetype descriptorOffset = 0; // where the descriptor block's header starts
    qsizetype dataOffset = 0;       // where the data block's header starts
    int recordSize = 0;
    int records = 0;
};

// The archive files an instrument's config describes, with values that follow its channels'
// shapes at each record's time. The same content goes out through the archive registers and
// into the binary copies a USB reader would make.
class ArchiveImage
{
public:
    ArchiveImage() = default;
    ArchiveImage(const ArchiveConfig& archive, const InstrumentConfig& instrument);

    const std::vector<ArchiveFileImage>& files() const { return m_files; }
    qint64 stepMs() const { return m_stepMs; }

    // The binary archive file of file `index`: time block, the blocks, the CRC-32 check value.
    QByteArray binaryCopy(std::size_t index) const;

    // The CRC register over `bytes` (initial 0xFFFFFFFF, reflected 0xEDB88320, no final
    // inversion), as binary archive files end with it.
    static quint32 crc32(QByteArrayView bytes);

private:
    static QByteArray block(quint8 type, const QByteArray& content, quint16 length);

    std::vector<ArchiveFileImage> m_files;
    qint64 m_stepMs = 0;
};

} // namespace vostrand::sim
