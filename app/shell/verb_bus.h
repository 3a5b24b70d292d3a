#pragma once

#include "comm/bus.h"
#include "core/helper_library.h"
#include "core/station.h"

#include <memory>

#include <QString>

namespace vostrand::shell {

// The Bus a command-line verb runs its jobs on, in the verb's own thread: the serial line and
// the TCP client, the exchange timing of the station's settings, and Modbus TCP frames from
// the helper library of the configuration `iniFilePath`, which it holds for as long as the Bus.
class VerbBus
{
public:
    VerbBus(const core::Station& station, const QString& iniFilePath);

    comm::Bus& bus() { return m_bus; }
    const core::HelperLibrary& library() const { return *m_library; }

private:
    std::unique_ptr<core::HelperLibrary> m_library;
    comm::Bus m_bus;
};

} // namespace vostrand::shell
