/*
 * Turns the outcome of one command-line exchange into the text lines shown to the user. Replies
 * are Modbus ASCII hex text. `hexAt` reads fixed hex fields, and `registersOf` checks the byte
 * count and pulls out the registers of a read-holding reply. `interpretable` decides whether
 * `forReply` can format a reply at all; `forReply` then recomputes check sums and lists the
 * register values. `makerLines` formats the maker's protocol reply separately.
 */
#include "network/command_answers.h"

#include "comm/modbus_codec.h"

#include <optional>
#include <vector>

namespace vostrand::network {

namespace {

constexpr int kReadHolding = 0x03;
// Two hex characters each.
constexpr qsizetype kHeader = 6; // address, function, byte count

// Null when the field runs past either end of the text or is not a hex number.
std::optional<uint> hexAt(QStringView text, qsizetype at, qsizetype length)
{
    if (at < 0 || at + length > text.size())
        return std::nullopt;
    bool ok = false;
    const uint value = text.sliced(at, length).toUInt(&ok, 16);
    return ok ? std::optional<uint>(value) : std::nullopt;
}

// The registers of a read reply (without its check sum): byte count / 2 of them.
std::optional<std::vector<quint16>> registersOf(QStringView body)
{
    // An odd byte count, or fewer characters than it announces, gives null; for example
    // "010304000A0014" has byte count 4, so two registers are read at 6 and 10: 0x000A and 0x0014.
    const auto byteCount = hexAt(body, 4, 2);
    if (!byteCount || *byteCount % 2 != 0 || body.size() < kHeader + 2 * qsizetype(*byteCount))
        return std::nullopt;
    std::vector<quint16> registers;
    for (uint k = 0; k < *byteCount / 2; ++k) {
        const auto value = hexAt(body, kHeader + 4 * k, 4);
        if (!value)
            return std::nullopt;
        registers.push_back(static_cast<quint16>(*value));
    }
    return registers;
}

} // namespace

CommandAnswers::CommandAnswers(core::TextTable texts)
    : m_texts(std::move(texts))
{}

QString CommandAnswers::shown(QStringView command)
{
    if (command.size() <= kMaxShownCommand)
        return command.toString();
    return command.first(kMaxShownCommand).toString() + QStringLiteral("…");
}

QString CommandAnswers::unknownAddress(QStringView command) const
{
    // Takes up to two characters after the leading one, which are the address.
    return command.sliced(1).first(std::min<qsizetype>(2, command.size() - 1)).toString() +
           m_texts.text(u"CmdNoDevice");
}

QString CommandAnswers::noReply(QStringView command) const
{
    return m_texts.text(u"No_Make") + QLatin1Char(' ') + shown(command);
}

bool CommandAnswers::interpretable(QStringView reply)
{
    // At least six characters and a hex address/function pair are needed; the last two characters,
    // the check sum, are dropped before the registers are read.
    if (reply.size() < kHeader || !hexAt(reply, 0, 4))
        return false;
    const QStringView body = reply.first(reply.size() - 2);
    // This field lies inside the four characters already parsed at 0, so it always has a value.
    if (*hexAt(reply, 2, 2) == kReadHolding)
        return registersOf(body).has_value();
    return true;
}

QStringList CommandAnswers::forReply(QStringView command, const comm::RawReply& reply,
                                     bool hex) const
{
    using core::ExchangeStatus;
    if (!reply.answered())
        return {noReply(command)};
    if (reply.status == ExchangeStatus::ChecksumError)
        return {reply.reply + QStringLiteral(" - ") + m_texts.text(u"No_Lrc") +
                QStringLiteral(": ") + reply.receivedCheck};
    if (!interpretable(reply.reply))
        return {QStringLiteral("M_Bus-") + m_texts.text(u"No_interpret") + QLatin1Char(' ') +
                reply.reply};

    using comm::ModbusCodec;
    const auto commandLrc = ModbusCodec::lrc(command);
    QStringList lines{QStringLiteral("Команда\t") + shown(command) +
                      (commandLrc ? ModbusCodec::hex8(*commandLrc) : QString())};
    // As much of the reply as the command asked for: for a read its n registers, for a
    // write (n is the value) the whole reply; then its check sum, computed again.
    QStringView body = QStringView(reply.reply).first(reply.reply.size() - 2);
    // Characters 9..12 of the command hold the count (or the written value); the reply is cut only
    // when that is shorter. For example, a count of 1 keeps 6 + 4 = 10 characters.
    if (const auto n = hexAt(command, 9, 4); n && kHeader + 4 * qsizetype(*n) < body.size())
        body = body.first(kHeader + 4 * qsizetype(*n));
    // The ':' is put in front so the LRC is computed over the same form of text as the command's.
    const auto check = ModbusCodec::lrc(QStringLiteral(":") + body.toString());
    lines << QStringLiteral("Ответ\t:") + body.toString() +
                 (check ? ModbusCodec::hex8(*check) : QString());
    // Only read-holding replies get value lines; `interpretable` has already made sure their
    // registers parse, so `registersOf` is dereferenced without a check.
    if (*hexAt(reply.reply, 2, 2) != kReadHolding)
        return lines;
    const std::vector<quint16> registers =
        *registersOf(QStringView(reply.reply).first(reply.reply.size() - 2));
    QString decimal = QStringLiteral("DEC\t");
    QString hexadecimal = QStringLiteral("HEX\t");
    for (const quint16 value : registers) {
        // Registers are shown signed in decimal, so 0xFFFB appears as -5.
        decimal += QString::number(static_cast<qint16>(value)) + QLatin1Char('\t');
        hexadecimal += ModbusCodec::hex16(value) + QLatin1Char('\t');
    }
    lines << decimal;
    if (hex)
        lines << hexadecimal;
    return lines;
}

QStringList CommandAnswers::makerLines(const QString& reply, QChar decimalSeparator)
{
    // The first two characters are dropped. Dots and commas become the regional separator, '_'
    // becomes a TAB and '+' a blank; for example, with ',' as the separator "xx1.5_2.0" gives
    // "1,5\t2,0".
    QString values = reply.mid(2);
    for (QChar& c : values) {
        if (c == QLatin1Char('.') || c == QLatin1Char(','))
            c = decimalSeparator;
        else if (c == QLatin1Char('_'))
            c = QLatin1Char('\t');
        else if (c == QLatin1Char('+'))
            c = QLatin1Char(' ');
    }
    return {reply, QStringLiteral("  ") + values};
}

} // namespace vostrand::network
