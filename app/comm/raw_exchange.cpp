/*
 * Sends one free-form Modbus command, typed as ":" followed by hex pairs, and returns the device's
 * reply in the hex-pair form ending in an LRC pair. Exchange parses the command with commandBytes,
 * takes the framing from the route protocol's table row and hands the bytes to one of five
 * senders: ASCII or RTU on the serial line through the Bus, or ASCII, RTU or MBAP-headed Modbus
 * TCP to a TCP endpoint. Each sender gives the Bus a completion test that searches what has
 * arrived for the command's own reply, then judges that reply by its LRC, CRC or MBAP header and
 * marks exceptions. An exchange that was answered is followed by the delay after reply.
 */
#include "comm/raw_exchange.h"

#include "comm/bus.h"
#include "comm/serial_framing.h"
#include "core/helper_library.h"

namespace vostrand::comm {

namespace {

using core::ExchangeStatus;

// Set in the function byte of an exception reply, e.g. a read with function 0x03 is refused with
// 0x83.
constexpr std::uint8_t kExceptionFlag = 0x80;
// Transaction id, protocol id and length, two bytes each, ahead of the unit address.
constexpr qsizetype kMbapLength = 6;
constexpr qsizetype kMinAsciiPacket = 6; // address, function, LRC
constexpr qsizetype kMinRtuFrame = 4;    // address, function, CRC
// The MBAP header plus the unit address and the function.
constexpr qsizetype kMinTcpFrame = kMbapLength + 2;

std::uint8_t byteAt(const QByteArray& bytes, qsizetype index)
{
    return static_cast<std::uint8_t>(bytes.at(index));
}

QString hexPairs(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

std::uint8_t lrcOf(const QByteArray& bytes)
{
    unsigned sum = 0;
    for (const char byte : bytes)
        sum += static_cast<std::uint8_t>(byte);
    // The LRC is the two's complement of the byte sum modulo 256: bytes 01 03 sum to 4, so the LRC
    // is 0x100 - 4 = 0xFC; a sum of 0 wraps to 0.
    return static_cast<std::uint8_t>(0x100u - (sum & 0xFFu));
}

// The normalised reply of a frame checked by CRC or carried by TCP: hex pairs and their LRC.
QString normalised(const QByteArray& bytes)
{
    // The LRC is appended so replies carried by CRC or TCP have the same shape as an ASCII packet,
    // whose last pair is its own LRC.
    return hexPairs(bytes) + ModbusCodec::hex8(lrcOf(bytes));
}

// Whether a reply's function is the command's own or its exception.
bool ownFunction(std::uint8_t replied, std::uint8_t commanded)
{
    return replied == commanded || replied == (commanded | kExceptionFlag);
}

ExchangeStatus goodStatus(std::uint8_t function)
{
    return (function & kExceptionFlag) != 0 ? ExchangeStatus::Exception : ExchangeStatus::Good;
}

// The leading bytes of an ASCII packet: null when its first two pairs are not hex.
std::optional<std::pair<std::uint8_t, std::uint8_t>> packetHead(QStringView packet)
{
    // Four characters hold the address and function pairs.
    if (packet.size() < 4)
        return std::nullopt;
    bool addressOk = false;
    bool functionOk = false;
    const uint address = packet.first(2).toUInt(&addressOk, 16);
    const uint function = packet.sliced(2, 2).toUInt(&functionOk, 16);
    if (!addressOk || !functionOk)
        return std::nullopt;
    return std::pair{static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(function)};
}

bool ownPacket(QStringView packet, const QByteArray& command)
{
    const auto head = packetHead(packet);
    // Six characters are at least the address, function and LRC pairs; the address must be the
    // command's and the function its own or its exception.
    return packet.size() >= kMinAsciiPacket && head && head->first == byteAt(command, 0) &&
           ownFunction(head->second, byteAt(command, 1));
}

// The first packet between ":" and CR LF that carries the command's address and function.
std::optional<QString> ownAsciiPacket(const QByteArray& received, const QByteArray& command)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype end = received.indexOf("\r\n", from);
        if (end < 0)
            return std::nullopt;
        // The last ":" before the line end starts the packet: bytes before it were noise.
        const qsizetype start = received.lastIndexOf(':', end);
        // A ":" found before `from` belongs to an earlier line, so a line with no ":" of its own
        // is skipped.
        if (start >= from) {
            const QString packet = QString::fromLatin1(received.mid(start + 1, end - start - 1));
            if (ownPacket(packet, command))
                return packet;
        }
        // The search goes on after this CR LF, so in ":0183..\r\n:0103..\r\n" a foreign first
        // packet leads on to the second.
        from = end + 2;
    }
}

// An ASCII packet judged by its own LRC.
RawReply checkedPacket(const QString& packet)
{
    RawReply reply;
    reply.sent = true;
    reply.reply = packet.toUpper();
    // Everything but the last pair is the body; the codec's lrc is given the body in frame form,
    // with its leading colon.
    const QString body = reply.reply.first(reply.reply.size() - 2);
    const auto computed = ModbusCodec::lrc(QStringLiteral(":") + body);
    const QString received = reply.reply.last(2);
    if (computed && ModbusCodec::hex8(*computed) == received) {
        // packetHead cannot be null here, since ownPacket already accepted the first two pairs of
        // the same packet.
        reply.status = goodStatus(packetHead(reply.reply)->second);
    } else {
        reply.status = ExchangeStatus::ChecksumError;
        // On a mismatch the received pair is kept in receivedCheck beside the unchanged packet
        // text.
        reply.receivedCheck = received;
    }
    return reply;
}

bool crcMatches(const QByteArray& frame)
{
    const qsizetype body = frame.size() - 2;
    // RTU carries its CRC low byte first: a frame ending 0x84 0x0A holds CRC 0x0A84.
    const auto expected =
        static_cast<std::uint16_t>(byteAt(frame, body) | (byteAt(frame, body + 1) << 8));
    return ModbusCodec::crc16(frame.constData(), body) == expected;
}

// Where the command's own RTU reply starts in what arrived and whether it is whole. A frame
// behind other bytes (a late reply to an earlier request) must carry a good CRC to count.
struct RtuFind
{
    std::optional<qsizetype> start;
    // 0 means too few bytes to tell yet, -1 a function whose reply length is not known.
    qsizetype length = 0; // ≤ 0 while unknown
    bool complete = false;
};

RtuFind findRtuReply(const QByteArray& received, const QByteArray& command)
{
    // Each position holding the command's address is tried in turn, so noise ahead of the reply is
    // passed over.
    for (qsizetype at = 0; at < received.size(); ++at) {
        if (byteAt(received, at) != byteAt(command, 0))
            continue;
        if (at + 1 >= received.size())
            return {at, 0, false};
        if (!ownFunction(byteAt(received, at + 1), byteAt(command, 1)))
            continue;
        const qsizetype length = RawExchange::rtuReplyLength(received, at);
        if (length <= 0 || at + length > received.size())
            return {at, length, false};
        // A frame at the start counts whatever its CRC, so rtuReplyOf can report it as a checksum
        // error; a later frame with a bad CRC is passed over and the scan goes on.
        if (at == 0 || crcMatches(received.sliced(at, length)))
            return {at, length, true};
    }
    return {};
}

// The reply in what an RTU link delivered, judged by its CRC.
RawReply rtuReplyOf(const QByteArray& received, const QByteArray& command)
{
    RawReply reply;
    reply.sent = true;
    const RtuFind found = findRtuReply(received, command);
    if (!found.start)
        return reply;
    // A frame of no known length is everything after its start; a known one that came cut
    // short is no reply at all.
    if (!found.complete && found.length > 0)
        return reply;
    // A length of -1 from an unknown function takes the rest of the bytes as the frame.
    const QByteArray frame = found.complete ? received.sliced(*found.start, found.length)
                                            : received.sliced(*found.start);
    // Fewer than four bytes cannot hold address, function and CRC.
    if (frame.size() < kMinRtuFrame)
        return reply;
    const QByteArray body = frame.first(frame.size() - 2);
    reply.reply = normalised(body);
    if (crcMatches(frame)) {
        reply.status = goodStatus(byteAt(frame, 1));
    } else {
        reply.status = ExchangeStatus::ChecksumError;
        // With a bad CRC the body goes without an added LRC, and the received CRC bytes are kept
        // as hex.
        reply.reply = hexPairs(body);
        reply.receivedCheck = hexPairs(frame.last(2));
    }
    return reply;
}

QByteArray asciiFrameOf(const QByteArray& command)
{
    // E.g. command bytes 01 03 become ":0103FC\r\n".
    return ':' + command.toHex().toUpper() + ModbusCodec::hex8(lrcOf(command)).toLatin1() + "\r\n";
}

QByteArray rtuFrameOf(const QByteArray& command)
{
    QByteArray frame = command;
    const std::uint16_t crc = ModbusCodec::crc16(frame);
    // The CRC goes low byte first, as crcMatches reads it back.
    frame.append(static_cast<char>(crc & 0xFF));
    frame.append(static_cast<char>(crc >> 8));
    return frame;
}

} // namespace

