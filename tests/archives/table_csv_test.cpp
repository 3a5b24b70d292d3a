/*
 * Checks TableCsv on semicolon-separated record tables: times that borrow a year setting, lines
 * turned into data-file text, the address taken from a header or the folder's name, inputs refused
 * as no table, and opening a file with a data file written beside it. readTable reads bytes with
 * the Russian regional format, and fill passes a table's lines through RecorderFill as a file
 * view. The tests therefore check both the text TableCsv produces and the times and values that
 * reading that text back yields.
 */
#include "archives/table_csv.h"
#include "core/date_time.h"
#include "recorders/recorder_fill.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace vostrand::archives {
namespace {

using testing::TempFolder;

// Times in the day count of core::DateTime, the form parseTime and the fill's stored times use.
double days(int year, int month, int day, int hour, int minute, int second, int ms = 0)
{
    return core::DateTime::toDays(QDate(year, month, day), QTime(hour, minute, second, ms));
}

// The default folder "DI_05" is what gives the address "05" below.
std::optional<TableCsv::Table> readTable(const QByteArray& bytes, const QString& folder = "DI_05",
                                         TableCsvOptions options = {})
{
    return TableCsv::read(bytes, folder, options, core::RegionalFormat::russian());
}

// The table's lines as a file view's fill places them.
recorders::FillResult fill(const TableCsv::Table& table)
{
    // The rows come from TableCsv::rows, so the fill sees the same targets a file view would.
    recorders::FillRequest request;
    request.rows = recorders::RecorderFill::targetsOf(TableCsv::rows(table, "Датчик"));
    request.regional = core::RegionalFormat::russian();
    request.fileView = true;
    recorders::RecorderFill filling(std::move(request),
                                    std::make_shared<const recorders::DataLines>(table.lines));
    // A table this small is expected to finish in a single run.
    EXPECT_EQ(filling.run(), recorders::RecorderFill::Step::Finished);
    return filling.takeResult();
}

TEST(TableCsv, timesTakeTheYearSettingWhenTheDateHasNone)
{
    const struct
    {
        const char* field;
        const char* year;
        std::optional<double> expected;
    } cases[] = {
        {"01.02 10:00:00", "11", days(2011, 2, 1, 10, 0, 0)},
        {"10:00:00 01.02", "11", days(2011, 2, 1, 10, 0, 0)},
        {" 01.02 10:00 ", "2013", days(2013, 2, 1, 10, 0, 0)},
        {"01.02.2012 10:00:05", "11", days(2012, 2, 1, 10, 0, 5)},
        {"1.2.12 9:05:00", "11", days(2012, 2, 1, 9, 5, 0)},
        {"01.02 10:00:00", "", std::nullopt},     // no year at all
        {"31.02 10:00:00", "11", std::nullopt},   // no such day
        {"01.02.2011", "11", std::nullopt},       // a date alone is no record time
        {"10:00:00", "11", std::nullopt},         // nor a time alone
        {"01.02 25:00:00", "11", std::nullopt},   //
        {"01.02 10:00:00 x", "11", std::nullopt}, //
        {"", "11", std::nullopt},
    };
    // SCOPED_TRACE names the field in any failure. A two-digit year setting such as "11" reads as
    // 2011; a date with a year of its own keeps it, as "01.02.2012" and "1.2.12" show.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(TableCsv::parseTime(QString::fromUtf8(c.field), c.year), c.expected);
    }
}

TEST(TableCsv, readsRecordsSpreadsEqualTimesAndKeepsOnlyFullLines)
{
    // Of eight lines, seven are counted as data lines, leaving out the empty one. The line with a
    // field too many and the one with a bad time are dropped, leaving five records.
    const auto table = readTable("01.02 10:00:00;23.5;1,5\r\n"
                                 "01.02 10:00:00;23.6;x\r\n"
                                 "01.02 10:00:00;23.7;2\r\n"
                                 "01.02 10:00:01;24;\r\n"
                                 "01.02 10:00:02;1;2;3\r\n" // one field too many
                                 "bad time;1;2\r\n"
                                 "\r\n"
                                 "01.02 10:00:03;25;3\r\n");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->address, "05");
    EXPECT_EQ(table->fields, 2);
    EXPECT_EQ(table->dataLines, 7);
    EXPECT_EQ(table->records, 5);
    EXPECT_DOUBLE_EQ(table->firstTime, days(2011, 2, 1, 10, 0, 0));
    ASSERT_EQ(table->lines.size(), 5u);
    // Values keep the comma as decimal separator, each behind the ^address.field mark.
    EXPECT_EQ(table->lines[0], "1 01.02.2011 10:00:00 ^05.1 23,5 ^05.2 1,5 ");
    // The second line at the same time gets .100, and the field "x" is written as X.
    EXPECT_EQ(table->lines[1], "2 01.02.2011 10:00:00.100 ^05.1 23,6 ^05.2 X ");

    // The file view's fill reads the tenths back: equal times are drawn 0.1 s apart.
    const recorders::FillResult result = fill(*table);
    // The three records at 10:00:00 come back 0.1 s apart; 10:00:02 is missing because its line
    // was dropped.
    const std::vector<double> expected = {
        days(2011, 2, 1, 10, 0, 0), days(2011, 2, 1, 10, 0, 0, 100),
        days(2011, 2, 1, 10, 0, 0, 200), days(2011, 2, 1, 10, 0, 1), days(2011, 2, 1, 10, 0, 3)};
    ASSERT_EQ(result.store.times().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(result.store.times()[i], expected[i], 1e-3 / 86400.0) << i;
    // Record 1 still holds its first field, 23.6, though its second is X.
    EXPECT_FLOAT_EQ(result.store.column(0).value(1), 23.6f);
    EXPECT_FALSE(result.store.column(1).hasPoint(1)) << "a field that does not convert";
    EXPECT_FALSE(result.store.column(1).hasPoint(3)) << "an empty field";
    EXPECT_FLOAT_EQ(result.store.column(1).value(4), 3.0f);
}

