// Opening a data file before any window: the lines as read and scanned, and the rows a names
// file or the reference line gives.
#include "core/text_codec.h"
#include "recorders/data_file_loader.h"
#include "recorders/data_file_rows.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace vostrand::recorders {
namespace {

const QString kSensor = QStringLiteral("Датчик");

std::vector<qint16> icons(const std::vector<RecorderRow>& rows)
{
    std::vector<qint16> made;
    for (const RecorderRow& row : rows)
        made.push_back(row.icon);
    return made;
}

TEST(DataFileRowsTest, namesFileLinesGiveAddressNameAndTheFirstLinesUnits)
{
    const DataFileRows::Names names = DataFileRows::readNames(
        {QStringLiteral("+01.2/(t1.1+t1.2)/2/°C"), QStringLiteral("-1.3/Печь 2/bar"),
         QStringLiteral("без черты"), QStringLiteral("02.1/только имя"),
         QStringLiteral("005.1/Двойной ноль/")},
        kSensor);
    const struct
    {
        const char* address;
        const char* name;
    } expected[] = {
        {"1.2", "(t1.1+t1.2)/2"}, // a name with '/' in it stays whole
        {"1.3", "Печь 2"},
        {"1.3", "без черты, Датчик 3"}, // keeps the address of the line before
        {"2.1", "только имя"},
        {"05.1", "Двойной ноль"}, // one leading '0' goes, not two
    };
    ASSERT_EQ(names.sensors.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(names.sensors[i].address, QString::fromUtf8(expected[i].address)) << i;
        EXPECT_EQ(names.sensors[i].name, QString::fromUtf8(expected[i].name)) << i;
    }
    EXPECT_EQ(names.units, QStringLiteral("°C")); // "bar" of the second line is not taken
}

TEST(DataFileRowsTest, rowGroupsFollowTheHighestValueKindOfTheFile)
{
    const QByteArray line = "3 10.12.2026 9:00:00 ^1.1 5 ^1.2 6 ";
    const qint16 t = RecorderRow::kNeutralIcon;
    const qint16 sp = RecorderRow::kSetpointIcon;
    const qint16 pw = RecorderRow::kPowerIcon;
    EXPECT_EQ(icons(DataFileRows::fromReferenceLine(line, 1, kSensor)),
              (std::vector<qint16>{t, t}));
    // Setpoints but no power: no power rows.
    EXPECT_EQ(icons(DataFileRows::fromReferenceLine(line, 2, kSensor)),
              (std::vector<qint16>{t, sp, t, sp}));
    const std::vector<RecorderRow> rows = DataFileRows::fromReferenceLine(line, 3, kSensor);
    EXPECT_EQ(icons(rows), (std::vector<qint16>{t, sp, pw, t, sp, pw}));
    EXPECT_EQ(rows[3].caption, QStringLiteral("Датчик 1.2"));
    EXPECT_EQ(rows[3].secondName, rows[3].caption);
    EXPECT_EQ(rows[3].address, QStringLiteral("1.2"));
    // Only the measured value is shown at first.
    EXPECT_TRUE(rows[3].checked);
    EXPECT_FALSE(rows[4].checked);
    EXPECT_FALSE(rows[5].checked);

    const DataFileRows::Names names =
        DataFileRows::readNames({QStringLiteral("1.1/Печь/°C")}, kSensor);
    const std::vector<RecorderRow> named = DataFileRows::fromNames(names, 2);
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named[1].caption, QStringLiteral("Печь"));
    EXPECT_EQ(named[1].icon, sp);
}

TEST(DataFileRowsTest, sideFilesSitBesideTheDataFile)
{
    EXPECT_EQ(DataFileRows::sidePath(QStringLiteral("/data/12.10.2026.vst"), u".ini"),
              QStringLiteral("/data/12.10.2026.ini"));
    EXPECT_EQ(DataFileRows::sidePath(QStringLiteral("/data/day.vst"), u".lab"),
              QStringLiteral("/data/day.lab"));
}

