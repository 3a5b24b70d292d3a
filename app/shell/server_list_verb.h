#pragma once

#include "core/config_location.h"

#include <QCommandLineParser>
#include <QString>
#include <QTextStream>

namespace vostrand::shell {

// `--fetch-server-list HOST:PORT`: the device list of a data server becomes the local one and
// the server the data source, as accepting the list in the window does.
class ServerListVerb
{
public:
    // The exit status: 2 for a malformed address, a server that gave no list or a list the
    // tables cannot take; 1 when the configuration cannot be saved. The list file goes into
    // the data folder of the run (`--data-dir` of `parser` when given).
    static int run(const QString& hostAndPort, const QCommandLineParser& parser,
                   const core::ConfigLocation& location, QTextStream& out, QTextStream& err);
};

} // namespace vostrand::shell
