/*
 * Checks the programs tab's texts and decisions against hand-made channel states, without a Bus.
 * channel() turns a run state, a status block, a temperature and a power into a ChannelRunStatus
 * whose program counts as read. furnaces() gives four such channels for RunOverview's table and
 * list items, for ChannelRunStatus's countdown and word decoding, and for RunChart. RunControl
 * turns a channel's state and the answers of ScriptedAnswers, which stands in for the user's
 * dialogs, into a command request or into nothing.
 */
#include "panel/run_chart.h"
#include "panel/run_control.h"
#include "panel/run_overview.h"
#include "station_builder.h"
#include "step_builder.h"

#include <deque>
#include <gtest/gtest.h>

namespace vostrand::panel {
namespace {

using testing::make;

// Takes run and block as if read with no time elapsed, then sets programRead to the block's
// program number, so the program counts as read. In furnaces(), a first block word of 1 is shown
// as program 2 and a second word of 0 as step 1; temperature 4210 is shown as 421,0 °С and power
// 653 as 65 %.
ChannelRunStatus channel(qint16 run, std::vector<quint16> block, quint16 temperature, quint16 power,
                         std::vector<ProgramStep> steps)
{
    ChannelRunStatus status;
    status.take(static_cast<quint16>(run), block, 0.0);
    status.temperature = ChannelRunStatus::word(temperature);
    status.power = ChannelRunStatus::word(power);
    status.program.assign(std::move(steps), QStringLiteral(" Программа"));
    status.programRead = status.programNumber();
    return status;
}

// Sets the step's computed duration tim, in minutes as the chart test counts it.
ProgramStep timed(ProgramStep step, float tim)
{
    step.tim = tim;
    return step;
}

// A running ramp, a paused hold, a stopped channel without a temperature, and a channel
// whose run state did not read.
std::vector<ChannelRunStatus> furnaces()
{
    const std::vector<ProgramStep> firing{timed(make(StepAction::Ramp, 1500, 7000), 272.0f),
                                          make(StepAction::Hold, 90, 7000),
                                          make(StepAction::Stop, 0, 0)};
    // Nothing was read for this channel: it is left out of the overview's table and listed with "?
    // ?".
    ChannelRunStatus silent;
    silent.take(std::nullopt, std::nullopt, 0.0);
    // The third channel's temperature 0x7F00 is a no-value word, shown as ? in the table.
    return {channel(1, {1, 0, 0, 0, 1500, 4235, 7000}, 4210, 653, firing),
            channel(2, {0, 1, 1, 90, 0, 7000, 7000}, 6995, 412, firing),
            channel(0, {3, 0, 3, 0, 0, 200, 0}, 0x7F00, 0,
                    {make(StepAction::Ramp, 800, 1000), make(StepAction::Stop, 0, 0)}),
            silent};
}

RunOverview overview()
{
    return RunOverview(core::TextTable(), core::RegionalFormat::russian());
}

TEST(RunOverview, everyRowForEveryChannelThatAnswered)
{
    // The last argument 1 brackets channel 2 in the header. The remaining 1:50:36 comes from the
    // first channel's current setpoint 423.5 °C and SP 700 °C at 150 °C/h: 276.5 / 150 h is 110.6
    // minutes. The hold's 1:30:00 is its remaining 90 minutes.
    EXPECT_EQ(
        overview()
            .text(QStringLiteral("ПР-02"), QStringLiteral("12:00:00"), furnaces(), std::nullopt, 1)
            .toStdString(),
        QStringLiteral("\t\tСостояние программ в ПР-02 на 12:00:00\r\n\r\n"
                       "Канал\t\t1\t\t[ 2 ]\t\t3\t\t\r\n"
                       "Программа\t2 работает\t1 на паузе\t4 остановлена\t\r\n"
                       "Шаг\t\t1 из 3\t\t2 из 3\t\t1 из 2\t\t\r\n"
                       "Действие  \tНагрев(охл.)\tВыдержка\tНагрев(охл.)\t\r\n"
                       "\t\t150,0 °С/час\t1:30:00\t\t80,0 °С/час\t\r\n"
                       "Уставка SP\t700 °С\t\t700 °С\t\t100 °С\t\t\r\n"
                       "Текущая уставка\t423,5 °С\t\t700,0 °С\t\t\t\t\r\n"
                       "Осталось до SP\t1:50:36\t\t\t\t\t\t\r\n"
                       "Температура\t421,0 °С\t\t699,5 °С\t\t?\t\t\r\n"
                       "Мощность\t65 %\t\t41 %\t\t0 %\t\t\r\n")
            .toStdString());
    // Passing 2 instead of nullopt limits the table to channel index 2, shown as channel 3.
    const QString one =
        overview().text(QStringLiteral("ПР-02"), QStringLiteral("12:00:00"), furnaces(), 2, 1);
    EXPECT_TRUE(one.contains(QStringLiteral("\r\nКанал\t\t3\t\t\r\n"))) << one.toStdString();
    EXPECT_TRUE(one.contains(QStringLiteral("\r\nПрограмма\t4 остановлена\t\r\n")));
}

TEST(RunOverview, listItemsByRunState)
{
    const std::vector<ChannelRunStatus> channels = furnaces();
    const QStringList expected{"1. Программа 2 работает", "2. Программа 1 пауза",
                               "3. Программа 4 остановлена", "4. Программа ? ? "};
    for (int index = 0; index < 4; ++index)
        EXPECT_EQ(overview().listItem(index, channels[std::size_t(index)]), expected[index]);
}

TEST(RunOverview, remainingTimeAsTimeOfDayOrMinutes)
{
    // Under 1440 minutes the text is a time of day and from 1440 on it is whole minutes; zero or a
    // negative value gives 0:00:00. For 1439.9 minutes, the 0.9 minute left over is 54 seconds.
    const std::vector<std::pair<double, QString>> cases{{90.0, "1:30:00"},    {1500.0, "1500 мин"},
                                                        {1439.9, "23:59:54"}, {1440.0, "1440 мин"},
                                                        {0.0, "0:00:00"},     {-3.0, "0:00:00"}};
    for (const auto& [minutes, text] : cases)
        EXPECT_EQ(overview().minutesText(minutes), text) << minutes;
}

TEST(ChannelRunStatus, holdCountsDownBetweenRefreshesAndRestartsOnAChange)
{
    ChannelRunStatus status;
    const auto hold = [](quint16 remaining) {
        return std::optional<std::vector<quint16>>({0, 1, 1, remaining, 0, 7000, 7000});
    };
    // The first read sets the countdown to the device's 90 minutes without subtracting; each later
    // read of the same value subtracts the 0.05 minute elapsed, so two of them give 89.9, shown as
    // 1:29:54.
    status.take(1, hold(90), 0.05);
    EXPECT_EQ(status.remainingHold(), 90.0);
    status.take(1, hold(90), 0.05);
    status.take(1, hold(90), 0.05);
    EXPECT_DOUBLE_EQ(*status.remainingHold(), 89.9);
    EXPECT_EQ(overview().minutesText(*status.remainingHold()), QStringLiteral("1:29:54"));
    // A new value from the device replaces the counted-down one.
    status.take(1, hold(89), 0.05);
    EXPECT_EQ(status.remainingHold(), 89.0);
}

TEST(ChannelRunStatus, wordsFrom0x7F00To0x7FFFAreNoValue)
{
    EXPECT_EQ(ChannelRunStatus::word(0x7F00), ChannelRunStatus::kNotRead);
    EXPECT_EQ(ChannelRunStatus::word(0x7FFF), ChannelRunStatus::kNotRead);
    EXPECT_EQ(ChannelRunStatus::word(std::nullopt), ChannelRunStatus::kNotRead);
    // Words from 0x7F00 to 0x7FFF and an unread word mean no value; other words are signed tenths,
    // so 0x7EFF stays 32511 and 0xFF9C is -100.
    EXPECT_EQ(ChannelRunStatus::word(0x7EFF), 32511);
    // A furnace below zero (−10.0 °C) has a temperature.
    EXPECT_EQ(ChannelRunStatus::word(0xFF9C), -100);
}

TEST(RunChart, aHoldMarksItsPositionWithSetpointTemperatureAndPower)
{
    ProgramStep ramp = timed(make(StepAction::Ramp, 600, 1000), 80.0f);
    ProgramStep hold = timed(make(StepAction::Hold, 90, 1000), 90.0f);
    hold.t0 = 80.0f;
    ChannelRunStatus status = channel(1, {0, 1, 1, 30, 0, 1000, 1000}, 995, 412,
                                      {ramp, hold, make(StepAction::Stop, 0, 0)});
    status.programStart = 20.0; // the furnace was cold when the program was read
    const RunChart chart = RunChart::of(1, status, core::TextTable());
    // Channel index 1 is titled channel 2, and the block's program word 0 is program 1.
    EXPECT_EQ(chart.title, QStringLiteral("Канал 2 программа 1"));
    ASSERT_EQ(chart.profile.profile.size(), 5u);
    EXPECT_EQ(chart.profile.profile.front().celsius, 20.0)
        << "from where the read counted the 80-minute ramp, not from today's 99.5 °C";
    ASSERT_EQ(chart.profile.current.size(), 2u);
    // The ramp's 80 minutes and the hold's 90 end the hold at 170 minutes, given in days; the
    // position is 30 minutes before that, the hold's remaining time from the block.
    EXPECT_DOUBLE_EQ(chart.profile.current[1].days, 170.0 / 1440.0);
    ASSERT_TRUE(chart.positionDays);
    EXPECT_DOUBLE_EQ(*chart.positionDays, 140.0 / 1440.0); // step end less 30 minutes left
    // Setpoint 1000, temperature 995 and power 412 are tenths, so 100, 99.5 and 41.2.
    EXPECT_EQ(chart.setpoint, 100.0);
    EXPECT_EQ(chart.temperature, 99.5);
    EXPECT_DOUBLE_EQ(*chart.power, 41.2);

    // A stopped channel has no position to mark.
    EXPECT_FALSE(RunChart::of(2, furnaces()[2], core::TextTable()).positionDays);
}

// Answers from a script; records what was asked and told.
class ScriptedAnswers : public RunAnswers
{
public:
    // Answers are taken from the front of each queue in order; every question is recorded in
    // asked, text questions as caption|prompt|preset.
    std::deque<std::optional<QString>> texts;
    std::deque<bool> yesNo;
    QStringList asked;
    QStringList told;

