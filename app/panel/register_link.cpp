/*
 * Performs one Modbus register write or block read for a single device. Each call builds a
 * ModbusExchanges over a one-device table and folds the reply into Good, Exception or None. Every
 * call increments the exchange counter, whatever its outcome.
 */
#include "panel/register_link.h"

#include "comm/bus.h"
#include "comm/modbus_exchanges.h"

namespace vostrand::panel {

RegisterLink::RegisterLink(core::DeviceRecord device)
    : m_devices(core::DeviceTable::of(std::move(device)))
{}

bool RegisterLink::portReady(comm::Bus& bus) const
{
    const core::DeviceRecord& record = device();
    // A device flagged YesRJ45 needs no serial port. Otherwise the record's port is selected at
    // its baud rate, and the bus's answer is returned.
    return record.YesRJ45 || bus.usePort({record.Port, record.BaudRate.toInt()});
}

WindowReply RegisterLink::write(comm::Bus& bus, quint16 address, quint16 value)
{
    // The counter is raised before the exchange, so requests that fail are counted too.
    ++m_exchanges;
    comm::ModbusExchanges exchanges(bus, m_devices);
    const comm::WriteReply reply = exchanges.WriteRegister(device().NetAdress, 0, address, value);
    if (reply.exception)
        return WindowReply::Exception;
    // A write is Good only when it was both written and its status is Good; anything else without
    // an exception is None.
    return reply.written && reply.status == core::ExchangeStatus::Good ? WindowReply::Good
                                                                       : WindowReply::None;
}

WindowRead RegisterLink::read(comm::Bus& bus, quint16 address, int count)
{
    ++m_exchanges;
    comm::ModbusExchanges exchanges(bus, m_devices);
    const comm::BlockReply block = exchanges.ReadRegisters(device().NetAdress, address, count);
    WindowRead result;
    // An exception is checked before the block's other states, so it is never reported as a
    // missing reply.
    if (block.status == core::ExchangeStatus::Exception) {
        result.reply = WindowReply::Exception;
        return result;
    }
    std::vector<quint16> values = block.registers();
    // A reply that does not hold every register asked is no reply.
    if (!block.good() || static_cast<int>(values.size()) < count)
        return result;
    // Registers beyond the requested count are dropped, so exactly `count` values are returned.
    values.resize(static_cast<std::size_t>(count));
    result.reply = WindowReply::Good;
    result.values = std::move(values);
    return result;
}

} // namespace vostrand::panel
