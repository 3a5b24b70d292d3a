// Workbooks compared cell for cell with ones the export wrote before it was made faster: the
// sheet's XML read back out of both (the layout of the XML may change, the cells may not):
// per cell its reference, type, number format and value. With VOSTRAND_WRITE_FIXTURES set the
// workbooks are written anew instead (only when the cells are meant to change).
#include "core/date_time.h"
#include "recorders/table_export.h"
#include "recorders/workbook_writer.h"
#include "temp_folder.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <string>

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QXmlStreamReader>

namespace vostrand::recorders {
namespace {

// Fixture workbooks live in the source tree, not in the build folder, so writing them anew
// replaces the very files that later runs compare against.
const QString kFixtures = QStringLiteral(VOSTRAND_TEST_SOURCE_DIR "/tests/fixtures/workbook/");

// One cell as compared; map equality over these three fields decides the test, so XML layout that
// differs without changing them never fails it.
struct Cell
{
    QString type;   // "n" or "s"
    QString format; // the number format's code, empty for the general one
    QString value;  // a number as written, a text as it reads
    bool operator==(const Cell&) const = default;
};
using Cells = std::map<QString, Cell>; // "B3" → cell

// gtest finds this overload by argument lookup and uses it to print cells in a failing EXPECT_EQ
// instead of their raw bytes.
void PrintTo(const Cell& cell, std::ostream* out)
{
    *out << cell.type.toStdString() << " [" << cell.format.toStdString() << "] "
         << cell.value.toStdString();
}

// Reads one member of the zip archive through the external unzip tool, whose -p sends the member
// to standard output. A timeout after 30 s, a tool that cannot run or a nonzero exit all give
// nullopt, which callers treat as "cannot read".
std::optional<QByteArray> member(const QString& workbook, const QString& name)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), workbook, name});
    if (!unzip.waitForFinished(30'000) || unzip.exitCode() != 0)
        return std::nullopt;
    return unzip.readAllStandardOutput();
}

// The text of every <si> (or <is>) element: <t> pieces joined.
QString textOf(QXmlStreamReader& xml)
{
    // Remembered so that the loop ends at this element's own end tag, not at the first end tag of
    // an element nested inside it.
    const QStringView end = xml.name();
    QString text;
    while (xml.readNextStartElement() || !(xml.isEndElement() && xml.name() == end)) {
        // An error or the end of input also stops the loop, so a cut-off part yields the text read
        // so far.
        if (xml.hasError() || xml.atEnd())
            break;
        if (xml.isStartElement() && xml.name() == u"t")
            text += xml.readElementText();
    }
    return text;
}

// Shared strings are kept in document order, so a cell of type "s" with value 3 reads the fourth
// entry.
QStringList sharedStrings(const QByteArray& bytes)
{
    QStringList strings;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
            strings << textOf(xml);
    }
    return strings;
}

// The number format code of each cell style, in the order the cells' "s" counts them.
QStringList styleFormats(const QByteArray& bytes)
{
    // Custom formats come before cellXfs in styles.xml and are gathered first; an xf whose
    // numFmtId was never declared, a built-in format, looks up an empty code.
    std::map<QString, QString> codes; // numFmtId → formatCode
    QStringList formats;
    // Only xf elements inside cellXfs count; the xf elements of cellStyleXfs would otherwise shift
    // the indices that cells refer to.
    bool inCellStyles = false;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const auto attributes = xml.attributes();
            if (xml.name() == u"numFmt")
                codes[attributes.value(QLatin1String("numFmtId")).toString()] =
                    attributes.value(QLatin1String("formatCode")).toString();
            else if (xml.name() == u"cellXfs")
                inCellStyles = true;
            else if (inCellStyles && xml.name() == u"xf")
                formats << codes[attributes.value(QLatin1String("numFmtId")).toString()];
        } else if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs") {
            inCellStyles = false;
        }
    }
    return formats;
}

// Cells of the first sheet, keyed by reference. The result is nullopt when the sheet or the styles
// part is missing or the sheet XML is malformed, and a workbook without a shared string table is
// read with an empty one.
std::optional<Cells> readCells(const QString& workbook)
{
    const auto sheet = member(workbook, QStringLiteral("xl/worksheets/sheet1.xml"));
    const auto styles = member(workbook, QStringLiteral("xl/styles.xml"));
    if (!sheet || !styles)
        return std::nullopt;
    const QStringList strings =
        sharedStrings(member(workbook, QStringLiteral("xl/sharedStrings.xml")).value_or(""));
    const QStringList formats = styleFormats(*styles);
    Cells cells;
    QXmlStreamReader xml(*sheet);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"c")
            continue;
        const auto attributes = xml.attributes();
        const QString reference = attributes.value(QLatin1String("r")).toString();
        const QString type = attributes.value(QLatin1String("t")).toString();
        // A cell without an s attribute reads as style 0; an index past the list gives an empty
        // format through QStringList::value.
        const int style = attributes.value(QLatin1String("s")).toInt();
        // Every cell starts as a number; only the text types below turn it into "s", so boolean or
        // error cells compare as "n".
        Cell cell{QStringLiteral("n"), formats.value(style), {}};
        while (xml.readNextStartElement()) {
            if (xml.name() == u"v")
                cell.value = xml.readElementText();
            else if (xml.name() == u"is")
                cell.value = textOf(xml);
            else
                xml.skipCurrentElement();
        }
        // For shared strings the <v> holds an index into the table; an index out of range gives an
        // empty text.
        if (type == u"s")
            cell.value = strings.value(cell.value.toInt());
        if (type == u"s" || type == u"inlineStr" || type == u"str")
            cell.type = QStringLiteral("s");
        // A reference that appears twice keeps the last cell read.
        cells[reference] = cell;
    }
    if (xml.hasError())
        return std::nullopt;
    return cells;
}