RawExchange::RawExchange(Bus& bus)
    : m_bus(bus)
{}

std::optional<QByteArray> RawExchange::commandBytes(QStringView command)
{
    if (command.isEmpty() || command.front() != QLatin1Char(':'))
        return std::nullopt;
    const QStringView digits = command.sliced(1);
    // At least two bytes, address and function, and at most kMaxCommandBytes; an odd digit count
    // such as ":010" is refused.
    if (digits.size() % 2 != 0 || digits.size() < 4 || digits.size() / 2 > kMaxCommandBytes)
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(digits.size() / 2);
    for (qsizetype i = 0; i < digits.size(); i += 2) {
        bool ok = false;
        const uint byte = digits.sliced(i, 2).toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        bytes.append(static_cast<char>(byte));
    }
    return bytes;
}

qsizetype RawExchange::rtuReplyLength(const QByteArray& bytes, qsizetype at)
{
    const qsizetype size = bytes.size() - at;
    // With fewer than two bytes from `at` the function is unknown, so the length is 0 for now.
    if (size < 2)
        return 0;
    const std::uint8_t function = byteAt(bytes, at + 1);
    if ((function & kExceptionFlag) != 0)
        return 5; // address, function, code, CRC
    switch (function) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x0C:
    case 0x11:
    case 0x14:
    case 0x15:
    case 0x17:
        // Address, function, byte count, the data, CRC.
        return size < 3 ? 0 : byteAt(bytes, at + 2) + 5;
    case 0x05:
    case 0x06:
    case 0x08:
    case 0x0B:
    case 0x0F:
    case 0x10:
        // These replies are address, function, four bytes of fields and the CRC.
        return 8;
    case 0x07:
        // Address, function, one data byte, CRC.
        return 5;
    default:
        return -1;
    }
}

