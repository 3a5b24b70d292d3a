#pragma once

#include "acquisition/program_status.h"
#include "panel/setpoint_program.h"

#include <optional>
#include <vector>

#include <QtGlobal>

namespace vostrand::panel {

// `MRun0180` as it reads and takes it.
enum class RunState : qint16
{
    Stopped = 0,
    Running = 1,
    Paused = 2,
};

// What the panel keeps about the program on one channel: the run state and the 7-word status
// block in the words the main window's program status decodes (so both say the same), the
// temperature and power, the hold countdown between refreshes, and the running program as
// read from the program window.
struct ChannelRunStatus
{
    static constexpr qint16 kNotRead = acquisition::ProgramStatus::kNotRead;
    // Status block offsets.
    static constexpr std::size_t kProgram = 0;
    static constexpr std::size_t kStep = 1;
    static constexpr std::size_t kAction = 2;
    static constexpr std::size_t kRemaining = 3;
    static constexpr std::size_t kRate = 4;
    static constexpr std::size_t kSetpoint = 5;
    static constexpr std::size_t kTarget = 6;
    static constexpr qint16 kBrokenSensor = 32513; // `MTrz0170` from here up: no signal

    // A register read: 0x7F00..0x7FFF (and no read at all) is the device having no value.
    static qint16 word(std::optional<quint16> raw);
    static bool available(qint16 word) { return word != kNotRead; }

    acquisition::ProgramWords words; // run state and status block; kNotRead where none
    qint16 temperature = kNotRead;   // `MTrz0170`, tenths of °C
    qint16 power = kNotRead;         // `MPwrz0172`, tenths of %
    // The program chosen for the channel by "Выбор программы", from 0; stands in for a
    // status block that has no program number.
    std::optional<qint16> selectedProgram;

    // The hold countdown: the remaining time last read and the minutes since it changed.
    std::optional<qint16> lastRemaining;
    double elapsedMinutes = 0.0;

    // The running program as read for `programRead` (the status block's number), its start
    // times counted from `programStart` (the channel's temperature then, °C; null: 20 °C).
    SetpointProgram program;
    std::optional<qint16> programRead;
    std::optional<double> programStart;

    // Takes a refresh's reads in; `minutesSince` is the time since the previous refresh.
    void take(std::optional<quint16> run, const std::optional<std::vector<quint16>>& block,
              double minutesSince);
    // Starts the hold countdown afresh (the watch starts).
    void resetCountdown();

    bool takesPart() const { return available(words.run); }
    std::optional<RunState> runState() const;
    // Running or paused: the status block speaks of a step in progress.
    bool active() const;
    // The status block's program number, else the selected one; null when neither is known.
    std::optional<qint16> programNumber() const;
    qint16 status(std::size_t offset) const { return words.status[offset]; }
    // The step the overview speaks of, from 0: the status block's for an active channel,
    // else the first.
    int currentStep() const;
    // The action of that step: the status block's when active, else the read program's.
    std::optional<int> action() const;
    // The remaining hold time less the minutes elapsed since it last changed.
    std::optional<double> remainingHold() const;
    // Whether the running program must be read (again) for the status block's number.
    bool needsProgram() const;
};

} // namespace vostrand::panel
