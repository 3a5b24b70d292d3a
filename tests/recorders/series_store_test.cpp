/*
 * Tests the recorder's series storage, curve sampling and colour palette. A brute-force scan of a
 * column's rows gives the expected extremes and the first and last numeric rows. Random probes
 * compare that scan with the column's own range, firstNumber and lastNumber answers, both after
 * appends and after an out-of-order insertion. Further tests check how bad values and times are
 * stored and how point numbers skip rows without a point. Others check that sampling keeps a dense
 * curve's extremes within a vertex budget and breaks lines at null points and at values a log axis
 * cannot show, and how palette numbers map to colours.
 */
#include "recorders/curve_sampler.h"
#include "recorders/series_palette.h"
#include "recorders/series_store.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace vostrand::recorders {
namespace {

// Expected answer for one row span, found by visiting every row rather than any cache.
struct Brute
{
    // Accumulates only values that are not NaN, so null points and rows without a point add
    // nothing.
    MinMaxPyramid::Range range;
    // first and last stay -1 when no row of the span holds a number, which is what the column's
    // queries must return then.
    qint64 first = -1;
    qint64 last = -1;
};

// Scans rows a..b inclusive, so a == b checks a single row; with numbers at rows 3, 5 and 7 it
// gives first 3 and last 7.
Brute brute(const SeriesColumn& column, qint64 a, qint64 b)
{
    Brute made;
    for (qint64 r = a; r <= b; ++r) {
        const float v = column.value(r);
        if (std::isnan(v))
            continue;
        made.range.add(v);
        // Row numbers start at 0, so a negative first means no number has been met yet.
        if (made.first < 0)
            made.first = r;
        made.last = r;
    }
    return made;
}

// A column of values with runs of null points and of rows without a point.
float randomValue(std::mt19937& random)
{
    // kind runs 0..9: 0 gives a null point (one in ten), 1 and 2 give no point (two in ten), 3..9
    // give a number.
    const int kind = static_cast<int>(random() % 10);
    if (kind == 0)
        return SeriesColumn::nullPoint();
    if (kind < 3)
        return SeriesColumn::noPoint();
    // random() % 2000 - 1000 spans -1000..999, and dividing by ten gives -100.0..99.9 in steps of
    // 0.1, so repeats and sign changes both occur.
    return static_cast<float>(static_cast<int>(random() % 2000) - 1000) / 10.0f;
}

// Compares 400 random spans of a column with the brute-force scan; the column must have rows,
// since the probes take a remainder by rows().
void expectQueriesMatch(const SeriesColumn& column, std::mt19937& random)
{
    const qint64 rows = column.rows();
    for (int probe = 0; probe < 400; ++probe) {
        qint64 a = static_cast<qint64>(random() % rows);
        qint64 b = static_cast<qint64>(random() % rows);
        // Spans are kept ordered, a <= b, as the queries take them.
        if (a > b)
            std::swap(a, b);
        // Every other probe a short span: within one block, across a block's end, a few rows.
        if (probe % 2 == 1)
            b = std::min(rows - 1, a + probe % 70);
        const Brute expected = brute(column, a, b);
        // Each failure reports the span it came from.
        SCOPED_TRACE(testing::Message() << "rows " << a << ".." << b);
        EXPECT_EQ(column.range(a, b), expected.range);
        EXPECT_EQ(column.firstNumber(a, b), expected.first);
        EXPECT_EQ(column.lastNumber(a, b), expected.last);
    }
}

TEST(SeriesStoreTest, theCacheAnswersLikeTheRowsAfterAppendsAndInsertions)
{
    std::mt19937 random(7);
    // The second column has no point wherever row % 700 is below 300, giving runs of 300 rows that
    // hold no point at all.
    SeriesStore store(2);
    for (int row = 0; row < 5000; ++row) {
        const float values[2] = {randomValue(random),
                                 row % 700 < 300 ? SeriesColumn::noPoint() : randomValue(random)};
        // Times equal the row numbers 0..4999 and rise, so each row is appended at the end.
        store.addRow(row, values);
    }
    expectQueriesMatch(store.column(0), random);
    expectQueriesMatch(store.column(1), random);

    // A time going backwards goes into its place, after the rows of the same time.
    const float late[2] = {1234.5f, SeriesColumn::nullPoint()};
    // Time 100 already sits at row 100, so the late row takes row 101 and addRow returns that row
    // number.
    EXPECT_EQ(store.addRow(100.0, late), 101);
    EXPECT_EQ(store.time(100), 100.0);
    EXPECT_EQ(store.time(101), 100.0);
    EXPECT_EQ(store.column(0).value(101), 1234.5f);
    // firstNull over the single row 101 returns 101, showing that the second value was kept as a
    // null point.
    EXPECT_EQ(store.column(1).firstNull(101, 101), 101);
    expectQueriesMatch(store.column(0), random);
    expectQueriesMatch(store.column(1), random);
    // 1234.5 is above every random value (at most 99.9), so the whole-column maximum can only come
    // from the inserted row.
    EXPECT_EQ(store.column(0).range(0, store.rows() - 1).max, 1234.5f);
}

TEST(SeriesStoreTest, badValuesBecomeNoPointAndBadTimesAddNothing)
{
    SeriesStore store(4);
    // Both infinities and a signalling NaN, with one ordinary value as a control.
    const float values[4] = {std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::signaling_NaN(), 5.0f};
    ASSERT_EQ(store.addRow(1.0, values), 0);
    // Infinite values are stored as no point at all.
    EXPECT_FALSE(store.column(0).hasPoint(0));
    EXPECT_FALSE(store.column(1).hasPoint(0));
    // A NaN that is not ours is a null point: the line breaks, nothing is drawn.
    EXPECT_TRUE(store.column(2).hasPoint(0));
    EXPECT_TRUE(SeriesColumn::isNullPoint(store.column(2).value(0)));
    EXPECT_EQ(store.column(3).pointCount(), 1);
    // A NaN or infinite time is refused with -1 and adds no row.
    EXPECT_EQ(store.addRow(std::numeric_limits<double>::quiet_NaN(), values), -1);
    EXPECT_EQ(store.addRow(std::numeric_limits<double>::infinity(), values), -1);
    EXPECT_EQ(store.rows(), 1);
}

TEST(SeriesStoreTest, aSeriesAddedLaterHasNoPointInTheRowsBefore)
{
    SeriesStore store(1);
    const float one[1] = {1.0f};
    store.addRow(1.0, one);
    // Growing the series count gives the new column no point in the row already stored.
    store.setSeriesCount(2);
    EXPECT_FALSE(store.column(1).hasPoint(0));
    EXPECT_EQ(store.column(1).pointCount(), 0);
    // clearPoints drops every row but keeps the series count.
    store.clearPoints();
    EXPECT_EQ(store.rows(), 0);
    EXPECT_EQ(store.seriesCount(), 2);
}

TEST(SeriesStoreTest, pointNumbersSkipRowsWithoutAPoint)
{
    SeriesStore store(1);
    // Rows 0..3 hold a number, no point, a null point and a number; each time is the row count
    // before the add, so the times are 0, 1, 2, 3.
    for (const float v : {1.0f, SeriesColumn::noPoint(), SeriesColumn::nullPoint(), 4.0f}) {
        const float values[1] = {v};
        store.addRow(static_cast<double>(store.rows()), values);
    }
    const SeriesColumn& column = store.column(0);
    // The null point counts as a point but the empty row does not, so row 3 is point 2 and point 1
    // is row 2.
    EXPECT_EQ(column.pointCount(), 3);
    EXPECT_EQ(column.pointIndexOf(3), 2);
    EXPECT_EQ(column.rowOfPoint(1), 2);
    EXPECT_EQ(column.rowOfPoint(3), -1);
    EXPECT_EQ(column.lastPointAtOrBefore(1), 0);
    EXPECT_EQ(column.firstPointAtOrAfter(1), 2);
}

// The sampled curve of many points per pixel keeps every pixel's extremes and stays within a
// few vertices per pixel.
TEST(CurveSamplerTest, aDenseCurveKeepsItsExtremesWithFewVertices)
{
    SeriesStore store(1);
    const int rows = 200000;
    // Room for all 200000 rows is reserved before the appends.
    store.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        // One spike of 500 at row 123456 among sine values within -1..1, which the sampling must
        // not lose.
        const float values[1] = {r == 123456 ? 500.0f : static_cast<float>(std::sin(r / 5000.0))};
        store.addRow(r, values);
    }
    const CurveSampler::View view{0.0, rows - 1.0, 700, false};
    const std::vector<CurvePoint> points = CurveSampler::sample(store, 0, view);
    // Four vertices per pixel plus four: at most 2804 for 700 pixels.
    EXPECT_LE(points.size(), 4u * 700u + 4u);
    double top = -1e9;
    double bottom = 1e9;
    for (const CurvePoint& p : points) {
        top = std::max(top, p.value);
        bottom = std::min(bottom, p.value);
    }
    EXPECT_EQ(top, 500.0);
    // sin(r / 5000) reaches -1 near r = 5000 · 3π/2 ≈ 23562, and the nearest integer row is within
    // 1e-6 of it.
    EXPECT_NEAR(bottom, -1.0, 1e-6);
    // Vertex keys must come out in ascending order.
    EXPECT_TRUE(
        std::is_sorted(points.begin(), points.end(),
                       [](const CurvePoint& a, const CurvePoint& b) { return a.key < b.key; }));
}

