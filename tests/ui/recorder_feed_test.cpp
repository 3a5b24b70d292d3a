// The recorder windows fed snapshots made by hand: the data-file rollover, economy mode, a file
// view with its doubled-gap question, the sensor list's keys and a recorder of 16,320 series.
#include "core/lang.h"
#include "core/text_codec.h"
#include "lines_on_hand.h"
#include "main_window_fixture.h"
#include "recorders/ui/recorder_list_view.h"
#include "recorders/ui/recorder_window.h"
#include "recorders/ui/recorder_windows.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMainWindow>
#include <QMdiArea>
#include <QMouseEvent>

namespace vostrand::recorders::ui {
namespace {

using testing::LinesOnHand;
using testing::ScriptedAsker;
using testing::waitUntil;

RecorderRow rowOf(const QString& caption, const QString& address)
{
    RecorderRow row;
    row.caption = row.secondName = caption;
    row.address = address;
    return row;
}

class RecorderFeedTest : public ::testing::Test
{
protected:
    RecorderFeedTest()
    {
        frame.setCentralWidget(area);
        frame.resize(1200, 800);
        frame.show();
        recorders.setStatusSink(
            [this](core::StatusKind kind, const QString& text) { status[kind] = text; });
    }

    ~RecorderFeedTest() override { recorders.closeAll(); }

    // A pass of `devices` x `channels` sensors; every value is `value`.
    acquisition::SnapshotPtr pass(int number, const QString& file, float value, int devices = 1,
                                  int channels = 4)
    {
        auto snapshot = std::make_shared<acquisition::StationSnapshot>();
        snapshot->state = acquisition::PollingState::Polling;
        snapshot->passCounter = number;
        snapshot->passTime = QDateTime(QDate(2026, 12, 10), QTime(9, 0)).addSecs(number);
        snapshot->dataFile = file;
        for (int d = 1; d <= devices; ++d) {
            for (int c = 0; c < channels; ++c) {
                core::SensorRecord sensor;
                sensor.Name = QStringLiteral("Канал %1.%2").arg(d).arg(c + 1);
                sensor.Aktiv = true;
                sensor.Adr = QStringLiteral("%1").arg(d, 2, 16, QLatin1Char('0')).toUpper();
                sensor.Can = static_cast<qint16>(c);
                sensor.T = value;
                EXPECT_TRUE(snapshot->sensors.append(sensor));
                snapshot->rows.emplace_back();
            }
        }
        return snapshot;
    }