RawReply RawExchange::Exchange(QStringView command, const RawRoute& route,
                               std::chrono::milliseconds wait)
{
    const auto bytes = commandBytes(command);
    // A command that does not parse returns a default reply with nothing sent.
    if (!bytes)
        return {};
    RawReply reply;
    const core::Framing framing = core::rowOf(route.protocol).framing;
    if (route.tcp) {
        switch (framing) {
        case core::Framing::AsciiHex:
            reply = tcpAscii(*bytes, *route.tcp);
            break;
        case core::Framing::RtuBinary:
            reply = tcpRtu(*bytes, *route.tcp);
            break;
        case core::Framing::MbapHeader:
            reply = modbusTcp(*bytes, *route.tcp);
            break;
        case core::Framing::MakerText:
            return {};
        }
    } else {
        // The serial line carries only ASCII and RTU framing; anything else returns a default
        // reply.
        if (framing != core::Framing::AsciiHex && framing != core::Framing::RtuBinary)
            return {};
        // A port that will not open is reported on the status bar, but the exchange still goes
        // ahead.
        if (!m_bus.openSerialIfClosed())
            m_bus.showStatus(core::StatusKind::Activity, m_bus.texts().text(u"Err_Port2"));
        reply = framing == core::Framing::RtuBinary ? serialRtu(*bytes, wait)
                                                    : serialAscii(*bytes, wait);
    }
    // Only an answered exchange pauses, so a silent device costs no more than its wait.
    if (reply.answered())
        m_bus.pause(m_bus.timing().delayAfterReply);
    return reply;
}

RawReply RawExchange::serialAscii(const QByteArray& command, std::chrono::milliseconds wait)
{
    const LinkReply link = m_bus.serialExchange(
        asciiFrameOf(command),
        [&command](const QByteArray& received) {
            return ownAsciiPacket(received, command).has_value();
        },
        wait);
    const auto packet = ownAsciiPacket(link.bytes, command);
    RawReply reply = packet ? checkedPacket(*packet) : RawReply{};
    reply.sent = link.sent;
    return reply;
}