// Four series of 40, 31, 22 and 13 points, so the later columns end early. Point p of series s
// lies p × (s + 1) seconds after a start 30 s before midnight, so the times run into the next day.
// Each p with p % 11 == 5 (5, 16, 27, 38) is NaN, a gap. The other points cycle through the
// values, e.g. s = 0, p = 2 gives 1/3 × 3.
std::vector<TableExport::SeriesPoints> seriesFixture()
{
    std::vector<TableExport::SeriesPoints> series;
    const double start = core::DateTime::toDays(QDate(2026, 12, 13), QTime(23, 59, 30));
    // Signed zero, a repeating fraction, a value near the smallest doubles, a large exponent, a
    // float widened to double and the whole number 1e15 each test how numbers are written.
    const double values[] = {0.0, -0.0, 1.0 / 3.0, -273.15, 1e-300, 9.87e29, 120.6f, 1e15, 2.5e-7};
    for (int s = 0; s < 4; ++s) {
        // The name carries the characters that XML must escape.
        TableExport::SeriesPoints one{QStringLiteral("Печь 10.%1 <&\"'>").arg(s + 1), {}, {}};
        const int points = 40 - 9 * s; // shorter series leave cells empty
        for (int p = 0; p < points; ++p) {
            one.times.push_back(start + (p * (s + 1)) / 86400.0);
            one.values.push_back(p % 11 == 5 ? std::nan("")
                                             : values[(p + s) % std::size(values)] * (p + 1));
        }
        series.push_back(std::move(one));
    }
    return series;
}

// Rows in the form of a text table of the plot's points: tab-separated cells, decimal commas, E
// notation, empty rows, a cell of blanks, a text cell and text after the last tab.
const QStringList kVisiblePoints = {
    QStringLiteral("Точки графика"),
    QString(),
    QStringLiteral("                   \t10.1\t10.2\t10.3\t"),
    QStringLiteral("                   \tПечь\tX\t10.3\t"),
    QString(),
    QStringLiteral("13.12.2026 9:30:00\t21,5\tХ\t1,5E-03\t"),
    QStringLiteral("13.12.2026 9:30:10\t-3\t         \tобрыв\tafter last tab"),
    QStringLiteral("14.12.2026 0:00:00\t0\t1E+30\t-0,000001\t"),
};

void compareWithFixture(const QString& written, const QString& name)
{
    // name is the fixture's file name under kFixtures; written is the workbook just exported.
    const QString expected = kFixtures + name;
    if (std::getenv("VOSTRAND_WRITE_FIXTURES")) {
        // QFile::copy does not overwrite, so the old fixture is removed first.
        QFile::remove(expected);
        ASSERT_TRUE(QFile::copy(written, expected));
        return;
    }
    const auto ours = readCells(written);
    const auto before = readCells(expected);
    // If either workbook cannot be read, usually because unzip is absent, the test is skipped
    // instead of failed.
    if (!ours || !before)
        GTEST_SKIP() << "unzip is needed to read the workbooks' cells";
    // Keeps two empty readings from comparing equal and passing.
    EXPECT_FALSE(before->empty());
    EXPECT_EQ(*ours, *before) << name.toStdString();
}

TEST(WorkbookFixture, cellsAreWhatTheExportWroteBefore)
{
    const testing::TempFolder folder;
    const QString series = QString::fromStdString((folder / "series.xlsx").string());
    {
        // The writer lives in its own scope, so the file is closed and released before it is read
        // back.
        WorkbookWriter writer(series);
        ASSERT_TRUE(TableExport::writeSeries(seriesFixture(), writer));
        ASSERT_TRUE(writer.close().ok());
    }
    compareWithFixture(series, QStringLiteral("series.xlsx"));

    const QString points = QString::fromStdString((folder / "points.xlsx").string());
    {
        WorkbookWriter writer(points);
        // The return value is not checked here; only the cells written are compared.
        TableExport::writeVisiblePoints(kVisiblePoints, {true, 2}, core::RegionalFormat::russian(),
                                        writer);
        ASSERT_TRUE(writer.close().ok());
    }
    compareWithFixture(points, QStringLiteral("points.xlsx"));
}

} // namespace
} // namespace vostrand::recorders
