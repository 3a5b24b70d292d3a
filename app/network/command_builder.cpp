/*
 * Turns the command-line builder fields into the lines to append, or into a refusal message. Every
 * field is parsed with `number`, which trims and range-checks it. A read gives a comment line plus
 * `:` address `03` register count, or only `&` address `1` on the maker's protocol. A write gives
 * `:` address `06` with the chosen channel's register and the value.
 */
#include "network/command_builder.h"

#include "comm/modbus_codec.h"
#include "core/register_map.h"

#include <climits>

namespace vostrand::network {

namespace {

std::optional<int> number(const QString& text, int base, int minimum, int maximum)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, base);
    if (!ok || value < minimum || value > maximum)
        return std::nullopt;
    return value;
}

BuiltCommand refused(const QString& message)
{
    return {{}, message};
}

} // namespace

BuiltCommand CommandBuilder::build(const CommandFields& fields, const QString& netAdress,
                                   std::optional<core::LinkProtocol> protocol,
                                   const core::TextTable& texts)
{
    using comm::ModbusCodec;
    const auto reg = number(fields.registerHex, 16, 0, 0xFFFF);
    if (!reg)
        return refused(texts.text(u"Err2"));
    const QString registerText = ModbusCodec::hex16(*reg) + QStringLiteral("h ");
    if (!fields.write) {
        // A maker's protocol read ignores the count; the register was still checked above.
        if (protocol == core::LinkProtocol::Maker)
            return {{QLatin1Char('&') + netAdress + QLatin1Char('1')}, std::nullopt};
        const auto count = number(fields.countOrChannel, 10, 0, 0xFFFF);
        if (!count)
            return refused(texts.text(u"Err2"));
        return {{texts.text(u"Read_for") + QLatin1Char(' ') + registerText + fields.countOrChannel,
                 QLatin1Char(':') + netAdress + QStringLiteral("03") + ModbusCodec::hex16(*reg) +
                     ModbusCodec::hex16(*count)},
                std::nullopt};
    }
    // Any int is accepted here so that a channel out of range gets its own message instead of
    // `Err2`.
    const auto channel = number(fields.countOrChannel, 10, INT_MIN, INT_MAX);
    // A 16-bit value, signed or not: −5 is written as FFFB.
    const auto value = number(fields.value, 10, -0x8000, 0xFFFF);
    if (!channel || !value)
        return refused(texts.text(u"Err2"));
    // Channels run from 1 to `kMaxChannel`; channel 3, for example, writes the register that
    // `channelRegister` gives for offset 2.
    if (*channel < 1 || *channel > kMaxChannel)
        return refused(texts.text(u"CmdChannels"));
    const quint16 target = core::channelRegister(*reg, *channel - 1);
    return {{texts.text(u"Write_for") + QLatin1Char(' ') + registerText + fields.value,
             QLatin1Char(':') + netAdress + QStringLiteral("06") + ModbusCodec::hex16(target) +
                 ModbusCodec::hex16(*value)},
            std::nullopt};
}

} // namespace vostrand::network
