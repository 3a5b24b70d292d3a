/*
 * Tests the rules that turn live data and user clicks into recorder rows. LiveFeed::apply takes
 * one polling pass and writes each checked row's texts and icons, appends points to the series,
 * and scrolls the time axis. NewRecorderChoice decides which lines and signals a new recorder gets
 * and builds its rows. RecorderListRules spreads checking across rows, highlights one series and
 * renames rows. The helpers build a live model with current values shown and a one-day time axis.
 */
#include "recorders/live_feed.h"
#include "recorders/new_recorder_choice.h"
#include "recorders/recorder_list_rules.h"
#include "recorders/series_factory.h"

#include <cmath>
#include <gtest/gtest.h>

namespace vostrand::recorders {
namespace {

// One minute as a fraction of a day, since times are day numbers.
constexpr double kMinute = 1.0 / 1440.0;

// The caption and second name get the same text. The icon encodes the signal kind that the rules
// later read back.
RecorderRow rowOf(const char* address, SignalKind kind, const char* name = "Печь")
{
    RecorderRow row;
    row.caption = row.secondName = QString::fromUtf8(name);
    row.address = QString::fromLatin1(address);
    row.icon = RecorderRow::iconOf(kind);
    return row;
}

// The series styles are made from the rows before setRows. ShowCurrentValues is turned on so that
// apply writes value texts.
RecorderModel liveRecorder(std::vector<RecorderRow> rows)
{
    RecorderModel model(1);
    const auto styles = SeriesFactory::forRows(rows, false, false, RecorderSettings{});
    model.setRows(std::move(rows), styles);
    model.view().options.set(WindowOption::ShowCurrentValues, true);
    model.view().timeAxis = {0.0, 1.0};
    return model;
}

// One pass with one channel at address 1.1. A t of 32767 gets the "?" text, and the tests use it
// as a pass with no value.
LivePass passAt(double time, float t, float sp, float pw)
{
    LivePass pass;
    pass.time = time;
    LivePass::Channel channel;
    channel.T = t;
    channel.SP = sp;
    channel.Pw = pw;
    channel.signalText = t == 32767.0f ? QStringLiteral("?") : QString::number(t);
    channel.setpointText = QStringLiteral("Пуск");
    channel.powerText = QString::number(pw);
    channel.units = QStringLiteral("°C");
    channel.stateIcon = 47;
    channel.programIcon = 5;
    pass.insert(u"1.1", channel);
    return pass;
}

// Rows 0 to 2 read address 1.1 as measured, setpoint and power. Row 3's address, 2.1, is absent
// from every pass.
TEST(LiveFeedTest, rowsTakeTextsAndIconsAndSeriesTheirPoints)
{
    RecorderModel model =
        liveRecorder({rowOf("1.1", SignalKind::Measured), rowOf("1.1", SignalKind::Setpoint),
                      rowOf("1.1", SignalKind::Power), rowOf("2.1", SignalKind::Measured)});
    // Row 2 is unchecked and its style made inactive. Its series should still get points.
    model.row(2).checked = false;
    model.style(2).active = false;

    const LiveFeed::Change first = LiveFeed::apply(model, passAt(0.5, 20.0f, 25.0f, 30.0f), 100);
    EXPECT_TRUE(first.rows);
    EXPECT_TRUE(first.points);
    EXPECT_EQ(model.row(0).valueText, QStringLiteral("20"));
    EXPECT_EQ(model.row(0).unitsText, QStringLiteral("°C"));
    // A measured row takes the channel's state icon, 47, as its own icon.
    EXPECT_EQ(model.row(0).icon, 47);
    EXPECT_EQ(model.row(1).valueText, QStringLiteral("Пуск"));
    // The setpoint row shows the program icon beside its value instead.
    EXPECT_EQ(model.row(1).valueIcon, 5);
    EXPECT_EQ(model.row(1).icon, RecorderRow::kSetpointIcon); // a setpoint row keeps its kind
    EXPECT_TRUE(model.row(2).valueText.isEmpty());            // unchecked: no texts
    EXPECT_TRUE(model.row(3).valueText.isEmpty());            // not polled: untouched

    // The first point of each series is a null point; the next ones join.
    LiveFeed::apply(model, passAt(0.5 + kMinute, 21.0f, 25.0f, 31.0f), 100);
    const SeriesStore& store = model.store();
    // Two passes give two time rows in the store, with one column per recorder row.
    ASSERT_EQ(store.rows(), 2);
    EXPECT_TRUE(SeriesColumn::isNullPoint(store.column(0).value(0)));
    EXPECT_EQ(store.column(0).value(1), 21.0f);
    EXPECT_EQ(store.column(2).value(1), 31.0f); // a hidden series still gets its points
    // Row 3's column gets no point because its address was not in the pass.
    EXPECT_FALSE(store.column(3).hasPoint(1));

    // No value: "?" and no point; after an absence longer than the gap the line breaks.
    LiveFeed::apply(model, passAt(0.5 + 2 * kMinute, 32767.0f, 25.0f, 32.0f), 100);
    EXPECT_EQ(model.row(0).valueText, QStringLiteral("?"));
    EXPECT_FALSE(store.column(0).hasPoint(2));
    // This pass comes 198 minutes after the previous one, so a null point starts a new segment in
    // each series.
    LiveFeed::apply(model, passAt(0.5 + 200 * kMinute, 22.0f, 25.0f, 33.0f), 100);
    EXPECT_TRUE(SeriesColumn::isNullPoint(store.column(0).value(3)));
    EXPECT_TRUE(SeriesColumn::isNullPoint(store.column(2).value(3))); // 198 minutes after
}

// Autoscroll off: a pass at 1.5, beyond the axis maximum of 1.0, leaves the axis alone.
TEST(LiveFeedTest, theTimeAxisFollowsOnlyWithAutoscroll)
{
    RecorderModel model = liveRecorder({rowOf("1.1", SignalKind::Measured)});
    model.view().timeAxis = {0.0, 1.0};
    model.view().autoscroll = false;
    LiveFeed::apply(model, passAt(1.5, 20.0f, 0.0f, 0.0f), 100);
    EXPECT_EQ(model.view().timeAxis, (AxisRange{0.0, 1.0})); // a view chosen by the user stays
    model.view().autoscroll = true;
    // Autoscroll on: a pass at 1.6 puts the maximum at 1.6 + 0.2·width = 1.8 and keeps the width
    // at 1.
    const LiveFeed::Change change = LiveFeed::apply(model, passAt(1.6, 20.0f, 0.0f, 0.0f), 100);
    EXPECT_TRUE(change.scrolled);
    EXPECT_DOUBLE_EQ(model.view().timeAxis.max, 1.8);
    EXPECT_DOUBLE_EQ(model.view().timeAxis.min, 0.8);
    // Option 1 off: the texts go.
    model.view().options.set(WindowOption::ShowCurrentValues, false);
    LiveFeed::apply(model, passAt(1.7, 20.0f, 0.0f, 0.0f), 100);
    EXPECT_TRUE(model.row(0).valueText.isEmpty());
}

// The three lines are 1.1 and 1.2 on one device and 2.1 on another. Nothing can be accepted until
// a line is checked.
TEST(NewRecorderChoiceTest, markingRulesAndTheRowsMade)
{
    std::vector<NewRecorderChoice::Line> lines;
    for (const char* address : {"1.1", "1.2", "2.1"}) {
        NewRecorderChoice::Line line;
        line.name = QStringLiteral("Датчик ") + QString::fromLatin1(address);
        line.address = QString::fromLatin1(address);
        lines.push_back(line);
    }
    NewRecorderChoice choice(lines);
    EXPECT_FALSE(choice.canAccept());
    choice.setChecked(0, true, NewRecorderChoice::Spread::SameDevice);
    EXPECT_TRUE(choice.lines()[1].checked && choice.lines()[1].T);
    EXPECT_FALSE(choice.lines()[2].checked);
    choice.toggle(1, SignalKind::Setpoint);
    choice.toggle(1, SignalKind::Measured);
    choice.toggle(2, SignalKind::Power); // a "+" checks the line
    EXPECT_TRUE(choice.lines()[2].checked);
    choice.toggle(2, SignalKind::Power); // no "+" left: unchecked
    EXPECT_FALSE(choice.lines()[2].checked);
    choice.toggle(2, SignalKind::Power);

    const std::vector<RecorderRow> rows = choice.rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].kind(), SignalKind::Measured);
    EXPECT_EQ(rows[1].kind(), SignalKind::Setpoint);
    EXPECT_EQ(rows[1].address, QStringLiteral("1.2"));
    EXPECT_EQ(rows[2].kind(), SignalKind::Power);
    EXPECT_EQ(rows[2].secondName, QStringLiteral("Датчик 2.1"));
    EXPECT_TRUE(rows[2].valueText.isEmpty());

