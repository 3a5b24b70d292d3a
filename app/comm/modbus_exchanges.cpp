/*
 * Carries out each device exchange from request to typed result. A public method builds the
 * request text through ModbusCodec together with the header its own reply must repeat. It then
 * picks a route, either a TCP endpoint with a protocol or the serial line. `transfer` sends the
 * request through the matching framing helper, which waits on the Bus until a complete reply is
 * there and turns it into a normalised reply. The public method reduces that reply to values and a
 * status and, in most cases, pauses for a share of `delayAfterReply`. The only state is the
 * borrowed Bus and DeviceTable.
 */
#include "comm/modbus_exchanges.h"

#include "comm/bus.h"
#include "comm/serial_framing.h"
#include "core/device_table.h"

namespace vostrand::comm {

namespace {

using core::ExchangeStatus;
using core::LinkProtocol;

// Every read here uses function 03; the write builders use 06 for one register and 10 for six.
constexpr std::uint8_t kReadHolding = 0x03;
constexpr std::uint8_t kWriteSingle = 0x06;
constexpr std::uint8_t kWriteMultiple = 0x10;
constexpr int kSixRegisters = 6;
// The clock registers hold the year minus this base, so 2024 is sent and read back as 24.
constexpr int kYearBase = 2000;

// Serial waits, in reply time-outs.
constexpr int kShortWait = 3;
// These factors multiply `replyTimeout` only on the serial ASCII path. Serial RTU takes its factor
// from the baud rate, and TCP exchanges get no factor from here.
constexpr int kLongWait = 5;

// The result for every path that gives up, whether before anything is sent or after the link
// delivered nothing usable.
NormalisedReply noReply()
{
    return {QString(), ExchangeStatus::NoReply};
}

// Null only when the record has no RJ45 link. A port that does not parse becomes 0 rather than
// null, so the record still routes over TCP: "502 " gives 502, "abc" gives 0.
std::optional<TcpEndpoint> tcpEndpointOf(const core::DeviceRecord& device)
{
    if (!device.YesRJ45)
        return std::nullopt;
    bool ok = false;
    const quint16 port = device.IPPort.trimmed().toUShort(&ok);
    return TcpEndpoint{device.IP.trimmed(), ok ? port : quint16(0)};
}

// Status and value of register `k` for reads that check the reply like a polled block.
std::optional<quint16> checkedRegister(const NormalisedReply& reply, ExchangeStatus& status, int k)
{
    // Each call overwrites `status`, so with repeated calls the last one decides. A block-level
    // failure is kept as it is. A good block whose register `k` is missing or not hex is
    // downgraded to NoReply.
    status = ModbusCodec::blockStatus(reply);
    if (status != ExchangeStatus::Good)
        return std::nullopt;
    const auto value = ModbusCodec::registerValue(reply.text, k);
    if (!value)
        status = ExchangeStatus::NoReply;
    return value;
}

// Exception replies carry the function code with 0x80 set, for example 0x83 for a failed 03. An
// empty reply has no function code and counts as no exception.
bool isException(QStringView reply)
{
    const auto function = ModbusCodec::functionCode(reply);
    return function && *function > 0x7F;
}

} // namespace

// Only references are kept, so the bus and the device table must outlive this object.
ModbusExchanges::ModbusExchanges(Bus& bus, const core::DeviceTable& devices)
    : m_bus(bus)
    , m_devices(devices)
{}

// An invalid index or an unparsable address gives a default BlockReply with nothing sent.
// SendNothing makes a closed serial port a reported error with the port name, not an attempt. This
// method does not pause afterwards.
BlockReply ModbusExchanges::ReadRegisterBlock(int deviceIndex, int count, int firstRegister)
{
    if (!m_devices.isValidIndex(deviceIndex))
        return {};
    const core::DeviceRecord& device = m_devices.at(deviceIndex);
    const auto request = readRequest(device.NetAdress, firstRegister, count);
    if (!request)
        return {};
    const NormalisedReply reply =
        transfer(*request, routeOfDevice(deviceIndex), kShortWait, ClosedPort::SendNothing);
    return {ModbusCodec::blockStatus(reply), reply.text};
}

// With `delayAfterReply` of 300, Full pauses 300 and any other share pauses 100.
BlockReply ModbusExchanges::ReadRegisters(QStringView netAdress, int firstRegister, int count,
                                          DelayShare share)
{
    const BlockReply block =
        readBlock(netAdress, routeOf(netAdress), firstRegister, count, kLongWait);
    pauseShare(1, share == DelayShare::Full ? 1 : 3);
    return block;
}

// The register number comes from `channelRegister(base, channel)`. Even with an unparsable address
// nothing is sent, but the half pause still happens.
RegisterReply ModbusExchanges::ReadRegister(QStringView netAdress, int channel, int base)
{
    RegisterReply result;
    if (const auto request = readRequest(netAdress, core::channelRegister(base, channel), 1)) {
        const NormalisedReply reply =
            transfer(*request, routeOf(netAdress), kShortWait, ClosedPort::SendAnyway);
        result.value = checkedRegister(reply, result.status, 0);
    }
    pauseShare(1, 2);
    return result;
}

// The half pause follows only a non-empty reply, so an address that stays silent costs no more
// than its wait.
RegisterReply ModbusExchanges::ProbeRegister(QStringView netAdress, int reg)
{
    RegisterReply result;
    const auto request = readRequest(netAdress, reg, 1);
    if (!request)
        return result;
    const NormalisedReply reply =
        transfer(*request, routeOf(netAdress), kShortWait, ClosedPort::SendAnyway);
    result.value = checkedRegister(reply, result.status, 0);
    if (!reply.text.isEmpty())
        pauseShare(1, 2);
    return result;
}

TwoRegistersReply ModbusExchanges::ReadTwoRegisters(QStringView netAdress, int firstRegister)
{
    TwoRegistersReply result;
    if (const auto request = readRequest(netAdress, firstRegister, 2)) {
        const NormalisedReply reply =
            transfer(*request, routeOf(netAdress), kShortWait, ClosedPort::SendAnyway);
        const auto first = checkedRegister(reply, result.status, 0);
        // The second register is only read when the first was there. Both come from the same
        // reply, and `values` is set only when both are present.
        const auto second = first ? checkedRegister(reply, result.status, 1) : std::nullopt;
        if (first && second)
            result.values = std::array<quint16, 2>{*first, *second};
    }
    pauseShare(1, 2);
    return result;
}

DateTimeReply ModbusExchanges::ReadDateTime(QStringView netAdress, int firstRegister)
{
    DateTimeReply result;
    if (const auto request = readRequest(netAdress, firstRegister, kSixRegisters)) {
        const NormalisedReply reply =
            transfer(*request, routeOf(netAdress), kShortWait, ClosedPort::SendAnyway);
        std::array<int, kSixRegisters> fields{};
        bool complete = true;
        // The loop stops at the first missing register and leaves 0 in the rest. Registers 24, 3,
        // 15, 10, 30, 0 give 2024-03-15 10:30:00, while a month or day of 0 makes the date
        // invalid.
        for (int k = 0; k < kSixRegisters && complete; ++k) {
            const auto value = checkedRegister(reply, result.status, k);
            complete = value.has_value();
            fields[static_cast<std::size_t>(k)] = value.value_or(0);
        }
        const QDateTime dateTime(QDate(kYearBase + fields[0], fields[1], fields[2]),
                                 QTime(fields[3], fields[4], fields[5]));
        if (complete && dateTime.isValid())
            result.dateTime = dateTime;
    }
    pauseShare(1, 2);
    return result;
}

WriteReply ModbusExchanges::WriteRegister(QStringView netAdress, int channel, int base,
                                          quint16 value)
{
    WriteReply result;
    const auto address = ModbusCodec::parseAddress(netAdress);
    if (address) {
        const int reg = core::channelRegister(base, channel);
        // Besides the text, the address, function, register and count form the header the reply
        // must repeat.
        const Request request{ModbusCodec::writeRegisterRequest(*address, reg, value), *address,
                              kWriteSingle, reg, 1};
        const NormalisedReply reply =
            transfer(request, routeOf(netAdress), kShortWait, ClosedPort::SendAnyway);
        // Status order: an exception wins, then an empty reply keeps the link's own status (such
        // as a refused CRC), then a reply without a readable echo is NoReply. `written` only
        // reports that an echo was parsed.
        result.exception = isException(reply.text);
        if (!reply.text.isEmpty() && !result.exception)
            result.echoed = ModbusCodec::echoedValue(reply.text);
        result.written = result.echoed.has_value();
        if (result.exception)
            result.status = ExchangeStatus::Exception;
        else if (reply.text.isEmpty())
            result.status = reply.status;
        else
            result.status = result.written ? ExchangeStatus::Good : ExchangeStatus::NoReply;
    }
    pauseShare(1, 2);
    return result;
}

ClockWriteReply ModbusExchanges::WriteSixRegisters(QStringView netAdress, int firstRegister,
                                                   const QDateTime& dateTime)
{
    ClockWriteReply result;
    const auto address = ModbusCodec::parseAddress(netAdress);
    // An unparsable address or an invalid time sends nothing and leaves `written` false, which
    // also shows the No_time message below.
    if (address && dateTime.isValid()) {
        const QDate date = dateTime.date();
        const QTime time = dateTime.time();
        const std::array<int, kSixRegisters> values{
            date.year() - kYearBase, date.month(), date.day(), time.hour(),
            time.minute(),           time.second()};
        const Request request{
            ModbusCodec::writeSixRegistersRequest(*address, firstRegister, values), *address,
            kWriteMultiple, firstRegister, kSixRegisters};
        const NormalisedReply reply =
            transfer(request, routeOf(netAdress), kLongWait, ClosedPort::SendAnyway);
        // An exception is the device refusing the clock, not a clock written.
        const bool exception = isException(reply.text);
        result.written = !reply.text.isEmpty() && !exception;
        result.status = exception        ? ExchangeStatus::Exception
                        : result.written ? ExchangeStatus::Good
                                         : reply.status;
    }
    // Shown for any clock not written: a refusal, a silent device, or a request never built.
    if (!result.written)
        m_bus.showStatus(core::StatusKind::LinkMessage, m_bus.texts().text(u"No_time"));
    pauseShare(1, 1);
    return result;
}

// The route is given by the caller, so neither the device table nor identification mode is
// consulted.
BlockReply ModbusExchanges::ReadRegistersTcp(const TcpEndpoint& endpoint, LinkProtocol protocol,
                                             QStringView netAdress, int firstRegister, int count)
{
    const BlockReply block =
        readBlock(netAdress, Route{endpoint, protocol}, firstRegister, count, kLongWait);
    pauseShare(1, 1);
    return block;
}

RegisterReply ModbusExchanges::ReadRegisterTcp(const TcpEndpoint& endpoint, LinkProtocol protocol,
                                               QStringView netAdress, int reg)
{
    RegisterReply result;
    if (const auto request = readRequest(netAdress, reg, 1)) {
        const NormalisedReply reply =
            transfer(*request, Route{endpoint, protocol}, kShortWait, ClosedPort::SendAnyway);
        // Unlike ReadRegister, this skips `blockStatus`, so the LRC and function code are not
        // checked. Only the exception flag and the hex of register 0 decide.
        if (isException(reply.text)) {
            result.status = ExchangeStatus::Exception;
        } else if (!reply.text.isEmpty()) {
            result.value = ModbusCodec::registerValue(reply.text, 0);
            result.status = result.value ? ExchangeStatus::Good : ExchangeStatus::NoReply;
        } else {
            result.status = reply.status;
        }
    }
    pauseShare(1, 2);
    return result;
}

ModbusExchanges::Route ModbusExchanges::routeOf(QStringView netAdress) const
{
    // An address missing from the table gets no TCP endpoint and the identification protocol. When
    // that protocol is null, `transfer` answers with no reply.
    if (const auto index = m_devices.FindDeviceByAddress(netAdress))
        return routeOfDevice(*index);
    return Route{std::nullopt, m_bus.identificationProtocol()};
}

ModbusExchanges::Route ModbusExchanges::routeOfDevice(int deviceIndex) const
{
    const core::DeviceRecord& device = m_devices.at(deviceIndex);
    // A TCP record always keeps its own protocol. Identification mode only overrides records on
    // the serial line.
    if (auto tcp = tcpEndpointOf(device))
        return Route{std::move(tcp), device.protocol()};
    // On the serial line identification mode outranks the record.
    if (const auto identification = m_bus.identificationProtocol())
        return Route{std::nullopt, identification};
    return Route{std::nullopt, device.protocol()};
}

NormalisedReply ModbusExchanges::transfer(const Request& request, const Route& route,
                                          int serialWaitFactor, ClosedPort closedPort)
{
    if (!route.protocol)
        return noReply();
    // Over TCP the framing chooses the helper. Maker text has no TCP form here and gives no reply.
    if (route.tcp) {
        switch (core::rowOf(*route.protocol).framing) {
        case core::Framing::AsciiHex:
            return tcpAscii(request, *route.tcp);
        case core::Framing::RtuBinary:
            return tcpRtu(request, *route.tcp);
        case core::Framing::MbapHeader:
            return modbusTcp(request, *route.tcp);
        case core::Framing::MakerText:
            break;
        }
        return noReply();
    }
    // A maker's-protocol device takes Modbus ASCII on the serial line.
    if (!core::rowOf(*route.protocol).onSerial)
        return noReply();
    // With SendNothing a closed port that will not open ends the exchange with a link message.
    // With SendAnyway only an activity message is shown and the exchange goes ahead.
    if (!m_bus.openSerialIfClosed()) {
        const QString text = m_bus.texts().text(u"Err_Port2");
        if (closedPort == ClosedPort::SendNothing) {
            m_bus.showStatus(core::StatusKind::LinkMessage,
                             text + QLatin1Char(' ') + m_bus.serialEndpoint().portName);
            return noReply();
        }
        m_bus.showStatus(core::StatusKind::Activity, text);
    }
    // Every serial row that is not RTU binary, maker text included, is sent as Modbus ASCII.
    return core::rowOf(*route.protocol).framing == core::Framing::RtuBinary
               ? serialRtu(request)
               : serialAscii(request, serialWaitFactor);
}

NormalisedReply ModbusExchanges::serialAscii(const Request& request, int waitFactor)
{
    const ExpectedReply expected = request.expected();
    // The same extraction both ends the wait and yields the packet converted afterwards, so the
    // two cannot disagree about what arrived. With a 200 ms timeout and factor 5 the wait is 1 s.
    const auto packetOf = [&expected](const QByteArray& received) {
        return SerialFraming::asciiPacket(received, expected);
    };
    const LinkReply link = m_bus.serialExchange(
        ModbusCodec::asciiFrame(request.text),
        [&packetOf](const QByteArray& received) { return packetOf(received).has_value(); },
        m_bus.timing().replyTimeout * waitFactor);
    const auto packet = packetOf(link.bytes);
    return packet ? ModbusCodec::fromAsciiPacket(*packet) : noReply();
}

// A request text that has no RTU form is dropped before anything is sent. The wait factor depends
// on the baud rate, not on the caller.
NormalisedReply ModbusExchanges::serialRtu(const Request& request)
{
    const auto rtu = ModbusCodec::rtuRequest(request.text);
    if (!rtu)
        return noReply();
    const int factor = Bus::rtuWaitFactor(m_bus.serialEndpoint().baudRate);
    const ExpectedReply expected = request.expected();
    const LinkReply link = m_bus.serialExchange(
        rtu->frame,
        [&expected](const QByteArray& received) {
            return ModbusCodec::rtuReplyComplete(received, expected);
        },
        m_bus.timing().replyTimeout * factor);
    // Matching against `expected` drops a late frame sitting in front of the request's own reply.
    return ModbusCodec::fromRtu(link.bytes, expected);
}

NormalisedReply ModbusExchanges::tcpAscii(const Request& request, const TcpEndpoint& endpoint)
{
    // The line is sent with a line end of its own after the frame's.
    const QByteArray frame = ModbusCodec::asciiFrame(request.text) + "\r\n";
    // The wait ends at the first complete line, and only that line is converted.
    const LinkReply link = m_bus.tcpExchange(endpoint, frame, [](const QByteArray& received) {
        return SerialFraming::line(received).has_value();
    });
    const auto line = SerialFraming::line(link.bytes);
    return line ? ModbusCodec::fromAsciiLine(QString::fromLatin1(*line)) : noReply();
}

// Same as serialRtu, but the Bus sets the TCP wait itself.
NormalisedReply ModbusExchanges::tcpRtu(const Request& request, const TcpEndpoint& endpoint)
{
    const auto rtu = ModbusCodec::rtuRequest(request.text);
    if (!rtu)
        return noReply();
    const ExpectedReply expected = request.expected();
    const LinkReply link =
        m_bus.tcpExchange(endpoint, rtu->frame, [&expected](const QByteArray& received) {
            return ModbusCodec::rtuReplyComplete(received, expected);
        });
    return ModbusCodec::fromRtu(link.bytes, expected);
}

NormalisedReply ModbusExchanges::modbusTcp(const Request& request, const TcpEndpoint& endpoint)
{
    const TcpFrameResult frame =
        ModbusCodec::modbusTcpFrame(request.text, m_bus.asciiToTcp(), m_bus.texts());
    // A frame that cannot be built is reported only when it carries a message, through the Bus's
    // repeating-failure report, and nothing is sent.
    if (!frame.ok()) {
        if (!frame.message.isEmpty())
            m_bus.reportRepeatingFailure(frame.message);
        return noReply();
    }
    // The header says how long the reply is, so the wait ends on the last byte; a frame cut
    // short, or one answering another request, is no reply.
    const LinkReply link = m_bus.tcpExchange(endpoint, frame.frame, [](const QByteArray& received) {
        return ModbusCodec::modbusTcpReplyComplete(received);
    });
    // The request frame is passed along so that a reply with another transaction identifier, unit
    // or header is rejected.
    return ModbusCodec::fromModbusTcp(link.bytes, frame.frame);
}

// Shared by ReadRegisters and ReadRegistersTcp. It always uses SendAnyway and leaves the pause to
// its callers.
BlockReply ModbusExchanges::readBlock(QStringView netAdress, const Route& route, int firstRegister,
                                      int count, int serialWaitFactor)
{
    const auto request = readRequest(netAdress, firstRegister, count);
    if (!request)
        return {};
    const NormalisedReply reply =
        transfer(*request, route, serialWaitFactor, ClosedPort::SendAnyway);
    return {ModbusCodec::blockStatus(reply), reply.text};
}

void ModbusExchanges::pauseShare(int numerator, int denominator)
{
    // Integer arithmetic that multiplies before dividing: a delay of 250 with 1/3 pauses 83.
    m_bus.pause(m_bus.timing().delayAfterReply * numerator / denominator);
}

// Null on an unparsable address. The returned Request also carries the function, first register
// and count that the expected reply is checked against.
std::optional<ModbusExchanges::Request> ModbusExchanges::readRequest(QStringView netAdress,
                                                                     int firstRegister, int count)
{
    const auto address = ModbusCodec::parseAddress(netAdress);
    if (!address)
        return std::nullopt;
    return Request{ModbusCodec::readRequest(*address, kReadHolding, firstRegister, count), *address,
                   kReadHolding, firstRegister, count};
}

} // namespace vostrand::comm
