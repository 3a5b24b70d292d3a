#pragma once

#include "comm/modbus_codec.h"
#include "comm/transport.h"
#include "core/exchange_status.h"
#include "core/link_protocol.h"

#include <chrono>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace vostrand::comm {

class Bus;

// How a hand-written command travels: the serial line as the Bus has it selected, or a
// connection of its own to a TCP endpoint.
struct RawRoute
{
    std::optional<TcpEndpoint> tcp; // null: the serial line
    // Modbus ASCII or RTU, and over TCP Modbus TCP too; no command goes in the maker's protocol.
    core::LinkProtocol protocol = core::LinkProtocol::ModbusAscii;
};

// What came back for a hand-written command.
struct RawReply
{
    // Good, Exception (a reply with the function's exception flag), ChecksumError or NoReply.
    core::ExchangeStatus status = core::ExchangeStatus::NoReply;
    // Unless NoReply: the reply as upper-case hex pairs from the address on with a check sum
    // last: the LRC as it came on ASCII links, computed over the bytes for RTU and Modbus TCP.
    QString reply;
    // ChecksumError only: the reply's own check sum as it came (two LRC digits, or the CRC's
    // two bytes as four hex digits in the order received).
    QString receivedCheck;
    bool sent = false; // false: the command could not be framed, or the link took nothing

    bool answered() const { return !reply.isEmpty(); }
};

// Sends any Modbus request written as ASCII text, with its check sum added, in the framing
// of a route, and returns the reply that carries the command's own address and function (or
// its exception). Replies from other addresses, too short, cut or over-long frames never
// count; every wait is bounded and no reply grows past the receive buffer. Bus thread only.
class RawExchange
{
public:
    // The longest command: a 256-byte RTU frame less its CRC.
    static constexpr qsizetype kMaxCommandBytes = 254;

    // Modbus TCP frames come from the Bus's converter.
    explicit RawExchange(Bus& bus);

    // The bytes of a command (":" + hex pairs, no check sum); null when it does not start
    // with ":", has an odd number of digits or a character that is not hex, holds less than
    // an address and a function, or more than kMaxCommandBytes.
    static std::optional<QByteArray> commandBytes(QStringView command);

    // Serial replies are waited for at most `wait` (RTU lines stretch it by their speed as
    // every RTU exchange does); TCP exchanges wait the reply time-out. A reply is followed by
    // the delay after reply.
    RawReply Exchange(QStringView command, const RawRoute& route, std::chrono::milliseconds wait);

    // The RTU frame length that starts at `at` for a reply of `function` (exception flag
    // included): 0 while too few bytes tell it, −1 for a function of no known length.
    static qsizetype rtuReplyLength(const QByteArray& bytes, qsizetype at);

private:
    RawReply serialAscii(const QByteArray& command, std::chrono::milliseconds wait);
    RawReply serialRtu(const QByteArray& command, std::chrono::milliseconds wait);
    RawReply tcpAscii(const QByteArray& command, const TcpEndpoint& endpoint);
    RawReply tcpRtu(const QByteArray& command, const TcpEndpoint& endpoint);
    RawReply modbusTcp(const QByteArray& command, const TcpEndpoint& endpoint);

    Bus& m_bus;
};

} // namespace vostrand::comm
