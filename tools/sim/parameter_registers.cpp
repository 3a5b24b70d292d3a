/*
 * Holds a regulator's per-channel settings in one map keyed by absolute address, seeded for each
 * channel from the default table at channel × 0x400 + base, plus two device-wide registers. Reads
 * and writes split an address into a channel and a base. The absent and read-only sets are matched
 * against the base, so a listed register is affected on every channel. The timer-current pair is
 * not read from the map but derived from a per-channel Timer: writeTimerState starts and stops it,
 * and remaining() counts it down against the simulated seconds given to read and write.
 */
#include "parameter_registers.h"

#include <algorithm>
#include <cmath>

namespace vostrand::sim {

namespace {

// Channel 0's settings; the other channels start from the same values except where a
// channel of its own is more telling (a resistance thermometer on channel 2).
const std::map<quint16, quint16>& defaults()
{
    // Keys are channel 0's base addresses. Because this is a std::map, channelRegisters lists them
    // in ascending order. 0x0201 and 0x0202 are the timer setpoint's low and high words: 3600 +
    // 65536 × 0 = 3600 s.
    static const std::map<quint16, quint16> kDefaults{
        {0x0182, 200},                                           // Kp 20.0 °C
        {0x0183, 120},                                           // Ki 120 s
        {0x0184, 300},                                           // Kd 30.0 s
        {0x0186, 0},                                             // PWM
        {0x0187, 100},                                           // Pmax
        {0x0188, 0},                                             // Pmin
        {0x018A, 8},                                             // PWM period 10 s
        {0x018F, 10},                                            // hysteresis 1.0 °C
        {0x019A, 1},                                             // alarm T > SP+Al
        {0x019B, 100},                                           // Al 10.0 °C
        {0x019C, 20},                                            // h 2.0 °C
        {0x019D, 0},    {0x019E, 0},  {0x019F, 5},  {0x01B0, 0}, // thermocouple
        {0x01B1, 0},                                             // type K
        {0x01B5, 1000},                                          // Ro 100.0 Ω
        {0x01B6, 1},                                             // tenths of a degree
        {0x01B8, 0},                                             // Palr
        {0x01B9, 1},                                             // sensor break watched
        {0x01D1, 0},    {0x01D2, 60}, {0x01D3, 0},  {0x0200, 1}, // manual timer
        {0x0201, 3600}, {0x0202, 0},                             // 01:00:00
        {0x0206, 0},    {0x0207, 0},  {0x0209, 50},              // tolerance 5.0 °C
        {0x020B, 1},                                             // countdown
        {0x020C, 0},                                             // stopped
        {0x0215, 1},                                             // PID heater
    };
    return kDefaults;
}

} // namespace

const std::vector<quint16>& ParameterRegisters::channelRegisters()
{
    // Built once, on the first call, from the keys of the default table.
    static const std::vector<quint16> kAddresses = [] {
        std::vector<quint16> addresses;
        for (const auto& entry : defaults())
            addresses.push_back(entry.first);
        return addresses;
    }();
    return kAddresses;
}

ParameterRegisters::ParameterRegisters(int channels, std::set<quint16> absent,
                                       std::set<quint16> readOnly)
    : m_channels(channels)
    , m_absent(std::move(absent))
    , m_readOnly(std::move(readOnly))
    , m_timers(static_cast<std::size_t>(channels))
{
    // For example, channel 1's Kp lands at 0x0182 + 0x400 = 0x0582.
    for (int channel = 0; channel < channels; ++channel) {
        for (const auto& [address, value] : defaults())
            m_values[static_cast<quint16>(address + channel * kPageSize)] = value;
    }
    if (channels > 1) {
        // Adding one page overrides channel 1 only; channels 2 and up keep the defaults.
        m_values[quint16{0x01B0 + kPageSize}] = 1; // a resistance thermometer, Pt 1.3851
        m_values[quint16{0x0215 + kPageSize}] = 5; // its output raises the alarm
    }
    // These two are stored once at their absolute addresses. Neither appears in the default table,
    // so covers recognises them only through isDevice.
    m_values[kArchivePeriod] = 5;
    m_values[kExtraOutput] = 0;
}

bool ParameterRegisters::isDevice(quint16 address) const
{
    return address == kArchivePeriod || address == kExtraOutput;
}

bool ParameterRegisters::covers(quint16 address) const
{
    // For example, 0x0583 splits into channel 1 and base 0x0183. The address is covered only when
    // that channel exists and the base is in the table.
    const int channel = address / kPageSize;
    const auto base = static_cast<quint16>(address % kPageSize);
    return isDevice(address) || (channel < m_channels && defaults().contains(base));
}

quint16 ParameterRegisters::stored(quint16 address) const
{
    const auto found = m_values.find(address);
    // An address never written or seeded reads as 0.
    return found == m_values.end() ? quint16{0} : found->second;
}

quint32 ParameterRegisters::setpoint(int channel) const
{
    const auto base = static_cast<quint16>(kTimerSetpoint + channel * kPageSize);
    // The low word sits at the base and the high word at base + 1. The defaults give 3600 + 65536
    // × 0 = 3600 seconds.
    return stored(base) + 65536u * stored(static_cast<quint16>(base + 1));
}

bool ParameterRegisters::counting(int channel) const
{
    return m_timers[static_cast<std::size_t>(channel)].since.has_value();
}

quint32 ParameterRegisters::remaining(int channel, double seconds) const
{
    const Timer& timer = m_timers[static_cast<std::size_t>(channel)];
    if (!timer.since)
        return timer.remaining;
    // Only whole elapsed seconds count, and time before the start is clamped to 0. For example,
    // 3600 remaining, started at 10.0 and read at 15.7, gives floor(5.7) = 5 and so 3595. The
    // count stops at 0 and never goes negative.
    const double elapsed = std::floor(std::max(0.0, seconds - *timer.since));
    return elapsed >= timer.remaining ? 0u : timer.remaining - static_cast<quint32>(elapsed);
}

std::optional<quint16> ParameterRegisters::read(quint16 address, double seconds)
{
    const int channel = address / kPageSize;
    const auto base = static_cast<quint16>(address % kPageSize);
    // Absent registers yield no value, on every channel.
    if (m_absent.contains(base))
        return std::nullopt;
    if (base == kTimerCurrent || base == kTimerCurrent + 1) {
        const quint32 left = remaining(channel, seconds);
        // The 32-bit count is split into two words. For example, 70000 left reads as 4464 at the
        // low register and 1 at the high one.
        return static_cast<quint16>(base == kTimerCurrent ? left & 0xFFFF : left >> 16);
    }
    return stored(address);
}

void ParameterRegisters::writeTimerState(int channel, quint16 value, double seconds)
{
    Timer& timer = m_timers[static_cast<std::size_t>(channel)];
    const bool countdown = stored(static_cast<quint16>(kTimerMode + channel * kPageSize)) == 1;
    // A timer starts only on a write of 1, when it is not already counting and the mode register
    // holds 1 (countdown). Each start reloads the full setpoint, so stopping and starting again
    // restarts rather than resumes. Any other value stops a running timer and freezes what
    // remains; writing 1 while it counts changes nothing.
    if (value == 1 && !timer.since && countdown) {
        timer.remaining = setpoint(channel);
        timer.since = seconds;
    } else if (value != 1 && timer.since) {
        timer.remaining = remaining(channel, seconds);
        timer.since.reset();
    }
}

bool ParameterRegisters::write(quint16 address, quint16 value, double seconds)
{
    const int channel = address / kPageSize;
    const auto base = static_cast<quint16>(address % kPageSize);
    if (m_absent.contains(base) || m_readOnly.contains(base))
        return false;
    // The state is not returned early: it also falls through to be stored below, so reading it
    // back gives the value written.
    if (base == kTimerState)
        writeTimerState(channel, value, seconds);
    if (base == kTimerCurrent || base == kTimerCurrent + 1) {
        Timer& timer = m_timers[static_cast<std::size_t>(channel)];
        const quint32 left = remaining(channel, seconds);
        // Writing one half keeps the other half of the current count. For example, with 70000 left
        // (high 1, low 4464), writing 100 to the low word gives 65536 + 100 = 65636. A running
        // timer then restarts its clock from this moment, counting from the new value.
        timer.remaining = base == kTimerCurrent ? (left & 0xFFFF0000u) | value
                                                : (left & 0xFFFFu) | (quint32(value) << 16);
        if (timer.since)
            timer.since = seconds;
    }
    // The pair is stored too, but read() takes it from the timer, not from here.
    m_values[address] = value;
    return true;
}

} // namespace vostrand::sim
