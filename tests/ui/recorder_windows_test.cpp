// The recorder windows over a main window polling a simulated 4-channel controller: a live
// recorder fed pass by pass, a zoom kept across passes, renaming into the sensor table, closing
// with its question, and the commands over three recorders.
#include "core/sensor_address.h"
#include "main_window_fixture.h"
#include "recorders/acquisition_recorder_station.h"
#include "recorders/ui/recorder_chart.h"
#include "recorders/ui/recorder_list_view.h"
#include "recorders/ui/recorder_window.h"
#include "recorders/ui/recorder_windows.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>

namespace vostrand::recorders::ui {
namespace {

using testing::ScriptedAsker;
using testing::SimulatedController;
using testing::waitUntil;
using testing::WindowRig;

// Delivers the event synchronously through sendEvent, so the chart's handler has run before this
// returns and the test can read the model on the next line; `button` is the button that changed,
// `buttons` the ones held during the event, so a drag move passes NoButton with RightButton held.
void mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
           Qt::MouseButtons buttons, Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, keys);
    QApplication::sendEvent(widget, &event);
}

// Each test starts with a main window on the simulated controller's station, polling running and
// at least one pass published, so a recorder opened at once already has a snapshot to show.
class RecorderWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The controller builds its station inside the rig's data folder; started() is checked
        // because opening can fail, and every test needs a live main window.
        rig.open(controller.station(rig.dataFolder()));
        ASSERT_TRUE(rig.started());
        // The main window's own recorder windows, fed with every snapshot it shows.
        recorders = &rig.window->recorderWindows();
        // Polling must start before the wait, since pass() only rises when the acquisition
        // publishes new snapshots.
        rig.acquisition->startPolling();
        ASSERT_TRUE(waitForPasses(1));
    }

    // Closes every recorder so windows and their numbering do not carry over into the next test.
    void TearDown() override { recorders->closeAll(); }

    // Reads passCounter from the newest snapshot, or 0 before any exists, so a wait can be set up
    // before the first pass arrives.
    int pass() const
    {
        const auto snapshot = rig.acquisition->lastSnapshot();
        return snapshot ? snapshot->passCounter : 0;
    }

    bool waitForPasses(int count)
    {
        // The target is relative to the current counter: at pass 5 with count 2 it waits until 7;
        // after 20000 ms it gives up and returns false.
        const int until = pass() + count;
        return waitUntil([&] { return pass() >= until; }, 20000);
    }

    // Members are built in declaration order, and `asker` must exist before `rig` because the rig
    // takes it by reference.
    SimulatedController controller;
    ScriptedAsker asker;
    WindowRig rig{asker};
    RecorderWindows* recorders = nullptr;
};

