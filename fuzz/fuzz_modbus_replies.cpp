// Any bytes as a device's answer to one of our Modbus requests, through the framing and the
// normalisation of the link they arrive on: serial ASCII, ASCII over TCP, RTU (serial or TCP)
// and Modbus TCP; then the checks a polled reply gets. A reply taken as good must be the
// request's own, in well-formed hex with a matching LRC; a frame the link layer calls
// complete must normalise to something other than "no reply".
#include "comm/modbus_codec.h"
#include "comm/serial_framing.h"
#include "fuzz_input.h"

#include <array>

namespace {

using namespace vostrand;
using comm::ExpectedReply;
using comm::ModbusCodec;
using comm::NormalisedReply;
using core::ExchangeStatus;

enum class Link
{
    SerialAscii,
    TcpAscii,
    Rtu,
    ModbusTcp,
};

struct Request
{
    QString text;
    ExpectedReply expected;
};

// One of the requests the program sends: a block read, a single write or the clock write.
Request requestFrom(fuzzing::FuzzInput& in)
{
    const std::uint8_t address = in.byte();
    const int reg = in.word();
    switch (in.choice(4)) {
    case 0:
    case 1: {
        const std::uint8_t function = in.flag() ? 0x03 : 0x04;
        const int count = in.byte() % 126;
        return {ModbusCodec::readRequest(address, function, reg, count),
                {address, function, reg, count}};
    }
    case 2:
        return {ModbusCodec::writeRegisterRequest(address, reg, in.word()),
                {address, 0x06, reg, 1}};
    default: {
        std::array<int, 6> clock{};
        for (int& value : clock)
            value = in.word();
        return {ModbusCodec::writeSixRegistersRequest(address, reg, clock),
                {address, 0x10, reg, 6}};
    }
    }
}

std::optional<QByteArray> bytesOfHex(const QString& text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    if (bytes.size() * 2 != text.size() || bytes.toHex().toUpper() != text.toLatin1())
        return std::nullopt;
    return bytes;
}

// A good RTU or Modbus TCP reply: exactly `frame` in upper-case hex with its LRC, and an
// answer to the request.
void checkNormalisedFrame(const NormalisedReply& reply, const QByteArray& frame,
                          const ExpectedReply& expected)
{
    const auto bytes = bytesOfHex(reply.text);
    FUZZ_CHECK(bytes.has_value() && bytes->chopped(1) == frame);
    FUZZ_CHECK(ModbusCodec::lrc(QLatin1Char(':') + reply.text) == 0);
    FUZZ_CHECK(ModbusCodec::answersPacket(reply.text, expected));
}

// The checks of a polled reply. A reply whose LRC or CRC the link layer has already checked
// cannot fail the LRC check afterwards.
void checkPolledUse(const NormalisedReply& reply, bool checkSummed)
{
    const ExchangeStatus block = ModbusCodec::blockStatus(reply);
    if (checkSummed && !reply.text.isEmpty())
        FUZZ_CHECK(block != ExchangeStatus::ChecksumError);
    ModbusCodec::registerReadResult(reply);
    ModbusCodec::registerWriteResult(reply);
}

NormalisedReply serialAscii(const QByteArray& received, const ExpectedReply& expected)
{
    const auto packet = comm::SerialFraming::asciiPacket(received, expected);
    return packet ? ModbusCodec::fromAsciiPacket(*packet) : NormalisedReply{};
}

NormalisedReply tcpAscii(const QByteArray& received)
{
    const auto line = comm::SerialFraming::line(received);
    return line ? ModbusCodec::fromAsciiLine(QString::fromLatin1(*line)) : NormalisedReply{};
}

// The link layer waits until a reply is complete; what it hands on then must be readable.
NormalisedReply rtu(const QByteArray& received, const Request& request)
{
    FUZZ_CHECK(ModbusCodec::rtuRequest(request.text).has_value());
    for (qsizetype n = 0; n <= received.size(); ++n) {
        if (!ModbusCodec::rtuReplyComplete(received.first(n), request.expected))
            continue;
        FUZZ_CHECK(ModbusCodec::fromRtu(received.first(n), request.expected).status !=
                   ExchangeStatus::NoReply);
        break;
    }
    const NormalisedReply reply = ModbusCodec::fromRtu(received, request.expected);
    if (reply.status == ExchangeStatus::Good) {
        const auto start = ModbusCodec::rtuFrameStart(received, request.expected);
        FUZZ_CHECK(start.has_value());
        const qsizetype length = (reply.text.size() - 2) / 2;
        checkNormalisedFrame(reply, received.sliced(*start, length), request.expected);
        FUZZ_CHECK(ModbusCodec::crc16(received.sliced(*start, length + 2)) == 0);
    }
    return reply;
}

NormalisedReply modbusTcp(const QByteArray& received, const Request& request,
                          std::uint16_t transaction)
{
    const auto rtuFrame = ModbusCodec::rtuRequest(request.text);
    FUZZ_CHECK(rtuFrame.has_value());
    const QByteArray pdu = rtuFrame->frame.chopped(2);
    QByteArray frame;
    frame.append(static_cast<char>(transaction >> 8)).append(static_cast<char>(transaction));
    frame.append(2, '\0');
    frame.append(static_cast<char>(pdu.size() >> 8)).append(static_cast<char>(pdu.size()));
    frame += pdu;

    const NormalisedReply any = ModbusCodec::fromModbusTcp(received);
    const NormalisedReply own = ModbusCodec::fromModbusTcp(received, frame);
    if (any.status == ExchangeStatus::Good)
        FUZZ_CHECK(ModbusCodec::modbusTcpReplyComplete(received));
    if (own.status == ExchangeStatus::Good) {
        FUZZ_CHECK(any.status == ExchangeStatus::Good && any.text == own.text);
        FUZZ_CHECK(received.first(2) == frame.first(2));
        checkNormalisedFrame(own, received.sliced(6, (own.text.size() - 2) / 2), request.expected);
    }
    return own;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::FuzzInput in(data, size);
    const auto link = static_cast<Link>(in.choice(4));
    const Request request = requestFrom(in);
    const std::uint16_t transaction = in.word();
    const QByteArray received = in.rest();

    NormalisedReply reply;
    switch (link) {
    case Link::SerialAscii:
        reply = serialAscii(received, request.expected);
        break;
    case Link::TcpAscii:
        reply = tcpAscii(received);
        break;
    case Link::Rtu:
        reply = rtu(received, request);
        break;
    case Link::ModbusTcp:
        reply = modbusTcp(received, request, transaction);
        break;
    }
    FUZZ_CHECK(reply.text.isEmpty() !=
               (reply.status == ExchangeStatus::Good || reply.status == ExchangeStatus::Exception));
    checkPolledUse(reply, link != Link::SerialAscii);
    return 0;
}
