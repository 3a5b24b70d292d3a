/*
 * Decides, without touching the bus, whether a program may be read from or written into a device,
 * and builds each question's text from the text table. The static helpers derive limits from the
 * device record: a `Prcount` of exactly 80 gives 80 programs of 10 steps, and any other value
 * gives `SetpointProgram::kMaxSteps` for both. The write-side checks (writeRefusal, writeNumber,
 * compatibility, truncationQuestion) each return either nothing or a refusal or question. The
 * substitution that compatibility offers is what stepsToSend later applies when it cuts the
 * program and rewrites step types for sending.
 */
#include "panel/program_transfer_plan.h"

#include <algorithm>

namespace vostrand::panel {

namespace {

// Only this exact `Prcount` selects the large layout; any other value, including 0, uses the
// default.
constexpr int kLargeProgramCount = 80;

// True when at least one step's action is in `actions`; an empty program or an empty list gives
// false.
bool hasType(const SetpointProgram& program, std::initializer_list<StepAction> actions)
{
    return std::any_of(
        program.steps().begin(), program.steps().end(), [&actions](const ProgramStep& step) {
            return std::find(actions.begin(), actions.end(), step.action()) != actions.end();
        });
}

} // namespace

ProgramTransferPlan::ProgramTransferPlan(core::TextTable texts)
    : m_texts(std::move(texts))
{}

int ProgramTransferPlan::programCount(const core::DeviceRecord& device)
{
    // E.g. Prcount 80 gives 80 programs, while Prcount 20 or 0 gives SetpointProgram::kMaxSteps
    // programs.
    return device.Prcount == kLargeProgramCount ? kLargeProgramCount : SetpointProgram::kMaxSteps;
}

int ProgramTransferPlan::stepsPerProgram(const core::DeviceRecord& device)
{
    // E.g. Prcount 80 gives 10 steps, while any other value gives SetpointProgram::kMaxSteps.
    return device.Prcount == kLargeProgramCount ? 10 : SetpointProgram::kMaxSteps;
}

bool ProgramTransferPlan::hasProgramWindow(const core::DeviceRecord& device)
{
    // The presence of this one base register decides both the read refusal and the write refusal.
    return device.registers.has(core::RegisterMap::MPrg0160);
}

QString ProgramTransferPlan::deviceBoxText(const core::DeviceRecord& device)
{
    return device.Name + QLatin1Char('/') + device.NetAdress + QLatin1Char('/') +
           QString::number(device.Canals);
}

quint16 ProgramTransferPlan::sentType(quint16 ty, StepSubstitution substitution)
{
    // The raw type is cast only to compare it; a value that matches no rule, including an unknown
    // one, is returned unchanged, so None leaves every type as it is.
    const auto action = static_cast<StepAction>(ty);
    if (substitution == StepSubstitution::RampAsHeat && action == StepAction::Ramp)
        return quint16(StepAction::Heat);
    if (substitution == StepSubstitution::HeatCoolAsRamp &&
        (action == StepAction::Heat || action == StepAction::Cool))
        return quint16(StepAction::Ramp);
    return ty;
}

std::vector<ProgramStep> ProgramTransferPlan::stepsToSend(const SetpointProgram& program,
                                                          const core::DeviceRecord& device,
                                                          StepSubstitution substitution)
{
    // Clamps to the device's step limit: e.g. a 15-step program on an 80-program device gives
    // min(15, 10) = 10, so steps 0..9 are sent.
    const int count = std::min(program.stepCount(), stepsPerProgram(device));
    std::vector<ProgramStep> steps(program.steps().begin(), program.steps().begin() + count);
    // Types are rewritten only in this copy, so the caller's program keeps its own step types.
    for (ProgramStep& step : steps)
        step.ty = sentType(step.ty, substitution);
    return steps;
}

std::optional<QString> ProgramTransferPlan::readRefusal(const core::DeviceRecord& device) const
{
    if (hasProgramWindow(device))
        return std::nullopt;
    return deviceName(device) + m_texts.text(u"PrgNoRead");
}

QString ProgramTransferPlan::readCaption(const core::DeviceRecord& device) const
{
    return m_texts.text(u"PrgReadCaption") + deviceName(device);
}

QString ProgramTransferPlan::readPrompt(const core::DeviceRecord& device) const
{
    return m_texts.text(u"PrgReadPrompt") + QString::number(programCount(device)) +
           QLatin1Char(')');
}

ProgramNumberAnswer ProgramTransferPlan::readNumber(QStringView text,
                                                    const core::DeviceRecord& device) const
{
    // The program box lists the numbers as plain decimals: "7" is one, " 7" or "07" is not.
    for (int number = 1; number <= programCount(device); ++number) {
        // Each candidate from 1 to programCount is tried in turn. Any text that matches none of
        // them, including an empty one, falls through to PrgBadNumber with the text appended.
        if (text == QString::number(number))
            return {number, {}, {}, 0};
    }
    return {std::nullopt, m_texts.text(u"PrgBadNumber") + text.toString(), {}, 0};
}

QString ProgramTransferPlan::readTitle(int number) const
{
    return m_texts.text(u"PrgTitle") + QString::number(number);
}

std::optional<QString> ProgramTransferPlan::writeRefusal(const core::DeviceRecord& device) const
{
    if (hasProgramWindow(device))
        return std::nullopt;
    return m_texts.text(u"PrgNoWrite1") + deviceName(device) + m_texts.text(u"PrgNoWrite2");
}

QString ProgramTransferPlan::writeCaption(const QString& programTitle,
                                          const core::DeviceRecord& device) const
{
    return m_texts.text(u"PrgWriteCaption") + programTitle + m_texts.text(u"PrgWriteInto") +
           deviceName(device);
}

QString ProgramTransferPlan::writePrompt(const core::DeviceRecord& device) const
{
    return m_texts.text(u"PrgWritePrompt") + QString::number(programCount(device)) +
           QLatin1Char(')');
}

ProgramNumberAnswer ProgramTransferPlan::writeNumber(QStringView text,
                                                     const core::DeviceRecord& device) const
{
    bool ok = false;
    // Unlike readNumber, this accepts surrounding spaces and leading zeros: e.g. " 07" parses as
    // 7.
    const int number = text.trimmed().toInt(&ok);
    // Nothing below 1 is a program: 0 would select program −1.
    if (!ok || number < 1)
        return {std::nullopt, m_texts.text(u"PrgWrongNumber") + text.toString(), {}, 0};
    const int count = programCount(device);
    if (number <= count)
        return {number, {}, {}, 0};
    // A number above the count is not refused outright. E.g. 90 on an 80-program device gives no
    // number, plus a question offering slot 80 with askedNumber 80; applying it on Yes is left to
    // the caller.
    const QString question = deviceBoxText(device) + QLatin1Char('\r') +
                             m_texts.text(u"PrgOnlyPrograms") + QString::number(count) +
                             m_texts.text(u"PrgOnlyPrograms2") + m_texts.text(u"PrgWriteAs") +
                             QString::number(count) + QStringLiteral(" ?");
    return {std::nullopt, {}, question, count};
}

CompatibilityCheck ProgramTransferPlan::compatibility(const SetpointProgram& program,
                                                      const core::DeviceRecord& device) const
{
    const QString box = deviceBoxText(device);
    const bool power = hasType(program, {StepAction::ConstantPower});
    const bool heatCool = hasType(program, {StepAction::Heat, StepAction::Cool});
    // The checks run in order and the first match wins, so a constant-power refusal always comes
    // before a ramp or heat/cool question. Sttype 0 devices take neither constant power nor ramps,
    // but ramps may be sent as heat after a Yes.
    if (device.Sttype == 0) {
        if (power)
            return {CompatibilityCheck::Kind::Refused, box + m_texts.text(u"PrgNoPower"),
                    StepSubstitution::None};
        if (hasType(program, {StepAction::Ramp}))
            return {CompatibilityCheck::Kind::Question, box + m_texts.text(u"PrgNoRamp"),
                    StepSubstitution::RampAsHeat};
        return {};
    }
    // For Sttype 1, Prtype 0 refuses constant power. Prtype 0 or 1 cannot take heat/cool steps,
    // which may be sent as ramps instead. Every other Sttype/Prtype combination is Fine.
    if (device.Sttype == 1 && device.Prtype == 0 && power)
        return {CompatibilityCheck::Kind::Refused, box + m_texts.text(u"PrgNoPower"),
                StepSubstitution::None};
    if (device.Sttype == 1 && (device.Prtype == 0 || device.Prtype == 1) && heatCool)
        return {CompatibilityCheck::Kind::Question, box + m_texts.text(u"PrgNoHeatCool"),
                StepSubstitution::HeatCoolAsRamp};
    return {};
}

std::optional<QString>
ProgramTransferPlan::truncationQuestion(const SetpointProgram& program,
                                        const core::DeviceRecord& device) const
{
    // Only 80-program devices are asked: e.g. a 12-step program there exceeds 10 steps and gets
    // the question. On other devices, a cut made by stepsToSend is not questioned here.
    if (device.Prcount != kLargeProgramCount || program.stepCount() <= stepsPerProgram(device))
        return std::nullopt;
    return deviceBoxText(device) + m_texts.text(u"PrgTenSteps");
}

} // namespace vostrand::panel
