// The recorder window's dialogs and tables, driven as a user fills them: typed axis limits, a
// curve's look, edited points and time shift, and the whole table over a million rows.
#include "core/lang.h"
#include "recorders/series_factory.h"
#include "recorders/ui/axis_dialog.h"
#include "recorders/ui/line_dialog.h"
#include "recorders/ui/point_table_model.h"
#include "recorders/ui/recorder_environment.h"
#include "recorders/ui/whole_table_model.h"
#include "recorders/ui/window_settings_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableView>

namespace vostrand::recorders::ui {
namespace {

constexpr double kDay = 46366.0; // 10.12.2026
// Times are day numbers, so one minute is 1/1440 of a day.
constexpr double kMinute = 1.0 / 1440.0;

// Two series of `points` points a minute apart; values 10 + p and 100 + p.
std::unique_ptr<RecorderModel> twoSeries(int points)
{
    // Both series are made through SeriesFactory with default settings. Each added row carries a
    // value for both, so the two series share every time: point 3 is 13 and 103.
    auto model = std::make_unique<RecorderModel>(0);
    std::vector<RecorderRow> rows(2);
    rows[0].address = QStringLiteral("1.1");
    rows[1].address = QStringLiteral("1.2");
    model->setRows(rows, SeriesFactory::forRows(rows, false, false, {}));
    for (int p = 0; p < points; ++p) {
        const auto v = static_cast<float>(p);
        model->store().addRow(kDay + p * kMinute, std::vector<float>{10.0f + v, 100.0f + v});
    }
    return model;
}

class RecorderWindowDialogsTest : public ::testing::Test
{
protected:
    // The language is set before any test body builds a dialog on this environment.
    RecorderWindowDialogsTest() { environment.lang = &lang; }

