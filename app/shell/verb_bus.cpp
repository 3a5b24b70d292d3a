/*
 * Builds the Bus a command-line verb runs on, binding the configuration's helper library first and
 * then the serial and TCP transports.
 */
#include "shell/verb_bus.h"

#include "comm/exchange_timing.h"
#include "comm/serial_transport.h"
#include "comm/tcp_transport.h"
#include "shell/program_setup.h"

namespace vostrand::shell {

// m_library is declared before m_bus, so the library is bound before the Bus is built, and it is
// destroyed after the Bus.
VerbBus::VerbBus(const core::Station& station, const QString& iniFilePath)
    : m_library(ProgramSetup::bindHelperLibrary(iniFilePath))
    , m_bus(std::make_unique<comm::SerialTransport>(), std::make_unique<comm::TcpTransport>())
{
    m_bus.setTiming(comm::ExchangeTiming::fromSettings(station.settings()));
    m_bus.setAsciiToTcp(ProgramSetup::asciiToTcp(*m_library));
}

} // namespace vostrand::shell