    std::optional<QString> text(const QString& caption, const QString& prompt,
                                const QString& preset) override
    {
        asked << caption + QLatin1Char('|') + prompt + QLatin1Char('|') + preset;
        auto answer = texts.front();
        texts.pop_front();
        return answer;
    }
    bool yes(const QString& question) override
    {
        asked << question;
        const bool answer = yesNo.front();
        yesNo.pop_front();
        return answer;
    }
    // Messages to the user are only recorded, so tests can check which refusals were told.
    void tell(const QString& message) override { told << message; }
};

class RunControlTest : public ::testing::Test
{
protected:
    // The device record has 20 programs and FirstPr 1; its caption ПР-02/02/4 opens every
    // question.
    RunControlTest()
        : m_control(testing_support::DeviceBuilder(QStringLiteral("02"), 4)
                        .named(QStringLiteral("ПР-02"))
                        .with([](core::DeviceRecord& record) {
                            record.Prcount = 20;
                            record.FirstPr = 1;
                        }),
                    core::TextTable(), QStringLiteral("ПР-02/02/4"))
    {}

    // A stopped channel whose block gives program word 2, shown as Программа 3, with a four-step
    // program.
    ChannelRunStatus stopped() const
    {
        return channel(0, {2, 0, 0, 0, 800, 200, 1000}, 200, 0,
                       {make(StepAction::Ramp, 800, 1000), make(StepAction::Hold, 30, 1000),
                        make(StepAction::Ramp, 800, 200), make(StepAction::Stop, 0, 0)});
    }

