/*
 * Checks the decisions ProgramTransferPlan makes before a program moves between panel and device.
 * It parses the program number typed for reading or writing and checks step types against the
 * device's Prtype and Sttype. It also fixes which step types are actually sent after a
 * substitution, handles the ten-step limit, and refuses when the program register window is marked
 * absent. Refusal and question texts start with the device's name, address and channel count,
 * which is "ПР-02/05/4" for the record built here.
 */
#include "panel/program_transfer_plan.h"

#include <gtest/gtest.h>

namespace vostrand::panel {
namespace {

// The plan reads these fields: Prcount bounds program numbers, Prtype and Sttype decide which step
// types pass, and Name, NetAdress and Canals form the message prefix.
core::DeviceRecord regulator(int prcount, int prtype = 2, int sttype = 1)
{
    core::DeviceRecord device;
    device.Name = QStringLiteral("ПР-02");
    device.NetAdress = QStringLiteral("05");
    device.Canals = 4;
    device.Prcount = static_cast<qint16>(prcount);
    device.Prtype = static_cast<qint16>(prtype);
    device.Sttype = static_cast<qint16>(sttype);
    return device;
}

// ty takes the enum's value. The sent types checked below show Ramp as 0, Heat 5, Cool 6 and Stop
// 3.
SetpointProgram programOf(std::initializer_list<StepAction> actions)
{
    std::vector<ProgramStep> steps;
    for (const StepAction action : actions) {
        ProgramStep step;
        step.ty = quint16(action);
        steps.push_back(step);
    }
    SetpointProgram program;
    program.assign(steps, QStringLiteral("p"));
    return program;
}

TEST(ProgramTransferPlan, programNumbersOfReadAndWrite)
{
    const ProgramTransferPlan plan;
    const core::DeviceRecord twenty = regulator(20);
    EXPECT_EQ(plan.readNumber(u"20", twenty).number, 20);
    // Reading accepts only the plain decimal form inside 1..Prcount. A leading space or zero is
    // refused even when the value itself would be in range.
    for (const char16_t* bad : {u"21", u"0", u" 7", u"07", u"x"})
        EXPECT_EQ(plan.readNumber(bad, twenty).error,
                  QStringLiteral("Недопустимый номер ") + QString::fromUtf16(bad));
    EXPECT_EQ(plan.readPrompt(twenty), QStringLiteral("Программу (1..20)"));

    // Writing turns a number above Prcount into a question offering the highest program instead of
    // an error. Zero and non-digits are still refused.
    EXPECT_EQ(plan.writeNumber(u"abc", twenty).error, QStringLiteral("Неверный номер abc"));
    EXPECT_EQ(plan.writeNumber(u"0", twenty).error, QStringLiteral("Неверный номер 0"));
    EXPECT_EQ(plan.writeNumber(u"7", twenty).number, 7);
    // 25 on a 20-program device: the question offers program 20 (P+0 := 19).
    const ProgramNumberAnswer above = plan.writeNumber(u"25", twenty);
    EXPECT_FALSE(above.number);
    EXPECT_EQ(above.askedNumber, 20);
    EXPECT_EQ(above.question, QStringLiteral("ПР-02/05/4\rподдерживает только 20 программ,\r\r"
                                             "Запишем программу под номером 20 ?"));
    EXPECT_EQ(plan.writeNumber(u"80", regulator(80)).number, 80);
}

TEST(ProgramTransferPlan, compatibilityByStepTypesAndTheSentTypes)
{
    const ProgramTransferPlan plan;
    using Kind = CompatibilityCheck::Kind;
    struct Case
    {
        int prtype;
        int sttype;
        std::initializer_list<StepAction> actions;
        Kind kind;
        StepSubstitution substitution;
        const char* starts;
    };
    // A refusal (text after a single "\r") wins over a question ("\r\r"). For example, Ramp with
    // ConstantPower at 2/0 is refused, although Ramp alone only asks. Constant power fails at
    // Prtype 2 with Sttype 0 and at Prtype 0 with Sttype 1, but passes at Prtype 1 or 2 with
    // Sttype 1. Sttype 0 turns Ramp into a RampAsHeat question. At Sttype 1, Prtype 0 and 1 turn
    // Heat or Cool into a HeatCoolAsRamp question.
    const Case cases[] = {
        {2,
         0,
         {StepAction::Ramp, StepAction::ConstantPower},
         Kind::Refused,
         StepSubstitution::None,
         "\rне поддерживает команду типа 4=Постоянная мощность."},
        {2,
         0,
         {StepAction::Ramp, StepAction::Hold},
         Kind::Question,
         StepSubstitution::RampAsHeat,
         "\r\rне поддерживает команду типа 0=Нагрев или Охлаждение."},
        {2, 0, {StepAction::Heat, StepAction::Stop}, Kind::Fine, StepSubstitution::None, ""},
        {0,
         1,
         {StepAction::Cool, StepAction::ConstantPower},
         Kind::Refused,
         StepSubstitution::None,
         "\rне поддерживает команду типа 4"},
        {0,
         1,
         {StepAction::Heat},
         Kind::Question,
         StepSubstitution::HeatCoolAsRamp,
         "\r\rне поддерживает команды типа 5=Нагрев и 6=Охлаждение."},
        {1,
         1,
         {StepAction::ConstantPower, StepAction::Cool},
         Kind::Question,
         StepSubstitution::HeatCoolAsRamp,
         "\r\rне поддерживает команды типа 5"},
        {1, 1, {StepAction::ConstantPower}, Kind::Fine, StepSubstitution::None, ""},
        {2,
         1,
         {StepAction::Heat, StepAction::ConstantPower},
         Kind::Fine,
         StepSubstitution::None,
         ""},
    };
    for (const Case& c : cases) {
        const CompatibilityCheck check =
            plan.compatibility(programOf(c.actions), regulator(20, c.prtype, c.sttype));
        EXPECT_EQ(check.kind, c.kind) << c.prtype << "/" << c.sttype;
        EXPECT_EQ(check.substitution, c.substitution);
        if (c.kind != Kind::Fine) {
            EXPECT_TRUE(check.message.startsWith(QStringLiteral("ПР-02/05/4") +
                                                 QString::fromUtf8(c.starts)))
                << check.message.toStdString();
        }
    }

    // Only what is sent changes; the program keeps its steps.
    const SetpointProgram program =
        programOf({StepAction::Ramp, StepAction::Heat, StepAction::Cool, StepAction::Stop});
    // HeatCoolAsRamp sends heat 5 and cool 6 as 0. RampAsHeat sends ramps as heat 5. The stop
    // step's 3 passes unchanged either way.
    const auto asRamp =
        ProgramTransferPlan::stepsToSend(program, regulator(20), StepSubstitution::HeatCoolAsRamp);
    const auto asHeat =
        ProgramTransferPlan::stepsToSend(program, regulator(20), StepSubstitution::RampAsHeat);
    EXPECT_EQ((std::vector<int>{asRamp[0].ty, asRamp[1].ty, asRamp[2].ty, asRamp[3].ty}),
              (std::vector<int>{0, 0, 0, 3}));
    EXPECT_EQ((std::vector<int>{asHeat[0].ty, asHeat[1].ty, asHeat[2].ty, asHeat[3].ty}),
              (std::vector<int>{5, 5, 6, 3}));
    EXPECT_EQ(program.step(1).ty, 5);
}

// An 80-program device takes ten steps per program. Twelve steps therefore bring a question there
// but none on a 20-program device, and even without substitution only ten steps are sent.
TEST(ProgramTransferPlan, tenStepProgramsAndTheAbsentWindow)
{
    const ProgramTransferPlan plan;
    SetpointProgram twelve;
    twelve.assign(std::vector<ProgramStep>(12), QStringLiteral("p"));
    EXPECT_EQ(plan.truncationQuestion(twelve, regulator(80)),
              QStringLiteral("ПР-02/05/4\rподдерживает только 10 шаговые программы,\r\r"
                             "Запишем в прибор только первые 10 шагов?"));
    EXPECT_FALSE(plan.truncationQuestion(twelve, regulator(20)));
    EXPECT_EQ(
        ProgramTransferPlan::stepsToSend(twelve, regulator(80), StepSubstitution::None).size(),
        10u);

    // Marking MPrg0160 absent makes both read and write refuse, each with its own text. A device
    // left unmarked gets no read refusal.
    core::DeviceRecord without = regulator(20);
    without.registers.set(core::RegisterMap::MPrg0160, core::RegisterMap::kAbsent);
    EXPECT_EQ(plan.readRefusal(without),
              QStringLiteral("ПР-02 не поддерживает чтение программ из прибора"));
    EXPECT_EQ(plan.writeRefusal(without),
              QStringLiteral("Прибор ПР-02 не поддерживает запись программ"));
    EXPECT_FALSE(plan.readRefusal(regulator(20)));
}

} // namespace
} // namespace vostrand::panel
