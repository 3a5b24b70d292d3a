#include "panel/program_window_link.h"

#include "comm/bus.h"
#include "comm/modbus_exchanges.h"
#include "core/register_map.h"

namespace vostrand::panel {

ProgramWindowLink::ProgramWindowLink(core::DeviceRecord device)
    : m_devices(core::DeviceTable::of(std::move(device)))
{}

quint16 ProgramWindowLink::address(int field, int channel) const
{
    return core::channelRegister(device().registers.at(core::RegisterMap::MPrg0160) + field,
                                 channel);
}

bool ProgramWindowLink::portReady(comm::Bus& bus) const
{
    const core::DeviceRecord& record = device();
    return record.YesRJ45 || bus.usePort({record.Port, record.BaudRate.toInt()});
}

WindowReply ProgramWindowLink::write(comm::Bus& bus, int field, int channel, quint16 value)
{
    ++m_exchanges;
    comm::ModbusExchanges exchanges(bus, m_devices);
    const comm::WriteReply reply =
        exchanges.WriteRegister(device().NetAdress, channel,
                                device().registers.at(core::RegisterMap::MPrg0160) + field, value);
    if (reply.exception)
        return WindowReply::Exception;
    return reply.written && reply.status == core::ExchangeStatus::Good ? WindowReply::Good
                                                                       : WindowReply::None;
}

WindowRead ProgramWindowLink::read(comm::Bus& bus, int field, int channel, int count)
{
    ++m_exchanges;
    comm::ModbusExchanges exchanges(bus, m_devices);
    const comm::BlockReply block =
        exchanges.ReadRegisters(device().NetAdress, address(field, channel), count);
    WindowRead result;
    if (block.status == core::ExchangeStatus::Exception) {
        result.reply = WindowReply::Exception;
        return result;
    }
    std::vector<quint16> values = block.registers();
    // A reply that does not hold every register asked is no reply.
    if (!block.good() || static_cast<int>(values.size()) < count)
        return result;
    values.resize(static_cast<std::size_t>(count));
    result.reply = WindowReply::Good;
    result.values = std::move(values);
    return result;
}

} // namespace vostrand::panel
