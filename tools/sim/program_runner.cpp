/*
 * Runs the programs held in a ProgramMemory against a simulated furnace, keeping one runner state
 * per channel, with channels in pages of 0x400. Every read and write first calls advance(), which
 * turns the simulated seconds since the previous call into minutes scaled by timeScale. It then
 * moves each running channel through its steps: types 0, 4, 5 and 6 move the setpoint toward their
 * target at the step's rate, holds wait, jumps restart at step 0 of another program, and anything
 * else stops the run. The furnace temperature follows the setpoint exponentially while running or
 * paused and drifts toward ambient otherwise. Registers expose the start selection, run state,
 * step status, temperature and power.
 */
#include "program_runner.h"

#include <algorithm>
#include <cmath>

namespace vostrand::sim {

namespace {

constexpr int kPageSize = 0x0400;
// These are exponential time constants: in 2 minutes of running, 1 − e^−1 ≈ 63% of the gap to the
// setpoint closes.
constexpr double kLagMinutes = 2.0;      // the furnace follows the setpoint this slowly
constexpr double kCoolingMinutes = 30.0; // and cools this slowly when nothing runs
// A jump consumes no time, so jumps leading back to each other would otherwise spin forever in one
// advance.
constexpr int kMaxStepsPerAdvance = 100; // jumps that loop on themselves end here
enum Action
{
    Ramp = 0,
    Hold = 1,
    Jump = 2,
    Stop = 3,
    ConstantPower = 4,
};

bool moving(int ty)
{
    // Types 5 and 6 run exactly like a ramp here.
    return ty == Ramp || ty == ConstantPower || ty == 5 || ty == 6;
}

} // namespace

ProgramRunner::ProgramRunner(const ProgramMemory& programs, int channels, double timeScale)
    : m_programs(programs)
    , m_timeScale(timeScale > 0.0 ? timeScale : 1.0)
    , m_channels(static_cast<std::size_t>(std::max(1, channels)))
{
    for (std::size_t index = 0; index < m_channels.size(); ++index)
        m_channels[index].index = static_cast<int>(index);
}

ProgramRunner::Place ProgramRunner::placeOf(quint16 address) const
{
    // For example, 0x0400 + offset belongs to channel 1. Channels beyond the count, or offsets not
    // listed, give an empty Place, which covers treats as not covered.
    const int channel = address / kPageSize;
    const auto offset = static_cast<quint16>(address % kPageSize);
    if (channel >= static_cast<int>(m_channels.size()))
        return {};
    const bool status = offset >= kStatus && offset < kStatus + kStatusSize;
    if (status || offset == kTemperature || offset == kPower || offset == kStartProgram ||
        offset == kStartStep || offset == kRun)
        return {channel, offset};
    return {};
}

bool ProgramRunner::covers(quint16 address) const
{
    return placeOf(address).channel >= 0;
}

std::optional<quint16> ProgramRunner::read(quint16 address, double seconds)
{
    // Time advances before the answer, so the values reflect the moment of this request.
    advance(seconds);
    const Place place = placeOf(address);
    const Channel& channel = m_channels[std::size_t(place.channel)];
    switch (place.offset) {
    case kTemperature:
        // Rounded to whole units and carried as signed 16-bit, so negative temperatures wrap to
        // two's complement.
        return static_cast<quint16>(static_cast<qint16>(std::lround(channel.temperature)));
    case kPower:
        return power(place.channel);
    case kStartProgram:
        return channel.startProgram;
    case kStartStep:
        return channel.startStep;
    case kRun:
        return static_cast<quint16>(channel.run);
    default:
        return statusWord(place.channel, place.offset - kStatus);
    }
}

bool ProgramRunner::write(quint16 address, quint16 value, double seconds)
{
    advance(seconds);
    const Place place = placeOf(address);
    Channel& channel = m_channels[std::size_t(place.channel)];
    const ProgramLayout& layout = m_programs.layout();
    switch (place.offset) {
    case kStartProgram:
        if (value >= layout.programCount)
            return false;
        channel.startProgram = value;
        return true;
    case kStartStep:
        if (value >= layout.stepsPerProgram())
            return false;
        channel.startStep = value;
        return true;
    case kRun:
        // Accepts 0 to stop, 1 to run and 2 to pause.
        if (value > 2)
            return false;
        setRun(channel, value);
        return true;
    default:
        return false; // status, temperature and power are measured, not set
    }
}

void ProgramRunner::setRun(Channel& channel, quint16 value) const
{
    // 0 always stops. 2 pauses only a running channel. 1 resumes a paused channel where it was, or
    // starts a stopped one from the start program and step. Writing 1 to a running channel changes
    // nothing.
    if (value == 0) {
        channel.run = 0;
    } else if (value == 2) {
        if (channel.run == 1)
            channel.run = 2;
    } else if (channel.run == 2) {
        channel.run = 1; // resume where it paused
    } else if (channel.run == 0) {
        channel.program = channel.startProgram;
        channel.step = channel.startStep;
        channel.holdElapsed = 0.0;
        channel.setpoint = channel.temperature; // a first ramp starts from the furnace
        channel.run = 1;
    }
}

void ProgramRunner::advance(double seconds)
{
    // The first call only sets the time base. Time going backwards counts as no time.
    if (!m_lastSeconds)
        m_lastSeconds = seconds;
    // For example, 30 s at time scale 4 gives 30 × 4 / 60 = 2 minutes.
    const double minutes = std::max(0.0, seconds - *m_lastSeconds) * m_timeScale / 60.0;
    m_lastSeconds = seconds;
    if (minutes <= 0.0)
        return;
    for (Channel& channel : m_channels)
        advance(channel, minutes);
}

void ProgramRunner::advance(Channel& channel, double minutes) const
{
    double left = minutes;
    // Each pass runs one step with the minutes still left, then lets the furnace follow for the
    // minutes that step used. A step that finishes early hands the rest to the next one. Whatever
    // is left after a stop, a pause or the guard is still followed below.
    for (int guard = 0; channel.run == 1 && left > 0.0 && guard < kMaxStepsPerAdvance; ++guard) {
        const double before = left;
        left = runStep(channel, left);
        follow(channel, before - left);
    }
    follow(channel, left);
}

void ProgramRunner::follow(Channel& channel, double minutes)
{
    // The furnace follows the setpoint while a program runs or pauses, and cools when not.
    const bool heating = channel.run != 0;
    const double goal = heating ? channel.setpoint : kAmbient;
    const double lag = heating ? kLagMinutes : kCoolingMinutes;
    // For example, setpoint 100, temperature 20 and 2 minutes running gives 20 + 80 × (1 − e^−1) ≈
    // 70.6.
    channel.temperature += (goal - channel.temperature) * (1.0 - std::exp(-minutes / lag));
}

double ProgramRunner::runStep(Channel& channel, double minutes) const
{
    const ProgramMemory::Step step = current(channel);
    // Field 3 is the step's rate (per hour, divided by 60 below), its hold time in minutes, or its
    // jump target. Field 4 is the signed target.
    const auto value = field(channel, 3, channel.index);
    const double target = static_cast<qint16>(field(channel, 4, channel.index));
    if (moving(step.ty)) {
        if (value == 0)
            return 0.0; // a rate of 0 never gets there
        const double perMinute = value / 60.0;
        const double distance = std::fabs(target - channel.setpoint);
        // For example, at rate 600 (10 per minute), from setpoint 20 to target 100 with 10 minutes
        // available, the distance 80 fits. The step ends and returns 10 − 8 = 2 minutes for the
        // next step.
        if (distance <= perMinute * minutes) {
            channel.setpoint = target;
            nextStep(channel);
            return minutes - distance / perMinute;
        }
        // Otherwise the setpoint moves rate × minutes toward the target, and all the time is used.
        channel.setpoint += (target > channel.setpoint ? 1.0 : -1.0) * perMinute * minutes;
        return 0.0;
    }
    if (step.ty == Hold) {
        const double remaining = value - channel.holdElapsed;
        // For example, a 5-minute hold with 3 minutes elapsed and 4 available ends with 2 minutes
        // to spare.
        if (remaining <= minutes) {
            nextStep(channel);
            return minutes - std::max(0.0, remaining);
        }
        channel.holdElapsed += minutes;
        return 0.0;
    }
    if (step.ty == Jump) {
        // The jump target is clamped to the last program and uses no time.
        channel.program = std::min<int>(value, m_programs.layout().programCount - 1);
        channel.step = 0;
        channel.holdElapsed = 0.0;
        return minutes;
    }
    channel.run = 0; // a stop step, or a type the runner does not know
    return 0.0;
}

void ProgramRunner::nextStep(Channel& channel) const
{
    channel.holdElapsed = 0.0;
    // Passing a program's last step ends the run rather than continuing into the next program.
    if (channel.step + 1 >= m_programs.layout().stepsPerProgram()) {
        channel.run = 0;
        return;
    }
    ++channel.step;
}

ProgramMemory::Step ProgramRunner::current(const Channel& channel) const
{
    return m_programs.stored(channel.program, channel.step);
}

quint16 ProgramRunner::field(const Channel& channel, int field, int channelIndex) const
{
    return m_programs.field(channel.program, channel.step, field, channelIndex);
}

quint16 ProgramRunner::statusWord(int channelIndex, int offset) const
{
    const Channel& channel = m_channels[std::size_t(channelIndex)];
    const ProgramMemory::Step step = current(channel);
    const quint16 value = field(channel, 3, channelIndex);
    switch (offset) {
    case 0:
        return static_cast<quint16>(channel.program);
    case 1:
        return static_cast<quint16>(channel.step);
    case 2:
        return step.ty;
    case 3:
        // Minutes left are rounded up. For example, a 5-minute hold with 3.2 elapsed reads
        // ceil(1.8) = 2.
        return step.ty == Hold
                   ? static_cast<quint16>(std::ceil(std::max(0.0, value - channel.holdElapsed)))
                   : quint16{0};
    case 4:
        return moving(step.ty) ? value : quint16{0};
    case 5:
        return static_cast<quint16>(static_cast<qint16>(std::lround(channel.setpoint)));
    default:
        // Status offsets: 0 program, 1 step, 2 type, 3 hold minutes left, 4 rate, 5 setpoint.
        // Higher offsets show the target of a moving step, or the setpoint otherwise.
        return moving(step.ty)
                   ? field(channel, 4, channelIndex)
                   : static_cast<quint16>(static_cast<qint16>(std::lround(channel.setpoint)));
    }
}

quint16 ProgramRunner::power(int channelIndex) const
{
    const Channel& channel = m_channels[std::size_t(channelIndex)];
    if (channel.run == 0)
        return 0;
    if (current(channel).ty == ConstantPower)
        return static_cast<quint16>(std::min(1000, field(channel, 3, channelIndex) * 10));
    // A proportional output around half power.
    const double tenths = 500.0 + (channel.setpoint - channel.temperature) * 2.0;
    // For example, setpoint 100 and temperature 90 give 500 + 10 × 2 = 520 tenths. The result is
    // clamped to 0–1000.
    return static_cast<quint16>(std::lround(std::clamp(tenths, 0.0, 1000.0)));
}

} // namespace vostrand::sim
