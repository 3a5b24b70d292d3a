// A loopback port free at the moment of asking, for the servers the tests start themselves.
#pragma once

#include <QHostAddress>
#include <QTcpServer>

namespace vostrand::testing {

// 0 when none could be had.
inline quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

} // namespace vostrand::testing
