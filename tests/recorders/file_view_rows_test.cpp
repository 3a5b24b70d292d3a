// Where a file view's rows come from: the companion, else the names file, else the reference
// line of the data file itself.
#include "acquisition/data_line_list.h"
#include "core/sensor_table.h"
#include "recorders/data_file_loader.h"
#include "recorders/data_file_rows.h"
#include "recorders/file_view_rows.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace vostrand::recorders {
namespace {

// Collects each row's address in row order, so a whole row list can be compared against one
// expected vector in a single assertion.
std::vector<QString> addresses(const std::vector<RecorderRow>& rows)
{
    std::vector<QString> made;
    for (const RecorderRow& row : rows)
        made.push_back(row.address);
    return made;
}

// Each case writes an empty day.vst, and optionally day.ini and day.nm, into a fresh folder. The
// rows then come from the first of these that is present, in that order. An empty day.nm counts as
// absent.
TEST(FileViewRowsTest, theCompanionComesFirstThenTheNamesFileThenTheReferenceLine)
{
    // Only the second line carries both ^1.1 and ^1.2. These are the two addresses that the
    // reference-line cases expect.
    const DataLines lines{"1 d t ^1.1 5", "2 d t ^1.1 5 ^1.2 6"};
    const struct
    {
        const char* name;
        std::optional<std::string> companion;
        std::optional<std::string> names;
        FileViewRows::Source source;
        std::vector<QString> addresses;
        QString leftAxisTitle; // as the view then has it
        // Only the companion case expects this to stay false. Every other source leaves the view
        // fitting when filled.
        bool fitsWhenFilled;
    } cases[] = {
        {"companion over names",
         "[chart]\r\nDCount=2\r\n",
         "01.5/Oven/bar\r\n",
         FileViewRows::Source::Companion,
         {"?", "?"},
         "left",
         false},
        {"names file",
         std::nullopt,
         "01.5/Oven/bar\r\n02.1/Kiln\r\n",
         FileViewRows::Source::NamesFile,
         {"1.5", "2.1"},
         "bar",
         true},
        {"empty names file",
         std::nullopt,
         "",
         FileViewRows::Source::ReferenceLine,
         {"1.1", "1.2"},
         "",
         true},
        {"no side file",
         std::nullopt,
         std::nullopt,
         FileViewRows::Source::ReferenceLine,
         {"1.1", "1.2"},
         "",
         true},
    };
    for (const auto& c : cases) {
        // A new folder per case keeps one case's day.ini or day.nm from being found by the next
        // case.
        testing::TempFolder folder;
        // The data file only has to exist beside its side files. Its lines are passed to read
        // directly, so its content is never needed.
        testing::writeFileBytes(folder / "day.vst", "");
        if (c.companion)
            testing::writeFileBytes(folder / "day.ini", *c.companion);
        if (c.names)
            testing::writeFileBytes(folder / "day.nm", *c.names);
        ViewCompanion::Context context;
        // In the companion case the view ends up with this "left" title. The names-file case gets
        // "bar" from its first line instead, and the reference-line cases leave it empty.
        context.leftAxisTitle = QStringLiteral("left");
        RecorderView view;
        const FileViewRows::Result result = FileViewRows::read(
            QString::fromStdString((folder / "day.vst").string()), DataFileLoader::summarise(lines),
            lines, QStringLiteral("Sensor"), context, view);
        EXPECT_EQ(result.source, c.source) << c.name;
        EXPECT_EQ(addresses(result.rows), c.addresses) << c.name;
        // The parsed companion is returned only when it was the chosen source, even if a names
        // file also exists.
        EXPECT_EQ(result.companion.has_value(), c.source == FileViewRows::Source::Companion)
            << c.name;
        EXPECT_EQ(view.leftAxisTitle, c.leftAxisTitle) << c.name;
        EXPECT_EQ(view.fitWhenFilled, c.fitsWhenFilled) << c.name;
    }
}

// With no groups and no side files, nothing can supply rows, so the source is None rather than
// ReferenceLine.
TEST(FileViewRowsTest, aFileWithoutGroupsAndSideFilesHasNoRows)
{
    testing::TempFolder folder;
    const DataLines lines;
    RecorderView view;
    const FileViewRows::Result result = FileViewRows::read(
        QString::fromStdString((folder / "day.vst").string()), DataFileLoader::summarise(lines),
        lines, QStringLiteral("Sensor"), {}, view);
    EXPECT_EQ(result.source, FileViewRows::Source::None);
    EXPECT_TRUE(result.rows.empty());
}

// A name with '/' in it (a formula) comes back whole from the names file polling writes.
TEST(FileViewRowsTest, aNameWithSlashesSurvivesTheNamesFile)
{
    // The formula's name contains '/', the character that separates the fields of a names-file
    // line such as "01.5/Oven/bar".
    core::SensorRecord formula;
    formula.Name = QStringLiteral("(t1.1+t1.2)/2");
    formula.Adr = QStringLiteral("FF");
    formula.Can = 0;
    formula.Dimension = QStringLiteral("°C");
    core::SensorRecord plain = formula;
    plain.Name = QStringLiteral("Печь");
    plain.Can = 1;
    core::SensorTable sensors;
    ASSERT_TRUE(sensors.append(formula));
    ASSERT_TRUE(sensors.append(plain));
    // Round trip: namesLines writes the table as names-file lines, and readNames parses them back.
    const DataFileRows::Names names = DataFileRows::readNames(
        acquisition::DataLineList::namesLines(sensors), QStringLiteral("Sensor"));
    ASSERT_EQ(names.sensors.size(), 2u);
    EXPECT_EQ(names.sensors[0].name, QStringLiteral("(t1.1+t1.2)/2"));
    EXPECT_EQ(names.sensors[1].name, QStringLiteral("Печь"));
    // The units come from the Dimension field that both records share.
    EXPECT_EQ(names.units, QStringLiteral("°C"));
    const std::vector<RecorderRow> rows = DataFileRows::fromNames(names, 1);
    EXPECT_EQ(rows[0].caption, QStringLiteral("(t1.1+t1.2)/2"));
}

} // namespace
} // namespace vostrand::recorders
