// What a file view hands on: two Ctrl+clicks give the statistics box and a spectrum that opens
// in a new window; the tables exported as a workbook and saved as text; charts printed to PDF;
// the line dialog's selection statistics.
#include "core/lang.h"
#include "core/text_codec.h"
#include "main_window_fixture.h"
#include "recorders/recorder_station.h"
#include "recorders/ui/data_file_opener.h"
#include "recorders/ui/interval_analysis.h"
#include "recorders/ui/line_dialog.h"
#include "recorders/ui/recorder_chart.h"
#include "recorders/ui/recorder_printer.h"
#include "recorders/ui/recorder_window.h"
#include "recorders/ui/recorder_windows.h"
#include "recorders/ui/table_output.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QMdiArea>
#include <QRegularExpression>
#include <QTableView>

namespace vostrand::recorders::ui {
namespace {

using testing::ScriptedAsker;
using testing::waitUntil;

// The callback receives an empty shared line list at once, and renames and time-axis changes are
// ignored. The windows in these tests therefore get their data only from the files they open.
class NoLines : public RecorderStation
{
public:
    void readDataLines(LinesReady ready) override { ready(std::make_shared<const DataLines>()); }
    void renameSensor(const QString&, const QString&) override {}
    void setTimeAxisHours(int) override {}
};

// 100 records 10 s apart from 13.12.2026 8:00:00; sensor 1 is a sine of 8 periods per 64
// records around 20, sensor 2 a ramp.
QByteArray sineFile()
{
    // Each record is built as follows. First its one-based number. Then the time as 8:MM:SS with
    // two-digit minutes and seconds: k = 99 is 990 s, giving "8:16:30". Then sensor 1.1 with three
    // decimals and a comma separator, and sensor 1.2 as k. Each record ends in CR LF.
    QByteArray bytes;
    for (int k = 0; k < 100; ++k) {
        const int seconds = 10 * k;
        // 8 periods per 64 records makes one period 8 records, or 80 s at 10 s a record.
        const double sine = 20.0 + 2.0 * std::sin(2.0 * std::numbers::pi * 8.0 * k / 64.0);
        bytes += QByteArray::number(k + 1) +
                 " 13.12.2026 8:" + QByteArray::number(seconds / 60).rightJustified(2, '0') + ':' +
                 QByteArray::number(seconds % 60).rightJustified(2, '0') + " ^1.1 " +
                 QByteArray::number(sine, 'f', 3).replace('.', ',') + " ^1.2 " +
                 QByteArray::number(k) + "\r\n";
    }
    return bytes;
}

class RecorderOutputTest : public ::testing::Test
{
protected:
    // The data folder is the temporary folder. openDataFile records the path it is given and opens
    // it through the same opener, so a spectrum window also lands in opened. openDocument only
    // collects paths and returns true. The day file is written after these hooks are set.
    RecorderOutputTest()
    {
        frame.setCentralWidget(area);
        frame.resize(1200, 800);
        frame.show();
        RecorderEnvironment& environment = recorders.environment();
        environment.settings.dataFolder = dir();
        environment.openDataFile = [this](const QString& file) {
            spectrumOpened = file;
            opener.open(file, DataFileOpener::Mode::Dialog);
        };
        environment.openDocument = [this](const QString& file) {
            documents << file;
            return true;
        };
        // Windows are appended in the order the opener finishes them; openDay and the spectrum
        // test count on that order.
        QObject::connect(&opener, &DataFileOpener::opened,
                         [this](RecorderWindow* window) { opened.push_back(window); });
        testing::writeFileBytes(folder / "day.vst", sineFile().toStdString());
    }

    ~RecorderOutputTest() override { recorders.closeAll(); }

    QString dir() const { return QString::fromStdString(folder.path().string()); }
    QString path(const QString& name) const { return QDir(dir()).filePath(name); }

