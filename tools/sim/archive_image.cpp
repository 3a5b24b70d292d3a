/*
 * Builds an instrument's archive files in memory as streams of blocks. Each block is a marker byte
 * 1, a type byte, a big-endian length word and the content. The constructor lays out each file's
 * event, parameters, descriptor and data blocks once and notes where the descriptor and data
 * blocks start. `binaryCopy` then puts a time block with the file's start in front and appends a
 * CRC-32 over the whole result.
 */
#include "archive_image.h"

#include "instrument_model.h"

#include <algorithm>

namespace vostrand::sim {

namespace {

constexpr quint8 kParametersBlock = 1;
constexpr quint8 kDescriptorBlock = 2;
constexpr quint8 kDataBlock = 3;
constexpr quint8 kEventBlock = 4;
constexpr quint8 kTimeBlock = 5;
// The data block's header carries this value instead of the real size of its content.
constexpr quint16 kDataLength = 0xFFFF;
constexpr quint8 kArchiveType = 0x01;
constexpr int kFirstTextEvent = 4;

void appendWord(QByteArray& bytes, quint16 value)
{
    bytes.append(static_cast<char>(value >> 8));
    bytes.append(static_cast<char>(value & 0xFF));
}

QByteArray eventContent(quint8 code)
{
    QByteArray content;
    content.append(static_cast<char>(0xEE));
    content.append(static_cast<char>(code));
    if (code >= kFirstTextEvent)
        content.append("Event text", 10); // an even length: blocks stream in whole words
    return content;
}

// The step is split into two words, low word first, each stored high byte first: 10000 ms (0x2710)
// gives 27 10 00 00. The record size and the archive type follow as one byte each.
QByteArray parametersContent(qint64 stepMs, int recordSize)
{
    const auto step = static_cast<quint32>(stepMs);
    QByteArray content;
    appendWord(content, static_cast<quint16>(step & 0xFFFF));
    appendWord(content, static_cast<quint16>(step >> 16));
    content.append(static_cast<char>(recordSize));
    content.append(static_cast<char>(kArchiveType));
    return content;
}

QByteArray descriptorContent(const InstrumentConfig& instrument)
{
    QByteArray content;
    // Four bytes per channel: a zero byte, then unit code, data type and decimals.
    for (const ChannelConfig& channel : instrument.channels) {
        content.append(char(0));
        content.append(static_cast<char>(channel.unitCode));
        content.append(static_cast<char>(channel.dataType));
        content.append(static_cast<char>(channel.decimals));
    }
    return content;
}

// Six words in this order: year minus 2000, month, day, hour, minute, second.
QByteArray timeContent(const QDateTime& start)
{
    const QDate date = start.date();
    const QTime time = start.time();
    QByteArray content;
    for (const int field :
         {date.year() - 2000, date.month(), date.day(), time.hour(), time.minute(), time.second()})
        appendWord(content, static_cast<quint16>(field));
    return content;
}

// Measured values of every channel, then setpoints, then output powers, then padding.
QByteArray record(const ArchiveConfig& archive, const InstrumentConfig& instrument, double seconds,
                  int recordSize)
{
    QByteArray words;
    const auto count = static_cast<int>(instrument.channels.size());
    for (int kind = 0; kind < archive.valuesPerChannel; ++kind) {
        for (int channel = 0; channel < count; ++channel) {
            const ChannelConfig& config = instrument.channels[channel];
            quint16 word = 0;
            if (kind == 0)
                word = InstrumentModel::encodeChannelValue(
                    config, config.shape.valueAt(seconds, instrument.seed, channel));
            else if (kind == 1)
                word = InstrumentModel::encodeChannelValue(config, config.setpoint);
            else
                word = InstrumentModel::scaledInteger(config.powerPercent, 1);
            appendWord(words, word);
        }
    }
    // Pads with zero words up to `recordSize`, and `left` cuts off any excess. For example, 3
    // channels with 2 values each make 6 words; a record size of 4 drops the last two setpoint
    // words, while a size of 8 adds two zero words.
    while (words.size() < 2 * recordSize)
        appendWord(words, 0);
    return words.left(2 * recordSize);
}

} // namespace

ArchiveImage::ArchiveImage(const ArchiveConfig& archive, const InstrumentConfig& instrument)
    : m_stepMs(archive.stepMs)
{
    // The default record size is the clamped values count times the channel count: 3 channels with
    // 2 values give 6 words.
    const int values = std::clamp(archive.valuesPerChannel, 1, 3);
    const int recordSize =
        archive.recordSize.value_or(values * static_cast<int>(instrument.channels.size()));
    QDateTime start = archive.start;
    for (int index = 0; index < archive.files; ++index) {
        ArchiveFileImage file;
        file.start = start;
        file.recordSize = recordSize;
        file.records = archive.recordsPerFile;
        file.blocks = block(kEventBlock, eventContent(archive.eventCode), 0);
        file.blocks += block(kParametersBlock, parametersContent(archive.stepMs, recordSize), 0);
        // Offsets count from the start of `blocks`, which excludes the time block that
        // `binaryCopy` later puts in front.
        file.descriptorOffset = file.blocks.size();
        file.blocks += block(kDescriptorBlock, descriptorContent(instrument), 0);
        file.dataOffset = file.blocks.size();
        QByteArray data;
        // Seconds are measured from the first record of the first file, so the curve continues
        // across files, gaps included.
        const double fileSeconds = static_cast<double>(archive.start.secsTo(start));
        for (int at = 0; at < file.records; ++at) {
            const double seconds = fileSeconds + at * static_cast<double>(archive.stepMs) / 1000;
            data += record(archive, instrument, seconds, recordSize);
        }
        file.blocks += block(kDataBlock, data, kDataLength);
        m_files.push_back(file);
        // The next file starts one gap after this file's last record. With 100 records at 10000 ms
        // the span is 990 s; adding 60 s puts the next start 1050 s after this one.
        const qint64 spanMs = static_cast<qint64>(file.records - 1) * archive.stepMs;
        start = start.addMSecs(spanMs).addSecs(archive.gapSeconds);
    }
}

QByteArray ArchiveImage::binaryCopy(std::size_t index) const
{
    const ArchiveFileImage& file = m_files.at(index);
    // The CRC covers the time block and all the other blocks together.
    QByteArray bytes = block(kTimeBlock, timeContent(file.start), 0) + file.blocks;
    const quint32 check = crc32(bytes);
    // The CRC is appended least significant byte first.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.append(static_cast<char>((check >> shift) & 0xFF));
    return bytes;
}

quint32 ArchiveImage::crc32(QByteArrayView bytes)
{
    // Bitwise reflected CRC-32 with polynomial 0xEDB88320 and an all-ones start value; the
    // register is returned as is, with no final inversion.
    quint32 crc = 0xFFFFFFFF;
    for (const char byte : bytes) {
        crc ^= static_cast<quint8>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return crc;
}

// A header (marker 1, type, length) and the content; the length is the content's unless given.
QByteArray ArchiveImage::block(quint8 type, const QByteArray& content, quint16 length)
{
    QByteArray bytes;
    bytes.append(char(1));
    bytes.append(static_cast<char>(type));
    // A length of 0 means the content's own size is used, so callers pass 0 for every block except
    // the data block.
    appendWord(bytes, length != 0 ? length : static_cast<quint16>(content.size()));
    return bytes + content;
}

} // namespace vostrand::sim
