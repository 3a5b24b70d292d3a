/*
 * Turns program window field numbers into register addresses based on the device's MPrg0160 entry,
 * and passes single reads and writes to a RegisterLink, which counts every exchange.
 */
#include "panel/program_window_link.h"

#include "core/register_map.h"

namespace vostrand::panel {

ProgramWindowLink::ProgramWindowLink(core::DeviceRecord device)
    : m_link(std::move(device))
{}

quint16 ProgramWindowLink::address(int field, int channel) const
{
    // The field offset is added to the base before channelRegister maps the address to the given
    // channel's copy.
    return core::channelRegister(device().registers.at(core::RegisterMap::MPrg0160) + field,
                                 channel);
}

bool ProgramWindowLink::portReady(comm::Bus& bus) const
{
    return m_link.portReady(bus);
}

WindowReply ProgramWindowLink::write(comm::Bus& bus, int field, int channel, quint16 value)
{
    return m_link.write(bus, address(field, channel), value);
}

WindowRead ProgramWindowLink::read(comm::Bus& bus, int field, int channel, int count)
{
    return m_link.read(bus, address(field, channel), count);
}

} // namespace vostrand::panel
