// A live chart that draws its new points into the columns they change shows, pixel for pixel,
// what a whole replot of it shows.
#include "recorders/recorder_model.h"
#include "recorders/recorder_settings.h"
#include "recorders/series_factory.h"
#include "recorders/ui/recorder_chart.h"

#include <cmath>
#include <gtest/gtest.h>
#include <ostream>

#include <QApplication>
#include <QImage>

namespace vostrand::recorders::ui {
namespace {

constexpr double kDay0 = 46366.0;
constexpr double kSecond = 1.0 / 86400.0;
constexpr int kSeries = 6;

struct Case
{
    const char* name;
    double spanSeconds;  // the time axis
    double secondsApart; // between points
    int pointsBefore;    // drawn whole first
    int passes;          // then one point each
    int nullAt;          // the row where series 3 breaks off; -1 for none
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class RecorderChartTest : public ::testing::TestWithParam<Case>
{
protected:
    RecorderChartTest()
    {
        std::vector<RecorderRow> rows(kSeries);
        for (int s = 0; s < kSeries; ++s)
            rows[static_cast<std::size_t>(s)].address = QStringLiteral("1.%1").arg(s + 1);
        model.setRows(rows, SeriesFactory::forRows(rows, false, false, RecorderSettings{}));
        // Thin, wide, dotted, broken off, on the right axis, hidden.
        model.style(1).width = 3;
        model.style(2).dotted = true;
        model.style(4).rightAxis = true;
        model.style(5).active = false;
        model.view().timeAxis = {kDay0, kDay0 + GetParam().spanSeconds * kSecond};
        model.view().leftAxis = {-20.0, 120.0};
        model.view().rightAxis = {-2.0, 12.0};
        chart.resize(420, 300);
        chart.rebuildCurves();
        chart.applyView();
        chart.show();
    }

    void addPoint(int row)
    {
        std::vector<float> values(kSeries);
        for (int s = 0; s < kSeries; ++s) {
            const double wave = 50.0 + 40.0 * std::sin(row * 0.21 + s) + 7.0 * std::sin(row * 1.7);
            values[static_cast<std::size_t>(s)] = static_cast<float>(s == 4 ? wave / 10.0 : wave);
        }
        if (row == GetParam().nullAt)
            values[3] = SeriesColumn::nullPoint();
        model.store().addRow(kDay0 + row * GetParam().secondsApart * kSecond, values);
    }

    QImage shown() { return chart.grab().toImage(); }

    RecorderModel model;
    RecorderChart chart{model};
};

TEST_P(RecorderChartTest, pointsDrawnOnShowWhatAWholeReplotShows)
{
    const Case& c = GetParam();
    int row = 0;
    for (; row < c.pointsBefore; ++row)
        addPoint(row);
    chart.replot(QCustomPlot::rpImmediateRefresh);
    QApplication::processEvents();
    int drawnOn = 0;
    for (int pass = 0; pass < c.passes; ++pass, ++row) {
        addPoint(row);
        if (chart.drawAppended())
            ++drawnOn;
        else
            chart.requestCurvesReplot(); // the whole layer, as a live window does then
        QApplication::processEvents();
    }
    // Most passes take the short way: otherwise this would prove nothing.
    EXPECT_GE(drawnOn, c.passes - 2);
    const QImage afterPasses = shown();
    chart.replot(QCustomPlot::rpImmediateRefresh);
    const QImage whole = shown();
    ASSERT_EQ(afterPasses.size(), whole.size());
    int differing = 0;
    for (int y = 0; y < whole.height(); ++y) {
        for (int x = 0; x < whole.width(); ++x)
            differing += afterPasses.pixel(x, y) != whole.pixel(x, y);
    }
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(
    LiveCharts, RecorderChartTest,
    ::testing::Values(
        // Points pixels apart, smooth lines; series 3 breaks off in the passes.
        Case{"sparse", 3600.0, 30.0, 20, 30, 35},
        // A pass a second on a four-hour axis: all the points of a minute in one column.
        Case{"oneColumn", 4.0 * 3600.0, 1.0, 5, 40, 20},
        // Many points a column: the columns' extremes, drawn without smoothing.
        Case{"columns", 3600.0, 1.0, 3000, 30, 3010},
        // Points that leave the axis on the right.
        Case{"pastTheEnd", 600.0, 20.0, 25, 10, -1}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

} // namespace
} // namespace vostrand::recorders::ui
