// The exported workbook read back by a reader written elsewhere (openpyxl): cell types and
// values, the first row setting and headers off; what a failed write says.
#include "core/date_time.h"
#include "recorders/table_export.h"
#include "recorders/workbook_writer.h"
#include "temp_folder.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <string>

#include <QDate>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vostrand::recorders {
namespace {

// Every cell of the first sheet: "B3" → {type, value as text}.
using Cells = std::map<std::string, std::pair<std::string, std::string>>;

// Loads the workbook read-only and prints each non-empty cell of the first sheet as coordinate →
// [openpyxl data type, value as text] in JSON; the types met here are s for text, n for numbers
// and d for dates.
constexpr const char* kReader = R"(
import json, sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1], read_only=True).worksheets[0]
cells = {}
for row in sheet.iter_rows():
    for cell in row:
        if cell.value is not None:
            cells[cell.coordinate] = [cell.data_type, str(cell.value)]
print(json.dumps(cells))
)";

// Tries each interpreter with its output discarded and returns the first whose import of openpyxl
// exits with 0, or an empty string when none does.
std::string pythonWithOpenpyxl()
{
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        const std::string probe = std::string(python) + " -c 'import openpyxl' >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0)
            return python;
    }
    return {};
}

// Writes the reader script beside the workbook, runs it through a pipe and parses its JSON into
// Cells. A missing reader, a failed pipe or a nonzero exit gives nullopt.
std::optional<Cells> readBack(const std::filesystem::path& workbook)
{
    const std::string python = pythonWithOpenpyxl();
    if (python.empty())
        return std::nullopt;
    const std::filesystem::path script = workbook.parent_path() / "read.py";
    testing::writeFileBytes(script, kReader);
    // Both paths are single-quoted for the shell.
    const std::string command = python + " '" + script.string() + "' '" + workbook.string() + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string output;
    char buffer[4096];
    // Reads until fread returns 0 at the end of the script's output.
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, got);
    // A nonzero status means the script failed, for example because openpyxl could not load the
    // workbook.
    if (pclose(pipe) != 0)
        return std::nullopt;
    Cells cells;
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(output)).object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonArray pair = it.value().toArray();
        cells[it.key().toStdString()] = {pair[0].toString().toStdString(),
                                         pair[1].toString().toStdString()};
    }
    return cells;
}

// Skipped without a reader; a workbook the reader cannot read fails.
#define READ_BACK_OR_SKIP(cells, path)                                                             \
    if (pythonWithOpenpyxl().empty())                                                              \
        GTEST_SKIP() << "python3 with openpyxl is needed to read the workbook back";               \
    const std::optional<Cells> cells = readBack(path);                                             \
    ASSERT_TRUE(cells) << "the workbook does not read back";

// Visible points as tab-separated lines: a title, empty lines, two header lines, and rows of a
// time with comma decimals; some cells, such as the lone marker, a run of blanks and the text
// after the last tab, yield no cell.
const QStringList kVisiblePoints = {
    QStringLiteral("Точки графика"),
    QString(),
    QStringLiteral("                   \t10.1\t10.2\t10.3\t"),
    QStringLiteral("                   \t10.1\t10.2\t10.3\t"),
    QString(),
    QStringLiteral("13.12.2026 9:30:00\t21,5\tХ\t1,5E-03\t"),
    QStringLiteral("13.12.2026 9:30:10\t-3\t         \tобрыв\tafter last tab"),
};

