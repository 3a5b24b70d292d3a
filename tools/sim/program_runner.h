#pragma once

#include "program_memory.h"
#include "register_region.h"

#include <optional>
#include <vector>

#include <QtGlobal>

namespace vostrand::sim {

// Runs the stored programs of a program regulator, one runner per channel, in simulated time
// (`timeScale` simulated seconds per second, so that an hour's ramp can pass in seconds).
// Per channel (+ 0x400 × channel): 0x017B the program to start, 0x017C the step to start
// from, 0x0180 the run state (write 0 stop, 1 start or resume, 2 pause), the status block at
// 0x0221 (program, step, action, remaining hold minutes, rate, computed setpoint, target),
// the temperature at 0x0170 following the computed setpoint with a lag, the output power at
// 0x0172. Temperatures and setpoints in tenths of °C, power in tenths of %.
class ProgramRunner : public RegisterRegion
{
public:
    static constexpr quint16 kTemperature = 0x0170;
    static constexpr quint16 kPower = 0x0172;
    static constexpr quint16 kStartProgram = 0x017B;
    static constexpr quint16 kStartStep = 0x017C;
    static constexpr quint16 kRun = 0x0180;
    static constexpr quint16 kStatus = 0x0221;
    static constexpr int kStatusSize = 7;
    static constexpr double kAmbient = 200.0; // 20.0 °C

    ProgramRunner(const ProgramMemory& programs, int channels, double timeScale);

    bool covers(quint16 address) const override;
    std::optional<quint16> read(quint16 address, double seconds) override;
    bool write(quint16 address, quint16 value, double seconds) override;

private:
    struct Channel
    {
        int index = 0;
        quint16 startProgram = 0;
        quint16 startStep = 0;
        int run = 0;
        int program = 0;
        int step = 0;
        double setpoint = kAmbient;
        double temperature = kAmbient;
        double holdElapsed = 0.0; // minutes into the current hold
    };

    struct Place
    {
        int channel = -1;
        quint16 offset = 0;
    };
    Place placeOf(quint16 address) const;
    void advance(double seconds);
    void advance(Channel& channel, double minutes) const;
    static void follow(Channel& channel, double minutes);
    // Runs the current step for at most `minutes`; what is left of them.
    double runStep(Channel& channel, double minutes) const;
    void nextStep(Channel& channel) const;
    void setRun(Channel& channel, quint16 value) const;
    ProgramMemory::Step current(const Channel& channel) const;
    quint16 field(const Channel& channel, int field, int channelIndex) const;
    quint16 statusWord(int channelIndex, int offset) const;
    quint16 power(int channelIndex) const;

    const ProgramMemory& m_programs;
    const double m_timeScale;
    std::vector<Channel> m_channels;
    std::optional<double> m_lastSeconds;
};

} // namespace vostrand::sim
