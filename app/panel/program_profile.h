#pragma once

#include "panel/setpoint_program.h"

#include <vector>

#include <QString>

namespace vostrand::panel {

// One point of the profile chart: time in days from the program start (minutes / 1440), the
// setpoint in °C, and the mark written beside it ("1" at the start, i + 2 at step i's end).
struct ProfilePoint
{
    double days = 0.0;
    double celsius = 0.0;
    QString mark;

    bool operator==(const ProfilePoint&) const = default;
};

// What the chart beside the editor draws: the program's profile, and the current step alone
// in a thicker line.
struct ProgramProfile
{
    static constexpr double kStartCelsius = 20.0;
    // A constant-power step is drawn this long, whatever it lasts.
    static constexpr double kDrawnPowerMinutes = 5.0;

    std::vector<ProfilePoint> profile;
    std::vector<ProfilePoint> current; // empty for a jump or a stop step

    bool operator==(const ProgramProfile&) const = default;

    // Computes the start times on the way, as the chart does when it is drawn; `program`
    // is left as it was (SetpointProgram::recomputeStartTimes() stores them).
    static ProgramProfile of(const SetpointProgram& program);
};

} // namespace vostrand::panel
