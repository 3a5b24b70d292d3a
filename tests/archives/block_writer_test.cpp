// Blocks handed to the writer thread reach the device whole and in order, in a file (whose
// blocks also start on the disk) and in a device of another kind.
#include "archives/block_writer.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

namespace vostrand::archives {
namespace {

QByteArray writeBlocks(QIODevice& device)
{
    QByteArray expected;
    BlockWriter writer(device);
    QByteArray block;
    for (int i = 0; i < 40; ++i) {
        block = QByteArray(1000 + 7919 * i, char('a' + i % 26));
        expected += block;
        writer.write(block);
        EXPECT_TRUE(block.isEmpty());
    }
    writer.finish();
    return expected;
}

TEST(BlockWriter, blocksArriveWholeAndInOrder)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const QByteArray expected = writeBlocks(buffer);
    EXPECT_EQ(buffer.data(), expected);

    const testing::TempFolder folder;
    QFile file(QString::fromStdString((folder / "blocks").string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray written = writeBlocks(file);
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), written);
}

} // namespace
} // namespace vostrand::archives