TEST(CurveSamplerTest, nullPointsAndValuesALogAxisCannotShowBreakTheLine)
{
    SeriesStore store(1);
    for (const float v : {1.0f, 2.0f, SeriesColumn::nullPoint(), 3.0f, SeriesColumn::noPoint(),
                          4.0f, -1.0f, 5.0f}) {
        const float values[1] = {v};
        store.addRow(static_cast<double>(store.rows()), values);
    }
    // A break is a vertex whose value is NaN.
    const auto breaks = [](const std::vector<CurvePoint>& points) {
        return std::count_if(points.begin(), points.end(),
                             [](const CurvePoint& p) { return std::isnan(p.value); });
    };
    // Rows 0..7 hold 1, 2, a null point, 3, no point, 4, -1 and 5, on a linear axis.
    const CurveSampler::View linear{0.0, 7.0, 100, false};
    const std::vector<CurvePoint> shown = CurveSampler::sample(store, 0, linear);
    EXPECT_EQ(shown.size(), 6u + 1u); // six values, one break; the row without a point joins
    EXPECT_EQ(breaks(shown), 1);
    const CurveSampler::View log{0.0, 7.0, 100, true};
    // A log axis cannot show -1, so that value breaks the line as well: two breaks.
    EXPECT_EQ(breaks(CurveSampler::sample(store, 0, log)), 2);
    // A view between points draws the line from the points on either side.
    const CurveSampler::View between{5.2, 5.8, 100, false};
    const std::vector<CurvePoint> edges = CurveSampler::sample(store, 0, between);
    ASSERT_EQ(edges.size(), 2u);
    // No row lies inside 5.2..5.8, so the vertices are rows 5 and 6 on either side.
    EXPECT_EQ(edges.front().key, 5.0);
    EXPECT_EQ(edges.back().key, 6.0);
}

TEST(SeriesPaletteTest, baseColoursBlendsAndGreyOutOfRange)
{
    EXPECT_EQ(SeriesPalette::colour(0), 0x000000u);
    EXPECT_EQ(SeriesPalette::colour(2), 0x00D7FFu); // clWebGold
    EXPECT_EQ(SeriesPalette::colour(15), 0xF0CAA6u);
    // 16..31 are the midpoints of neighbouring base colours, truncating toward zero.
    EXPECT_EQ(SeriesPalette::colour(16), 0x007F00u);         // black / lime
    EXPECT_EQ(SeriesPalette::colour(31), 0xCAB5A3u);         // sky blue / medium grey
    EXPECT_EQ(SeriesPalette::colour(16 * 9 + 1), 0x00DFCCu); // lime 4/5 of the way to gold
    // Negative numbers and numbers past the blended range all give one grey.
    for (const int number : {160, 1000, -1})
        EXPECT_EQ(SeriesPalette::colour(number), 0x7F7F7Fu) << number;
}

} // namespace
} // namespace vostrand::recorders