TEST(DataFileLoaderTest, linesEndAtCrLfLfOrALoneCr)
{
    const QByteArray bytes = "a\r\nb\nc\rd\r\n\r\ne";
    const DataLines lines = DataFileLoader::splitLines(bytes);
    const std::vector<QByteArray> expected = {"a", "b", "c", "d", "", "e"};
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << i;
    EXPECT_TRUE(DataFileLoader::splitLines("").empty());
    EXPECT_EQ(DataFileLoader::splitLines("x\n").size(), 1u);
}

TEST(DataFileLoaderTest, theScanFindsTheKindAndTheFirstLineWithTheMostGroups)
{
    const struct
    {
        std::vector<QByteArray> lines;
        int kind;
        qint64 reference;
    } cases[] = {
        {{"1 d t ^1.1 5", "2 d t ^1.1 5 ^1.2 6", "3 d t ^1.1 5 ^1.2 6"}, 1, 1},
        {{"1 d t ^1.1 5 20", "2 d t ^1.1 5"}, 2, 0},
        // The power value of one group anywhere in the file.
        {{"1 d t ^1.1 5 20 ^1.2", "2 d t ^1.1 5 ^1.2 6 7 80"}, 3, 0},
        // A value cut short by the next group is absent.
        {{"1 d t ^1.1 ^1.2 ^1.3 4"}, 1, 0},
        // Once the kind is known only the marks are counted, wherever they stand.
        {{"1 d t ^1.1 5 6 7 ^1.2 8", "2 d t ^1.1 5^1.2^1.3 \xDE\xFE ^^"}, 3, 1},
        {{}, 1, -1},
    };
    for (const auto& c : cases) {
        const DataFileSummary summary = DataFileLoader::summarise(c.lines);
        EXPECT_EQ(summary.highestKind, c.kind) << c.lines.size();
        EXPECT_EQ(summary.referenceLine, c.reference) << c.lines.size();
        EXPECT_EQ(summary.lines, static_cast<qint64>(c.lines.size()));
    }
}