    core::Lang lang;
    RecorderEnvironment environment;
};

TEST_F(RecorderWindowDialogsTest, anAxisTakesTypedLimitsAndKeepsThemWhenOneIsNoNumber)
{
    RecorderView view;
    AxisDialog dialog(AxisDialog::Axis::Left, view, environment);
    // The comma is taken as the decimal separator, so "5,5" becomes 5.5.
    dialog.minimumBox()->setText(QStringLiteral("5,5"));
    dialog.maximumBox()->setText(QStringLiteral("20"));
    dialog.titleBox()->setText(QStringLiteral("К"));
    const AxisDialog::Outcome outcome = dialog.apply(view);
    EXPECT_TRUE(outcome.message.isEmpty()) << outcome.message.toStdString();
    EXPECT_EQ(view.leftAxis, (AxisRange{5.5, 20.0}));
    EXPECT_EQ(view.leftAxisTitle, QStringLiteral("К"));
    // The right axis is untouched and keeps its default 0..100.
    EXPECT_EQ(view.rightAxis, (AxisRange{0.0, 100.0}));

    for (const char* typed : {"abc", ""}) {
        AxisDialog wrong(AxisDialog::Axis::Left, view, environment);
        wrong.maximumBox()->setText(QString::fromLatin1(typed));
        // A bad maximum, whether letters or empty, gives a message and leaves the whole left axis
        // from the first apply, minimum included.
        EXPECT_FALSE(wrong.apply(view).message.isEmpty()) << typed;
        EXPECT_EQ(view.leftAxis, (AxisRange{5.5, 20.0})) << typed;
    }
}

// The time window: an item of the list, or minutes typed in; anything else keeps the width.
TEST_F(RecorderWindowDialogsTest, theTimeWindowIsAnItemOrTypedMinutes)
{
    const struct
    {
        const char* typed;
        int item; // -1: typed
        double days;
    } cases[] = {
        {nullptr, 5, 1.0}, {"90", -1, 90.0 / 1440.0}, {"много", -1, 0.25}, {"-5", -1, 0.25}};
    for (const auto& c : cases) {
        RecorderView view;
        view.timeAxis = {46000.0, 46000.25};
        WindowSettingsDialog dialog(view, environment);
        if (c.item >= 0)
            dialog.intervalBox()->setCurrentIndex(c.item);
        else
            dialog.intervalBox()->setEditText(QString::fromUtf8(c.typed));
        dialog.apply(view);
        EXPECT_NEAR(view.timeAxis.width(), c.days, 1e-9) << (c.typed ? c.typed : "item");
    }
}

// The dialogs speak the chosen language, their options included.
TEST_F(RecorderWindowDialogsTest, windowSettingsSpeakTheChosenLanguage)
{
    // One language file is loaded from the test folder, and index 1 selects it before the dialog
    // is built, so the dialog is made with that language's texts.
    ASSERT_EQ(lang.loadFolder(QStringLiteral(VOSTRAND_TEST_SOURCE_DIR "/share/lang")), 1);
    ASSERT_TRUE(lang.setCurrentIndex(1));
    const RecorderView view;
    const WindowSettingsDialog dialog(view, environment);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Window settings"));
    EXPECT_EQ(dialog.optionsList()->item(5)->text(),
              QStringLiteral("Draw curves only in the active window (economy)"));
}

TEST_F(RecorderWindowDialogsTest, windowSettingsTakeWhatIsTypedAndIgnoreLimitsThatAreNoNumber)
{
    RecorderView view;
    view.leftAxis = {0.0, 100.0};
    view.rightAxis = {0.0, 50.0};
    WindowSettingsDialog dialog(view, environment);
    // The list holds exactly one item per window option, so item 7 below maps to options.at(7).
    ASSERT_EQ(dialog.optionsList()->count(), WindowOptions::kCount);
    dialog.captionBox()->setText(QStringLiteral("Печь 3"));
    dialog.titleBox()->setPlainText(QStringLiteral("Обжиг\nпартия 7"));
    dialog.legendBox()->setChecked(false);
    dialog.leftMinBox()->setText(QStringLiteral("-10,5"));
    dialog.leftMaxBox()->setText(QStringLiteral("250"));
    // Both right limits are kept, 0..50, because the maximum is no number; the left axis still
    // takes its two typed limits.
    dialog.rightMaxBox()->setText(QStringLiteral("много"));
    dialog.lockBox()->setChecked(true);
    dialog.optionsList()->item(7)->setCheckState(Qt::Checked);
    dialog.apply(view);
    EXPECT_EQ(view.caption, QStringLiteral("Печь 3"));
    // The title box text is split at its line break into one chart title line each.
    EXPECT_EQ(view.chartTitle, (QStringList{QStringLiteral("Обжиг"), QStringLiteral("партия 7")}));
    EXPECT_FALSE(view.legendShown);
    EXPECT_EQ(view.leftAxis, (AxisRange{-10.5, 250.0}));
    EXPECT_EQ(view.rightAxis, (AxisRange{0.0, 50.0}));
    EXPECT_TRUE(view.locked);
    EXPECT_TRUE(view.options.at(7));
}

TEST_F(RecorderWindowDialogsTest, theLineDialogChangesLookPointsAndShiftsTheCurveInTime)
{
    const auto model = twoSeries(10);
    // Edits made in the dialog reach the model only through the static apply below with the
    // dialog's result.
    LineDialog dialog(*model, 1, 3, environment);
    PointTableModel& points = *dialog.points();
    ASSERT_EQ(points.rowCount(), 10);
    dialog.widthBox()->setValue(4);
    dialog.titleBox()->setText(QStringLiteral("уставка"));
    EXPECT_TRUE(points.setData(points.index(2, PointTableModel::ValueColumn), QStringLiteral("7,5"),
                               Qt::EditRole));
    // The rejected text leaves point 3 at 103, as checked at the end.
    EXPECT_FALSE(points.setData(points.index(3, PointTableModel::ValueColumn),
                                QStringLiteral("семь"), Qt::EditRole));
    // 90 s is 1.5 minutes, so the second series' times move by 1.5 × kMinute.
    dialog.shiftBox()->setText(QStringLiteral("90"));

    // Copied cells: tab between columns, a line end between rows.
    QItemSelectionModel* selection = dialog.table()->selectionModel();
    selection->select(QItemSelection(points.index(0, PointTableModel::ValueColumn),
                                     points.index(1, PointTableModel::ValueColumn)),
                      QItemSelectionModel::ClearAndSelect);
    // The two selected rows are joined by one "\r\n" and begin with point 0 of series 1, which is
    // 100.
    EXPECT_EQ(dialog.selectedText().count(QStringLiteral("\r\n")), 1);
    EXPECT_TRUE(dialog.selectedText().startsWith(QStringLiteral("100")));

    LineDialog::apply(*model, 1, dialog.result());
    EXPECT_EQ(model->style(1).normalWidth, 4);
    EXPECT_EQ(model->style(1).title, QStringLiteral("уставка"));
    // The second curve runs 90 s later; the first stays where it was.
    const SeriesStore& store = model->store();
    std::vector<double> firstTimes;
    std::vector<double> secondTimes;
    std::vector<float> secondValues;
    // The shifted times match none of the first series' times, so points are gathered per column
    // from rows that may hold only one series.
    for (qint64 r = 0; r < store.rows(); ++r) {
        if (store.column(0).hasPoint(r))
            firstTimes.push_back(store.time(r));
        if (store.column(1).hasPoint(r)) {
            secondTimes.push_back(store.time(r));
            secondValues.push_back(store.column(1).value(r));
        }
    }
    ASSERT_EQ(firstTimes.size(), 10u);
    ASSERT_EQ(secondTimes.size(), 10u);
    for (std::size_t p = 0; p < 10; ++p) {
        EXPECT_NEAR(firstTimes[p], kDay + static_cast<double>(p) * kMinute, 1e-9) << p;
        EXPECT_NEAR(secondTimes[p], kDay + (static_cast<double>(p) + 1.5) * kMinute, 1e-9) << p;
    }
    EXPECT_EQ(secondValues[2], 7.5f);
    EXPECT_EQ(secondValues[3], 103.0f);
}

TEST_F(RecorderWindowDialogsTest, theWholeTableIsVirtualOverAMillionRows)
{
    constexpr int kRows = 1'000'000;
    RecorderModel model(0);
    std::vector<RecorderRow> rows(1);
    rows[0].address = QStringLiteral("1.1");
    model.setRows(rows, SeriesFactory::forRows(rows, false, false, {}));
    for (int p = 0; p < kRows; ++p)
        model.store().addRow(kDay + p / 86400.0, std::vector<float>{static_cast<float>(p % 100)});
    WholeTableModel table(model, {});
    QTableView view;
    // The view is attached so that the model is queried as it would be on screen.
    view.setModel(&table);
    EXPECT_EQ(table.rowCount(), kRows);
    EXPECT_EQ(table.columnCount(), WholeTableModel::kFirstSeriesColumn + 1);
    const QModelIndex last = table.index(kRows - 1, WholeTableModel::kFirstSeriesColumn);
    // The last row is 999999, and 999999 % 100 = 99, shown with one decimal and a comma.
    EXPECT_EQ(table.data(last, Qt::DisplayRole).toString(), QStringLiteral("99,0"));
    // Toggling the first series column switches it to exponent form, so the same cell then shows
    // an 'E'.
    table.toggleFormat(WholeTableModel::kFirstSeriesColumn);
    EXPECT_TRUE(table.data(last, Qt::DisplayRole).toString().contains(u'E'));
}

} // namespace
} // namespace vostrand::recorders::ui