TEST(TableCsv, addressComesFromAHeaderLineOrTheFoldersName)
{
    const QByteArray body = "01.02 10:00:00;1\r\n01.02 10:00:01;2\r\n01.02 10:00:02;3\r\n";
    // Only a folder name of the form DI_nn gives an address; other names, and an empty one, give
    // "A?".
    EXPECT_EQ(readTable(body, "DI_07")->address, "07");
    EXPECT_EQ(readTable(body, "USB")->address, "A?");
    EXPECT_EQ(readTable(body, "")->address, "A?");
    // A header line ">12 …" sets the address over the folder's and is not counted among the
    // records.
    const auto headed = readTable(">12 Прибор\r\n" + body, "DI_07");
    ASSERT_TRUE(headed);
    EXPECT_EQ(headed->address, "12");
    EXPECT_EQ(headed->records, 3);
    // A one-digit header address is padded with "_".
    EXPECT_EQ(readTable(">1 x\r\n" + body)->address, "1_") << "a blank cannot stand in a group";
    const auto rows = TableCsv::rows(*headed, "Датчик");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].caption, "Датчик 1");
    EXPECT_EQ(rows[0].secondName, "Датчик 1");
    EXPECT_EQ(rows[0].address, "12.1");
    EXPECT_TRUE(rows[0].checked);
}

TEST(TableCsv, whatIsNoTableIsRefused)
{
    // The time followed by kMaxFields + 1 separators, i.e. one value field more than kMaxFields
    // allows.
    const QByteArray tooWide = "01.02 10:00:00" + QByteArray(TableCsv::kMaxFields + 1, ';');
    // Empty input, blank lines, lines without separators, the hardware reader's CSV and over-wide
    // lines must all give no table.
    const QByteArray cases[] = {
        "",
        "\r\n\r\n",
        "no separators\r\nat all\r\nhere\r\n",
        // The hardware reader's own CSV: date and time in fields of their own.
        "01.02.2011;10:00:00;23.5\r\n01.02.2011;10:00:01;23.6\r\n01.02.2011;10:00:02;1\r\n",
        tooWide + "\r\n" + tooWide + "\r\n" + tooWide + "\r\n",
    };
    for (const QByteArray& bytes : cases)
        EXPECT_FALSE(readTable(bytes)) << bytes.left(40).toStdString();
}

TEST(TableCsv, dataFileBesideTheCsvKeepsFieldTextsAndMarksTheServiceZone)
{
    const TempFolder folder;
    // A name such as "AB123x.csv" leads to a data file "123.vst" in the same folder.
    const QString csv = QDir(QString::fromStdString(folder.path().string())).filePath("AB123x.csv");
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // "32000" and "abc" both become X in the data file, and the third line, with no valid time, is
    // left out.
    file.write("01.02 10:00:00;23.5;32000;abc\r\n01.02 10:00:00;1,5;2;3\r\nx;1;2;3\r\n");
    file.close();
    TableCsvOptions options;
    options.writeDataFile = true;
    // With writeDataFile set, open also writes the data file and reports whether it succeeded.
    const auto opened = TableCsv::open(csv, options, core::RegionalFormat::russian(), {});
    ASSERT_TRUE(opened.table) << opened.error.toStdString();
    ASSERT_TRUE(opened.dataFile && opened.dataFile->ok);
    EXPECT_EQ(opened.dataFile->fileName, TableCsv::dataFilePath(csv));
    EXPECT_TRUE(TableCsv::dataFilePath(csv).endsWith("/123.vst"));
    const auto lines = core::TextCodec::readLines(TableCsv::dataFilePath(csv)).lines;
    // The data file starts with a fixed header line under address 01, then one numbered line for
    // each record.
    EXPECT_EQ(lines, QStringList({
                         ">01 Стелон-М:; Дата Время; T_X°; T_Y°; Разность_T°; T_хол°; P_КПа",
                         "1 01.02.2011 10:00:00 ^01.1 23,5 ^01.2 X ^01.3 X",
                         "2 01.02.2011 10:00:00 ^01.1 1,5 ^01.2 2 ^01.3 3",
                     }));
    // A plain name keeps its stem, only the extension changes.
    EXPECT_EQ(TableCsv::dataFilePath("/u/ab.csv"), "/u/ab.vst");
}

TEST(TableCsv, aFileThatIsNoTableGetsTheMessageWithTheHint)
{
    const TempFolder folder;
    const QString csv = QDir(QString::fromStdString(folder.path().string())).filePath("t.csv");
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("01.02.2011;10:00:00;1\r\n");
    file.close();
    // With default options a table in the hardware reader's layout is refused with a message that
    // names the file and suggests the other file type.
    const auto opened = TableCsv::open(csv, {}, core::RegionalFormat::russian(), {});
    EXPECT_FALSE(opened.table);
    EXPECT_EQ(opened.error, "Ошибочный формат файла " + QDir::toNativeSeparators(csv) +
                                "\r\rесли файл получен аппаратным считывателем, то повторите,\r"
                                "выбрав тип \"Копия архива с аппаратного считывателя\"");
    // A refused file leaves no data file behind.
    EXPECT_FALSE(QFile::exists(TableCsv::dataFilePath(csv)));
    // A missing file gives an error that begins with its native path and ": ".
    EXPECT_TRUE(TableCsv::open(csv + "-gone", {}, core::RegionalFormat::russian(), {})
                    .error.startsWith(QDir::toNativeSeparators(csv + "-gone") + ": "));
}

} // namespace
} // namespace vostrand::archives
