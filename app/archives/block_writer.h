#pragma once

#include <future>

#include <QByteArray>
#include <QIODevice>

namespace vostrand::archives {

// Writes blocks to a device on a thread of its own while the caller makes the next one: one
// block in flight at most, and the device untouched by anyone else until finish().
class BlockWriter
{
public:
    explicit BlockWriter(QIODevice& device);
    ~BlockWriter();
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    // Takes `block` for writing; `block` comes back empty with the room of an earlier one.
    void write(QByteArray& block);
    // Waits until the block in flight is written.
    void finish();

private:
    void startWriteBack(qint64 at, qint64 bytes);

    QIODevice& m_device;
    qint64 m_written = 0;
    QByteArray m_writing;
    std::future<void> m_pending;
};

} // namespace vostrand::archives
