// Data files opened into file views: rows from the lines, a names file or the view companion,
// the labels file taken once, the companion written on close and read back exactly; and the
// layouts of live recorders restored around the ones already open.
#include "core/ini_document.h"
#include "core/lang.h"
#include "core/text_codec.h"
#include "lines_on_hand.h"
#include "main_window_fixture.h"
#include "recorders/recorder_layout_store.h"
#include "recorders/ui/data_file_opener.h"
#include "recorders/ui/recorder_chart.h"
#include "recorders/ui/recorder_list_view.h"
#include "recorders/ui/recorder_persistence.h"
#include "recorders/ui/recorder_window.h"
#include "recorders/ui/recorder_windows.h"
#include "recorders/ui/visible_points_text.h"
#include "recorders/ui/whole_table_view.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QScrollBar>

namespace vostrand::recorders::ui {
namespace {

using testing::LinesOnHand;
using testing::ScriptedAsker;
using testing::waitUntil;

// `count` records a minute apart from 10.12.2026 8:00, `sensors` groups each; with setpoints
// every group has T and SP, else T alone.
QByteArray dataFile(int count, int sensors, bool setpoints)
{
    QByteArray bytes;
    for (int k = 0; k < count; ++k) {
        // Record k gets number k + 1, and its time is 8 plus k / 60 hours and k % 60 minutes. For
        // example, k = 61 gives "62 10.12.2026 9:01:00".
        QByteArray line = QByteArray::number(k + 1) + " 10.12.2026 " +
                          QByteArray::number(8 + k / 60) + ':' +
                          QByteArray::number(k % 60).rightJustified(2, '0') + ":00";
        for (int s = 1; s <= sensors; ++s) {
            // Each value swings ±20 about 100·s, so the setpoint 100·s sits at the centre of its
            // curve; sensor 2 stays within 80..120.
            const double value = 100.0 * s + 20.0 * std::sin(k / 8.0 + s);
            // Values as the regional format writes them: a decimal comma.
            line += " ^1." + QByteArray::number(s) + ' ' +
                    QByteArray::number(value, 'f', 1).replace('.', ',');
            if (setpoints)
                line += ' ' + QByteArray::number(100 * s);
        }
        bytes += line + "\r\n";
    }
    return bytes;
}

std::vector<qint16> icons(const RecorderModel& model)
{
    std::vector<qint16> made;
    for (const RecorderRow& row : model.rows())
        made.push_back(row.icon);
    return made;
}

class FileViewTest : public ::testing::Test
{
protected:
    FileViewTest()
    {
        // The frame is shown so windows get real geometry. The status sink keeps the last text of
        // each kind, and the opened and failed handlers set what openAndWait polls for.
        frame.setCentralWidget(area);
        frame.resize(1200, 800);
        frame.show();
        recorders.setStatusSink(
            [this](core::StatusKind kind, const QString& text) { status[kind] = text; });
        QObject::connect(&opener, &DataFileOpener::opened,
                         [this](RecorderWindow* window) { lastOpened = window; });
        QObject::connect(&opener, &DataFileOpener::failed,
                         [this](const QString&, const QString& message) { lastFailure = message; });
    }

    // Closes every window while the area, asker and station it was built on are still alive. These
    // members are destroyed only after this body has run.
    ~FileViewTest() override { recorders.closeAll(); }

    QString path(const char* name) const
    {
        return QString::fromStdString((folder / name).string());
    }

    void write(const char* name, const QByteArray& bytes) const
    {
        testing::writeFileBytes(folder / name, bytes.toStdString());
    }

    // Opens and waits until the window shows the file's points; null when it gave no window.
    RecorderWindow* openAndWait(const QString& file,
                                DataFileOpener::Mode mode = DataFileOpener::Mode::Preset)
    {
        // Both outcomes are cleared first, so a result left from an earlier open cannot end the
        // wait.
        lastOpened = nullptr;
        lastFailure.clear();
        opener.open(file, mode);
        EXPECT_TRUE(waitUntil([&] { return lastOpened || !lastFailure.isEmpty(); }));
        return lastOpened;
    }

