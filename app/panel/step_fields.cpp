/*
 * Turns the text of the step editor's fields into step values without any widgets. tenthsOf() and
 * wholeOf() parse the text, and checkSetpoint() and checkSecond() check ranges by step action.
 * rejectedKey() filters keystrokes. apply() builds the finished step: it copies the current step
 * of the program, overwrites the edited fields, and takes the duration from
 * SetpointProgram::durationOf. A text that is no number gives no value and no message; an
 * out-of-range number gives a message from the text table.
 */
#include "panel/step_fields.h"

namespace vostrand::panel {

namespace {

// Jump and stop steps have no setpoint field.
bool usesSetpoint(int ty)
{
    const auto action = static_cast<StepAction>(ty);
    return action != StepAction::Jump && action != StepAction::Stop;
}

// Every action except stop uses the second field.
bool usesSecond(int ty)
{
    return static_cast<StepAction>(ty) != StepAction::Stop;
}

// Hold minutes and power percent take whole numbers only; this chooses which key message is shown.
bool wholeNumbersOnly(int ty)
{
    const auto action = static_cast<StepAction>(ty);
    return action == StepAction::Hold || action == StepAction::ConstantPower;
}

// A grid cell: null when it is no number.
std::optional<qint16> cell(QStringView text, bool tenths)
{
    // Kp and Kd are shown divided by 10 and so are parsed as tenths ("1.5" gives 15); Ki and Kpw
    // are whole numbers. Anything outside 16 bits is refused.
    const std::optional<qint64> value =
        tenths ? StepFields::tenthsOf(text) : StepFields::wholeOf(text);
    if (!value || *value < -32768 || *value > 32767)
        return std::nullopt;
    return static_cast<qint16>(*value);
}

} // namespace

StepFields::StepFields(ProgramTexts texts)
    : m_texts(std::move(texts))
{}

std::optional<qint64> StepFields::tenthsOf(QStringView text)
{
    QStringView rest = text.trimmed();
    bool negative = false;
    // At most one leading sign is taken; a second one fails the digit check below.
    if (rest.startsWith(u'-') || rest.startsWith(u'+')) {
        negative = rest.front() == u'-';
        rest = rest.sliced(1);
    }
    // Only the first '.' or ',' separates the parts; a second separator ends up in the fraction
    // and fails the digit check.
    const qsizetype separator = [&rest] {
        for (qsizetype at = 0; at < rest.size(); ++at) {
            if (rest[at] == u'.' || rest[at] == u',')
                return at;
        }
        return qsizetype(-1);
    }();
    const QStringView whole = separator < 0 ? rest : rest.first(separator);
    const QStringView fraction = separator < 0 ? QStringView() : rest.sliced(separator + 1);
    const auto digitsOnly = [](QStringView digits) {
        for (const QChar c : digits) {
            if (c < u'0' || c > u'9')
                return false;
        }
        return true;
    };
    // A lone "." or a sign with nothing after it is refused. The limit of 15 whole digits keeps
    // the magnitude times 10 well inside qint64.
    if ((whole.isEmpty() && fraction.isEmpty()) || !digitsOnly(whole) || !digitsOnly(fraction) ||
        whole.size() > 15)
        return std::nullopt;
    qint64 magnitude = 0;
    for (const QChar c : whole)
        magnitude = magnitude * 10 + (c.unicode() - u'0');
    // The first decimal digit becomes the tenths: "12.3" gives 123, and "5" gives 50.
    magnitude = magnitude * 10 + (fraction.isEmpty() ? 0 : fraction[0].unicode() - u'0');
    // What is left after the tenths decides the rounding: above one half up, exactly one
    // half to the even neighbour.
    const QStringView beyond = fraction.size() > 1 ? fraction.sliced(1) : QStringView();
    if (!beyond.isEmpty()) {
        const int first = beyond[0].unicode() - u'0';
        bool restZero = true;
        for (const QChar c : beyond.sliced(1))
            restZero = restZero && c == u'0';
        // Traced: "12.35" gives 123 with "5" beyond, odd, so 124; "12.45" gives 124, even, so it
        // stays 124; "12.351" gives 124 because more than half remains.
        if (first > 5 || (first == 5 && !restZero) || (first == 5 && restZero && magnitude % 2))
            ++magnitude;
    }
    // The sign is applied after rounding, so negative ties round the same way as positive ones.
    return negative ? -magnitude : magnitude;
}

std::optional<qint64> StepFields::wholeOf(QStringView text)
{
    bool ok = false;
    // toLongLong refuses decimals, so "1.5" gives null here.
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

FieldCheck StepFields::checkSetpoint(QStringView text) const
{
    const std::optional<qint64> tenths = tenthsOf(text);
    // A setpoint that is no number gives an empty check, so nothing is stored and the label keeps
    // its text.
    if (!tenths)
        return {};
    // The limits are in degrees and are compared in tenths: −2700 .. 25000.
    if (*tenths < kMinSetpoint * 10 || *tenths > kMaxSetpoint * 10)
        return {std::nullopt, m_texts.text(u"PrgRangeSp")};
    return {static_cast<int>(*tenths), {}};
}

FieldCheck StepFields::checkSecond(int ty, QStringView text) const
{
    switch (static_cast<StepAction>(ty)) {
    case StepAction::Ramp:
    case StepAction::Heat:
    case StepAction::Cool: {
        const std::optional<qint64> tenths = tenthsOf(text);
        if (!tenths)
            return {};
        // The rate must lie between 1 and 65000 tenths per hour.
        if (*tenths < kMinRateTenths || *tenths > kMaxRateTenths)
            return {std::nullopt, m_texts.text(u"PrgRangeRate")};
        return {static_cast<int>(*tenths), {}};
    }
    case StepAction::Hold: {
        const std::optional<qint64> minutes = wholeOf(text);
        if (!minutes)
            return {};
        if (*minutes < kMinMinutes || *minutes > kMaxMinutes)
            return {std::nullopt, m_texts.text(u"PrgRangeTime")};
        return {static_cast<int>(*minutes), {}};
    }
    case StepAction::ConstantPower: {
        const std::optional<qint64> power = wholeOf(text);
        if (!power)
            return {};
        if (*power < 0 || *power > kMaxPower)
            return {std::nullopt, m_texts.text(u"PrgRangePower")};
        return {static_cast<int>(*power), {}};
    }
    case StepAction::Jump: {
        // Shown from 1, stored from 0; a number no device has is not stored.
        const std::optional<qint64> number = wholeOf(text);
        if (!number || *number < 1 || *number > kMaxProgramNumber)
            return {};
        // Program numbers 1..80 on screen are stored as 0..79; any other number is refused without
        // a message.
        return {static_cast<int>(*number - 1), {}};
    }
    case StepAction::Stop:
        // A stop step stores 0 whatever text the field holds.
        return {0, {}};
    }
    // A `ty` that is none of the actions stores nothing.
    return {};
}

std::optional<QString> StepFields::rejectedKey(StepField field, int ty, QChar key) const
{
    // A comma is taken beside the point: the number reads either way.
    const bool always = key.isDigit() || key == u'.' || key == u',' || key == kBackspace;
    // Only the setpoint field takes a minus sign; the second field never does.
    if (field == StepField::Setpoint) {
        if (always || key == u'-')
            return std::nullopt;
        return m_texts.text(u"PrgKeysSigned");
    }
    if (always)
        return std::nullopt;
    return wholeNumbersOnly(ty) ? m_texts.text(u"PrgKeysDigits") : m_texts.text(u"PrgKeysPoint");
}

StepEditOutcome StepFields::apply(const SetpointProgram& program, const StepEdit& edit) const
{
    StepEditOutcome outcome;
    // An unknown action, or a program with no current step, gives an outcome with no step and no
    // messages.
    if (edit.ty < 0 || edit.ty >= kActionCount || program.currentIndex() < 0)
        return outcome;
    // Starting from the current step carries over fields this edit does not set, such as the start
    // time and, for constant power, the duration.
    ProgramStep step = program.step(program.currentIndex());
    step.ty = static_cast<quint16>(edit.ty);
    // Fields the new action does not use are stored as 0.
    step.sp = 0;
    step.ti_v_n_pw = 0;
    if (usesSetpoint(edit.ty)) {
        const FieldCheck sp = checkSetpoint(edit.setpoint);
        outcome.setpointMessage = sp.message;
        // The first field that fails stops the edit with its message, so the second field is not
        // checked while the setpoint fails.
        if (!sp.accepted())
            return outcome;
        step.sp = static_cast<qint16>(*sp.value);
    }
    if (usesSecond(edit.ty)) {
        const FieldCheck second = checkSecond(edit.ty, edit.second);
        outcome.secondMessage = second.message;
        if (!second.accepted())
            return outcome;
        step.ti_v_n_pw = static_cast<quint16>(*second.value);
    }
    step.nextif = static_cast<qint16>(edit.nextif);
    if (step.action() == StepAction::ConstantPower &&
        step.nextif == qint16(StepCondition::ComputedReached))
        step.nextif = qint16(StepCondition::MeasuredReached);
    // Any value other than 1 turns the step's own coefficients off.
    step.localpid = edit.localpid == 1 ? 1 : 0;
    if (step.localpid == 1) {
        const auto kp = cell(edit.kp, true);
        const auto ki = cell(edit.ki, false);
        const auto kd = cell(edit.kd, true);
        const auto kpw = cell(edit.kpw, false);
        // A grid cell that is no number stores no step and reports no message.
        if (!kp || !ki || !kd || !kpw)
            return outcome;
        step.kp = *kp;
        step.ki = *ki;
        step.kd = *kd;
        step.kpw = *kpw;
    } else {
        // Without its own coefficients the step stores all four of them as 0.
        step.kp = step.ki = step.kd = step.kpw = 0;
    }
    // The duration is taken from the previous step's setpoint, as recomputeDurations() would do.
    step.tim = SetpointProgram::durationOf(step, program.previousSetpoint(program.currentIndex()),
                                           step.tim);
    outcome.step = step;
    return outcome;
}

} // namespace vostrand::panel
