/*
 * Keeps one append-only file of fixed-size value rows for each database, with a header that
 * records how many rows from the front are already written. append creates the file with its
 * header when no header reads back, then adds encoded rows. front reads from the first unwritten
 * row. dropFront moves the written count forward in place, or removes the file once the count
 * reaches the row total. readHeader gates every step: a file that fails to open, is too short or
 * has the wrong magic counts as absent.
 */
#include "storage/write_spool.h"

#include <array>
#include <cstring>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtEndian>

namespace vostrand::storage {

namespace {

// Header layout: magic at byte 0, the written count as qint64 at 8, the name length as qint32 at
// 16, the UTF-8 name from 20, and then the rows.
constexpr char kMagic[8] = {'V', 'N', 'S', 'P', 'O', 'O', 'L', '1'};
constexpr qint64 kWrittenOffset = 8;
constexpr qint64 kNameLengthOffset = 16;
constexpr qint64 kNameOffset = 20;

// Values are stored little-endian, so the file reads the same on any host.
template <typename T> void put(QByteArray& bytes, T value)
{
    char raw[sizeof(T)];
    qToLittleEndian(value, raw);
    bytes.append(raw, sizeof(T));
}

template <typename T> T take(const char* raw)
{
    return qFromLittleEndian<T>(raw);
}

// Row layout, 28 bytes: time as a double at 0, address and channel as qint32 at 8 and 12, then
// result, setpoint and power as floats at 16, 20 and 24; decode reads the same offsets.
QByteArray encode(const ValueRow& row)
{
    QByteArray bytes;
    bytes.reserve(WriteSpool::kRowBytes);
    put(bytes, row.time);
    put(bytes, qint32(row.adress));
    put(bytes, qint32(row.canal));
    put(bytes, row.result);
    put(bytes, row.setpoint);
    put(bytes, row.power);
    return bytes;
}

ValueRow decode(const char* raw)
{
    ValueRow row;
    row.time = take<double>(raw);
    row.adress = take<qint32>(raw + 8);
    row.canal = take<qint32>(raw + 12);
    row.result = take<float>(raw + 16);
    row.setpoint = take<float>(raw + 20);
    row.power = take<float>(raw + 24);
    return row;
}

} // namespace

WriteSpool::WriteSpool(QString folder)
    : m_folder(std::move(folder))
{}

QString WriteSpool::filePath(const DatabaseLocation& location) const
{
    const QByteArray name = location.displayText().toUtf8();
    // The file name takes the first 12 hex digits of the SHA-1 of the display text, so the same
    // location always maps to the same file.
    const QByteArray hash = QCryptographicHash::hash(name, QCryptographicHash::Sha1).toHex();
    return QDir(m_folder).filePath(QStringLiteral("vostrandnet_spool_") +
                                   QString::fromLatin1(hash.left(12)) + QStringLiteral(".bin"));
}

std::optional<WriteSpool::Header> WriteSpool::readHeader(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Read into a fixed buffer: the compiler then sees every offset below is inside it.
    std::array<char, kNameOffset> head{};
    if (file.read(head.data(), kNameOffset) != kNameOffset ||
        std::memcmp(head.data(), kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    Header header;
    header.written = take<qint64>(head.data() + kWrittenOffset);
    // Rows start right after the variable-length name; a 10-byte name puts them at byte 30.
    header.rowsOffset = kNameOffset + take<qint32>(head.data() + kNameLengthOffset);
    // Integer division drops a partial trailing row: with rowsOffset 30 and a file size of 100,
    // rows is 2 and the last 14 bytes are ignored.
    header.rows = (file.size() - header.rowsOffset) / kRowBytes;
    // A written count that is negative or beyond the row total makes the header count as
    // unreadable.
    if (header.written < 0 || header.written > header.rows)
        return std::nullopt;
    return header;
}

core::FileResult WriteSpool::append(const DatabaseLocation& location,
                                    std::span<const ValueRow> rows)
{
    const QString path = filePath(location);
    if (!isEnabled())
        return core::FileResult::failure(path, QStringLiteral("no folder for the spool"));
    QDir().mkpath(m_folder);
    QFile file(path);
    // With no usable header, the file is truncated and a new header written, so whatever was there
    // before is dropped.
    const bool fresh = !readHeader(path);
    if (!file.open(fresh ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::Append))
        return core::FileResult::failure(path, file.errorString());
    // The whole batch is refused when it would push the file past kMaxBytes, and nothing is
    // written.
    if (file.size() + qint64(rows.size()) * kRowBytes > kMaxBytes)
        return core::FileResult::failure(path, QStringLiteral("the spool file is full"));
    QByteArray bytes;
    if (fresh) {
        const QByteArray name = location.displayText().toUtf8();
        bytes.append(kMagic, sizeof kMagic);
        // A fresh file starts with a written count of zero.
        put(bytes, qint64(0));
        put(bytes, qint32(name.size()));
        bytes.append(name);
    }
    bytes.reserve(bytes.size() + qsizetype(rows.size()) * kRowBytes);
    for (const ValueRow& row : rows)
        bytes.append(encode(row));
    if (file.write(bytes) != bytes.size() || !file.flush())
        return core::FileResult::failure(path, file.errorString());
    return core::FileResult::success(path);
}

qint64 WriteSpool::pendingRows(const DatabaseLocation& location) const
{
    if (!isEnabled())
        return 0;
    const auto header = readHeader(filePath(location));
    // The waiting rows are those past the written count: 100 rows with 40 written leave 60.
    return header ? header->rows - header->written : 0;
}

std::vector<ValueRow> WriteSpool::front(const DatabaseLocation& location, qint64 limit) const
{
    const QString path = filePath(location);
    const auto header = readHeader(path);
    if (!header)
        return {};
    QFile file(path);
    // The seek skips the written rows: with rowsOffset 30 and written 3, reading starts at byte
    // 114.
    if (!file.open(QIODevice::ReadOnly) ||
        !file.seek(header->rowsOffset + header->written * kRowBytes))
        return {};
    const qint64 count = std::min(limit, header->rows - header->written);
    const QByteArray bytes = file.read(count * kRowBytes);
    std::vector<ValueRow> rows;
    rows.reserve(static_cast<std::size_t>(bytes.size() / kRowBytes));
    // Only whole rows are decoded, so a short read returns fewer rows than count.
    for (qint64 at = 0; at + kRowBytes <= bytes.size(); at += kRowBytes)
        rows.push_back(decode(bytes.constData() + at));
    return rows;
}

core::FileResult WriteSpool::dropFront(const DatabaseLocation& location, qint64 count)
{
    const QString path = filePath(location);
    const auto header = readHeader(path);
    // No readable spool means nothing is waiting, which counts as success.
    if (!header)
        return core::FileResult::success(path);
    // The new count is capped at the row total: with 10 rows and 7 written, dropping 5 gives 10,
    // and the file is removed.
    const qint64 written = std::min(header->rows, header->written + count);
    if (written == header->rows) {
        if (!QFile::remove(path))
            return core::FileResult::failure(path, QStringLiteral("cannot remove"));
        return core::FileResult::success(path);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(kWrittenOffset))
        return core::FileResult::failure(path, file.errorString());
    QByteArray bytes;
    // Only the 8-byte written field is rewritten; the rows stay in place, so the file gets smaller
    // only when it is removed.
    put(bytes, written);
    if (file.write(bytes) != bytes.size() || !file.flush())
        return core::FileResult::failure(path, file.errorString());
    return core::FileResult::success(path);
}

} // namespace vostrand::storage