    void closeAndWait(RecorderWindow* window)
    {
        // The count is polled rather than read at once, because the window leaves the list only
        // some time after close.
        const int before = recorders.count();
        window->close();
        waitUntil([&] { return recorders.count() < before; });
    }

    QByteArray companionBytes(const char* name) const
    {
        // The companion is parsed and serialised again, so comparisons are made on the document as
        // written key by key.
        const core::IniFileRead read = core::IniDocument::read(path(name));
        EXPECT_TRUE(read.document) << name;
        return read.document ? read.document->serialise() : QByteArray();
    }

    testing::TempFolder folder;
    QMainWindow frame;
    // The frame is the area's parent and owns it; the pointer is never deleted here.
    QMdiArea* area = new QMdiArea(&frame);
    core::Lang lang;
    ScriptedAsker asker;
    LinesOnHand station;
    RecorderWindows recorders{*area, lang, asker, station, core::RegionalFormat::russian()};
    // Built from path(), which needs folder; folder is declared earlier, so it is already
    // constructed when this initialiser runs.
    QString configFile = path("VostrandNet.ini");
    // The persistence helper and the opener take recorders, so they must be declared after it.
    RecorderPersistence persistence{recorders, configFile};
    DataFileOpener opener{recorders};
    std::map<core::StatusKind, QString> status;
    RecorderWindow* lastOpened = nullptr;
    QString lastFailure;
};

TEST_F(FileViewTest, aFileComesBackExactlyAsItWasClosed)
{
    write("day.vst", dataFile(90, 2, true));
    RecorderWindow* view = openAndWait(path("day.vst"));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->windowTitle(), QStringLiteral("day.vst"));
    EXPECT_EQ(status[core::StatusKind::Activity], QStringLiteral("day.vst"));
    // Measured values and setpoints, no power: the file has none.
    const qint16 t = RecorderRow::kNeutralIcon;
    const qint16 sp = RecorderRow::kSetpointIcon;
    EXPECT_EQ(icons(view->model()), (std::vector<qint16>{t, sp, t, sp}));
    // With no names file, row 2 (sensor 2's measured value) takes its caption from its address.
    EXPECT_EQ(view->model().row(2).caption, QStringLiteral("Датчик 1.2"));
    EXPECT_EQ(view->model().store().rows(), 90);
    EXPECT_GT(view->model().store().column(2).pointCount(), 0);
    EXPECT_FALSE(view->model().view().placement.right); // 4 series: the list below

    // The user changes what the window shows.
    RecorderModel& model = view->model();
    model.row(1).checked = true;
    model.style(1).active = true;
    model.style(0).colour = 0x3366CC;
    model.style(0).width = model.style(0).normalWidth = 3;
    model.style(2).rightAxis = true;
    model.style(3).dotted = true;
    model.store().column(0).setLabel(10, QStringLiteral("загрузка"));
    model.view().chartTitle = QStringList{QStringLiteral("Обжиг"), QStringLiteral("партия 7")};
    model.view().leftAxis = {60.0, 140.0};
    model.view().options.set(WindowOption::DrawAllPoints, true);
    // The window is told about the edited rows and view, so the close below writes the changed
    // model.
    view->rowsRebuilt();
    view->viewChanged();
    view->model().view().frame = WindowFrame{30, 20, 760, 520, false};
    view->applyFrame();
    // The rows are copied before closing, so the comparison does not depend on the closed window.
    const std::vector<RecorderRow> rows = model.rows();
    closeAndWait(view);
    const QByteArray written = companionBytes("day.ini");
    EXPECT_TRUE(written.contains("Caption=day.vst"));
    // The companion is written through the text codec, so the Cyrillic label is compared in
    // encoded form.
    EXPECT_TRUE(written.contains(core::TextCodec::encode(u"LabelTxt0=загрузка")));