    // openDay remembers how many windows there were and waits for one more. It returns null if the
    // wait runs out, so callers must check the pointer before using it.
    RecorderWindow* openDay()
    {
        const std::size_t before = opened.size();
        opener.open(path(QStringLiteral("day.vst")), DataFileOpener::Mode::Dialog);
        EXPECT_TRUE(waitUntil([&] { return opened.size() > before; }));
        return opened.size() > before ? opened.back() : nullptr;
    }

    // Waits for the window's export or save to end; whether the file was written.
    static bool waitWritten(RecorderWindow& window)
    {
        bool written = false;
        bool ended = false;
        // This works only if finished is emitted after the connection is made, that is from the
        // event loop while waitUntil runs. The lambda holds references to these locals, so the
        // connection is removed before they go out of scope.
        const auto connection = QObject::connect(window.tableOutput(), &TableOutput::finished,
                                                 [&](const QString&, bool ok) {
                                                     written = ok;
                                                     ended = true;
                                                 });
        EXPECT_TRUE(waitUntil([&] { return ended; }));
        QObject::disconnect(connection);
        return written;
    }

    // Members are destroyed in reverse order, so the temporary folder outlives the windows and
    // files that refer to it.
    testing::TempFolder folder;
    QMainWindow frame;
    // The frame is the area's parent and deletes it; the constructor makes it the central widget.
    QMdiArea* area = new QMdiArea(&frame);
    core::Lang lang;
    ScriptedAsker asker;
    NoLines station;
    // recorders is declared after the area, language, asker and station it refers to, because
    // members are built in declaration order; the opener follows for the same reason.
    RecorderWindows recorders{*area, lang, asker, station, core::RegionalFormat::russian()};
    DataFileOpener opener{recorders};
    std::vector<RecorderWindow*> opened;
    QString spectrumOpened;
    QStringList documents;
};

TEST_F(RecorderOutputTest, twoMarksGiveTheResultBoxAndTheSpectrumOpensInANewWindow)
{
    // An empty bpf.ini in the data folder is enough for the spectrum to get its companion file;
    // the next test shows what happens without it.
    testing::writeFileBytes(folder / "bpf.ini", "");
    RecorderWindow* view = openDay();
    ASSERT_TRUE(view);
    // The statistics box is a question, and it is answered Yes; after that the spectrum file is
    // opened.
    asker.answer(QMessageBox::Yes);
    // Right to left: the last record first, then the first with a value.
    view->intervals()->mark(0, 99);
    EXPECT_TRUE(view->intervals()->hasPendingMark());
    // The second mark completes the interval, so no mark stays pending, even though it lies to the
    // left of the first.
    view->intervals()->mark(0, 1);
    EXPECT_FALSE(view->intervals()->hasPendingMark());

    ASSERT_EQ(asker.asked.size(), 1u);
    const QString text = asker.asked[0].text;
    EXPECT_EQ(asker.asked[0].caption, QStringLiteral("_Статистика выбранного интервала"));
    // The marks are at records 1 and 99, that is 10 s and 990 s, so dt = 980 s. The interval holds
    // the 99 records 1 through 99.
    EXPECT_TRUE(text.contains(QStringLiteral("_Время между метками dt = 980 c")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("по 99 точкам"))) << text.toStdString();
    // 64 is the largest power of two not above 99, so 64 of the points at 10 s apart go into the
    // transform.
    EXPECT_TRUE(text.contains(QStringLiteral(" N = 2^6 = 64, шаг по t = 10 c")))
        << text.toStdString();

    // The spectrum is named after the window caption with the prefix shown, and its companion
    // takes the same name with .ini.
    const QString spectrum = path(QStringLiteral("БПФ_Файл - day.vst"));
    EXPECT_EQ(spectrumOpened, spectrum);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("БПФ_Файл - day.ini"))));
    const auto lines = core::TextCodec::readLines(spectrum);
    ASSERT_TRUE(lines.result.ok);
    // The file has one line more than the 32 bins (half of N = 64) that its window reads.
    EXPECT_EQ(lines.lines.size(), 33);
    // The spectrum's own window reads its 32 bins (the rows shown come from the template,
    // empty here).
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 2; }));
    EXPECT_EQ(opened.back()->model().store().rows(), 32);
}

