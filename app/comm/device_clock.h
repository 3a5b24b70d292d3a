#pragma once

#include <optional>

#include <QDateTime>
#include <QStringView>
#include <QtGlobal>

namespace vostrand::comm {

class ModbusExchanges;

// The device clock: six registers from 0x0140 (year − 2000, month, day, hour, minute,
// second), read with one request and set with one write of all six. The archive dialog's
// check and the control panel both set clocks through it.
class DeviceClock
{
public:
    static constexpr int kFirstRegister = 0x0140;

    // Computer time − device time in whole seconds, rounded: the device keeps whole seconds,
    // the computer's time has milliseconds.
    static qint64 secondsBehind(const QDateTime& device, const QDateTime& computer);

    // Bus thread. Null when the device did not answer or its fields make no valid date.
    static std::optional<QDateTime> read(ModbusExchanges& exchanges, QStringView netAdress);
    // Bus thread. True when the device took the write (an exception is a refusal).
    static bool write(ModbusExchanges& exchanges, QStringView netAdress, const QDateTime& time);
};

} // namespace vostrand::comm