TEST(WorkbookExport, visiblePointsAreTypedCellsFromTheFirstRowSetting)
{
    const testing::TempFolder folder;
    const std::filesystem::path path = folder / "points.xlsx";
    WorkbookWriter writer(QString::fromStdString(path.string()));
    TableExport::writeVisiblePoints(kVisiblePoints, {true, 3}, core::RegionalFormat::russian(),
                                    writer);
    ASSERT_TRUE(writer.close().ok());
    READ_BACK_OR_SKIP(cells, path);
    const Cells expected = {
        {"A3", {"s", "Точки графика"}},
        {"B5", {"s", "10.1"}},
        {"C5", {"s", "10.2"}},
        {"D5", {"s", "10.3"}},
        {"B6", {"s", "10.1"}},
        {"C6", {"s", "10.2"}},
        {"D6", {"s", "10.3"}},
        {"A8", {"d", "2026-12-13 09:30:00"}},
        {"B8", {"n", "21.5"}},
        {"D8", {"n", "0.0015"}},
        {"A9", {"d", "2026-12-13 09:30:10"}},
        {"B9", {"n", "-3"}},
        {"D9", {"s", "обрыв"}},
    };
    EXPECT_EQ(*cells, expected);
}

TEST(WorkbookExport, headersOffLeaveTheFirstFourRowsEmpty)
{
    const testing::TempFolder folder;
    const std::filesystem::path path = folder / "points.xlsx";
    WorkbookWriter writer(QString::fromStdString(path.string()));
    TableExport::writeVisiblePoints(kVisiblePoints, {false, 1}, core::RegionalFormat::russian(),
                                    writer);
    ASSERT_TRUE(writer.close().ok());
    READ_BACK_OR_SKIP(cells, path);
    ASSERT_FALSE(cells->empty());
    // Cells sorts by coordinate text, so begin() is A6; substr(1) drops the column letter.
    EXPECT_EQ(cells->begin()->first.substr(1), "6") << "the first cell written";
    EXPECT_EQ(cells->at("A6"), (std::pair<std::string, std::string>{"d", "2026-12-13 09:30:00"}));
    // Two point rows of three cells each: A, B and D.
    EXPECT_EQ(cells->size(), 6u);
}

TEST(WorkbookExport, allSeriesSideBySideWithShorterSeriesLeftEmpty)
{
    TableExport::SeriesPoints first{QStringLiteral("Печь 10.1"), {}, {}};
    TableExport::SeriesPoints second{QStringLiteral("Печь 10.2"), {}, {}};
    // Start is a day number, as the workbook's date cells take.
    const double start = core::DateTime::toDays(QDate(2026, 12, 13), QTime(0, 0));
    for (int i = 0; i < 3; ++i) {
        first.times.push_back(start + i / 1440.0);
        // The middle value is NaN, so its row keeps the time but leaves Y empty.
        first.values.push_back(i == 1 ? std::nan("") : 20.0 + i);
    }
    second.times.push_back(start);
    second.values.push_back(0.25);

    const testing::TempFolder folder;
    const std::filesystem::path path = folder / "all.xlsx";
    WorkbookWriter writer(QString::fromStdString(path.string()));
    // Each series takes two columns: its title, then ДатаВремя and Y headers, then its points from
    // row 3; the second series has one point, so C4:D5 stay empty.
    ASSERT_TRUE(TableExport::writeSeries({first, second}, writer));
    ASSERT_TRUE(writer.close().ok());
    READ_BACK_OR_SKIP(cells, path);
    const Cells expected = {
        {"A1", {"s", "Печь 10.1"}},
        {"C1", {"s", "Печь 10.2"}},
        {"A2", {"s", "ДатаВремя"}},
        {"B2", {"s", "Y"}},
        {"C2", {"s", "ДатаВремя"}},
        {"D2", {"s", "Y"}},
        {"A3", {"d", "2026-12-13 00:00:00"}},
        {"B3", {"n", "20"}},
        {"C3", {"d", "2026-12-13 00:00:00"}},
        {"D3", {"n", "0.25"}},
        {"A4", {"d", "2026-12-13 00:01:00"}},
        {"A5", {"d", "2026-12-13 00:02:00"}},
        {"B5", {"n", "22"}},
    };
    EXPECT_EQ(*cells, expected);

    // The same table as text: the separator given follows each title, and empty cells stay as bare
    // tabs.
    const QStringList lines = TableExport::seriesLines(
        {first, second}, core::RegionalFormat::russian(), QStringLiteral("\t \t"));
    EXPECT_EQ(lines, (QStringList{"Печь 10.1\t \tПечь 10.2\t \t", "ДатаВремя\tY\tДатаВремя\tY\t",
                                  "13.12.2026 0:00:00\t20\t13.12.2026 0:00:00\t0,25\t",
                                  "13.12.2026 0:01:00\t\t\t\t", "13.12.2026 0:02:00\t22\t\t\t"}));
}