TEST_F(RecorderWindowsTest, aLiveRecorderIsFedAndKeepsAZoomAcrossPasses)
{
    // The first recorder opened in a fresh window set gets number 1, and its title carries that
    // number.
    RecorderWindow* window = recorders->openLiveRecorderOfActiveSensors();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->number(), 1);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Самописец 1"));
    const RecorderModel& model = window->model();
    // One row per simulated channel; row index 3 carries address "1.4".
    ASSERT_EQ(model.rowCount(), SimulatedController::kChannels);
    EXPECT_EQ(model.row(3).address, QStringLiteral("1.4"));

    ASSERT_TRUE(waitForPasses(3));
    // Waits until column 0 holds at least one valid point; 1 << 30 is just an end far past any row
    // count.
    ASSERT_TRUE(waitUntil([&] { return model.store().column(0).range(0, 1 << 30).valid(); }));
    // The simulator's channels move around 100, 200, 300 and 400.
    const MinMaxPyramid::Range fourth = model.store().column(3).range(0, model.store().rows());
    EXPECT_NEAR(fourth.min, 400.0, 2.0);
    EXPECT_FALSE(model.row(0).valueText.isEmpty());
    EXPECT_EQ(model.row(0).unitsText, QString()); // the station's sensors have no unit text

    // A frame dragged with the right button: the view stays while points keep coming.
    RecorderChart* chart = window->chart();
    const QRect rect = chart->axisRect()->rect();
    // The frame spans the middle three fifths of the plot area: with a width of 500, it runs from
    // 100 px right of the left edge to 100 px left of the right edge, and from 10 px below the top
    // to 10 px above the bottom.
    const QPoint from = rect.topLeft() + QPoint(rect.width() / 5, 10);
    const QPoint to = rect.bottomRight() - QPoint(rect.width() / 5, 10);
    mouse(chart, QEvent::MouseButtonPress, from, Qt::RightButton, Qt::RightButton);
    mouse(chart, QEvent::MouseMove, to, Qt::NoButton, Qt::RightButton);
    mouse(chart, QEvent::MouseButtonRelease, to, Qt::RightButton, Qt::NoButton);
    // Captured right after the release, so the later comparison shows the range did not move while
    // more passes arrived.
    const AxisRange zoomed = model.view().timeAxis;
    EXPECT_FALSE(model.view().autoscroll); // the tape no longer follows
    const qint64 rows = model.store().rows();
    ASSERT_TRUE(waitForPasses(2));
    // New rows keep arriving while the zoomed view stays put.
    EXPECT_GT(model.store().rows(), rows);
    EXPECT_EQ(model.view().timeAxis, zoomed);
    // A double click undoes the zoom.
    QMouseEvent twice(QEvent::MouseButtonDblClick, rect.center(), chart->mapToGlobal(rect.center()),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // After the double click the time axis is wider than the zoomed frame.
    QApplication::sendEvent(chart, &twice);
    EXPECT_LT(zoomed.width(), model.view().timeAxis.width());
}

TEST_F(RecorderWindowsTest, aNewRecorderIsFilledFromTheLinesAlreadyRecorded)
{
    // Three passes are recorded before the recorder exists, so its rows come from the fill rather
    // than from live passes.
    ASSERT_TRUE(waitForPasses(3));
    RecorderWindow* window = recorders->openLiveRecorderOfActiveSensors();
    ASSERT_TRUE(window);
    // The lines recorded before it was made arrive with its fill, not pass by pass.
    ASSERT_TRUE(waitUntil([&] { return window->model().store().rows() >= 3; }));
    const SeriesColumn& first = window->model().store().column(0);
    EXPECT_TRUE(SeriesColumn::isNullPoint(first.value(0))); // every series starts with one
    // The second point holds a real value, not the null point.
    EXPECT_FALSE(std::isnan(first.value(1)));
    // No pass shows twice: the times keep rising.
    ASSERT_TRUE(waitForPasses(2));
    const auto& times = window->model().store().times();
    // adjacent_find returns the first pair where the later time is not greater; end() means the
    // times rise strictly, so no pass arrived both through the fill and live.
    EXPECT_TRUE(std::adjacent_find(times.begin(), times.end(),
                                   [](double a, double b) { return b <= a; }) == times.end());
}

TEST_F(RecorderWindowsTest, renamingARowNamesTheSensorInTheTable)
{
    RecorderWindow* window = recorders->openLiveRecorderOfActiveSensors();
    ASSERT_TRUE(window);
    QAbstractItemModel* rows = window->list()->model();
    // The underscore makes the panel warn, and the row's caption gets a space instead.
    rows->setData(rows->index(1, 0), QStringLiteral("Свод_печи"), Qt::EditRole);
    EXPECT_TRUE(asker.wasAsked(QStringLiteral("запрещен")));
    EXPECT_EQ(window->model().row(1).caption, QStringLiteral("Свод печи"));
    // The rename goes through the acquisition, so the wait lasts until a published snapshot shows
    // sensor 1 under the new name.
    ASSERT_TRUE(waitUntil([&] {
        const auto snapshot = rig.acquisition->lastSnapshot();
        return snapshot && snapshot->sensors.at(1).Name == QStringLiteral("Свод печи");
    }));
}

