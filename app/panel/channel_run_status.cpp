/*
 * Decodes one channel's run word and status block into ProgramWords and keeps a hold countdown
 * across refreshes. take() must run on each refresh before the getters are read, since they all
 * work from the stored words, the selected program and the read program.
 */
#include "panel/channel_run_status.h"

namespace vostrand::panel {

namespace {

constexpr quint16 kFirstUnavailable = 0x7F00;
constexpr quint16 kLastUnavailable = 0x7FFF;

} // namespace

qint16 ChannelRunStatus::word(std::optional<quint16> raw)
{
    // Only the band below 0x8000 marks a missing value: a negative temperature or setpoint
    // (0xFF9C is −10.0 °C) is a value.
    if (!raw || (*raw >= kFirstUnavailable && *raw <= kLastUnavailable))
        return kNotRead;
    // The cast reinterprets the bits as signed, so raw words from 0x8000 up become negative
    // values.
    return static_cast<qint16>(*raw);
}

void ChannelRunStatus::take(std::optional<quint16> run,
                            const std::optional<std::vector<quint16>>& block, double minutesSince)
{
    words.run = word(run);
    // When the block failed, every status word becomes kNotRead; when it is short, only the
    // missing tail does.
    for (std::size_t i = 0; i < words.status.size(); ++i)
        words.status[i] = block && i < block->size() ? word((*block)[i]) : kNotRead;
    const qint16 remaining = words.status[kRemaining];
    if (!available(remaining)) {
        resetCountdown();
        return;
    }
    // If remaining 30 is read twice, 2.5 minutes apart, elapsedMinutes becomes 2.5 and
    // remainingHold() gives 27.5. A new remaining value restarts the count from zero.
    if (lastRemaining == remaining) {
        elapsedMinutes += minutesSince;
        return;
    }
    lastRemaining = remaining;
    elapsedMinutes = 0.0;
}

void ChannelRunStatus::resetCountdown()
{
    lastRemaining.reset();
    elapsedMinutes = 0.0;
}

std::optional<RunState> ChannelRunStatus::runState() const
{
    // Any other run word gives no state.
    switch (words.run) {
    case 0:
        return RunState::Stopped;
    case 1:
        return RunState::Running;
    case 2:
        return RunState::Paused;
    default:
        return std::nullopt;
    }
}

bool ChannelRunStatus::active() const
{
    const auto state = runState();
    return state == RunState::Running || state == RunState::Paused;
}

std::optional<qint16> ChannelRunStatus::programNumber() const
{
    if (available(words.status[kProgram]))
        return words.status[kProgram];
    return selectedProgram;
}

int ChannelRunStatus::currentStep() const
{
    const qint16 step = words.status[kStep];
    // An inactive channel, or a missing or negative step, falls back to step 0.
    return active() && available(step) && step >= 0 ? step : 0;
}

std::optional<int> ChannelRunStatus::action() const
{
    if (active())
        return available(words.status[kAction]) ? std::optional<int>(words.status[kAction])
                                                : std::nullopt;
    // This guard stops an unread or shorter program from being indexed past its steps.
    if (currentStep() >= program.stepCount())
        return std::nullopt;
    return program.step(currentStep()).ty;
}

std::optional<double> ChannelRunStatus::remainingHold() const
{
    const qint16 remaining = words.status[kRemaining];
    if (!available(remaining))
        return std::nullopt;
    // The result is clamped at zero, so a hold that runs out between reads shows 0 rather than a
    // negative time.
    return std::max(0.0, remaining - elapsedMinutes);
}

bool ChannelRunStatus::needsProgram() const
{
    const auto number = programNumber();
    // This is true when a number is known and differs from the one the program was read for, and
    // also when no program has been read yet.
    return number && number != programRead;
}

} // namespace vostrand::panel
