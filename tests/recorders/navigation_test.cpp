/*
 * Tests the view's pure rules with known numbers. TimeNavigation moves, zooms, fits and follows
 * the time axis, and the first series' points can snap the movement. ValueNavigation applies the
 * value-axis buttons to linear and logarithmic axes. ReadoutText formats cursor readouts.
 * RecorderNumbering, ListPlacement and hoursOf choose a recorder's number, where its list goes and
 * the window width in whole hours.
 */
#include "recorders/readout_text.h"
#include "recorders/recorder_list_rules.h"
#include "recorders/recorder_numbering.h"
#include "recorders/time_navigation.h"
#include "recorders/value_navigation.h"

#include <gtest/gtest.h>

namespace vostrand::recorders {
namespace {

// One button press: the window before the press, the first series' points (or none), the button
// pressed, whether shift is held, and the window expected after.
struct TimeCase
{
    const char* name;
    AxisRange range;
    FirstSeriesPoints points;
    bool right;
    bool shift;
    AxisRange expected;
};

// Every window is 10 wide. Without series, a press moves it by half, 5. With data, left is centred
// on beforeLastVisibleX 12, giving 7..17. Shift+left starts the window at firstX 2.
TEST(TimeNavigationTest, theLeftAndRightButtons)
{
    const FirstSeriesPoints none;
    FirstSeriesPoints data;
    data.firstX = 2.0;
    data.lastX = 30.0;
    data.lastVisibleX = 13.0;
    data.beforeLastVisibleX = 12.0;
    // With the last point shown at 30, right is centred on it, giving 25..35. Shift+right ends the
    // window at lastX 30.
    FirstSeriesPoints ended = data;
    ended.lastVisibleX = 30.0;
    ended.beforeLastVisibleX = 29.0;
    const TimeCase cases[] = {
        {"left by half", {10, 20}, none, false, false, {5, 15}},
        // The point before the last one shown would be left behind: recentred on it.
        {"left recentred", {10, 20}, data, false, false, {7, 17}},
        {"left to the start", {10, 20}, data, false, true, {2, 12}},
        {"start right of the window", {-20, -10}, data, false, true, {2, 12}},
        {"right by half", {10, 20}, none, true, false, {15, 25}},
        {"right recentred", {10, 20}, ended, true, false, {25, 35}},
        {"right to the end", {10, 20}, data, true, true, {20, 30}},
        // The end of the data left of the window: it ends at the last point.
        {"end left of the window", {40, 50}, data, true, true, {20, 30}},
        {"right without series", {10, 20}, none, true, true, {10, 20}},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const AxisRange got = c.right ? TimeNavigation::right(c.range, c.shift, c.points)
                                      : TimeNavigation::left(c.range, c.shift, c.points);
        EXPECT_DOUBLE_EQ(got.min, c.expected.min);
        EXPECT_DOUBLE_EQ(got.max, c.expected.max);
    }
    // Narrower keeps the minimum and scales the width by 0.75, so 10 becomes 7.5. Wider scales it
    // by 1.25.
    EXPECT_EQ(TimeNavigation::narrower({10, 20}), (AxisRange{10, 17.5}));
    EXPECT_EQ(TimeNavigation::wider({10, 20}), (AxisRange{10, 22.5}));
    // Data from 100 to 200 is padded by 1 on each side. With no data, the range is kept.
    EXPECT_EQ(TimeNavigation::fit({0, 1}, AxisRange{100, 200}), (AxisRange{99, 201}));
    EXPECT_EQ(TimeNavigation::fit({0, 1}, std::nullopt), (AxisRange{0, 1}));
}

TEST(TimeNavigationTest, narrowingBelowFourMinutesShowsSeconds)
{
    AxisRange range{46000.0, 46000.0 + 1.0 / 24.0};
    int steps = 0;
    // Counts the narrowings needed before the labels switch from minutes to seconds.
    while (TimeNavigation::labelFormat(range.width()) == TimeNavigation::kMinutesFormat) {
        range = TimeNavigation::narrower(range);
        ++steps;
    }
    EXPECT_EQ(steps, 10); // 60 min · 0.75^10 = 3.4 min
    EXPECT_EQ(TimeNavigation::labelFormat(range.width()), QStringLiteral("dd.MM.yy hh:mm:ss"));
    EXPECT_LT(range.width(), 4.0 / 1440.0);
}

TEST(TimeNavigationTest, followingAndTheFirstWindowOfALiveRecorder)
{
    // Nothing moves while the newest time is below the maximum.
    EXPECT_FALSE(TimeNavigation::follow({0, 10}, 9.9));
    const auto moved = TimeNavigation::follow({0, 10}, 10.0);
    ASSERT_TRUE(moved);
    // At the maximum, the window moves so the maximum is time + 0.2·width = 12, keeping the width
    // at 10.
    EXPECT_DOUBLE_EQ(moved->max, 12.0);
    EXPECT_DOUBLE_EQ(moved->min, 2.0);
    // A 6-hour first window, with one third before the given time and two thirds after it.
    const AxisRange first = TimeNavigation::initial(100.0, 6);
    EXPECT_DOUBLE_EQ(first.min, 100.0 - 2.0 / 24.0);
    EXPECT_DOUBLE_EQ(first.max, 100.0 + 4.0 / 24.0);
    // Halving the width around 8, which sits at 0.8 of the window, keeps 8 at 0.8 of the new
    // window of 5: 4..9.
    const AxisRange zoomed = TimeNavigation::zoomAround({0, 10}, 8.0, 0.5);
    EXPECT_DOUBLE_EQ(zoomed.min, 4.0);
    EXPECT_DOUBLE_EQ(zoomed.max, 9.0);
}

struct ValueCase
{
    const char* name;
    // Every value-axis button has this one signature, so the table can hold any of them.
    AxisRange (*button)(AxisRange, bool);
    bool log;
    AxisRange range;
    AxisRange expected;
};

// Linear: wider and narrower move the maximum by 20% of the width, and up and down shift by 10%.
// Logarithmic: wider triples the maximum, narrower halves it, and up and down double or halve both
// ends.
TEST(ValueNavigationTest, everyButtonOnBothKindsOfAxis)
{
    const ValueCase cases[] = {
        {"wider", ValueNavigation::wider, false, {0, 100}, {0, 120}},
        {"narrower", ValueNavigation::narrower, false, {0, 100}, {0, 80}},
        {"up", ValueNavigation::up, false, {0, 100}, {10, 110}},
        {"down", ValueNavigation::down, false, {0, 100}, {-10, 90}},
        {"log wider", ValueNavigation::wider, true, {1, 100}, {1, 300}},
        {"log narrower", ValueNavigation::narrower, true, {1, 100}, {1, 50}},
        {"log up", ValueNavigation::up, true, {1, 100}, {2, 200}},
        {"log down", ValueNavigation::down, true, {1, 100}, {0.5, 50}},
        {"log narrower past its minimum", ValueNavigation::narrower, true, {60, 100}, {60, 100}},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        const AxisRange got = c.button(c.range, c.log);
        EXPECT_DOUBLE_EQ(got.min, c.expected.min);
        EXPECT_DOUBLE_EQ(got.max, c.expected.max);
    }
}

TEST(ValueNavigationTest, fittingLinearAndLogarithmicAxes)
{
    // Data from 10 to 30 is padded by 1 on each side. A single value of 5 still gets a range of
    // 4..6.
    EXPECT_EQ(ValueNavigation::fit({0, 1}, AxisRange{10, 30}, false), (AxisRange{9, 31}));
    EXPECT_EQ(ValueNavigation::fit({0, 1}, AxisRange{5, 5}, false), (AxisRange{4, 6}));
    EXPECT_EQ(ValueNavigation::fit({0, 1}, std::nullopt, false), (AxisRange{0, 1}));
    // Data spanning less than 1e16 above its minimum: the maximum becomes minimum + 1e16.
    const AxisRange log = ValueNavigation::fit({1, 2}, AxisRange{1e-3, 5e-3}, true);
    EXPECT_DOUBLE_EQ(log.min, 1e-3);
    EXPECT_DOUBLE_EQ(log.max, 1e-3 + 1e16);
    const AxisRange huge = ValueNavigation::fit({1, 2}, AxisRange{1, 1e17}, true);
    EXPECT_DOUBLE_EQ(huge.max, 2e17);
    // No positive value at all: a logarithmic axis keeps its range.
    EXPECT_EQ(ValueNavigation::fit({1, 2}, AxisRange{-5, 0}, true), (AxisRange{1, 2}));
    // A range reaching zero or below is shifted up so its minimum becomes 1e-16 and its width is
    // kept. So -5..5 becomes 1e-16..10+1e-16, while an all-positive range is unchanged.
    EXPECT_EQ(ValueNavigation::logarithmicLimits({0, 100}), (AxisRange{1e-16, 100 + 1e-16}));
    EXPECT_EQ(ValueNavigation::logarithmicLimits({-5, 5}), (AxisRange{1e-16, 10 + 1e-16}));
    EXPECT_EQ(ValueNavigation::logarithmicLimits({2, 5}), (AxisRange{2, 5}));
}

TEST(ReadoutTextTest, theThreeForms)
{
    ReadoutText::Format format;
    const double t = 46366.0 + (9 * 3600 + 5 * 60 + 7) / 86400.0; // 10.12.2026 9:05:07
    // The value is rounded to one decimal with a comma.
    EXPECT_EQ(ReadoutText::absolute(23.456, t, format),
              QStringLiteral("  y ; t  23,5 ; 10.12.2026 9:05:07"));
    // dy = 23.456 − 20 ≈ 3,5. A dt of 1.5 days is shown as days/hh:mm:ss, "1/12:00:00".
    EXPECT_EQ(ReadoutText::offsets(23.456, t, 20.0, t - 1.5, format),
              QStringLiteral("  dy ; dt  3,5 ; 1/12:00:00"));
    // With no point under the cursor, a prompt is shown instead of numbers.
    EXPECT_EQ(ReadoutText::spectrum(std::nullopt, format),
              QStringLiteral(" подведите курсор к линии"));
    EXPECT_EQ(ReadoutText::spectrum(ReadoutText::SpectrumPoint{3, 0.01234, 250.0}, format),
              QStringLiteral("n = 3; A(n) = 1,23E-02; f(n) = 2,50E+02, Гц"));
}

TEST(RecorderNumberingTest, numbersAndListPlacement)
{
    // The smallest positive number not yet in use, so {1, 3} gives 2.
    EXPECT_EQ(RecorderNumbering::next({}), 1);
    EXPECT_EQ(RecorderNumbering::next({1, 3}), 2);
    EXPECT_EQ(RecorderNumbering::next({2, 1, 3}), 4);
    // Up to 7 series the list sits on the left at width 120. From 8 it moves right at width 75.
    EXPECT_EQ(ListPlacement::forSeries(7), (ListPlacement{false, 120}));
    EXPECT_EQ(ListPlacement::forSeries(8), (ListPlacement{true, 75}));
    // The file-view threshold makes the list move right from 5 series instead.
    EXPECT_FALSE(ListPlacement::forSeries(4, ListPlacement::kFileViewThreshold).right);
    EXPECT_TRUE(ListPlacement::forSeries(5, ListPlacement::kFileViewThreshold).right);
    // A window of 5.9 hours counts as 5 whole hours.
    EXPECT_EQ(RecorderListRules::hoursOf({0, 1.0 / 24 * 5.9}), 5);
}

} // namespace
} // namespace vostrand::recorders
