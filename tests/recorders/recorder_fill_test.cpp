#include "core/text_codec.h"
#include "fixture_text.h"
#include "recorders/data_file_loader.h"
#include "recorders/recorder_fill.h"
#include "recorders/series_factory.h"

#include <bit>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

#include <QFile>

namespace vostrand::recorders {
namespace {

// Record lines of 10 December 2026 from `hour`:`minute`, one sensor group "^1.1 T SP Pw".
QByteArray line(int number, int hour, int minute, const char* groups)
{
    return core::TextCodec::encode(QStringLiteral("%1 10.12.2026 %2:%3:00 %4")
                                       .arg(number)
                                       .arg(hour)
                                       .arg(minute, 2, 10, QLatin1Char('0'))
                                       .arg(QString::fromUtf8(groups)));
}

double at(int hour, int minute)
{
    return 46366.0 + (hour * 60 + minute) / 1440.0; // 10.12.2026
}

FillRequest request(std::vector<RecordLineParser::Target> rows, bool fileView = false,
                    int gap = 100)
{
    FillRequest made;
    made.rows = std::move(rows);
    made.gapMinutes = gap;
    made.fileView = fileView;
    return made;
}

FillResult fill(const FillRequest& fillRequest, DataLines lines)
{
    RecorderFill filler(fillRequest, std::make_shared<const DataLines>(std::move(lines)));
    EXPECT_EQ(filler.run(), RecorderFill::Step::Finished);
    return filler.takeResult();
}

// The values of a series row by row; NaN for a null point, nullopt for no point.
std::vector<std::optional<float>> pointsOf(const SeriesStore& store, int series)
{
    std::vector<std::optional<float>> points;
    for (qint64 r = 0; r < store.rows(); ++r) {
        const float v = store.column(series).value(r);
        if (SeriesColumn::isNoPoint(v))
            points.push_back(std::nullopt);
        else
            points.push_back(v);
    }
    return points;
}

bool isNull(const std::optional<float>& point)
{
    return point && std::isnan(*point);
}

TEST(RecorderFillTest, everySeriesStartsWithANullPointAndAGapBreaksItsOwnLine)
{
    const FillRequest rows = request(
        {{"1.1", SignalKind::Measured}, {"1.1", SignalKind::Setpoint}, {"1.2", SignalKind::Power}});
    const FillResult result = fill(rows, {line(1, 9, 0, "^1.1 20,5 25 X ^1.2 1 2 30 "),
                                          line(2, 9, 1, "^1.1 21,5 25 X ^1.2 X X X "),
                                          // 1.2 was away for three hours: only its own line breaks.
                                          line(3, 12, 10, "^1.1 22,5 25 X ^1.2 1 2 31 "),
                                          line(4, 12, 11, "^1.1 23,5 25 X ^1.2 1 2 32 ")});
    const SeriesStore& store = result.store;
    ASSERT_EQ(store.rows(), 4);
    EXPECT_DOUBLE_EQ(store.time(0), at(9, 0));
    const auto t = pointsOf(store, 0);
    EXPECT_TRUE(isNull(t[0]));
    EXPECT_EQ(t[1], 21.5f);
    EXPECT_TRUE(isNull(t[2])); // 189 minutes since 9:01, more than 100
    EXPECT_EQ(t[3], 23.5f);
    EXPECT_EQ(pointsOf(store, 1)[1], 25.0f);
    const auto pw = pointsOf(store, 2);
    EXPECT_TRUE(isNull(pw[0]));
    EXPECT_FALSE(pw[1]); // 'X': no point, the row's previous time stays 9:00
    EXPECT_TRUE(isNull(pw[2]));
    EXPECT_EQ(pw[3], 32.0f);
    EXPECT_DOUBLE_EQ(result.previousTimes[2], at(12, 11));
}

TEST(RecorderFillTest, badLinesAndBadValuesAddNoPoint)
{
    const FillRequest rows = request(
        {{"1.1", SignalKind::Measured}, {"1.1", SignalKind::Setpoint}, {"1.1", SignalKind::Power}},
        false, 6000);
    const FillResult result =
        fill(rows,
             {QByteArray("garbage"), QByteArray(""), QByteArray("7 32.12.2026 9:00:00 ^1.1 1 2 3 "),
              line(1, 9, 0, "^1.1 32767 NaN inf "), line(2, 9, 1, "^1.1 1e39 2.5 +3 "),
              line(3, 9, 2, "^1.1 123456789012345678901 -0 4,5E-2 "),
              line(4, 9, 3, "^1.1 5 6 7 ^1.1 8 9 10 ")});
    ASSERT_EQ(result.store.rows(), 4); // the three lines without a time are skipped
    const auto t = pointsOf(result.store, 0);
    const auto sp = pointsOf(result.store, 1);
    const auto pw = pointsOf(result.store, 2);
    EXPECT_FALSE(t[0]);         // 32767
    EXPECT_FALSE(sp[0]);        // NaN
    EXPECT_FALSE(pw[0]);        // inf
    EXPECT_FALSE(t[1]);         // beyond a float
    EXPECT_FALSE(sp[1]);        // a dot where the separator is a comma
    EXPECT_TRUE(isNull(pw[1])); // "+3" is a number: the first point of its series
    EXPECT_FALSE(t[2]);         // longer than 20 characters
    EXPECT_EQ(pw[2], 0.045f);
    EXPECT_EQ(sp[3], 6.0f); // the first group of an address counts
}

TEST(RecorderFillTest, aTimeGoingBackwardsIsPlacedInTimeOrder)
{
    const FillResult result = fill(request({{"1.1", SignalKind::Measured}}),
                                   {line(1, 9, 0, "^1.1 1 "), line(2, 9, 2, "^1.1 3 "),
                                    line(3, 9, 1, "^1.1 2 "), line(4, 9, 3, "^1.1 4 ")});
    ASSERT_EQ(result.store.rows(), 4);
    const auto t = pointsOf(result.store, 0);
    EXPECT_TRUE(isNull(t[0]));
    EXPECT_EQ(t[1], 2.0f);
    EXPECT_EQ(t[2], 3.0f);
    EXPECT_EQ(t[3], 4.0f);
    EXPECT_DOUBLE_EQ(result.store.time(1), at(9, 1));
}

// Hourly data with the default gap of 100 minutes: the second null point in a row asks.
TEST(RecorderFillTest, theDoubledGapQuestionOfAFileView)
{
    const auto hourly = [] {
        DataLines lines;
        for (int h = 0; h < 6; ++h)
            lines.push_back(line(h + 1, h * 2, 0, "^1.1 10 ^1.2 20 "));
        return std::make_shared<const DataLines>(std::move(lines));
    };
    const FillRequest rows =
        request({{"1.1", SignalKind::Measured}, {"1.2", SignalKind::Measured}}, true);

    RecorderFill yes(rows, hourly());
    ASSERT_EQ(yes.run(), RecorderFill::Step::Question);
    EXPECT_EQ(yes.question()->row, 0);
    EXPECT_NEAR(yes.question()->intervalMinutes, 120.0, 1e-6);
    yes.answer(true); // the gap becomes 240 minutes for the rest of this fill
    ASSERT_EQ(yes.run(), RecorderFill::Step::Finished);
    const FillResult doubled = yes.takeResult();
    const auto first = pointsOf(doubled.store, 0);
    const auto second = pointsOf(doubled.store, 1);
    EXPECT_TRUE(isNull(first[1]));
    EXPECT_EQ(second[1], 20.0f); // the rest of the line already takes the new gap
    for (int r = 2; r < 6; ++r) {
        EXPECT_EQ(first[static_cast<std::size_t>(r)], 10.0f);
        EXPECT_EQ(second[static_cast<std::size_t>(r)], 20.0f);
    }

    // After No the fill goes on without asking again, every point a null point.
    RecorderFill no(rows, hourly());
    ASSERT_EQ(no.run(), RecorderFill::Step::Question);
    no.answer(false);
    EXPECT_EQ(no.run(), RecorderFill::Step::Finished);
    const auto kept = pointsOf(no.takeResult().store, 1);
    EXPECT_TRUE(std::all_of(kept.begin(), kept.end(), isNull));

    // A live recorder's fill never asks.
    RecorderFill live(request(rows.rows, false), hourly());
    EXPECT_EQ(live.run(), RecorderFill::Step::Finished);

    // Values from the database ask one gap later: before the third null point in a row.
    FillRequest fromDatabase = rows;
    fromDatabase.source = LinesSource::Database;
    RecorderFill database(fromDatabase, hourly());
    ASSERT_EQ(database.run(), RecorderFill::Step::Question);
    EXPECT_EQ(database.question()->row, 0);
    database.answer(true);
    ASSERT_EQ(database.run(), RecorderFill::Step::Finished);
    const auto late = pointsOf(database.takeResult().store, 0);
    EXPECT_TRUE(isNull(late[0]) && isNull(late[1]) && isNull(late[2]));
    EXPECT_EQ(late[3], 10.0f);
}

TEST(RecorderFillTest, eventTextsLabelTheNextPointOfTheFirstSeries)
{
    const FillResult result =
        fill(request({{"1.1", SignalKind::Measured}}, true),
             {line(1, 9, 0, "^1.1 1 "), line(2, 9, 1, "^1.1 X eventtext=Дверь открыта  "),
              line(3, 9, 2, "^1.1 3 ")});
    const auto& labels = result.store.column(0).labels();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels.begin()->first, 2);
    EXPECT_EQ(labels.begin()->second, QStringLiteral("Дверь открыта  "));
}

TEST(RecorderFillTest, aSpectrumFileTakesFrequenciesAsX)
{
    const FillResult result =
        fill(request({{"1.1", SignalKind::Measured}, {"1.2", SignalKind::Measured}}, true),
             {core::TextCodec::encode(u"БПФ, N = 4 из Самописец 1 Частота,Гц\tАмплитуда"),
              QByteArray("1 0,000E+00 ^1.1 1,000E+00 ^1.2 2,000E+00"),
              QByteArray("2 2,500E+02 ^1.1 5,000E-01 ^1.2 1,000E+00")});
    EXPECT_TRUE(result.spectrum);
    ASSERT_EQ(result.store.rows(), 2);
    EXPECT_EQ(result.store.time(1), 250.0);
    // No gap applies to frequencies: the first bin is drawn.
    EXPECT_EQ(result.store.column(0).value(0), 1.0f);
}

TEST(RecorderFillTest, manyLinesInParallelCancelAndProgress)
{
    DataLines lines;
    for (int i = 0; i < 20000; ++i)
        lines.push_back(line(i + 1, (i / 60) % 24, i % 60, "^1.1 1 ^1.2 2 "));
    auto shared = std::make_shared<const DataLines>(std::move(lines));
    const FillRequest rows =
        request({{"1.1", SignalKind::Measured}, {"1.2", SignalKind::Measured}});

    RecorderFill whole(rows, shared);
    EXPECT_EQ(whole.run(), RecorderFill::Step::Finished);
    EXPECT_EQ(whole.workDone(), whole.workTotal());
    EXPECT_EQ(whole.linesDone(), 20000);
    EXPECT_EQ(whole.takeResult().store.rows(), 20000);

    std::stop_source stop;
    stop.request_stop();
    RecorderFill cancelled(rows, shared);
    EXPECT_EQ(cancelled.run(stop.get_token()), RecorderFill::Step::Cancelled);

    EXPECT_EQ(RecorderFill::progressStep(0), 1);
    EXPECT_EQ(RecorderFill::progressStep(1), 1);
    EXPECT_EQ(RecorderFill::progressStep(86400), 5 * 293);
}

TEST(RecorderFillTest, coloursPerDeviceAreNumberedFromZeroWithinEachDevice)
{
    std::vector<RecorderRow> rows;
    for (const char* address : {"1.1", "1.2", "1.3", "2.1", "2.2"}) {
        RecorderRow row;
        row.address = QString::fromLatin1(address);
        row.secondName = QStringLiteral("Печь"); // a name without an address in it
        rows.push_back(row);
    }
    EXPECT_EQ(SeriesFactory::colourNumbers(rows, true), (std::vector<int>{0, 1, 2, 0, 1}));
    EXPECT_EQ(SeriesFactory::colourNumbers(rows, false), (std::vector<int>{0, 1, 2, 3, 4}));
}

// 255 devices of 64 channels in one recorder: a few lines fill without trouble.
TEST(RecorderFillTest, aRecorderOf255DevicesWith64ChannelsEach)
{
    std::vector<RecordLineParser::Target> rows;
    QString groups;
    for (int device = 1; device <= 255; ++device) {
        for (int channel = 1; channel <= 64; ++channel) {
            const QString address = QStringLiteral("%1.%2").arg(device).arg(channel);
            rows.push_back({address, SignalKind::Measured});
            groups += QStringLiteral("^%1 %2 ").arg(address).arg(channel);
        }
    }
    DataLines lines;
    for (int m = 0; m < 5; ++m)
        lines.push_back(line(m + 1, 9, m, groups.toLatin1().constData()));
    const FillResult result = fill(request(rows), lines);
    ASSERT_EQ(result.store.seriesCount(), 255 * 64);
    EXPECT_EQ(result.store.column(255 * 64 - 1).value(4), 64.0f);
}

// The points a fill makes of a small file with every reading rule in it, written out exactly
// (times and values by their bits), against what the fill made of it before its reading was
// made faster.
QByteArray pointsText(const FillResult& result)
{
    QByteArray text;
    const SeriesStore& store = result.store;
    for (qint64 row = 0; row < store.rows(); ++row) {
        text += QByteArray::number(std::bit_cast<quint64>(store.time(row)), 16);
        for (int s = 0; s < store.seriesCount(); ++s) {
            text += ' ';
            text += QByteArray::number(std::bit_cast<quint32>(store.column(s).value(row)), 16);
            text += '/';
            text += QByteArray::number(std::bit_cast<quint32>(store.column(s).shownValue(row)), 16);
        }
        text += '\n';
    }
    for (int s = 0; s < store.seriesCount(); ++s) {
        for (const auto& [row, label] : store.column(s).labels())
            text += "label " + QByteArray::number(s) + ' ' + QByteArray::number(row) + ' ' +
                    label.toUtf8() + '\n';
    }
    for (const double previous : result.previousTimes)
        text += "previous " + QByteArray::number(std::bit_cast<quint64>(previous), 16) + '\n';
    return text;
}

QByteArray fixtureInput()
{
    QFile input(
        QStringLiteral(VOSTRAND_TEST_SOURCE_DIR "/tests/fixtures/recorders/fill_input.vst"));
    EXPECT_TRUE(input.open(QIODevice::ReadOnly));
    return input.readAll();
}

std::vector<RecordLineParser::Target> fixtureRows()
{
    std::vector<RecordLineParser::Target> rows;
    for (const char* address : {"1.1", "1.2", "2.1", "9.9"}) {
        for (const SignalKind kind :
             {SignalKind::Measured, SignalKind::Setpoint, SignalKind::Power})
            rows.push_back({QString::fromLatin1(address), kind});
    }
    return rows;
}

// How the file is cut for the threads: whole, and down to a line a part, so that joins fall
// on gaps, times going backwards and bad times.
struct Parts
{
    qsizetype bytes = 0;
    qint64 lines = 0;
};
constexpr Parts kParts[] = {{0, 0}, {1, 1}, {64, 2}, {150, 3}};

FillResult fillFixture(FillRequest made, Parts parts)
{
    made.linesPerPart = parts.lines;
    return fill(made, DataFileLoader::splitLines(fixtureInput(), parts.bytes));
}

TEST(RecorderFillTest, aFileOfEveryReadingRuleGivesThePointsItGaveBefore)
{
    for (const Parts parts : kParts) {
        SCOPED_TRACE(parts.lines);
        const QByteArray bytes = fixtureInput();
        QByteArray text;
        for (const LinesSource source : {LinesSource::DataFile, LinesSource::Database}) {
            FillRequest made = request(fixtureRows(), true, 60);
            made.source = source;
            made.linesPerPart = parts.lines;
            RecorderFill filler(made, std::make_shared<const DataLines>(
                                          DataFileLoader::splitLines(bytes, parts.bytes)));
            RecorderFill::Step step = filler.run();
            // Yes to the first question, no to the second.
            for (bool yes = true; step == RecorderFill::Step::Question; yes = false) {
                text += "question " + QByteArray::number(filler.question()->row) + ' ' +
                        QByteArray::number(filler.question()->intervalMinutes, 'g', 17) + '\n';
                filler.answer(yes);
                step = filler.run();
            }
            ASSERT_EQ(step, RecorderFill::Step::Finished);
            text += pointsText(filler.takeResult());
        }
        testing_support::expectFixtureText(QStringLiteral("recorders/fill_expected.txt"), text);
    }
}

// The same file where no question stops the gap rule: a live window's fill, and a file view
// whose gap is wide enough to ask nothing but still breaks the lines at the night's gap.
TEST(RecorderFillTest, aFileFilledWithoutQuestionsGivesThePointsItGaveBefore)
{
    for (const Parts parts : kParts) {
        SCOPED_TRACE(parts.lines);
        QByteArray text;
        for (const bool fileView : {false, true})
            text += pointsText(
                fillFixture(request(fixtureRows(), fileView, fileView ? 340 : 60), parts));
        testing_support::expectFixtureText(QStringLiteral("recorders/fill_expected_unasked.txt"),
                                           text);
    }
}

} // namespace
} // namespace vostrand::recorders
