#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include <QStringView>
#include <QtGlobal>

namespace vostrand::core {

// How a device is spoken to. The number is the `Modbus` code kept in the records and the
// configuration; code converts at those edges and compares protocols by name.
enum class LinkProtocol : qint16
{
    ModbusAscii = 0,
    ModbusRtu = 1,
    ModbusTcp = 2, // TCP links only
    Maker = 3,     // the maker's own text protocol, serial lines only
};

// How a request and its reply are cut into frames.
enum class Framing
{
    AsciiHex,   // ":" + hex pairs + LRC + CR LF
    RtuBinary,  // bytes + CRC-16, no delimiter
    MbapHeader, // a 7-byte MBAP header that says how much follows
    MakerText,  // "&" or "%" request, reply text up to CR
};

// How a receiver knows that a reply is whole. It follows from the framing: comm's exchange for
// each framing waits for this end, judged together with whether the frame is the request's own
// reply (a late reply to an earlier request is passed over), which needs the request.
enum class ReplyEnd
{
    LineEnd,        // CR LF
    FunctionLength, // the function code (and for reads the byte count) gives the length
    HeaderLength,   // the MBAP length field
    CarriageReturn, // CR
};

// One row per protocol: its framing, the end of its replies and the length its replies have.
struct LinkProtocolRow
{
    LinkProtocol protocol;
    Framing framing;
    ReplyEnd replyEnd;
    bool onSerial; // carried by a serial line
    bool onTcp;    // carried by a TCP connection
    // Length of a whole reply on the link (characters for ASCII, bytes otherwise): a read of N
    // registers takes readOverhead + N × perRegister, a single write's echo writeEcho. Zero
    // when the length is not known beforehand.
    int readOverhead;
    int perRegister;
    int writeEcho;

    bool isModbus() const { return framing != Framing::MakerText; }
    bool carriedBy(bool tcp) const { return tcp ? onTcp : onSerial; }
    int readReplyLength(int count) const
    {
        return perRegister == 0 ? 0 : readOverhead + count * perRegister;
    }
};

inline constexpr std::array<LinkProtocolRow, 4> kLinkProtocols{{
    {LinkProtocol::ModbusAscii, Framing::AsciiHex, ReplyEnd::LineEnd, true, true, 11, 4, 17},
    {LinkProtocol::ModbusRtu, Framing::RtuBinary, ReplyEnd::FunctionLength, true, true, 5, 2, 8},
    {LinkProtocol::ModbusTcp, Framing::MbapHeader, ReplyEnd::HeaderLength, false, true, 9, 2, 12},
    {LinkProtocol::Maker, Framing::MakerText, ReplyEnd::CarriageReturn, true, false, 0, 0, 0},
}};

static_assert(
    [] {
        for (std::size_t i = 0; i < kLinkProtocols.size(); ++i) {
            if (static_cast<std::size_t>(kLinkProtocols[i].protocol) != i)
                return false;
        }
        return true;
    }(),
    "rows in the order of their codes");

// The row of a protocol.
constexpr const LinkProtocolRow& rowOf(LinkProtocol protocol)
{
    return kLinkProtocols[static_cast<std::size_t>(protocol)];
}

// The stored code of a protocol.
constexpr qint16 codeOf(LinkProtocol protocol)
{
    return static_cast<qint16>(protocol);
}

// The protocol a stored code names; null for a code outside 0..3.
constexpr std::optional<LinkProtocol> linkProtocolOf(int code)
{
    for (const LinkProtocolRow& row : kLinkProtocols) {
        if (codeOf(row.protocol) == code)
            return row.protocol;
    }
    return std::nullopt;
}

// `NetAdress` of the virtual math device, which computes formulas and has no link.
inline constexpr QStringView kMathNetAdress = u"FF";

inline bool isMathAddress(QStringView netAdress)
{
    return netAdress == kMathNetAdress;
}

} // namespace vostrand::core