TEST_F(RecorderOutputTest, marksThatGiveNoIntervalOrNoCompanionSaySoAndOpenNothing)
{
    RecorderWindow* view = openDay();
    ASSERT_TRUE(view);
    // Two marks on the same record give no interval, only the one-point message.
    view->intervals()->mark(0, 5);
    view->intervals()->mark(0, 5);
    ASSERT_EQ(asker.asked.size(), 1u);
    EXPECT_EQ(asker.asked[0].text, lang.text(u"TChildForm.StatOnePoint"));

    // No "bpf.ini" in the data folder: the spectrum is there, its view file is not.
    view->intervals()->mark(0, 1);
    view->intervals()->mark(0, 50);
    ASSERT_EQ(asker.asked.size(), 2u);
    // This one is shown as a message, not a question.
    EXPECT_FALSE(asker.asked[1].question);
    EXPECT_TRUE(asker.asked[1].text.startsWith(lang.text(u"TChildForm.StatNoCompanion")));
    EXPECT_TRUE(asker.asked[1].text.contains(QStringLiteral("bpf.ini")));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("БПФ_Файл - day.vst"))));
    EXPECT_TRUE(spectrumOpened.isEmpty());

    // With the circular view set on the model, a single mark is refused at once and nothing stays
    // pending.
    view->model().view().circular = true;
    view->intervals()->mark(0, 1);
    EXPECT_EQ(asker.asked.back().text, lang.text(u"TChildForm.StatCircular"));
    EXPECT_FALSE(view->intervals()->hasPendingMark());
}

TEST_F(RecorderOutputTest, wholeTableIsExportedAsAWorkbookAndTheTemplateIsMentionedOnce)
{
    RecorderWindow* view = openDay();
    ASSERT_TRUE(view);
    view->showView(RecorderWindow::View::WholeTable);
    // The export action must be enabled in the whole-table view before it is triggered.
    ASSERT_TRUE(view->toolAction(QStringLiteral("TntToolButton2"))->isEnabled());
    // A template named but not there (a folder since removed) is no template the user set.
    recorders.environment().settings.exportTemplate = path(QStringLiteral("tmp/TrShablon.xlt"));
    // This export succeeds with no message: documents gets its first entry and the asker stays
    // empty.
    view->toolAction(QStringLiteral("TntToolButton2"))->trigger();
    EXPECT_TRUE(waitWritten(*view));
    EXPECT_TRUE(asker.asked.empty());
    // A template file of the user's own is not applied, and that is said once.
    testing::writeFileBytes(folder / "mine.xlt", "template");
    recorders.environment().settings.exportTemplate = path(QStringLiteral("mine.xlt"));
    // The template message comes only once over the two runs. Each successful export adds one
    // document, which makes three in all.
    for (int run = 0; run < 2; ++run) {
        view->toolAction(QStringLiteral("TntToolButton2"))->trigger();
        EXPECT_TRUE(waitWritten(*view));
    }
    ASSERT_EQ(documents.size(), 3);
    EXPECT_TRUE(documents[0].endsWith(QStringLiteral(".xlsx")));
    // More than 1000 bytes is a check that a workbook with content was written, not just an empty
    // file.
    EXPECT_GT(QFileInfo(documents[0]).size(), 1000);
    ASSERT_EQ(asker.asked.size(), 1u);
    EXPECT_EQ(asker.asked[0].text, lang.text(u"TChildForm.XlsTemplate"));

    // A folder that is not there: said, nothing opened.
    recorders.environment().settings.dataFolder = path(QStringLiteral("gone"));
    view->exportToWorkbook();
    // finished reports failure here, and no document is added.
    EXPECT_FALSE(waitWritten(*view));
    EXPECT_EQ(documents.size(), 3);
    EXPECT_TRUE(asker.asked.back().text.contains(lang.text(u"TChildForm.XlsNoFolder")))
        << asker.asked.back().text.toStdString();
}

