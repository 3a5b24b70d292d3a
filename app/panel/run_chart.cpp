/*
 * Builds what one channel's chart on the programs tab draws, from a ChannelRunStatus read.
 * RunChart::of turns the read program's steps into a line of points measured in days. It marks the
 * segment of the current step. For an active channel it also places the current position, with the
 * setpoint, temperature and power at that point. drawnDuration() gives each step's drawn length.
 * remaining() estimates the minutes left, so the position can be set back from the step's drawn
 * end.
 */
#include "panel/run_chart.h"

#include <cmath>

namespace vostrand::panel {

namespace {

// Step start times t0 are in minutes, and dividing by this gives the chart's days: t0 = 720 gives
// 0.5.
constexpr double kMinutesPerDay = 1440.0;
// A step that never ends (a ramp at rate 0) is drawn this long.
constexpr double kEndlessMinutes = 60.0;

// A constant-power step is drawn for the profile's fixed length. Other steps are drawn for their
// tim when it is finite, otherwise for kEndlessMinutes.
double drawnDuration(const ProgramStep& step)
{
    if (step.action() == StepAction::ConstantPower)
        return ProgramProfile::kDrawnPowerMinutes;
    return std::isfinite(step.tim) ? double(step.tim) : kEndlessMinutes;
}

// Status words hold tenths of a degree, so 253 becomes 25.3. A word that ChannelRunStatus marks
// unavailable gives null instead.
std::optional<double> celsius(qint16 word)
{
    return ChannelRunStatus::available(word) ? std::optional(word / 10.0) : std::nullopt;
}

// Minutes the current step still has to go, as the overview counts them.
std::optional<double> remaining(const ChannelRunStatus& status, const ProgramStep& step)
{
    if (step.action() == StepAction::Hold)
        return status.remainingHold();
    // Only ramps are estimated from the read words. Any other action has no remaining time, so no
    // position is marked.
    if (!step.isRamp())
        return std::nullopt;
    const qint16 target = status.status(ChannelRunStatus::kTarget);
    const qint16 setpoint = status.status(ChannelRunStatus::kSetpoint);
    // The rate word is read unsigned, so a value above 32767 stays positive.
    const auto rate = static_cast<quint16>(status.status(ChannelRunStatus::kRate));
    if (!ChannelRunStatus::available(target) || !ChannelRunStatus::available(setpoint) || rate == 0)
        return std::nullopt;
    // The estimate is the distance from setpoint to target at the read rate: a difference of 600
    // at rate 1200 gives 30 minutes. It is capped at the drawn length, so the position never falls
    // before the step's start.
    return std::min(std::fabs((double(target) - double(setpoint)) * 60.0 / double(rate)),
                    drawnDuration(step));
}

} // namespace

RunChart RunChart::of(int channel, const ChannelRunStatus& status, const core::TextTable& texts)
{
    RunChart chart;
    const auto number = status.programNumber();
    // Channel and program are shown counting from 1. An unread program number shows "?".
    chart.title = texts.text(u"PnlRunChartChannel") + QString::number(channel + 1) +
                  texts.text(u"PnlRunChartProgram") +
                  (number ? QString::number(*number + 1) : QStringLiteral("?"));
    const SetpointProgram& program = status.program;
    const auto temperature = celsius(status.temperature);
    // A missing reading, or one at or above kBrokenSensor, counts as broken. Only the temperature
    // mark is dropped; the profile is still built.
    const bool broken = !temperature || status.temperature >= ChannelRunStatus::kBrokenSensor;
    ProgramProfile& profile = chart.profile;
    // The start times are the read's: the line starts where the read counted the first ramp
    // from (the channel's temperature then), so that its slope is the program's rate and the
    // marks at the current position sit on it.
    profile.profile.push_back(
        {0.0, status.programStart.value_or(ProgramProfile::kStartCelsius), QStringLiteral("1")});
    const int current = status.currentStep();
    for (int index = 0; index < program.stepCount(); ++index) {
        const ProgramStep& step = program.step(index);
        // Steps that end the program add no points.
        if (step.endsProgram())
            continue;
        // A hold starts at its own setpoint, so the line jumps there. Any other step starts at the
        // previous point's temperature, which keeps the line continuous.
        const ProfilePoint from{double(step.t0) / kMinutesPerDay,
                                step.action() == StepAction::Hold ? step.sp / 10.0
                                                                  : profile.profile.back().celsius,
                                {}};
        // The end point carries the step's label, counted from 2 because the start point is
        // labelled 1: step index 0 gets label 2.
        const ProfilePoint to{(double(step.t0) + drawnDuration(step)) / kMinutesPerDay,
                              step.sp / 10.0, QString::number(index + 2)};
        profile.profile.push_back(from);
        profile.profile.push_back(to);
        // The current step's segment is copied without labels, to be drawn apart.
        if (index == current)
            profile.current = {{from.days, from.celsius, {}}, {to.days, to.celsius, {}}};
    }
    // An inactive channel, or a current step past the read steps, gets the profile only: no
    // position, setpoint, temperature or power.
    if (!status.active() || current >= program.stepCount())
        return chart;
    const ProgramStep& step = program.step(current);
    // A constant-power step has no remaining-time estimate, so its position sits at its drawn end.
    if (step.action() == StepAction::ConstantPower) {
        chart.positionDays =
            (double(step.t0) + ProgramProfile::kDrawnPowerMinutes) / kMinutesPerDay;
    } else if (const auto left = remaining(status, step)) {
        // The position is the drawn end minus the time left. With t0 60, drawn length 30 and 10
        // minutes left, it is 80 minutes, about 0.056 days.
        chart.positionDays = (double(step.t0) + drawnDuration(step) - *left) / kMinutesPerDay;
    }
    chart.setpoint = celsius(status.status(ChannelRunStatus::kSetpoint));
    chart.temperature = broken ? std::nullopt : temperature;
    // Power is a tenths word too, shown in % on the right axis.
    chart.power = celsius(status.power);
    return chart;
}

} // namespace vostrand::panel
