/*
 * Stores a program regulator's programs as a flat vector of steps, indexed as program × steps per
 * program + step, and exposes them through a register window. Writing the program and step
 * registers selects a step; the other window registers read and write that selected step's fields.
 * The configuration word sets the program count and which step types supports() admits. placeOf
 * gives channel 0 the whole window and the other channels only their per-channel copies, one page
 * of 0x400 apart.
 */
#include "program_memory.h"

namespace vostrand::sim {

namespace {

constexpr int kPageSize = 0x0400;
// These are the window fields that have per-channel copies. Their position here is the index into
// each Step::channels array.
constexpr int kPerChannelFields[] = {3, 4, 7, 8, 9, 10};

} // namespace

ProgramLayout ProgramLayout::ofConfigurationWord(quint16 word)
{
    ProgramLayout layout;
    // Bit 1 picks 80 programs of 10 steps, otherwise 20 of 20. For example, word 0x0016 gives 80
    // programs, prtype (0x16 & 0xC) >> 2 = 1, sttype 1 and pidtype 0.
    layout.programCount = (word & 0x0002) != 0 ? 80 : 20;
    layout.prtype = (word & 0x000C) >> 2;
    layout.sttype = (word >> 4) & 1;
    layout.pidtype = (word >> 6) & 1;
    return layout;
}

bool ProgramLayout::supports(int ty) const
{
    // With sttype 0, codes 0 and 4 are refused. With sttype 1, code 4 needs prtype ≥ 1 and codes 5
    // and 6 need prtype ≥ 2. For example, prtype 1 with sttype 1 runs 0–4 but refuses 5.
    if (ty < 0 || ty > 6)
        return false;
    if (sttype == 0)
        return ty != 0 && ty != 4;
    if (ty == 4)
        return prtype >= 1;
    if (ty >= 5)
        return prtype >= 2;
    return true;
}

ProgramMemory::ProgramMemory(quint16 base, int channels, ProgramLayout layout)
    : m_base(base)
    , m_channels(std::max(1, channels))
    , m_layout(layout)
{
    Step empty;
    empty.channels.assign(static_cast<std::size_t>(m_channels), {});
    // Every step starts as a stop step with all fields 0, with one per-channel array for each
    // channel (at least one).
    m_steps.assign(static_cast<std::size_t>(m_layout.programCount * m_layout.stepsPerProgram()),
                   empty);
}

int ProgramMemory::perChannelIndex(int field)
{
    for (int index = 0; index < 6; ++index) {
        if (kPerChannelFields[index] == field)
            return index;
    }
    return -1;
}

ProgramMemory::Place ProgramMemory::placeOf(quint16 address) const
{
    for (int channel = 0; channel < m_channels; ++channel) {
        // The subtraction is done in quint16, so an address below the window wraps to a large
        // value that fails both tests. For example, with the base at 0x0160, address 0x0567 gives
        // 0x407 for channel 0 (too large) and 7 for channel 1, so it maps to {7, 1}.
        const auto field = static_cast<quint16>(address - m_base - kPageSize * channel);
        if (channel == 0 && field < kWindowSize)
            return {field, 0};
        if (channel > 0 && perChannelIndex(field) >= 0)
            return {field, channel};
    }
    return {};
}

bool ProgramMemory::covers(quint16 address) const
{
    return placeOf(address).field >= 0;
}

ProgramMemory::Step& ProgramMemory::selected()
{
    // The index is not checked here. write() keeps m_program and m_step in range, so it stays
    // inside the vector.
    return m_steps[static_cast<std::size_t>(m_program * m_layout.stepsPerProgram() + m_step)];
}

const ProgramMemory::Step& ProgramMemory::stored(int program, int step) const
{
    return m_steps.at(static_cast<std::size_t>(program * m_layout.stepsPerProgram() + step));
}

quint16 ProgramMemory::field(int program, int step, int field, int channel) const
{
    const Step& held = stored(program, step);
    switch (field) {
    case kType:
        return held.ty;
    case 5:
        return held.nextif;
    case 6:
        return held.localpid;
    default:
        break;
    }
    const int index = perChannelIndex(field);
    // A field with no storage reads 0.
    return index < 0 ? quint16{0} : held.channels.at(static_cast<std::size_t>(channel))[index];
}

std::optional<quint16> ProgramMemory::read(quint16 address, double /*seconds*/)
{
    const Place place = placeOf(address);
    if (place.field == kProgram)
        return static_cast<quint16>(m_program);
    if (place.field == kStep)
        return static_cast<quint16>(m_step);
    // P+11..P+14 read 0 and refuse writes.
    if (place.field > kLastField)
        return quint16{0};
    return field(m_program, m_step, place.field, place.channel);
}

bool ProgramMemory::write(quint16 address, quint16 value, double /*seconds*/)
{
    const Place place = placeOf(address);
    if (place.field == kProgram) {
        // With 20 programs, a value of 20 is refused and the current selection stays.
        if (value >= m_layout.programCount)
            return false;
        m_program = value;
        return true;
    }
    if (place.field == kStep) {
        if (value >= m_layout.stepsPerProgram())
            return false;
        m_step = value;
        return true;
    }
    if (place.field > kLastField)
        return false;
    Step& step = selected();
    switch (place.field) {
    case kType:
        // The type is checked only when the layout refuses unsupported types; otherwise any value
        // is stored.
        if (m_layout.refusesUnsupported && !m_layout.supports(value))
            return false;
        step.ty = value;
        return true;
    case 5:
        step.nextif = value;
        return true;
    case 6:
        step.localpid = value;
        return true;
    default:
        // Only P+3, P+4 and P+7..P+10 reach this point: shared fields are handled above, higher
        // fields are refused, and placeOf gives other channels only per-channel fields. So the
        // index is never −1.
        step.channels[static_cast<std::size_t>(place.channel)][perChannelIndex(place.field)] =
            value;
        return true;
    }
}

} // namespace vostrand::sim