    RunControl m_control;
    ScriptedAnswers m_answers;
};

TEST_F(RunControlTest, startAsksForTheStepWithinTheStepsRead)
{
    // 5 exceeds the four steps read and x is no number, and both are told; nullopt is a cancelled
    // dialog, which tells nothing; only 4 gives a Start.
    m_answers.texts = {QStringLiteral("5"), QStringLiteral("x"), std::nullopt, QStringLiteral("4")};
    EXPECT_FALSE(m_control.startStop(1, stopped(), m_answers));
    EXPECT_FALSE(m_control.startStop(1, stopped(), m_answers));
    EXPECT_FALSE(m_control.startStop(1, stopped(), m_answers));
    EXPECT_EQ(m_answers.told, QStringList({"Недопустимый шаг 5", "Недопустимый шаг"}));
    EXPECT_EQ(m_answers.asked.front(),
              QStringLiteral("ПР-02/02/4|Программа 3\r\n\r\nСтарт на канале 2\r\n\r\nС шага|1"));
    const auto start = m_control.startStop(1, stopped(), m_answers);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->kind, RunCommandKind::Start);
    // The command carries the block's program index 2, not the shown 3, and the typed step as it
    // is.
    EXPECT_EQ(start->program, 2);
    EXPECT_EQ(start->step, 4);
}

TEST_F(RunControlTest, runningStopsWithoutAQuestionAndPausedIgnoresStartStop)
{
    ChannelRunStatus running = stopped();
    running.take(1, std::vector<quint16>{2, 2, 0, 0, 800, 500, 200}, 0.0);
    // A running channel stops without a question, and its request keeps step 1; a paused channel,
    // run state 2, gets nothing from start/stop.
    const auto stop = m_control.startStop(0, running, m_answers);
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->kind, RunCommandKind::Stop);
    EXPECT_EQ(stop->step, 1);
    ChannelRunStatus paused = running;
    paused.take(2, std::vector<quint16>{2, 2, 0, 0, 800, 500, 200}, 0.0);
    EXPECT_FALSE(m_control.startStop(0, paused, m_answers));
    EXPECT_TRUE(m_answers.asked.isEmpty());
}

