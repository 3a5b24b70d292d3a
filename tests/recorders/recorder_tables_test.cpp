// The texts of the recorder's tables and the arithmetic of its dialogs: a row per pixel column
// at most, copied rows with their gaps, typed limits and logarithmic axes.
#include "recorders/recorder_tables.h"
#include "recorders/series_factory.h"
#include "recorders/table_export.h"
#include "recorders/window_settings_rules.h"

#include <cmath>
#include <gtest/gtest.h>

namespace vostrand::recorders {
namespace {

constexpr double kDay = 46366.0; // 10.12.2026

std::unique_ptr<RecorderModel> twoSeries(int points)
{
    auto model = std::make_unique<RecorderModel>(0);
    std::vector<RecorderRow> rows(2);
    rows[0].address = QStringLiteral("1.1");
    rows[1].address = QStringLiteral("1.2");
    model->setRows(rows, SeriesFactory::forRows(rows, false, false, {}));
    for (int p = 0; p < points; ++p) {
        // The second series has no point on every third row.
        const float second = p % 3 == 2 ? SeriesColumn::noPoint() : 0.5f * static_cast<float>(p);
        model->store().addRow(kDay + p / 86400.0,
                              std::vector<float>{static_cast<float>(p), second});
    }
    model->view().timeAxis = {kDay, kDay + points / 86400.0};
    return model;
}

TEST(RecorderTablesTest, visiblePointsGiveAtMostOneLinePerPixelColumn)
{
    const RecorderTables::Format format;
    constexpr int kHeaderLines = 5; // title, blank, two headers, blank
    const struct
    {
        int points;
        int pixels;
        int lines;
    } cases[] = {
        {100'000, 200, 201}, // far more points than columns
        {6, 200, 6},         // fewer: every point once
    };
    for (const auto& c : cases) {
        const auto model = twoSeries(c.points);
        const QStringList lines =
            RecorderTables::visiblePoints(*model, 0, c.pixels, QStringLiteral("title"), format);
        EXPECT_EQ(lines.size() - kHeaderLines, c.lines) << c.points;
        EXPECT_EQ(lines[0], QStringLiteral("title"));
        EXPECT_TRUE(lines[3].contains(QStringLiteral("1.2\t")));
    }
    // Values go by point index: the second series, with fewer points, shows blanks past its
    // last one.
    const auto model = twoSeries(6);
    const QStringList lines =
        RecorderTables::visiblePoints(*model, 0, 200, QStringLiteral("title"), format);
    EXPECT_TRUE(lines[kHeaderLines + 3].endsWith(QStringLiteral("\t2,0\t")))
        << lines[kHeaderLines + 3].toStdString();
    EXPECT_TRUE(lines[kHeaderLines + 5].endsWith(QStringLiteral("\t         \t")))
        << lines[kHeaderLines + 5].toStdString();
}

TEST(RecorderTablesTest, copiedRowsKeepTheirGapsAndTheRegionalSeparator)
{
    const auto model = twoSeries(4);
    const QString text = RecorderTables::copyRows(*model, 1, 2, {0, 1}, {});
    const QStringList rows = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(rows.size(), 3); // two rows and the empty rest after the last line end
    EXPECT_TRUE(rows[0].contains(QStringLiteral("\t0,5\t"))) << rows[0].toStdString();
    EXPECT_TRUE(rows[1].endsWith(QStringLiteral("\t2\t\t\t"))) << rows[1].toStdString();
    // Rows beyond the points are not made up.
    EXPECT_EQ(RecorderTables::copyRows(*model, 3, 10, {0}, {}).count(QStringLiteral("\r\n")), 1);
}

TEST(RecorderTablesTest, columnValuesTakeTheChosenForm)
{
    const RecorderTables::Format format;
    using Form = RecorderTables::ColumnFormat;
    EXPECT_EQ(RecorderTables::columnValue(12.345, Form::Fixed, format), QStringLiteral("12,3"));
    EXPECT_EQ(RecorderTables::columnValue(12.5, Form::Plain, format), QStringLiteral("12,5"));
    EXPECT_EQ(RecorderTables::columnValue(12.0, Form::Plain, format), QStringLiteral("12"));
    EXPECT_TRUE(RecorderTables::columnValue(0.00012, Form::Exponent, format).contains(u'E'));
    EXPECT_EQ(RecorderTables::toggled(Form::Fixed), Form::Exponent);
    EXPECT_EQ(RecorderTables::toggled(Form::Exponent), Form::Plain);
}

// What the whole table shows is what leaves it: a null point's kept value, and each value as
// the shortest decimal of its float, in the workbook and in the text save alike.
TEST(RecorderTablesTest, exportedSeriesHoldWhatTheTableShows)
{
    const auto model = twoSeries(0);
    model->store().addRow(kDay, std::vector<float>{SeriesColumn::nullPoint(), 250.4f});
    model->store().column(0).setNullValue(0, 120.2f);
    model->store().addRow(kDay + 1 / 86400.0,
                          std::vector<float>{120.6f, SeriesColumn::nullPoint()});
    const std::vector<TableExport::SeriesPoints> series = TableExport::snapshot(*model);
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[0].values, (std::vector<double>{120.2, 120.6}));
    ASSERT_EQ(series[1].values.size(), 2u);
    EXPECT_EQ(series[1].values[0], 250.4);
    EXPECT_TRUE(std::isnan(series[1].values[1]));
    const QStringList lines =
        TableExport::seriesLines(series, core::RegionalFormat::russian(), QStringLiteral("\t \t"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[2].contains(QStringLiteral("\t120,2\t"))) << lines[2].toStdString();
}

TEST(WindowSettingsRulesTest, logarithmicAxesAreRaisedBelowTheirThreshold)
{
    const struct
    {
        AxisRange range;
        double threshold;
        AxisRange expected;
    } cases[] = {
        {{5e-17, 10.0}, 1e-17, {5e-17, 10.0}},                 // the right axis' threshold
        {{5e-17, 10.0}, 1e-16, {1e-16, 1e-16 + 10.0 - 5e-17}}, // the left axis'
        {{0.0, 100.0}, 1e-16, {1e-16, 1e-16 + 100.0}},
        {{1.0, 100.0}, 1e-16, {1.0, 100.0}},
    };
    for (const auto& c : cases) {
        const AxisRange made = WindowSettingsRules::logarithmicLimits(c.range, c.threshold);
        EXPECT_DOUBLE_EQ(made.min, c.expected.min) << c.range.min << " " << c.threshold;
        EXPECT_DOUBLE_EQ(made.max, c.expected.max) << c.range.min << " " << c.threshold;
    }
}

TEST(WindowSettingsRulesTest, intervalsAndTypedLimits)
{
    EXPECT_DOUBLE_EQ(WindowSettingsRules::intervalDays(1, {}, 9.0), 1.0 / 24.0);
    EXPECT_DOUBLE_EQ(WindowSettingsRules::intervalDays(5, {}, 9.0), 1.0);
    EXPECT_DOUBLE_EQ(WindowSettingsRules::intervalDays(0, QStringLiteral(" 90 "), 9.0),
                     90.0 / 1440.0);
    // "Оставить" or anything but whole minutes keeps the current width.
    EXPECT_DOUBLE_EQ(WindowSettingsRules::intervalDays(0, QStringLiteral("Оставить"), 9.0), 9.0);
    EXPECT_DOUBLE_EQ(WindowSettingsRules::intervalDays(0, QStringLiteral("-5"), 9.0), 9.0);

    const QChar comma = u',';
    EXPECT_EQ(WindowSettingsRules::number(QStringLiteral("1,5"), comma), 1.5);
    EXPECT_EQ(WindowSettingsRules::number(QStringLiteral(" 1 000,25 "), comma), 1000.25);
    EXPECT_EQ(WindowSettingsRules::number(QStringLiteral("2.5e3"), comma), 2500.0);
    EXPECT_FALSE(WindowSettingsRules::number(QStringLiteral("abc"), comma));
    EXPECT_FALSE(WindowSettingsRules::number(QStringLiteral("inf"), comma));
    EXPECT_FALSE(WindowSettingsRules::number(QString(), comma));
}

} // namespace
} // namespace vostrand::recorders
