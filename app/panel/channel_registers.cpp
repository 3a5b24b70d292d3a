/*
 * Reads and writes one device's per-channel registers through its RegisterLink. Each call first
 * checks that the register map has the entry, then turns the entry and channel into one address
 * and makes one request.
 */
#include "panel/channel_registers.h"

namespace vostrand::panel {

ChannelRegisters::ChannelRegisters(core::DeviceRecord device)
    : m_link(std::move(device))
{}

std::optional<std::vector<quint16>>
ChannelRegisters::read(comm::Bus& bus, core::RegisterMap::Entry entry, int channel, int count)
{
    // An absent entry returns here, before the link is used, so nothing is sent.
    if (!has(entry))
        return std::nullopt;
    WindowRead read = m_link.read(bus, address(entry, channel), count);
    // Any reply other than Good is reported as null, so the caller cannot tell a refusal from no
    // reply.
    if (read.reply != WindowReply::Good)
        return std::nullopt;
    return std::move(read.values);
}

WindowReply ChannelRegisters::write(comm::Bus& bus, core::RegisterMap::Entry entry, int channel,
                                    quint16 value)
{
    if (!has(entry))
        return WindowReply::None;
    return m_link.write(bus, address(entry, channel), value);
}

quint16 ChannelRegisters::address(core::RegisterMap::Entry entry, int channel) const
{
    // at() is reached only through read() and write(), after has() has confirmed the entry.
    return core::channelRegister(device().registers.at(entry), channel);
}

} // namespace vostrand::panel