TEST_F(RecorderWindowsTest, closingALiveRecorderAsksFirst)
{
    RecorderWindow* window = recorders->openLiveRecorderOfActiveSensors();
    ASSERT_TRUE(window);
    int forgotten = 0;
    // Records the number of the recorder that is removed; it stays 0 while the window lives.
    recorders->setOnForget([&](int number) { forgotten = number; });
    // Scripted answers are used up in order, one per close: the first close is refused and the
    // window stays.
    asker.answer(QMessageBox::No);
    window->close();
    EXPECT_TRUE(asker.wasAsked(QStringLiteral("Удаление самописца")));
    EXPECT_EQ(recorders->count(), 1);
    asker.answer(QMessageBox::Yes);
    window->close();
    EXPECT_TRUE(waitUntil([&] { return recorders->count() == 0; }));
    EXPECT_EQ(forgotten, 1);
}

TEST_F(RecorderWindowsTest, threeRecordersSynchroniseTileCascadeAndList)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(recorders->openLiveRecorderOfActiveSensors());
    // With recorders 1 and 3 open the next one is 2.
    recorders->windows()[1]->closeWithoutAsking();
    // Closing the window at index 1 (recorder 2) without a question leaves numbers 1 and 3, so the
    // next recorder takes the lowest free number, 2.
    ASSERT_TRUE(waitUntil([&] { return recorders->count() == 2; }));
    RecorderWindow* second = recorders->openLiveRecorderOfActiveSensors();
    EXPECT_EQ(second->number(), 2);
    const std::vector<RecorderWindow*> windows = recorders->windows();
    ASSERT_EQ(windows.size(), 3u);

    QMdiArea* area = rig.window->mdiArea();
    // synchronise takes its range from the active window, so the first window is activated and
    // given a range of width 0.25.
    area->setActiveSubWindow(windows[0]);
    windows[0]->model().view().timeAxis = {46000.0, 46000.25};
    recorders->synchronise();
    // Every recorder now shows the same range, including the two that were not active.
    for (RecorderWindow* window : windows)
        EXPECT_EQ(window->model().view().timeAxis, (AxisRange{46000.0, 46000.25}));
    EXPECT_FALSE(windows[1]->model().view().timePanelShown);
    // Synchronising also changes the station's time-axis setting, which reaches the snapshot only
    // after the acquisition republishes it, so this waits.
    EXPECT_TRUE(
        waitUntil([&] { return rig.acquisition->lastSnapshot()->settings.timeAxisHours() == 6; }));

    recorders->tile(); // stacked: the settings' default adds windows vertically
    EXPECT_EQ(windows[0]->width(), windows[1]->width());
    // Stacked windows: the first window's bottom edge lies above the second's top edge.
    EXPECT_LT(windows[0]->geometry().bottom(), windows[1]->geometry().top() + 1);
    recorders->cascade();
    EXPECT_FALSE(recorders->isTiled());

    QMenu* list = recorders->windowListMenu();
    // The list menu fills its actions on aboutToShow, so the signal is emitted by hand before
    // counting them.
    emit list->aboutToShow();
    ASSERT_EQ(list->actions().size(), 3);
    // Triggering the third entry activates the third sub-window of the MDI area.
    list->actions().at(2)->trigger();
    EXPECT_EQ(area->activeSubWindow(), area->subWindowList().at(2));
}

TEST_F(RecorderWindowsTest, synchronisingAFileViewOrNothingTellsWhy)
{
    // With no recorder open there is nothing to synchronise, so the user is told why instead.
    recorders->synchronise();
    EXPECT_TRUE(asker.wasAsked(QStringLiteral("только у самописцев")));
}

} // namespace
} // namespace vostrand::recorders::ui
