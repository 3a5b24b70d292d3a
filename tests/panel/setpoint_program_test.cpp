/*
 * Checks the step editor's model and texts, mostly on one six-step program. SetpointProgram holds
 * the steps, the current one and whether they changed, and works out durations from setpoints.
 * StepFields parses typed text into tenths, checks ranges and keys, and applies an edit to a
 * program. ProgramTexts turns steps into captions, descriptions and icons, and ProgramProfile
 * turns them into chart points in days. Setpoints and rates are stored in tenths: sp 1000 is 100
 * °C and a rate of 800 is 80 °C/h.
 */
#include "panel/program_profile.h"
#include "panel/program_texts.h"
#include "panel/setpoint_program.h"
#include "panel/step_fields.h"
#include "step_builder.h"

#include <gtest/gtest.h>

namespace vostrand::panel {
namespace {

using testing::make;

// Ramp to 100 °C at 80 °C/h, hold 60 min, ramp down to 50 °C, constant power 40 % at 50 °C,
// hold, stop: the editor's program after Open.
SetpointProgram sixSteps()
{
    std::vector<ProgramStep> steps{
        make(StepAction::Ramp, 800, 1000),    make(StepAction::Hold, 60, 1000),
        make(StepAction::Ramp, 1000, 500, 2), make(StepAction::ConstantPower, 40, 500, 2),
        make(StepAction::Hold, 30, 500),      make(StepAction::Stop, 0, 0)};
    // Durations as computed from the setpoints: 20 to 100 °C at 80 °C/h is 60 minutes, 100 down to
    // 50 °C at 100 °C/h is 30, and the constant-power step has its own 3000.
    steps[0].tim = 60.0f;
    steps[1].tim = 60.0f;
    steps[2].tim = 30.0f;
    steps[3].tim = 3000.0f;
    steps[4].tim = 30.0f;
    SetpointProgram program;
    program.assign(steps, QStringLiteral("печь.vpg"));
    return program;
}

// Fields as typed in the grid, as text; ty is the action's number.
StepEdit editOf(StepAction action, const QString& sp, const QString& second, int nextif = 0)
{
    StepEdit edit;
    edit.ty = int(action);
    edit.setpoint = sp;
    edit.second = second;
    edit.nextif = nextif;
    return edit;
}

TEST(SetpointProgram, addAndDeleteKeepTheirLimitsAndTheCurrentStep)
{
    SetpointProgram program;
    // A new program has one step and is not modified, and that single step cannot be deleted.
    program.makeNew(QStringLiteral("Новая"));
    EXPECT_FALSE(program.deleteCurrent()) << "the only step stays";
    EXPECT_EQ(program.stepCount(), 1);
    EXPECT_FALSE(program.modified());

    const ProgramStep hold = make(StepAction::Hold, 10, 300);
    // Fills the program to kMaxSteps; adding past it fails, and adding never moves the current
    // step from 0.
    for (int count = 2; count <= SetpointProgram::kMaxSteps; ++count)
        ASSERT_TRUE(program.addAfterCurrent(hold));
    EXPECT_FALSE(program.addAfterCurrent(hold)) << "20 steps is the most";
    EXPECT_EQ(program.stepCount(), SetpointProgram::kMaxSteps);
    EXPECT_EQ(program.currentIndex(), 0) << "adding leaves the current step";
    EXPECT_TRUE(program.modified());

    // Deleting a middle step shows the one that followed; deleting the last moves up.
    ASSERT_TRUE(program.select(5));
    // Step 5 is marked with 11 minutes, so after step 4 is deleted, the step at index 4 can be
    // recognised as the one that followed.
    ProgramStep marked = make(StepAction::Hold, 11, 300);
    ASSERT_TRUE(program.replaceCurrent(marked));
    ASSERT_TRUE(program.select(4));
    ASSERT_TRUE(program.deleteCurrent());
    EXPECT_EQ(program.currentIndex(), 4);
    EXPECT_EQ(program.step(4).ti_v_n_pw, 11);
    // Deleting the last step moves the current one up to the new last; two deletions from 20 leave
    // 18.
    ASSERT_TRUE(program.select(program.stepCount() - 1));
    ASSERT_TRUE(program.deleteCurrent());
    EXPECT_EQ(program.currentIndex(), program.stepCount() - 1);
    EXPECT_EQ(program.stepCount(), 18);
}

TEST(SetpointProgram, aStepAfterAnEditedOneGetsItsDurationFromTheNewSetpoint)
{
    SetpointProgram program = sixSteps();
    ASSERT_TRUE(program.select(1));
    ProgramStep hold = program.step(1);
    hold.sp = 1800; // the hold moves to 180 °C
    ASSERT_TRUE(program.replaceCurrent(hold));
    // The edited hold keeps its own 60 minutes, while the following ramp is recomputed from the
    // new 180 °C: 130 °C at 100 °C/h is 78 minutes.
    EXPECT_FLOAT_EQ(program.step(1).tim, 60.0f);
    EXPECT_FLOAT_EQ(program.step(2).tim, 78.0f) << "from 180 °C down to 50 °C at 100 °C/h";
    EXPECT_FLOAT_EQ(program.step(3).tim, 3000.0f) << "constant power keeps its duration";
}

TEST(StepFields, typedNumbersStoreTimesTenWithTiesToEven)
{
    struct Case
    {
        const char16_t* text;
        std::optional<qint64> tenths;
    };
    // Comma and point both mark decimals, and spaces around the number are ignored. A tie rounds
    // to the even tenth: 12.25 gives 122, 12.35 gives 124, 0.05 gives 0 and 0.15 gives 2. An
    // exponent, a second point, letters, a lone minus or nothing give no value.
    for (const Case c :
         {Case{u"12,5", 125}, Case{u"12.5", 125}, Case{u" 7 ", 70}, Case{u"12.25", 122},
          Case{u"12.35", 124}, Case{u"12.351", 124}, Case{u"0.05", 0}, Case{u"0.15", 2},
          Case{u"-0.25", -2}, Case{u"-270", -2700}, Case{u".5", 5}, Case{u"", std::nullopt},
          Case{u"1e3", std::nullopt}, Case{u"1.2.3", std::nullopt}, Case{u"abc", std::nullopt},
          Case{u"-", std::nullopt}})
        EXPECT_EQ(StepFields::tenthsOf(c.text), c.tenths)
            << QString::fromUtf16(c.text).toStdString();
}

TEST(StepFields, rangesAndKeysGiveTheLabelMessages)
{
    const StepFields fields;
    struct Case
    {
        StepAction action;
        const char16_t* second;
        std::optional<int> stored;
        const char16_t* message;
    };
    // Each action has its own range for the second field: power 0 to 100 %, rates 0.1 to 6500
    // °C/h, holds 1 to 2880 minutes. A value out of range stores nothing and gives the range
    // message; 2,5 minutes or a word stores nothing and says nothing; a jump's step 3 is stored as
    // 2.
    for (const Case c :
         {Case{StepAction::ConstantPower, u"101", std::nullopt, u"От 0 до 100 %"},
          Case{StepAction::ConstantPower, u"0", 0, u""},
          Case{StepAction::Ramp, u"0", std::nullopt, u"От 0.1 до 6500 °С/ч"},
          Case{StepAction::Heat, u"6500", 65000, u""}, Case{StepAction::Cool, u"0,1", 1, u""},
          Case{StepAction::Hold, u"2881", std::nullopt, u"От 1 до 2880 мин"},
          Case{StepAction::Hold, u"2,5", std::nullopt, u""}, Case{StepAction::Jump, u"3", 2, u""},
          Case{StepAction::Ramp, u"много", std::nullopt, u""}}) {
        const FieldCheck check = fields.checkSecond(int(c.action), c.second);
        EXPECT_EQ(check.value, c.stored) << QString::fromUtf16(c.second).toStdString();
        EXPECT_EQ(check.message, QString::fromUtf16(c.message));
    }
    // The setpoint range is -270 to 2500 °C, stored in tenths.
    EXPECT_EQ(fields.checkSetpoint(u"2500.1").message, QStringLiteral("-270°С до 2500°С"));
    EXPECT_EQ(fields.checkSetpoint(u"-270").value, -2700);

    // rejectedKey gives the label text for a key the field refuses, and nothing for an accepted
    // key, backspace included.
    EXPECT_EQ(fields.rejectedKey(StepField::Second, int(StepAction::Hold), u'a'),
              QStringLiteral("Только цифры"));
    EXPECT_EQ(fields.rejectedKey(StepField::Second, int(StepAction::Ramp), u'-'),
              QStringLiteral("Цифры и \".\""));
    EXPECT_EQ(fields.rejectedKey(StepField::Setpoint, int(StepAction::Ramp), u'x'),
              QStringLiteral("Цифры и \"-\",\".\""));
    for (const QChar key :
         {QChar(u'-'), QChar(u','), QChar(u'.'), QChar(u'7'), StepFields::kBackspace})
        EXPECT_FALSE(fields.rejectedKey(StepField::Setpoint, 0, key)) << int(key.unicode());
}

TEST(StepFields, editsStoreTheStepWithItsDuration)
{
    const StepFields fields;
    SetpointProgram program;
    program.makeNew(QStringLiteral("Новая"));

    // The first ramp starts from 20 °C: to 100 °C at 80 °C/h takes an hour.
    StepEditOutcome ramp = fields.apply(
        program, editOf(StepAction::Ramp, QStringLiteral("100"), QStringLiteral("80")));
    // The edit's setpoint 100 and rate 80 are stored as 1000 and 800 tenths, with the 60 minutes
    // computed from 20 °C.
    ASSERT_TRUE(ramp.step);
    EXPECT_EQ(ramp.step->sp, 1000);
    EXPECT_EQ(ramp.step->ti_v_n_pw, 800);
    EXPECT_FLOAT_EQ(ramp.step->tim, 60.0f);

    // Constant power never waits for the computed setpoint.
    const StepEditOutcome power =
        fields.apply(program, editOf(StepAction::ConstantPower, QStringLiteral("12,5"),
                                     QStringLiteral("40"), 0));
    ASSERT_TRUE(power.step);
    // The step's nextif is 2 although the edit gave 0, and the setpoint 12,5 is stored as 125.
    EXPECT_EQ(power.step->nextif, 2);
    EXPECT_EQ(power.step->sp, 125);

    // A field out of range stores nothing and says why; an empty one stores nothing.
    const StepEditOutcome high = fields.apply(
        program, editOf(StepAction::Hold, QStringLiteral("3000"), QStringLiteral("5")));
    // Setpoint 3000 is over 2500, so the setpoint message is set and no step is stored.
    EXPECT_FALSE(high.step);
    EXPECT_EQ(high.setpointMessage, QStringLiteral("-270°С до 2500°С"));
    EXPECT_FALSE(
        fields.apply(program, editOf(StepAction::Hold, QStringLiteral("300"), QString())).step);

    // Own coefficients come from the grid as shown; a cell that is no number stores nothing.
    StepEdit own = editOf(StepAction::Hold, QStringLiteral("300"), QStringLiteral("5"));
    own.localpid = 1;
    own.kp = QStringLiteral("12,5");
    own.ki = QStringLiteral("30");
    own.kd = QStringLiteral("5.5");
    own.kpw = QStringLiteral("80");
    const StepEditOutcome withPid = fields.apply(program, own);
    ASSERT_TRUE(withPid.step);
    // Own coefficients are stored in tenths, kp 12,5 as 125 and kd 5.5 as 55; one cell that does
    // not parse refuses the whole step.
    EXPECT_EQ(withPid.step->kp, 125);
    EXPECT_EQ(withPid.step->kd, 55);
    own.ki = QStringLiteral("быстро");
    EXPECT_FALSE(fields.apply(program, own).step);
}

TEST(ProgramTexts, captionsIconsAndBothDescriptionLayouts)
{
    const ProgramTexts texts;
    SetpointProgram program = sixSteps();
    // AfterDisplay describes the stored step. AfterEdit describes what is typed in the grid,
    // passed as TypedFields, and differs in its separators and, for constant power, in its PID
    // part and end condition.
    const auto shown = [&](int index) {
        return texts.description(program, index, DescriptionLayout::AfterDisplay);
    };
    const auto edited = [&](int index, const QString& sp, const QString& second) {
        const ProgramTexts::TypedFields typed{sp, second};
        return texts.description(program, index, DescriptionLayout::AfterEdit, &typed);
    };
    EXPECT_EQ(texts.caption(1, program.step(1)), QStringLiteral("2.Выдержка"));
    EXPECT_EQ(shown(0), QStringLiteral("80°C в час, до 100°C , расчетное t=1:00:00/ПИД "
                                       "Общие\\далее, если расчетная уставка достигла SP"));
    EXPECT_EQ(edited(0, QStringLiteral("100"), QStringLiteral("80")),
              QStringLiteral("80°C в час, до 100°C, расчетное t=1:00:00\\ПИД Общие\\далее, если "
                             "расчетная уставка достигла SP"));
    EXPECT_EQ(shown(1), QStringLiteral("60 мин при 100°C\\ПИД Общие\\далее, если истекло время"));
    EXPECT_EQ(shown(2), QStringLiteral("100°C в час, до 50°C , расчетное t=0:30:00/ПИД "
                                       "Общие\\далее, если измеренная Т достигла SP"));
    EXPECT_EQ(shown(3), QStringLiteral("До 50°C Pw =40%\\далее, если измеренная Т достигла SP"));
    EXPECT_EQ(edited(3, QStringLiteral("50"), QStringLiteral("40")),
              QStringLiteral("До 50°C Pw =40%\\ПИД Общие\\далее, если Т достигла SP"));
    EXPECT_EQ(shown(5), QStringLiteral("Останов программы"));

    ProgramStep own = program.step(1);
    own.localpid = 1;
    own.kp = 125;
    own.ki = 30;
    own.kd = 55;
    own.kpw = 80;
    ASSERT_TRUE(program.select(1));
    ASSERT_TRUE(program.replaceCurrent(own));
    // Own coefficients are shown from tenths without their fraction: 125 as 12 and 55 as 5.
    EXPECT_EQ(shown(1), QStringLiteral("60 мин при 100°C\\ПИД  kp=12;ki=30;kd=5;kpw=80\\далее, "
                                       "если истекло время"));

    using Icon = StepIcon;
    // A ramp up shows Heat, a ramp down Cool, and constant power no icon.
    const std::vector<Icon> icons{Icon::Heat, Icon::Hold, Icon::Cool,
                                  Icon::None, Icon::Hold, Icon::Stop};
    for (int index = 0; index < program.stepCount(); ++index)
        EXPECT_EQ(ProgramTexts::icon(program, index), icons[index]) << index;

    EXPECT_EQ(texts.durationText(std::numeric_limits<float>::infinity()), QStringLiteral("?)"));
    EXPECT_EQ(texts.secondLabel(int(StepAction::Heat), DescriptionLayout::AfterDisplay),
              QStringLiteral("Нагрев, °С в час"));
    EXPECT_EQ(texts.secondLabel(int(StepAction::Heat), DescriptionLayout::AfterEdit),
              QStringLiteral("Скорость, °С в час"));
    // Five action choices are offered for step index 1, and the PID choice is between the two
    // texts listed.
    EXPECT_EQ(texts.actionChoices(1).size(), 5);
    EXPECT_EQ(texts.pidChoices(1),
              (QStringList{QStringLiteral("Общие"), QStringLiteral("Частные")}));
}

TEST(ProgramProfile, pointsAndMarksFollowTheStepsInDays)
{
    SetpointProgram program = sixSteps();
    ASSERT_TRUE(program.select(2));
    // Cumulative minutes 60, 120, 150, 3150 and 3180 become days by dividing by 1440, starting
    // from 20 °C; marks number the steps from 1.
    const ProgramProfile chart = ProgramProfile::of(program);
    const auto day = [](double minutes) {
        return minutes / 1440.0;
    };
    const std::vector<ProfilePoint> expected{
        {0.0, 20.0, QStringLiteral("1")},       {0.0, 20.0, {}},
        {day(60), 100.0, QStringLiteral("2")},  {day(60), 100.0, {}},
        {day(120), 100.0, QStringLiteral("3")}, {day(120), 100.0, {}},
        {day(150), 50.0, QStringLiteral("4")},  {day(150), 50.0, {}},
        {day(155), 50.0, QStringLiteral("5")},  {day(3150), 50.0, {}},
        {day(3180), 50.0, QStringLiteral("6")},
    };
    ASSERT_EQ(chart.profile.size(), expected.size());
    for (std::size_t at = 0; at < expected.size(); ++at) {
        EXPECT_NEAR(chart.profile[at].days, expected[at].days, 1e-9) << at;
        EXPECT_DOUBLE_EQ(chart.profile[at].celsius, expected[at].celsius) << at;
        EXPECT_EQ(chart.profile[at].mark, expected[at].mark) << at;
    }
    // With step index 2 selected, the current segment runs from its start, day 120 at 100 °C, to
    // its end at day 150.
    ASSERT_EQ(chart.current.size(), 2u);
    EXPECT_NEAR(chart.current[0].days, day(120), 1e-9);
    EXPECT_DOUBLE_EQ(chart.current[0].celsius, 100.0);
    EXPECT_NEAR(chart.current[1].days, day(150), 1e-9);

    ASSERT_TRUE(program.select(5));
    EXPECT_TRUE(ProgramProfile::of(program).current.empty()) << "a stop step draws nothing";
}

} // namespace
} // namespace vostrand::panel
