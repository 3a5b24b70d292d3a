#pragma once

#include "core/text_table.h"
#include "panel/channel_run_status.h"
#include "panel/program_profile.h"

#include <optional>

#include <QString>

namespace vostrand::panel {

// What the programs tab's chart draws for one channel: the running program as read, starting
// from the channel's temperature, its current step, and at the current position in time the
// computed setpoint, the temperature and the output power (the power on the right axis).
struct RunChart
{
    static constexpr double kPowerAxisMin = -5.0;
    static constexpr double kPowerAxisMax = 105.0;

    QString title; // "Канал 1 программа 3"
    ProgramProfile profile;
    std::optional<double> positionDays; // null: no current position to mark
    std::optional<double> setpoint;     // °C
    std::optional<double> temperature;  // °C
    std::optional<double> power;        // %

    static RunChart of(int channel, const ChannelRunStatus& status, const core::TextTable& texts);
};

} // namespace vostrand::panel
