#pragma once

#include "register_region.h"

#include <array>
#include <vector>

#include <QtGlobal>

namespace vostrand::sim {

// How a program regulator keeps its programs, from its configuration word (0x013E) as the
// program decodes it, and whether it refuses step types it does not support.
struct ProgramLayout
{
    int programCount = 20; // `Prcount`: 20, or 80 programs of 10 steps
    int prtype = 0;
    int sttype = 0;
    int pidtype = 0;
    bool refusesUnsupported = false;

    static ProgramLayout ofConfigurationWord(quint16 word);
    int stepsPerProgram() const { return programCount == 80 ? 10 : 20; }
    // Which `ty` codes the regulator runs: `Prtype` 0 the first four, 1 also constant power, 2
    // also heat only and cool only; a regulator of `Sttype` 0 has no heat-or-cool and no
    // constant power, but heats and cools only.
    bool supports(int ty) const;
};

// The program window at P (`MPrg0160`): P+0 selects the program, P+1 the step, P+2..P+10
// show and take the selected step's fields (ty, rate/time/program/power, setpoint,
// condition, own PID flag, Kp, Ki, Kd, KPw), P+11..P+14 read 0. The per-channel fields (P+3,
// P+4, P+7..P+10) have a copy for each channel at + 0x400 × channel. A program or step out
// of range is refused with an exception, as is a step type the regulator refuses.
class ProgramMemory : public RegisterRegion
{
public:
    static constexpr int kWindowSize = 15;
    static constexpr int kProgram = 0;
    static constexpr int kStep = 1;
    static constexpr int kType = 2;
    static constexpr int kLastField = 10;
    static constexpr quint16 kStop = 3; // what an untouched step holds

    // The fields of one step: ty, nextif and localpid once, the others per channel.
    struct Step
    {
        quint16 ty = kStop;
        quint16 nextif = 0;
        quint16 localpid = 0;
        // Per channel: P+3, P+4, P+7, P+8, P+9, P+10.
        std::vector<std::array<quint16, 6>> channels;
    };

    ProgramMemory(quint16 base, int channels, ProgramLayout layout);

    bool covers(quint16 address) const override;
    std::optional<quint16> read(quint16 address, double seconds) override;
    bool write(quint16 address, quint16 value, double seconds) override;

    const ProgramLayout& layout() const { return m_layout; }
    // A stored step, for tests; `program` and `step` from 0.
    const Step& stored(int program, int step) const;
    // Register P+`field` of `channel` of a stored step.
    quint16 field(int program, int step, int field, int channel = 0) const;

private:
    // The window register and channel an address stands for; field −1 when it is none.
    struct Place
    {
        int field = -1;
        int channel = 0;
    };
    Place placeOf(quint16 address) const;
    static int perChannelIndex(int field);
    Step& selected();

    const quint16 m_base;
    const int m_channels;
    const ProgramLayout m_layout;
    std::vector<Step> m_steps; // program × steps per program
    int m_program = 0;
    int m_step = 0;
};

} // namespace vostrand::sim