    RecorderWindow* again = openAndWait(path("day.vst"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->windowTitle(), QStringLiteral("day.vst"));
    EXPECT_EQ(again->model().rows(), rows);
    EXPECT_EQ(again->model().style(0).colour, 0x3366CCu);
    EXPECT_EQ(again->model().style(0).normalWidth, 3);
    EXPECT_TRUE(again->model().style(1).active);
    EXPECT_TRUE(again->model().style(2).rightAxis);
    EXPECT_TRUE(again->model().style(3).dotted);
    EXPECT_EQ(again->model().labelsOf(0),
              (std::vector<PointLabel>{{10, QStringLiteral("загрузка")}}));
    EXPECT_EQ(again->model().view().leftAxis, (AxisRange{60.0, 140.0}));
    EXPECT_TRUE(again->model().view().options.test(WindowOption::DrawAllPoints));
    EXPECT_EQ(again->model().view().frame, (WindowFrame{30, 20, 760, 520, false}));

    // A look for a person: VOSTRAND_TEST_SHOTS names a folder for the picture.
    const QString shots = qEnvironmentVariable("VOSTRAND_TEST_SHOTS");
    if (!shots.isEmpty()) {
        QApplication::processEvents();
        frame.grab().save(QDir(shots).filePath(QStringLiteral("file_view_reopened.png")));
    }

    // Closed again unchanged, it writes the same companion, key by key.
    closeAndWait(again);
    // Compared as std::string so a mismatch prints both texts.
    EXPECT_EQ(companionBytes("day.ini").toStdString(), written.toStdString());
}

TEST_F(FileViewTest, namesFileGivesTheRowsAndTheLabelsFileIsTakenOnce)
{
    write("shift.vst", dataFile(30, 5, false));
    // Address 01.2 is matched as row address 1.2. The unit "°C" on the first line becomes the left
    // axis title.
    write("shift.nm", core::TextCodec::encode(u"+01.1/Печь 1/°C/\r\n01.2/Печь 2/K\r\n"
                                              u"1.3/Печь 3\r\n1.4/Печь 4\r\n1.5/Печь 5\r\n"));
    // One label at point 4 on Series1; it lands on row 1.
    write("shift.lab", "[Series1]\r\nLCount=1\r\nLabelInd0=4\r\nLabelTxt0=start\r\n");
    RecorderWindow* view = openAndWait(path("shift.vst"), DataFileOpener::Mode::Dialog);
    ASSERT_TRUE(view);
    // Dialog mode prefixes the title with "Файл - ", while Preset mode shows the bare file name.
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Файл - shift.vst"));
    ASSERT_EQ(view->model().rowCount(), 5);
    EXPECT_EQ(view->model().row(1).caption, QStringLiteral("Печь 2"));
    EXPECT_EQ(view->model().row(1).address, QStringLiteral("1.2"));
    EXPECT_EQ(view->model().view().leftAxisTitle, QStringLiteral("°C"));
    EXPECT_TRUE(view->model().view().placement.right); // 5 series: the list beside
    const std::vector<PointLabel> label = {{4, QStringLiteral("start")}};
    EXPECT_EQ(view->model().labelsOf(1), label);
    // The labels file is deleted once read, so on the next open the label comes only from the
    // companion.
    EXPECT_FALSE(QFileInfo::exists(path("shift.lab")));
    closeAndWait(view);

    // The second time the label comes from the companion, once.
    RecorderWindow* again = openAndWait(path("shift.vst"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->model().labelsOf(1), label);
    EXPECT_EQ(again->model().row(1).caption, QStringLiteral("Печь 2"));
}

TEST_F(FileViewTest, aBigFileShowsItsFirstLinesBeforeTheWholeFileAndThenAllOfIt)
{
    // More than the first megabyte that is drawn at once: lines a second apart.
    QByteArray bytes;
    const QDateTime start(QDate(2026, 12, 10), QTime(8, 0));
    int count = 0;
    // Lines a second apart are added until the file passes 3 MB, so the first part drawn is
    // smaller than the whole.
    while (bytes.size() < 3 * 1024 * 1024) {
        QByteArray line =
            QByteArray::number(count + 1) + ' ' +
            start.addSecs(count).toString(QStringLiteral("dd.MM.yyyy H:mm:ss")).toLatin1();
        for (int s = 1; s <= 4; ++s)
            line += " ^1." + QByteArray::number(s) + ' ' + QByteArray::number(s * 10 + count % 7) +
                    ",5 " + QByteArray::number(s * 100);
        bytes += line + "\r\n";
        ++count;
    }
    write("big.vst", bytes);
    qint64 firstRows = -1;
    bool openedBefore = false;
    // Records how many rows the first look had and whether the full open had already been
    // reported.
    QObject::connect(&opener, &DataFileOpener::firstPoints, [&](RecorderWindow* window) {
        firstRows = window->model().store().rows();
        openedBefore = lastOpened != nullptr;
    });
    RecorderWindow* view = openAndWait(path("big.vst"));
    ASSERT_TRUE(view);
    // Eight rows: four sensors, each with a setpoint.
    EXPECT_EQ(view->model().rowCount(), 8);
    EXPECT_EQ(view->model().store().rows(), count);
    // The first look may be overtaken by the whole file on a busy machine; when it shows, it
    // shows the first lines only and comes first.
    if (firstRows >= 0) {
        EXPECT_GT(firstRows, 0);
        EXPECT_LT(firstRows, count);
        EXPECT_FALSE(openedBefore);
    }
}

TEST_F(FileViewTest, aFileWithoutLinesOrThatCannotBeReadGivesNoWindow)
{
    write("empty.vst", "");
    // An empty file and a missing one both fail with a message naming the file, and neither leaves
    // a window.
    for (const char* name : {"empty.vst", "missing.vst"}) {
        EXPECT_FALSE(openAndWait(path(name))) << name;
        EXPECT_TRUE(lastFailure.contains(QString::fromLatin1(name))) << name;
        waitUntil([&] { return recorders.count() == 0; });
        EXPECT_EQ(recorders.count(), 0) << name;
    }
    // A message containing "нет данных" went to the asker; no companion is written for the empty
    // file.
    EXPECT_TRUE(asker.wasAsked(QStringLiteral("нет данных")));
    EXPECT_FALSE(QFileInfo::exists(path("empty.ini")));
}

TEST_F(FileViewTest, theToolsShowTheTablesInPlaceOfTheChart)
{
    write("day.vst", dataFile(40, 2, false));
    RecorderWindow* view = openAndWait(path("day.vst"));
    ASSERT_TRUE(view);
    // Buttons 8, 7 and 9 switch to the whole table, the visible points and the chart. Button 8 is
    // disabled while its table is shown.
    view->toolAction(QStringLiteral("TntToolButton8"))->trigger();
    EXPECT_EQ(view->shownView(), RecorderWindow::View::WholeTable);
    // One table row per data line: 40.
    EXPECT_EQ(view->wholeTable()->model()->rowCount(), 40);
    EXPECT_FALSE(view->toolAction(QStringLiteral("TntToolButton8"))->isEnabled());
    view->toolAction(QStringLiteral("TntToolButton7"))->trigger();
    EXPECT_EQ(view->shownView(), RecorderWindow::View::VisiblePoints);
    EXPECT_TRUE(view->visiblePointsText()->toPlainText().startsWith(lang.text(u"PixOfGra")));
    view->toolAction(QStringLiteral("TntToolButton9"))->trigger();
    EXPECT_EQ(view->shownView(), RecorderWindow::View::Chart);
}

// A maximised view of many sensors keeps its list and its chart in sight when the main
// window shrinks to its smallest size, 1024x700, which leaves the windows' area 561x620 beside
// the sensor list.
TEST_F(FileViewTest, aMaximisedViewOfManySensorsFitsTheSmallestWindow)
{
    // The window is maximised at a large size first, then the frame shrinks to the 561x620 area
    // named above.
    frame.resize(1920, 1080);
    write("day.vst", dataFile(40, 18, true));
    RecorderWindow* view = openAndWait(path("day.vst"));
    ASSERT_TRUE(view);
    view->showMaximized();
    QApplication::processEvents();
    frame.resize(561, 620);
    QApplication::processEvents();

    EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());
    const QRect seen = area->viewport()->rect();
    // A widget is in sight when it is visible and its whole rectangle, mapped into viewport
    // coordinates, lies inside the viewport.
    const auto inSight = [&](const QWidget* widget) {
        return widget->isVisible() &&
               seen.contains(QRect(widget->mapTo(area->viewport(), QPoint()), widget->size()));
    };
    EXPECT_TRUE(inSight(view->list()));
    // Names give way to values and units rather than a scroll bar across the rows.
    EXPECT_TRUE(waitUntil([&] { return !view->list()->horizontalScrollBar()->isVisible(); }, 2000));
    EXPECT_TRUE(inSight(view->chart()));
}

std::vector<int> sorted(std::vector<int> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

TEST_F(FileViewTest, storedLayoutsComeBackAroundTheRecordersAlreadyOpen)
{
    const RecorderLayoutStore store(configFile);
    std::vector<std::unique_ptr<RecorderModel>> made;
    // Layouts for recorders 2, 5 and 7 are stored, and recorder 5 is opened by hand from its
    // stored layout.
    for (const int number : {2, 5, 7}) {
        made.push_back(std::make_unique<RecorderModel>(number));
        made.back()->view().caption = QStringLiteral("Самописец %1").arg(number);
    }
    ASSERT_TRUE(store.save({made[0].get(), made[1].get(), made[2].get()}).ok);
    ASSERT_TRUE(recorders.openRecorder(store.load(5, {})));

    std::vector<int> restored;
    for (RecorderWindow* window : persistence.restoreLayouts())
        restored.push_back(window->number());
    // Only the recorders not already open are restored. A second restore finds none left.
    EXPECT_EQ(restored, (std::vector<int>{2, 7}));
    EXPECT_EQ(sorted(recorders.liveNumbers()), (std::vector<int>{2, 5, 7}));
    EXPECT_TRUE(persistence.restoreLayouts().empty()); // all open now
}

TEST_F(FileViewTest, closingAStoredRecorderForgetsOnlyIt)
{
    const RecorderLayoutStore store(configFile);
    std::vector<std::unique_ptr<RecorderModel>> made;
    for (const int number : {1, 4, 6})
        made.push_back(std::make_unique<RecorderModel>(number));
    ASSERT_TRUE(store.save({made[0].get(), made[1].get(), made[2].get()}).ok);
    ASSERT_EQ(persistence.restoreLayouts().size(), 3u);
    // With persistence armed, closing recorder 4 while the asker answers Yes removes only its
    // stored layout.
    persistence.arm();

    asker.answer(QMessageBox::Yes);
    for (RecorderWindow* window : recorders.windows()) {
        if (window->number() == 4)
            closeAndWait(window);
    }
    EXPECT_EQ(sorted(recorders.liveNumbers()), (std::vector<int>{1, 6}));
    EXPECT_EQ(store.storedNumbers().size(), 2u);
    EXPECT_EQ(sorted(store.storedNumbers()), (std::vector<int>{1, 6}));

    // Saved from what is open, restored the next time polling starts.
    ASSERT_TRUE(persistence.saveLayouts().ok);
    recorders.closeAll();
    waitUntil([&] { return recorders.count() == 0; });
    EXPECT_EQ(persistence.restoreLayouts().size(), 2u);
}

} // namespace
} // namespace vostrand::recorders::ui