    // Unchecking with All clears every line and its signals, so nothing can be accepted again.
    choice.setChecked(0, false, NewRecorderChoice::Spread::All);
    EXPECT_FALSE(choice.canAccept());
    EXPECT_FALSE(choice.lines()[1].SP);

    // A name equal to the default gets the number appended. Any other name is kept as given.
    EXPECT_EQ(
        NewRecorderChoice::caption(QStringLiteral("Самописец"), QStringLiteral("Самописец"), 2),
        QStringLiteral("Самописец 2"));
    EXPECT_EQ(NewRecorderChoice::caption(QStringLiteral("Печи"), QStringLiteral("Самописец"), 2),
              QStringLiteral("Печи"));
}

// Rows 0 and 2 are measured signals on device 1. Row 1 is a setpoint on the same device, and row 3
// is on device 2.
TEST(RecorderListRulesTest, checkingSpreadsHighlightingAndRenaming)
{
    RecorderModel model =
        liveRecorder({rowOf("1.1", SignalKind::Measured), rowOf("1.1", SignalKind::Setpoint),
                      rowOf("1.2", SignalKind::Measured), rowOf("2.1", SignalKind::Measured)});
    model.row(2).icon = 46; // a measured row in another state is still a measured row
    model.row(0).valueText = QStringLiteral("20");
    // DeviceAndSignal unchecks only rows 0 and 2, the same device and the same kind. It returns
    // their indices, deactivates their styles and clears their value texts.
    EXPECT_EQ(
        RecorderListRules::setChecked(model, 0, false, RecorderListRules::Spread::DeviceAndSignal),
        (std::vector<int>{0, 2}));
    EXPECT_FALSE(model.style(2).active);
    EXPECT_TRUE(model.row(0).valueText.isEmpty());
    EXPECT_EQ(RecorderListRules::setChecked(model, 3, true, RecorderListRules::Spread::All).size(),
              4u);

    // Highlighting a row widens its line to 4. Highlighting another row puts the first back to
    // width 1.
    RecorderListRules::select(model, 1, 4);
    EXPECT_EQ(model.style(1).width, 4);
    RecorderListRules::select(model, 2, 4);
    EXPECT_EQ(model.style(1).width, 1);
    EXPECT_EQ(model.view().highlighted, 2);
    // Selecting the highlighted row again clears the highlight to -1 and resets its width.
    RecorderListRules::select(model, 2, 4);
    EXPECT_EQ(model.view().highlighted, -1);
    EXPECT_EQ(model.style(2).width, 1);

    // An underscore becomes a space. The setpoint row's series title becomes the new name plus
    // "/SP".
    EXPECT_EQ(RecorderListRules::rename(model, 1, QStringLiteral("Печь_2")),
              QStringLiteral("Печь 2"));
    EXPECT_EQ(model.row(1).secondName, QStringLiteral("Печь 2"));
    EXPECT_EQ(model.style(1).title, QStringLiteral("Печь 2/SP"));
    // A 100-character name is cut to 64 characters.
    EXPECT_EQ(RecorderListRules::rename(model, 0, QString(100, u'x')).size(), 64);
}

} // namespace
} // namespace vostrand::recorders
