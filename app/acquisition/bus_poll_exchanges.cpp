/*
 * Runs a pass's exchanges on the Bus: register reads through ModbusExchanges and maker commands
 * through MakerExchange, both bound to the same Bus. Serial ports whose selection fails are
 * collected per pass and merged into the Bus's own end-of-pass summary.
 */
#include "acquisition/bus_poll_exchanges.h"

namespace vostrand::acquisition {

BusPollExchanges::BusPollExchanges(comm::Bus& bus, const core::DeviceTable& devices)
    : m_bus(bus)
    , m_modbus(bus, devices)
    , m_maker(bus)
{}

std::optional<comm::PortSummary> BusPollExchanges::endOfPass()
{
    std::optional<comm::PortSummary> summary = m_bus.endOfPassSummary();
    // No failed selections: the Bus summary, or its absence, stands as it is.
    if (m_failedPorts.empty())
        return summary;
    // The Bus reported nothing, so a fresh summary carries the port error text.
    if (!summary) {
        summary.emplace();
        summary->errorText = m_bus.texts().text(u"Err_Port");
    }
    // Ports the Bus already listed are skipped; each new one is added as " name," to the text,
    // e.g. " COM3,".
    for (const QString& port : m_failedPorts) {
        if (summary->ports.contains(port))
            continue;
        summary->failedPorts += QLatin1Char(' ') + port + QLatin1Char(',');
        summary->ports.append(port);
    }
    return summary;
}

void BusPollExchanges::resetPortFlags()
{
    m_bus.resetPortFlags();
    // Both the Bus's flags and this pass's own failures start over.
    m_failedPorts.clear();
}

bool BusPollExchanges::portSelected(const comm::SerialEndpoint& endpoint) const
{
    // Selected only while the serial link is open on exactly this endpoint.
    return m_bus.serialOpen() && m_bus.serialEndpoint() == endpoint;
}

bool BusPollExchanges::selectPort(const comm::SerialEndpoint& endpoint)
{
    if (m_bus.selectPort(endpoint))
        return true;
    // Remembered for endOfPass().
    m_failedPorts.insert(endpoint.portName);
    return false;
}

comm::BlockReply BusPollExchanges::readBlock(int deviceIndex, int count, int firstRegister)
{
    return m_modbus.ReadRegisterBlock(deviceIndex, count, firstRegister);
}

comm::RegisterReply BusPollExchanges::readRegister(QStringView netAdress, int channel, int base)
{
    return m_modbus.ReadRegister(netAdress, channel, base);
}

comm::BlockReply BusPollExchanges::readRegisters(QStringView netAdress, int firstRegister,
                                                 int count)
{
    return m_modbus.ReadRegisters(netAdress, firstRegister, count);
}

comm::MakerReply BusPollExchanges::maker(QStringView netAdress, QChar command, bool overTcp)
{
    return m_maker.Exchange(netAdress, command, overTcp);
}

void BusPollExchanges::pauseAfterReply()
{
    // The pause length comes from the Bus's timing.
    m_bus.pause(m_bus.timing().delayAfterReply);
}

} // namespace vostrand::acquisition