TEST(WorkbookExport, cellsOfARowInAnyOrderAndTextsThatNeedEscaping)
{
    const testing::TempFolder folder;
    const std::filesystem::path path = folder / "cells.xlsx";
    WorkbookWriter writer(QString::fromStdString(path.string()));
    // Row 0 is written out of column order and must still come out as B, C after A.
    writer.number(0, 2, 3.0);
    writer.text(0, 0, QStringLiteral(" <a & \"b\"> "));
    writer.number(0, 1, 1.0);
    writer.number(0, 1, 2.0); // written twice: the last value stands
    // NaN and -infinity numbers leave no cell.
    writer.number(2, 0, std::nan(""));
    writer.number(2, 1, -HUGE_VAL);
    // Column 27 counting from 0 is AB.
    writer.dateTime(2, 27, 46369.5);
    // The control character is escaped in the file and comes back as bell_x0007_.
    writer.text(3, 0, QStringLiteral("bell\x07"));
    ASSERT_TRUE(writer.close().ok());
    READ_BACK_OR_SKIP(cells, path);
    const Cells expected = {
        {"A1", {"s", " <a & \"b\"> "}},        {"B1", {"n", "2"}},           {"C1", {"n", "3"}},
        {"AB3", {"d", "2026-12-13 12:00:00"}}, {"A4", {"s", "bell_x0007_"}},
    };
    EXPECT_EQ(*cells, expected);
}

TEST(WorkbookExport, failuresSayWhatFailedAndKeepTheOldWorkbook)
{
    const testing::TempFolder folder;
    {
        WorkbookWriter writer(QString::fromStdString((folder / "no" / "such.xlsx").string()));
        writer.number(0, 0, 1.0);
        // A workbook in a folder that does not exist fails as FolderMissing.
        EXPECT_EQ(writer.close().failure, WorkbookWriter::Failure::FolderMissing);
    }
    const std::filesystem::path path = folder / "kept.xlsx";
    testing::writeFileBytes(path, "old");
    WorkbookWriter writer(QString::fromStdString(path.string()));
    // Row index kMaxRows is past the limit, so close reports TooLarge.
    writer.number(WorkbookWriter::kMaxRows, 0, 1.0);
    EXPECT_EQ(writer.close().failure, WorkbookWriter::Failure::TooLarge);
    EXPECT_EQ(testing::readFileBytes(path), "old");
    // The old bytes stay and no .part file is left beside the workbook.
    EXPECT_FALSE(std::filesystem::exists(folder / "kept.xlsx.part"));

    WorkbookWriter backwards(QString::fromStdString(path.string()));
    backwards.number(5, 0, 1.0);
    // A row written after a later row makes close fail as Other, with a detail text, and the old
    // workbook stays.
    backwards.number(4, 0, 1.0);
    const auto outcome = backwards.close();
    EXPECT_EQ(outcome.failure, WorkbookWriter::Failure::Other);
    EXPECT_FALSE(outcome.detail.isEmpty());
    EXPECT_EQ(testing::readFileBytes(path), "old");

    // A folder in the workbook's place cannot be replaced, like a workbook held open.
    std::filesystem::create_directories(folder / "held.xlsx" / "inside");
    WorkbookWriter held(QString::fromStdString((folder / "held.xlsx").string()));
    held.number(0, 0, 1.0);
    EXPECT_EQ(held.close().failure, WorkbookWriter::Failure::FileBusy);
    EXPECT_FALSE(std::filesystem::exists(folder / "held.xlsx.part"));
}

} // namespace
} // namespace vostrand::recorders
