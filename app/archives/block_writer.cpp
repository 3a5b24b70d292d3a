#include "archives/block_writer.h"

#include <system_error>
#include <utility>

#include <QFileDevice>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace vostrand::archives {

BlockWriter::BlockWriter(QIODevice& device)
    : m_device(device)
{}

BlockWriter::~BlockWriter()
{
    finish();
}

void BlockWriter::write(QByteArray& block)
{
    finish();
    std::swap(m_writing, block);
    block.truncate(0); // keeps its room
    const auto writeBlock = [this] {
        const qint64 at = m_written;
        const qint64 written = m_device.write(m_writing);
        if (written > 0)
            m_written += written;
        startWriteBack(at, written);
    };
    try {
        m_pending = std::async(std::launch::async, writeBlock);
    } catch (const std::system_error&) {
        writeBlock(); // no thread to be had: written here instead
    }
}

void BlockWriter::startWriteBack(qint64 at, qint64 bytes)
{
#ifdef Q_OS_LINUX
    // The disk starts on each block at once, so that the sync of the finished file waits
    // for the last ones only.
    auto* file = qobject_cast<QFileDevice*>(&m_device);
    if (!file || bytes <= 0 || !file->flush())
        return;
    ::sync_file_range(file->handle(), at, bytes, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(at);
    Q_UNUSED(bytes);
#endif
}

void BlockWriter::finish()
{
    if (m_pending.valid())
        m_pending.get();
}

} // namespace vostrand::archives
