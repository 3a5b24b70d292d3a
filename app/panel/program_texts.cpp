/*
 * Turns program steps into the editor's texts, drawing on a text table and regional formats. It
 * builds the action, condition and PID box lists, step captions and labels, and the field texts of
 * a stored step. description() assembles the step list's line from table texts, the field texts
 * and a duration. The AfterDisplay layout recomputes the duration and picks some other wordings,
 * while AfterEdit uses the stored tim and can quote the typed fields. Icons come from the action,
 * and for a ramp or heat step from comparing its setpoint with the previous one.
 */
#include "panel/program_texts.h"

#include <cmath>

namespace vostrand::panel {

namespace {

// Indexed by the ty code, so the order must match StepAction.
const char16_t* const kActionKeys[kActionCount] = {u"PrgAction0", u"PrgAction1", u"PrgAction2",
                                                   u"PrgAction3", u"PrgAction4", u"PrgAction5",
                                                   u"PrgAction6"};

// Actions the box offers by `Prtype`: the first four always, constant power from 1, heat
// only and cool only from 2.
int offeredActions(int prtype)
{
    // Example: prtype 0 gives 4 (Ramp to Stop), 1 gives 5, and 2 or more give all 7. A negative
    // prtype also gives 4.
    if (prtype >= 2)
        return kActionCount;
    return prtype == 1 ? 5 : 4;
}

QString tenths(int value)
{
    // 125 -> "12.5", 800 -> "80".
    return value % 10 == 0 ? QString::number(value / 10) : QString::number(value / 10.0, 'f', 1);
}

} // namespace

ProgramTexts::ProgramTexts(core::TextTable texts, core::RegionalFormat regional)
    : m_texts(std::move(texts))
    , m_regional(std::move(regional))
{}

QString ProgramTexts::actionName(int ty) const
{
    // Codes outside 0..6 never index kActionKeys.
    if (ty < 0 || ty >= kActionCount)
        return QStringLiteral("?");
    return m_texts.text(kActionKeys[ty]);
}

QStringList ProgramTexts::actionChoices(int prtype) const
{
    QStringList names;
    // Names are listed in code order, so the box index equals ty.
    for (int ty = 0; ty < offeredActions(prtype); ++ty)
        names << actionName(ty);
    return names;
}

QStringList ProgramTexts::conditionChoices() const
{
    // Listed in StepCondition order, so the box index equals nextif.
    return {m_texts.text(u"PrgCond0"), m_texts.text(u"PrgCond1"), m_texts.text(u"PrgCond2")};
}

QStringList ProgramTexts::pidChoices(int pidtype) const
{
    QStringList choices{m_texts.text(u"PrgPidCommon")};
    // Any pidtype other than 1 offers the common set only.
    if (pidtype == 1)
        choices << m_texts.text(u"PrgPidOwn");
    return choices;
}

QStringList ProgramTexts::coefficientRows() const
{
    return {m_texts.text(u"PrgKp"), m_texts.text(u"PrgKi"), m_texts.text(u"PrgKd"),
            m_texts.text(u"PrgKpw")};
}

QString ProgramTexts::caption(int index, const ProgramStep& step) const
{
    // The index counts from 0 but is shown from 1: a Hold at index 2 is captioned "3." plus its
    // name.
    return QString::number(index + 1) + QLatin1Char('.') + actionName(step.ty);
}

QString ProgramTexts::newProgramDescription() const
{
    return m_texts.text(u"PrgNewStop");
}

QString ProgramTexts::newProgramName() const
{
    return m_texts.text(u"PrgNew");
}

QString ProgramTexts::stepLabel(int index) const
{
    return m_texts.text(u"PrgStep") + QLatin1Char(' ') + QString::number(index + 1);
}

QString ProgramTexts::setpointText(const ProgramStep& step)
{
    // Integer division truncates toward zero: 805 shows as "80", and −15 as "−1".
    return QString::number(step.sp / 10);
}

QString ProgramTexts::secondText(const ProgramStep& step)
{
    // Ramp-type rates are shown with tenths, and a jump's target program counts from 1. Hold
    // minutes and power are shown as stored.
    if (step.isRamp())
        return tenths(step.ti_v_n_pw);
    if (step.action() == StepAction::Jump)
        return QString::number(step.ti_v_n_pw + 1);
    return QString::number(step.ti_v_n_pw);
}

QString ProgramTexts::durationText(float minutes) const
{
    // Beyond a few million years a value is no duration any file could mean.
    if (!std::isfinite(minutes) || minutes < 0.0f || minutes > 1e12f)
        return m_texts.text(u"PrgDescNoDur");
    // A time of day: whole days drop out, as the day number's fraction does.
    const int seconds = static_cast<int>(std::llround(double(minutes) * 60.0) % (24 * 3600));
    // Example: 1500 minutes is 90000 s, which the modulo leaves as 3600 s, so it shows as one
    // o'clock.
    return m_regional.formatTime(QTime(0, 0).addSecs(seconds));
}

QString ProgramTexts::pidPart(const ProgramStep& step, bool localised) const
{
    // The localised "pid " prefix is used only by the displayed Ramp line.
    QString part =
        localised ? m_texts.text(u"pid") + QLatin1Char(' ') : m_texts.text(u"PrgPidEdit");
    // Only 0 means common coefficients. Any other value lists them, with kp and kd divided by 10
    // and truncated, and ki and kpw as stored.
    if (step.localpid == 0)
        return part + m_texts.text(u"PrgPidCommon");
    return part + QStringLiteral(" kp=") + QString::number(step.kp / 10) + QStringLiteral(";ki=") +
           QString::number(step.ki) + QStringLiteral(";kd=") + QString::number(step.kd / 10) +
           QStringLiteral(";kpw=") + QString::number(step.kpw);
}

QString ProgramTexts::conditionText(const ProgramStep& step, DescriptionLayout layout) const
{
    const bool shown = layout == DescriptionLayout::AfterDisplay;
    const bool power = step.action() == StepAction::ConstantPower;
    // A nextif outside 0..2 matches no case and gives an empty text.
    switch (static_cast<StepCondition>(step.nextif)) {
    case StepCondition::ComputedReached:
        // Only a displayed constant-power step with condition 0 gets the unknown-condition text.
        return power && shown ? m_texts.text(u"PrgCondUnknown") : m_texts.text(u"PrgCondEdit0");
    case StepCondition::Manual:
        return m_texts.text(u"PrgCondEdit1");
    case StepCondition::MeasuredReached:
        if (shown)
            return m_texts.text(u"PrgCondShown2");
        return power ? m_texts.text(u"PrgCondPower2") : m_texts.text(u"PrgCondEdit2");
    }
    return {};
}

QString ProgramTexts::description(const SetpointProgram& program, int index,
                                  DescriptionLayout layout, const TypedFields* typed) const
{
    const ProgramStep& step = program.step(index);
    const bool shown = layout == DescriptionLayout::AfterDisplay;
    // Typed texts replace only the two field texts; the duration still comes from the step.
    const QString sp = typed ? typed->setpoint : setpointText(step);
    const QString second = typed ? typed->second : secondText(step);
    const QString degrees = m_texts.text(u"PrgDescDeg");
    // After display the duration comes afresh from the stored fields.
    const float minutes =
        shown ? SetpointProgram::durationOf(step, program.previousSetpoint(index), step.tim)
              : step.tim;
    switch (step.action()) {
    case StepAction::Ramp:
        // After display a Ramp gets its own wording; after an edit it shares the heat and cool
        // line.
        if (shown)
            return second + m_texts.text(u"Speed_to") + QLatin1Char(' ') + sp +
                   m_texts.text(u"To_SP") + durationText(minutes) + pidPart(step, true) +
                   conditionText(step, layout);
        [[fallthrough]];
    case StepAction::Heat:
    case StepAction::Cool:
        return second + m_texts.text(u"PrgDescRate") + sp + m_texts.text(u"PrgDescDur") +
               durationText(minutes) + pidPart(step, false) + conditionText(step, layout);
    case StepAction::Hold:
        // A hold always ends with the time-condition text, whatever its nextif.
        return second + m_texts.text(u"PrgDescHold") + sp + degrees + pidPart(step, false) +
               m_texts.text(u"PrgCondTime");
    case StepAction::Jump:
        return m_texts.text(u"PrgJumpTo") + second;
    case StepAction::Stop:
        return m_texts.text(u"PrgDescStop");
    case StepAction::ConstantPower:
        return m_texts.text(u"PrgDescPowerTo") + sp + m_texts.text(u"PrgDescPower") + second +
               QLatin1Char('%') + (shown ? QString() : pidPart(step, false)) +
               conditionText(step, layout);
    }
    // Codes beyond 6 give an empty description.
    return {};
}

StepIcon ProgramTexts::icon(const SetpointProgram& program, int index)
{
    const ProgramStep& step = program.step(index);
    switch (step.action()) {
    case StepAction::Ramp:
    case StepAction::Heat:
        // A setpoint equal to the previous one counts as heating.
        return step.sp < program.previousSetpoint(index) ? StepIcon::Cool : StepIcon::Heat;
    case StepAction::Cool:
        return StepIcon::Cool;
    case StepAction::Hold:
        return StepIcon::Hold;
    case StepAction::Jump:
        return StepIcon::Jump;
    case StepAction::Stop:
        return StepIcon::Stop;
    case StepAction::ConstantPower:
        return StepIcon::None;
    }
    return StepIcon::None;
}

QString ProgramTexts::setpointLabel(int ty) const
{
    switch (static_cast<StepAction>(ty)) {
    case StepAction::Ramp:
    case StepAction::Heat:
    case StepAction::Cool:
        return m_texts.text(u"PrgSpRamp");
    case StepAction::Hold:
        return m_texts.text(u"PrgSpHold");
    case StepAction::ConstantPower:
        return m_texts.text(u"PrgSpPower");
    // Jump, Stop and unknown codes have no setpoint field, so the label is empty and the field
    // hidden.
    default:
        return {};
    }
}

QString ProgramTexts::secondLabel(int ty, DescriptionLayout layout) const
{
    const bool shown = layout == DescriptionLayout::AfterDisplay;
    switch (static_cast<StepAction>(ty)) {
    case StepAction::Ramp:
        return m_texts.text(u"PrgRate");
    case StepAction::Heat:
        // Heat and cool get their own rate labels only after display; after an edit they share the
        // plain rate label.
        return m_texts.text(shown ? u"PrgHeatRate" : u"PrgRate");
    case StepAction::Cool:
        return m_texts.text(shown ? u"PrgCoolRate" : u"PrgRate");
    case StepAction::Hold:
        return m_texts.text(u"PrgMinutes");
    case StepAction::Jump:
        return m_texts.text(u"PrgJumpTo");
    case StepAction::ConstantPower:
        return m_texts.text(shown ? u"PrgPowerShown" : u"PrgPower");
    // Stop and unknown codes hide the second field.
    default:
        return {};
    }
}

} // namespace vostrand::panel
