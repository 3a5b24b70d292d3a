// A live recorder's snapshot data file: its own sensors' values copied from the day's lines,
// beside the data file it belongs to.
#include "core/text_codec.h"
#include "recorders/data_file_loader.h"
#include "recorders/live_snapshot.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

namespace vostrand::recorders {
namespace {

RecorderRow row(const char* address, qint16 icon)
{
    RecorderRow made;
    made.address = QString::fromLatin1(address);
    made.icon = icon;
    return made;
}

TEST(LiveSnapshotTest, eachSensorOnceWithItsValuesAsTheSourceLineHasThem)
{
    const std::vector<QByteArray> addresses = LiveSnapshot::addresses(
        {row("1.2", RecorderRow::kNeutralIcon), row("1.2", RecorderRow::kSetpointIcon),
         row("1.1", RecorderRow::kNeutralIcon), row("3.1", RecorderRow::kPowerIcon)});
    ASSERT_EQ(addresses, (std::vector<QByteArray>{"1.2", "1.1", "3.1"}));

    const LiveSnapshot snapshot(core::RegionalFormat::russian());
    const QByteArray source = "5 10.12.2026 9:00:00 ^1.1 20,5 100 ^1.2 7 ^2.1 1 2 3";
    // A missing value leaves its place empty; a sensor the line lacks keeps its group.
    EXPECT_EQ(snapshot.line(1, source, addresses),
              QByteArray("1 10.12.2026 9:00:00") + " ^1.2 7  " + " ^1.1 20,5 100 " + " ^3.1   ");

    testing::TempFolder folder;
    const QString file = QString::fromStdString((folder / "Самописец 1 day.vst").string());
    ASSERT_TRUE(snapshot.write(file, {source, source}, addresses).ok);
    const QByteArray written =
        QByteArray::fromStdString(testing::readFileBytes(folder / "Самописец 1 day.vst"));
    const DataLines lines = DataFileLoader::splitLines(written); // views into `written`
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[1].startsWith("2 10.12.2026 9:00:00 ^1.2 7"));
}

TEST(LiveSnapshotTest, theSnapshotBelongsBesideTheDataFile)
{
    EXPECT_EQ(LiveSnapshot::basePath(QStringLiteral("Самописец 1"),
                                     QStringLiteral("/data/12.10.2026.vst")),
              QStringLiteral("/data/Самописец 1 12.10.2026"));
}

} // namespace
} // namespace vostrand::recorders