TEST_F(RunControlTest, noToThePauseQuestionMakesNoCommand)
{
    ChannelRunStatus running = stopped();
    running.take(1, std::vector<quint16>{2, 1, 1, 20, 0, 1000, 1000}, 0.0);
    // The first answer, no, gives no command; the second, yes, gives Pause. Channel index 3
    // appears as channel 4 in the question.
    m_answers.yesNo = {false, true};
    EXPECT_FALSE(m_control.pauseResume(3, running, m_answers));
    EXPECT_EQ(m_answers.asked.front(),
              QStringLiteral("ПР-02/02/4\r\n\r\nНа паузу 3\r\n\r\nНа канале 4"));
    const auto pause = m_control.pauseResume(3, running, m_answers);
    ASSERT_TRUE(pause);
    EXPECT_EQ(pause->kind, RunCommandKind::Pause);
    // A stopped channel has nothing to pause: no question.
    EXPECT_FALSE(m_control.pauseResume(3, stopped(), m_answers));
    EXPECT_EQ(m_answers.asked.size(), 2);
}

TEST_F(RunControlTest, selectionWithinTheDevicesPrograms)
{
    // 21 is above Prcount and 0 is below 1, so both are told; 20 is accepted and carried as index
    // 19.
    m_answers.texts = {QStringLiteral("21"), QStringLiteral("0"), QStringLiteral("20")};
    EXPECT_FALSE(m_control.select(0, m_answers));
    EXPECT_FALSE(m_control.select(0, m_answers));
    EXPECT_EQ(m_answers.told, QStringList({"Недопустимый номер 21", "Недопустимый номер 0"}));
    EXPECT_EQ(m_answers.asked.front(),
              QStringLiteral("ПР-02/02/4|Выбор программы для канала 1\r\n\r\nОт 1 до 20|1"));
    const auto select = m_control.select(0, m_answers);
    ASSERT_TRUE(select);
    EXPECT_EQ(select->program, 19);
}

} // namespace
} // namespace vostrand::panel
