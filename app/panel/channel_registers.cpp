#include "panel/channel_registers.h"

#include "comm/bus.h"
#include "comm/modbus_exchanges.h"

namespace vostrand::panel {

ChannelRegisters::ChannelRegisters(core::DeviceRecord device)
    : m_devices(core::DeviceTable::of(std::move(device)))
{}

bool ChannelRegisters::portReady(comm::Bus& bus) const
{
    const core::DeviceRecord& record = device();
    return record.YesRJ45 || bus.usePort({record.Port, record.BaudRate.toInt()});
}

std::optional<std::vector<quint16>>
ChannelRegisters::read(comm::Bus& bus, core::RegisterMap::Entry entry, int channel, int count)
{
    if (!has(entry))
        return std::nullopt;
    ++m_exchanges;
    comm::ModbusExchanges exchanges(bus, m_devices);
    const comm::BlockReply block = exchanges.ReadRegisters(
        device().NetAdress, core::channelRegister(device().registers.at(entry), channel), count);
    std::vector<quint16> values = block.registers();
    if (!block.good() || static_cast<int>(values.size()) < count)
        return std::nullopt;
    values.resize(static_cast<std::size_t>(count));
    return values;
}

WindowReply ChannelRegisters::write(comm::Bus& bus, core::RegisterMap::Entry entry, int channel,
                                    quint16 value)
{
    if (!has(entry))
        return WindowReply::None;
    ++m_exchanges;
    comm::ModbusExchanges exchanges(bus, m_devices);
    const comm::WriteReply reply =
        exchanges.WriteRegister(device().NetAdress, channel, device().registers.at(entry), value);
    if (reply.exception)
        return WindowReply::Exception;
    return reply.written && reply.status == core::ExchangeStatus::Good ? WindowReply::Good
                                                                       : WindowReply::None;
}

} // namespace vostrand::panel
