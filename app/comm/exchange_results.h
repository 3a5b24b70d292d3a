#pragma once

#include "comm/modbus_codec.h"
#include "core/exchange_status.h"
#include "core/no_value.h"

#include <array>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QtGlobal>

namespace vostrand::comm {

// A block of registers: the normalised reply (empty when none was usable) and its status.
// The reply text is what the data server and the records show; code that wants the values
// takes registers().
struct BlockReply
{
    core::ExchangeStatus status = core::ExchangeStatus::NoReply;
    QString reply;

    bool good() const { return status == core::ExchangeStatus::Good; }
    // The registers the reply holds, in order, up to the first it does not hold whole.
    std::vector<quint16> registers() const
    {
        std::vector<quint16> values;
        for (int k = 0;; ++k) {
            const auto value = ModbusCodec::registerValue(reply, k);
            if (!value)
                return values;
            values.push_back(*value);
        }
    }
};

// One register read as an unsigned number.
struct RegisterReply
{
    core::ExchangeStatus status = core::ExchangeStatus::NoReply;
    std::optional<quint16> value;

    // The value, or the device's "no value" marker when none came.
    quint16 valueOrNoValue() const { return value.value_or(core::kNoValueRaw); }
};

struct TwoRegistersReply
{
    core::ExchangeStatus status = core::ExchangeStatus::NoReply;
    std::optional<std::array<quint16, 2>> values;
};

// Six registers read as year − 2000, month, day, hour, minute, second.
struct DateTimeReply
{
    core::ExchangeStatus status = core::ExchangeStatus::NoReply;
    std::optional<QDateTime> dateTime; // null also when the fields make no valid date
};

// A single-register write and the value the device echoed.
struct WriteReply
{
    core::ExchangeStatus status = core::ExchangeStatus::NoReply;
    bool written = false;          // a reply came with a readable echo
    std::optional<quint16> echoed; // the value the device took
    bool exception = false;        // the device answered with an exception

    quint16 echoedOrNoValue() const { return echoed.value_or(core::kNoValueRaw); }
};

// The device clock write.
struct ClockWriteReply
{
    core::ExchangeStatus status = core::ExchangeStatus::NoReply;
    bool written = false;
};

// The maker's protocol: the text between ">" and CR.
struct MakerReply
{
    core::ExchangeStatus status = core::ExchangeStatus::NoReply;
    QString reply;
};

} // namespace vostrand::comm
