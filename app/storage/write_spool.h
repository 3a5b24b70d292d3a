#pragma once

#include "core/text_codec.h"
#include "storage/database_location.h"
#include "storage/stored_rows.h"

#include <span>
#include <vector>

#include <QString>

namespace vostrand::storage {

// Value rows that could not be written while their database was away, kept in a file beside
// the data files until it answers again (also across a restart of the program). One file per
// database: a header with the database's name and how many rows are already written, then
// 28-byte rows. Used by the writer's thread alone.
class WriteSpool
{
public:
    static constexpr qint64 kRowBytes = 28;
    // About 76 million rows; past it rows are refused rather than filling the disk.
    static constexpr qint64 kMaxBytes = qint64(2) * 1024 * 1024 * 1024;

    explicit WriteSpool(QString folder);

    bool isEnabled() const { return !m_folder.isEmpty(); }
    QString filePath(const DatabaseLocation& location) const;

    core::FileResult append(const DatabaseLocation& location, std::span<const ValueRow> rows);
    // The rows still waiting, from the oldest.
    qint64 pendingRows(const DatabaseLocation& location) const;
    // Up to `limit` of the oldest rows still waiting.
    std::vector<ValueRow> front(const DatabaseLocation& location, qint64 limit) const;
    // The oldest `count` rows are written; the file goes once none is left.
    core::FileResult dropFront(const DatabaseLocation& location, qint64 count);

private:
    struct Header
    {
        qint64 written = 0;
        qint64 rowsOffset = 0;
        qint64 rows = 0;
    };
    std::optional<Header> readHeader(const QString& path) const;

    QString m_folder;
};

} // namespace vostrand::storage
