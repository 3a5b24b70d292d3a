/*
 * Reads and sets the device clock through ModbusExchanges at the block from kFirstRegister, and
 * measures device against computer time.
 */
#include "comm/device_clock.h"

#include "comm/modbus_exchanges.h"

#include <cmath>

namespace vostrand::comm {

qint64 DeviceClock::secondsBehind(const QDateTime& device, const QDateTime& computer)
{
    // Example: device 12:00:00.000, computer 12:00:01.600 gives 1600 ms, rounded to 2.
    return std::llround(static_cast<double>(device.msecsTo(computer)) / 1000.0);
}

std::optional<QDateTime> DeviceClock::read(ModbusExchanges& exchanges, QStringView netAdress)
{
    return exchanges.ReadDateTime(netAdress, kFirstRegister).dateTime;
}

bool DeviceClock::write(ModbusExchanges& exchanges, QStringView netAdress, const QDateTime& time)
{
    return exchanges.WriteSixRegisters(netAdress, kFirstRegister, time).written;
}

} // namespace vostrand::comm
