/*
 * Sends one command of the maker's text protocol over the serial line and returns the text of its
 * reply packet. A TCP device is refused with a status message, and a malformed address returns the
 * empty NoReply result at once; any exchange that is sent is followed by the bus's after-reply
 * pause.
 */
#include "comm/maker_exchange.h"

#include "comm/bus.h"
#include "comm/maker_protocol.h"
#include "comm/modbus_codec.h"
#include "comm/serial_framing.h"

namespace vostrand::comm {

namespace {

// The maker reply is given three reply time-outs to arrive.
constexpr int kWaitFactor = 3;

} // namespace

MakerExchange::MakerExchange(Bus& bus)
    : m_bus(bus)
{}

MakerReply MakerExchange::Exchange(QStringView netAdress, QChar command, bool overTcp)
{
    MakerReply result;
    if (overTcp) {
        m_bus.showStatus(core::StatusKind::Activity, m_bus.texts().text(u"MakerNoTcp"));
        return result;
    }
    const auto address = ModbusCodec::parseAddress(netAdress);
    if (!address)
        return result;
    // A port that will not open is only reported; the exchange is still tried, since
    // serialExchange reopens a port marked unusable.
    if (!m_bus.openSerialIfClosed())
        m_bus.showStatus(core::StatusKind::Activity, m_bus.texts().text(u"Err_Port2"));
    // The framing is passed here rather than through identification mode, so that a later
    // Modbus request is never framed as this protocol.
    const LinkReply link = m_bus.serialExchange(
        MakerProtocol::request(*address, command).toLatin1(),
        [](const QByteArray& received) { return SerialFraming::makerPacket(received).has_value(); },
        m_bus.timing().replyTimeout * kWaitFactor);
    result.reply = SerialFraming::makerPacket(link.bytes).value_or(QString());
    // Good whenever a packet could be framed out of the bytes, NoReply otherwise.
    result.status =
        result.reply.isEmpty() ? core::ExchangeStatus::NoReply : core::ExchangeStatus::Good;
    m_bus.pause(m_bus.timing().delayAfterReply);
    return result;
}

} // namespace vostrand::comm