TEST(DataFileLoaderTest, aLargeFileIsScannedInPartsAsOneWouldScanIt)
{
    // Enough lines for the scan to share the work; the reference line in a later part.
    DataLines lines(100'000, QByteArray("1 d t ^1.1 5 ^1.2 6"));
    lines[70'000] = "1 d t ^1.1 5 ^1.2 6 ^1.3 7 8";
    lines[90'000] = "1 d t ^1.1 5 ^1.2 6 ^1.3 7 8 9";
    const DataFileSummary summary = DataFileLoader::summarise(lines);
    EXPECT_EQ(summary.referenceLine, 70'000);
    EXPECT_EQ(summary.referenceGroups, 3);
    EXPECT_EQ(summary.highestKind, 3);
}

TEST(DataFileLoaderTest, aFileSplitInSmallPartsGivesTheLinesAndScanOfOneWhole)
{
    // Every kind of line end, the most groups and the highest kind late, no end at the last.
    QByteArray bytes;
    for (int k = 1; k <= 200; ++k) {
        bytes += QByteArray::number(k) + " 10.12.2026 9:00:00 ^1.1 5 ^1.2 6";
        if (k == 150)
            bytes += " ^1.3 7 8 9";
        bytes += k % 3 == 0 ? "\r\n" : (k % 3 == 1 ? "\n" : "\r");
    }
    bytes += "201 no end";
    testing::TempFolder folder;
    const auto path = folder / "day.vst";
    testing::writeFileBytes(path, bytes.toStdString());
    const DataLines whole = DataFileLoader::splitLines(bytes, bytes.size());
    ASSERT_EQ(whole.size(), 201u);
    for (const qsizetype part : {1, 7, 40, 1000}) {
        SCOPED_TRACE(part);
        EXPECT_EQ(DataFileLoader::splitLines(bytes, part), whole);
        DataFileLoader loader(QString::fromStdString(path.string()), part);
        ASSERT_EQ(loader.run(), DataFileLoader::Outcome::Loaded);
        EXPECT_EQ(*loader.lines(), whole);
        EXPECT_EQ(loader.summary().lines, 201);
        EXPECT_EQ(loader.summary().referenceLine, 149);
        EXPECT_EQ(loader.summary().referenceGroups, 3);
        EXPECT_EQ(loader.summary().highestKind, 3);
        EXPECT_EQ(loader.workDone(), loader.workTotal());
    }
}

TEST(DataFileLoaderTest, aFileOfManyMegabytesIsReadWhole)
{
    // Large enough for two threads to read a half each.
    QByteArray bytes;
    for (int k = 1; bytes.size() < 40 * 1024 * 1024; ++k)
        bytes += QByteArray::number(k) + " 10.12.2026 9:00:00 ^1.1 " + QByteArray::number(k % 997) +
                 "\r\n";
    testing::TempFolder folder;
    const auto path = folder / "month.vst";
    testing::writeFileBytes(path, bytes.toStdString());
    DataFileLoader loader(QString::fromStdString(path.string()));
    ASSERT_EQ(loader.run(), DataFileLoader::Outcome::Loaded);
    EXPECT_EQ(*loader.lines(), DataFileLoader::splitLines(bytes));
    EXPECT_EQ(loader.workDone(), loader.workTotal());
}

TEST(DataFileLoaderTest, aFileIsReadWholeAndAMissingOneFails)
{
    testing::TempFolder folder;
    const auto path = folder / "day.vst";
    testing::writeFileBytes(path,
                            "1 10.12.2026 9:00:00 ^1.1 5\r\n2 10.12.2026 9:00:01 ^1.1 6 7\r\n");
    DataFileLoader loader(QString::fromStdString(path.string()));
    EXPECT_EQ(loader.run(), DataFileLoader::Outcome::Loaded);
    ASSERT_TRUE(loader.lines());
    EXPECT_EQ(loader.lines()->size(), 2u);
    EXPECT_EQ(loader.summary().highestKind, 2);
    EXPECT_EQ(loader.workDone(), loader.workTotal());

    DataFileLoader missing(QString::fromStdString((folder / "none.vst").string()));
    EXPECT_EQ(missing.run(), DataFileLoader::Outcome::Failed);
    EXPECT_FALSE(missing.result().ok);
    EXPECT_FALSE(missing.lines());

    std::stop_source stop;
    stop.request_stop();
    DataFileLoader cancelled(QString::fromStdString(path.string()));
    EXPECT_EQ(cancelled.run(stop.get_token()), DataFileLoader::Outcome::Cancelled);
    EXPECT_FALSE(cancelled.lines());
}

TEST(DataFileLoaderTest, aLargeFileTellsTheWholeLinesOfItsFirstBlockFirst)
{
    testing::TempFolder folder;
    const auto path = folder / "month.vst";
    QByteArray bytes;
    for (int k = 0; bytes.size() < 3 * 1024 * 1024; ++k)
        bytes += QByteArray::number(k + 1) + " 10.12.2026 9:00:00 ^1.1 5 ^1.2 6 7\r\n";
    testing::writeFileBytes(path, bytes.toStdString());
    std::shared_ptr<const DataLines> head;
    DataFileSummary headSummary;
    int heads = 0;
    DataFileLoader loader(QString::fromStdString(path.string()));
    EXPECT_EQ(loader.run({},
                         [&](std::shared_ptr<const DataLines> lines, DataFileSummary summary) {
                             head = std::move(lines);
                             headSummary = summary;
                             ++heads;
                         }),
              DataFileLoader::Outcome::Loaded);
    ASSERT_EQ(heads, 1);
    ASSERT_TRUE(head && loader.lines());
    // Whole lines only, the same as the file's first ones.
    ASSERT_GT(head->size(), 0u);
    ASSERT_LT(head->size(), loader.lines()->size());
    for (std::size_t i = 0; i < head->size(); ++i)
        ASSERT_EQ((*head)[i], (*loader.lines())[i]) << i;
    EXPECT_EQ(headSummary.lines, static_cast<qint64>(head->size()));
    EXPECT_EQ(headSummary.highestKind, 2);

    // A file of one block has no first block apart.
    const auto small = folder / "day.vst";
    testing::writeFileBytes(small, "1 10.12.2026 9:00:00 ^1.1 5\r\n");
    DataFileLoader whole(QString::fromStdString(small.string()));
    EXPECT_EQ(whole.run({}, [&](std::shared_ptr<const DataLines>, DataFileSummary) { ++heads; }),
              DataFileLoader::Outcome::Loaded);
    EXPECT_EQ(heads, 1);
}

} // namespace
} // namespace vostrand::recorders