TEST_F(RecorderOutputTest, saveAsksBeforeReplacingAndWritesAllSeriesAsTabText)
{
    RecorderWindow* view = openDay();
    ASSERT_TRUE(view);
    view->showView(RecorderWindow::View::WholeTable);
    testing::writeFileBytes(folder / "taken.txt", "old");
    QStringList offered;
    QStringList choices{path(QStringLiteral("taken.txt")), path(QStringLiteral("new"))};
    // Each call records the start name it was offered and hands out the queued choices in order,
    // then an empty string once none are left.
    recorders.environment().chooseSaveFile = [&](QWidget*, const QString&, const QString& start,
                                                 const QString&) {
        offered << start;
        return choices.isEmpty() ? QString() : choices.takeFirst();
    };
    // Refusing to replace makes the dialog come again; the second choice "new" is then written as
    // new.txt.
    asker.answer(QMessageBox::No); // keep "taken.txt": the dialog comes again
    view->saveAsText();
    EXPECT_TRUE(waitWritten(*view));
    ASSERT_EQ(offered.size(), 2);
    EXPECT_EQ(offered[0], path(QStringLiteral("Файл ")));
    EXPECT_TRUE(asker.asked[0].text.contains(QStringLiteral("taken.txt")));
    // The refused file keeps its old bytes.
    EXPECT_EQ(testing::readFileBytes(folder / "taken.txt"), "old");

    const auto lines = core::TextCodec::readLines(path(QStringLiteral("new.txt")));
    ASSERT_TRUE(lines.result.ok);
    // Two header lines, then one line per record.
    ASSERT_EQ(lines.lines.size(), 2 + 100);
    EXPECT_EQ(lines.lines[1], QStringLiteral("ДатаВремя\tY\tДатаВремя\tY\t"));
    // The first record holds null points: their time and the value the table shows for them.
    EXPECT_EQ(lines.lines[2], QStringLiteral("13.12.2026 8:00:00\t20\t13.12.2026 8:00:00\t0\t"))
        << lines.lines[2].toStdString();
    // Field 2 onward is the second series: record 99 at 990 s is 8:16:30, with ramp value 99.
    EXPECT_EQ(lines.lines[101].section(QLatin1Char('\t'), 2),
              QStringLiteral("13.12.2026 8:16:30\t99\t"));
}

TEST_F(RecorderOutputTest, chartsPrintedToPdfGiveOnePageEach)
{
    RecorderWindow* first = openDay();
    RecorderWindow* second = openDay();
    ASSERT_TRUE(first && second);
    const QString pdf = path(QStringLiteral("charts.pdf"));
    // Both windows show the same file; one page is expected per chart.
    ASSERT_TRUE(RecorderPrinter::chartsToPdf({first->chart(), second->chart()}, pdf,
                                             QMarginsF(10, 10, 10, 10)));
    const std::string bytes = testing::readFileBytes(folder / "charts.pdf");
    ASSERT_GT(bytes.size(), 1000u);
    const QString text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // The bytes are read as Latin-1 text. \b after "Page" rules out "/Pages", since an "s" follows
    // with no word boundary.
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b"))), 2);
}

TEST_F(RecorderOutputTest, lineDialogSelectionStatisticsInItsCaption)
{
    RecorderWindow* view = openDay();
    ASSERT_TRUE(view);
    // The dialog is opened on series 1, the ramp.
    LineDialog dialog(view->model(), 1, 0, recorders.environment());
    QItemSelectionModel* selection = dialog.table()->selectionModel();
    // Rows 0..4 of the ramp: the first record's null point is no value, then 1..4.
    for (int row = 0; row < 5; ++row)
        selection->select(dialog.table()->model()->index(row, 1), QItemSelectionModel::Select);
    dialog.showSelectionStatistics();
    // The values 1..4 have a mean of 2.5. The population deviation is sqrt(((1.5²+0.5²)·2)/4) =
    // sqrt(1.25) ≈ 1.118; the sample deviation would be 1.291. Both are shown with a comma and in
    // E notation with three decimals.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Среднее 2,500E+00 Ср.кв.откл. 1,118E+00"))
        << dialog.windowTitle().toStdString();
}

} // namespace
} // namespace vostrand::recorders::ui