    QMainWindow frame;
    QMdiArea* area = new QMdiArea(&frame);
    core::Lang lang;
    ScriptedAsker asker;
    LinesOnHand station;
    RecorderWindows recorders{*area, lang, asker, station, core::RegionalFormat::russian()};
    std::map<core::StatusKind, QString> status;
};

TEST_F(RecorderFeedTest, aRolloverEmptiesLiveRecordersAfterTheirCompanionsAreWritten)
{
    recorders.feed(pass(1, QStringLiteral("a.vst"), 10.0f));
    RecorderWindow* window = recorders.openLiveRecorderOfActiveSensors();
    ASSERT_TRUE(window);
    for (int p = 2; p <= 4; ++p)
        recorders.feed(pass(p, QStringLiteral("a.vst"), 10.0f));
    // The passes that came while the (empty) fill ran are placed when it lands.
    ASSERT_TRUE(waitUntil([&] { return window->model().store().rows() == 3; }));
    qint64 rowsAtHook = -1;
    recorders.setBeforeRollover(
        [&](RecorderWindow& each) { rowsAtHook = each.model().store().rows(); });
    recorders.feed(pass(5, QStringLiteral("b.vst"), 10.0f));
    EXPECT_EQ(rowsAtHook, 3);                                // the companion still saw the points
    EXPECT_EQ(window->model().store().rows(), 1);            // then the new file's first pass alone
    EXPECT_EQ(window->model().rowCount(), 4);                // the series stay
    recorders.feed(pass(5, QStringLiteral("b.vst"), 10.0f)); // the same pass again: no point
    EXPECT_EQ(window->model().store().rows(), 1);
}

// A restart restores the live recorders before polling begins; when it begins, they take the
// earlier lines of the day file the run has loaded, then the passes after them.
TEST_F(RecorderFeedTest, liveRecordersOpenedBeforePollingTakeTheEarlierLinesOfTheFile)
{
    auto stopped = std::const_pointer_cast<acquisition::StationSnapshot>(pass(0, QString(), 10.0f));
    stopped->state = acquisition::PollingState::Stopped;
    stopped->passTime = QDateTime();
    recorders.feed(stopped);
    RecorderWindow* window = recorders.openLiveRecorderOfActiveSensors();
    ASSERT_TRUE(window);
    ASSERT_TRUE(waitUntil([&] { return !recorders.isFilling(window); }));
    EXPECT_EQ(window->model().store().rows(), 0);

    station.lines = {core::TextCodec::encode(u"1 10.12.2026 8:00:01 ^1.1 5 "),
                     core::TextCodec::encode(u"2 10.12.2026 8:00:02 ^1.1 6 ")};
    recorders.feed(pass(1, QStringLiteral("a.vst"), 10.0f));
    ASSERT_TRUE(waitUntil([&] { return window->model().store().rows() == 3; }));
    EXPECT_EQ(window->model().store().column(0).value(1), 6.0f);
    EXPECT_EQ(window->model().store().column(0).value(2), 10.0f);
}

TEST_F(RecorderFeedTest, economyKeepsPointsInTheActiveWindowOnly)
{
    recorders.feed(pass(1, QStringLiteral("a.vst"), 10.0f));
    RecorderWindow* saver = recorders.openLiveRecorder(
        {rowOf(QStringLiteral("Канал 1.1"), QStringLiteral("1.1"))}, QString(), true);
    RecorderWindow* other = recorders.openLiveRecorderOfActiveSensors();
    recorders.feed(pass(2, QStringLiteral("a.vst"), 10.0f));
    area->setActiveSubWindow(other);
    EXPECT_TRUE(saver->isDormant());
    EXPECT_EQ(saver->model().store().rows(), 0);
    recorders.feed(pass(3, QStringLiteral("a.vst"), 10.0f));
    EXPECT_EQ(saver->model().store().rows(), 0); // a dormant window takes no points

    // Activated again it is refilled from the current data-line list.
    station.lines = {core::TextCodec::encode(u"1 10.12.2026 9:00:01 ^1.1 5 "),
                     core::TextCodec::encode(u"2 10.12.2026 9:00:02 ^1.1 6 ")};
    area->setActiveSubWindow(saver);
    EXPECT_FALSE(saver->isDormant());
    ASSERT_TRUE(waitUntil([&] { return saver->model().store().rows() == 2; }));
    EXPECT_EQ(saver->model().store().column(0).value(1), 6.0f);
}

TEST_F(RecorderFeedTest, aFileViewAsksAboutTheGapAndLetsItsLinesGo)
{
    const auto everyTwoHours = [] {
        DataLines lines;
        for (int h = 0; h < 5; ++h) {
            lines.push_back(core::TextCodec::encode(QStringLiteral("%1 10.12.2026 %2:00:00 ^1.1 "
                                                                   "%3 ^2.1 7 ")
                                                        .arg(h + 1)
                                                        .arg(h * 2)
                                                        .arg(h)));
        }
        return lines;
    };
    std::vector<RecorderRow> rows;
    for (const char* address : {"1.1", "2.1"})
        rows.push_back(rowOf(QStringLiteral("Датчик"), QLatin1String(address)));

    // Values from the database ask in their own words.
    asker.answer(QMessageBox::No);
    RecorderWindow* fromDatabase = recorders.openFileView(
        rows, everyTwoHours(), QStringLiteral("Из базы данных"), LinesSource::Database);
    ASSERT_TRUE(waitUntil([&] { return fromDatabase->model().store().rows() == 5; }));
    EXPECT_TRUE(asker.wasAsked(QStringLiteral("Период данных в базе превышает")));
    EXPECT_FALSE(asker.wasAsked(QStringLiteral("Период данных файла превышает")));
    fromDatabase->close();

    asker.answer(QMessageBox::Yes);
    RecorderWindow* view =
        recorders.openFileView(rows, everyTwoHours(), QStringLiteral("Файл - a.vst"));
    ASSERT_TRUE(waitUntil([&] { return view->model().store().rows() == 5; }));
    EXPECT_TRUE(asker.wasAsked(QStringLiteral("Период данных файла превышает")));
    EXPECT_EQ(view->number(), 0);
    EXPECT_FALSE(view->model().hasOwnLines());
    EXPECT_TRUE(status[core::StatusKind::RecordCount].endsWith(QStringLiteral(" c")));
    EXPECT_EQ(view->model().store().column(0).value(4), 4.0f); // joined after the doubling
    // Fitted: the whole span in view.
    EXPECT_LT(view->model().view().timeAxis.min, view->model().store().time(0));
    // A file view closes without a question.
    const std::size_t asked = asker.asked.size();
    view->close();
    EXPECT_EQ(asker.asked.size(), asked);
}

TEST_F(RecorderFeedTest, shiftSpreadsACheckOverTheDevicesRowsOfTheSameKind)
{
    recorders.feed(pass(1, QStringLiteral("a.vst"), 10.0f, 2, 2));
    RecorderWindow* window = recorders.openLiveRecorderOfActiveSensors();
    RecorderListView* list = window->list();
    const QRect box = list->visualRect(list->model()->index(0, 0));
    const QPoint at(box.left() + 8, box.center().y()); // the check box
    QMouseEvent press(QEvent::MouseButtonPress, at, list->viewport()->mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(list->viewport(), &press);
    const RecorderModel& model = window->model();
    EXPECT_FALSE(model.row(0).checked);
    EXPECT_FALSE(model.row(1).checked); // 1.2: the same device
    EXPECT_TRUE(model.row(2).checked);  // 2.1
    EXPECT_FALSE(model.style(1).active);
}

TEST_F(RecorderFeedTest, aNewRecorderFitsItsLeftAxisToItsFirstPoints)
{
    recorders.feed(pass(1, QStringLiteral("a.vst"), 520.0f));
    RecorderWindow* window = recorders.openLiveRecorder(
        {rowOf(QStringLiteral("Канал 1.1"), QStringLiteral("1.1"))}, QStringLiteral("Печь"));
    ASSERT_TRUE(window);
    recorders.feed(pass(2, QStringLiteral("a.vst"), 600.0f));
    recorders.feed(pass(3, QStringLiteral("a.vst"), 850.0f));
    recorders.feed(pass(4, QStringLiteral("a.vst"), 870.0f));
    ASSERT_TRUE(waitUntil([&] { return window->model().store().rows() == 3; }));
    // The points the series has (the pass that came while the window was filled has none
    // for it) are on the chart, not above a 0..100 axis.
    const AxisRange fitted = window->model().view().leftAxis;
    EXPECT_GT(fitted.min, 100.0);
    EXPECT_LT(fitted.min, 850.0);
    EXPECT_GT(fitted.max, 870.0);
    // Once fitted the axis is the user's to change: later points do not move it.
    recorders.feed(pass(5, QStringLiteral("a.vst"), 2000.0f));
    EXPECT_EQ(window->model().view().leftAxis, fitted);
}

TEST_F(RecorderFeedTest, aRecorderOf255DevicesWith64ChannelsEach)
{
    // The sensor table holds 778 sensors: the rows are made by hand, the snapshot feeds some.
    std::vector<RecorderRow> rows;
    for (int d = 1; d <= 255; ++d) {
        for (int c = 1; c <= 64; ++c)
            rows.push_back(rowOf(QStringLiteral("К %1.%2").arg(d).arg(c),
                                 QStringLiteral("%1.%2").arg(d).arg(c)));
    }
    recorders.feed(pass(1, QStringLiteral("a.vst"), 1.0f, 12, 64));
    QElapsedTimer clock;
    clock.start();
    RecorderWindow* window = recorders.openLiveRecorder(std::move(rows));
    for (int p = 2; p <= 4; ++p) {
        recorders.feed(pass(p, QStringLiteral("a.vst"), float(p), 12, 64));
        QApplication::processEvents();
    }
    EXPECT_EQ(window->model().store().rows(), 3);
    EXPECT_EQ(window->model().store().column(12 * 64 - 1).pointCount(), 3);
    EXPECT_LT(clock.elapsed(), 30000);
}

} // namespace
} // namespace vostrand::recorders::ui