RawReply RawExchange::serialRtu(const QByteArray& command, std::chrono::milliseconds wait)
{
    // The RTU wait is the given wait times a factor the Bus derives from the serial baud rate.
    const int factor = Bus::rtuWaitFactor(m_bus.serialEndpoint().baudRate);
    const LinkReply link = m_bus.serialExchange(
        rtuFrameOf(command),
        [&command](const QByteArray& received) { return findRtuReply(received, command).complete; },
        wait * factor);
    // All bytes received are judged again, not just the completion test's verdict.
    RawReply reply = rtuReplyOf(link.bytes, command);
    reply.sent = link.sent;
    return reply;
}

RawReply RawExchange::tcpAscii(const QByteArray& command, const TcpEndpoint& endpoint)
{
    // The line goes with a line end of its own after the frame's, as every ASCII-over-TCP
    // request does.
    const LinkReply link =
        m_bus.tcpExchange(endpoint, asciiFrameOf(command) + "\r\n", [](const QByteArray& received) {
            return SerialFraming::line(received).has_value();
        });
    RawReply reply;
    const auto line = SerialFraming::line(link.bytes);
    // Only a line starting with ":" is taken, and it must carry the command's address and function
    // before its LRC is checked.
    if (line && line->startsWith(':')) {
        const QString packet = QString::fromLatin1(line->sliced(1));
        if (ownPacket(packet, command))
            reply = checkedPacket(packet);
    }
    reply.sent = link.sent;
    return reply;
}

RawReply RawExchange::tcpRtu(const QByteArray& command, const TcpEndpoint& endpoint)
{
    const LinkReply link =
        m_bus.tcpExchange(endpoint, rtuFrameOf(command), [&command](const QByteArray& received) {
            return findRtuReply(received, command).complete;
        });
    RawReply reply = rtuReplyOf(link.bytes, command);
    reply.sent = link.sent;
    return reply;
}

RawReply RawExchange::modbusTcp(const QByteArray& command, const TcpEndpoint& endpoint)
{
    static constexpr char kExport[] = "convert_MODBUS_ASCII_to_TCP";
    QByteArray frame;
    // The helper library turns the ASCII frame into an MBAP frame; when the function is not bound,
    // a message naming the export is shown and nothing is sent.
    const core::LibraryCall call = m_bus.asciiToTcp()
                                       ? m_bus.asciiToTcp()(asciiFrameOf(command), 0, frame)
                                       : core::LibraryCall{};
    if (!call.bound()) {
        m_bus.showMessage(core::HelperLibrary::functionMissing(kExport, m_bus.texts()));
        return {};
    }
    // The length returned must cover header, unit and function and must not pass the buffer's end.
    if (*call.result < kMinTcpFrame || *call.result > frame.size())
        return {};
    frame.truncate(*call.result);
    const LinkReply link = m_bus.tcpExchange(endpoint, frame, [](const QByteArray& received) {
        return ModbusCodec::modbusTcpReplyComplete(received);
    });
    RawReply reply;
    reply.sent = link.sent;
    const QByteArray& bytes = link.bytes;
    if (bytes.size() < kMinTcpFrame || !ModbusCodec::modbusTcpReplyComplete(bytes))
        return reply;
    // Bytes 4 and 5 give, high byte first, how many bytes follow the header, e.g. 00 07 for unit,
    // function, byte count and four data bytes.
    const qsizetype following = (byteAt(bytes, 4) << 8) | byteAt(bytes, 5);
    // The reply is the command's own when it repeats the sent transaction id, has protocol id 0,
    // carries at least unit and function, and matches the command's address and function.
    const bool own = bytes.first(2) == frame.first(2) && byteAt(bytes, 2) == 0 &&
                     byteAt(bytes, 3) == 0 && following >= 2 &&
                     byteAt(bytes, kMbapLength) == byteAt(command, 0) &&
                     ownFunction(byteAt(bytes, kMbapLength + 1), byteAt(command, 1));
    if (!own)
        return reply;
    // Bytes past the frame the header announces are not part of it.
    const QByteArray body = bytes.sliced(kMbapLength, following);
    reply.reply = normalised(body);
    reply.status = goodStatus(byteAt(body, 1));
    return reply;
}

} // namespace vostrand::comm
