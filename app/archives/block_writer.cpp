#include "archives/block_writer.h"

#include <utility>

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
    m_pending = std::async(std::launch::async, [this] { m_device.write(m_writing); });
}

void BlockWriter::finish()
{
    if (m_pending.valid())
        m_pending.get();
}

} // namespace vostrand::archives
