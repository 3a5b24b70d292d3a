#pragma once

#include "register_region.h"

#include <map>
#include <optional>
#include <set>
#include <vector>

#include <QtGlobal>

namespace vostrand::sim {

// The per-channel settings of a regulator (inputs, regulation, alarm, timers, output role)
// at their default addresses with plausible values, and the device-wide archive period and
// extra-output role on channel 0. A timer started in countdown mode counts its remaining
// time down in simulated seconds. Registers listed absent answer every request with an
// exception, as a device lacking them does; registers listed read-only refuse writes.
// Addresses are channel 0's: a listed register is absent (or read-only) on every channel.
class ParameterRegisters : public RegisterRegion
{
public:
    static constexpr quint16 kArchivePeriod = 0x0205;
    static constexpr quint16 kExtraOutput = 0x0208;
    static constexpr quint16 kTimerSetpoint = 0x0201;
    static constexpr quint16 kTimerCurrent = 0x0206;
    static constexpr quint16 kTimerMode = 0x020B;
    static constexpr quint16 kTimerState = 0x020C;
    static constexpr quint16 kPageSize = 0x0400;

    ParameterRegisters(int channels, std::set<quint16> absent, std::set<quint16> readOnly);

    bool covers(quint16 address) const override;
    std::optional<quint16> read(quint16 address, double seconds) override;
    bool write(quint16 address, quint16 value, double seconds) override;

    // Every per-channel register this region keeps (channel 0's addresses).
    static const std::vector<quint16>& channelRegisters();

private:
    struct Timer
    {
        quint32 remaining = 0;       // at `since`, or while stopped
        std::optional<double> since; // counting since this simulated second
    };

    bool isDevice(quint16 address) const;
    quint16 stored(quint16 address) const;
    bool counting(int channel) const;
    quint32 remaining(int channel, double seconds) const;
    quint32 setpoint(int channel) const;
    void writeTimerState(int channel, quint16 value, double seconds);

    const int m_channels;
    const std::set<quint16> m_absent;
    const std::set<quint16> m_readOnly;
    std::map<quint16, quint16> m_values; // by absolute address
    std::vector<Timer> m_timers;
};

} // namespace vostrand::sim
