/*
 * Builds the chart line for a program: a start point at 20 °C, then two points for each step that
 * does not end the program, one at its start and one at its drawn end, with times in days. The
 * step the program marks current, if any, also gets a separate two-point segment. Start times are
 * recomputed on a copy, so the caller's program keeps its own values.
 */
#include "panel/program_profile.h"

namespace vostrand::panel {

namespace {

constexpr double kMinutesPerDay = 1440.0;

// Minutes after the step's start at which it is drawn to end.
double drawnDuration(const ProgramStep& step)
{
    return step.action() == StepAction::ConstantPower ? ProgramProfile::kDrawnPowerMinutes
                                                      : double(step.tim);
}

} // namespace

ProgramProfile ProgramProfile::of(const SetpointProgram& source)
{
    SetpointProgram program = source;
    program.recomputeStartTimes();
    ProgramProfile chart;
    // The start point carries mark "1", so the end of step i is marked i + 2.
    chart.profile.push_back({0.0, kStartCelsius, QStringLiteral("1")});
    for (int index = 0; index < program.stepCount(); ++index) {
        const ProgramStep& step = program.step(index);
        if (step.endsProgram())
            continue;
        const double start = double(step.t0) / kMinutesPerDay;
        const double target = step.sp / 10.0;
        // A hold is drawn flat at its setpoint from its start. Every other step starts at the last
        // point's temperature, so a ramp becomes a slope; sp is in tenths, so 800 is 80.0 °C.
        const double from =
            step.action() == StepAction::Hold ? target : chart.profile.back().celsius;
        chart.profile.push_back({start, from, {}});
        // Example: t0 = 60 and tim = 30 put the end at 90 / 1440 = 0.0625 days.
        chart.profile.push_back({(double(step.t0) + drawnDuration(step)) / kMinutesPerDay, target,
                                 QString::number(index + 2)});
    }
    const int currentIndex = program.currentIndex();
    if (currentIndex < 0)
        return chart;
    const ProgramStep& step = program.step(currentIndex);
    if (step.endsProgram())
        return chart;
    ProfilePoint from{0.0, kStartCelsius, {}};
    if (currentIndex > 0) {
        const ProgramStep& previous = program.step(currentIndex - 1);
        // The segment starts where the previous step ends by its stored duration, even when that
        // step is a constant-power step drawn 5 minutes long.
        from = {
            (double(previous.t0) + double(previous.tim)) / kMinutesPerDay, previous.sp / 10.0, {}};
    }
    chart.current = {
        from, {(double(step.t0) + drawnDuration(step)) / kMinutesPerDay, step.sp / 10.0, {}}};
    return chart;
}

} // namespace vostrand::panel
