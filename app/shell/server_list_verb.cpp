/*
 * Fetches a data server's device list and, if the tables accept it, makes it the station's
 * configuration and saves it. The address is split at its last colon, so a bracketed IPv6 host
 * works. The list is fetched with a connect wait derived from the configured reply time-out.
 * Messages from each stage go to the error stream; the fetched memo lines, the result text and the
 * final summary go to the output stream. Every failure before the save returns kUsage, and a
 * failed save returns kFailed.
 */
#include "shell/server_list_verb.h"

#include "core/config_store.h"
#include "network/server_device_list.h"
#include "shell/exit_status.h"
#include "shell/program_setup.h"

#include <chrono>

namespace vostrand::shell {

int ServerListVerb::run(const QString& hostAndPort, const QCommandLineParser& parser,
                        const core::ConfigLocation& location, QTextStream& out, QTextStream& err)
{
    using network::ServerDeviceList;
    const qsizetype colon = hostAndPort.lastIndexOf(QLatin1Char(':'));
    bool portOk = false;
    // colon > 0 also refuses an empty host. For example, "[::1]:5020" splits at the last colon
    // into "[::1]" and port 5020, and the brackets are stripped below.
    const uint port = colon > 0 ? hostAndPort.mid(colon + 1).toUInt(&portOk) : 0;
    if (!portOk || port == 0 || port > 0xFFFF) {
        err << "vostrandnet: --fetch-server-list expects HOST:PORT, not \"" << hostAndPort << "\""
            << Qt::endl;
        return ExitStatus::kUsage;
    }
    QString host = hostAndPort.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    const network::ServerAddress address{host, QString::number(port)};

    auto station = ProgramSetup::loadStation(location.iniFilePath(), err);
    // The wait is three reply time-outs: with a 1000 ms reply time-out, the connection may take
    // 3000 ms.
    const std::chrono::milliseconds connectWait(3 * station->settings().replyTimeoutMs());
    const network::ServerListFetch fetched = ServerDeviceList::fetch(address, connectWait);
    for (const QString& message : fetched.messages)
        err << message << Qt::endl;
    for (const QString& line : fetched.memoLines)
        out << line << Qt::endl;
    out << fetched.resultText << Qt::endl;
    if (!fetched.found)
        return ExitStatus::kUsage;

    const auto accepted = ServerDeviceList::acceptFetched(
        fetched, address, *station, ProgramSetup::dataFolder(parser, station->settings()));
    if (!accepted.ok) {
        // Doubled carriage returns in the message become line feeds for the console. A list file
        // that was saved is still named, so it can be found.
        err << QString(accepted.message).replace(QStringLiteral("\r\r"), QStringLiteral("\n"))
            << Qt::endl;
        if (!accepted.savedListFile.isEmpty())
            err << "list saved in " << accepted.savedListFile << Qt::endl;
        return ExitStatus::kUsage;
    }
    const auto saved =
        ServerDeviceList::saveConfiguration(*station, core::ConfigStore(location.iniFilePath()));
    if (!saved.ok) {
        err << "vostrandnet: " << saved.fileName << ": " << saved.error << Qt::endl;
        return ExitStatus::kFailed;
    }
    out << "data source: server " << host << ":" << port << " with "
        << station->devices().Devcount() << " devices and " << station->sensors().SensCount()
        << " sensors, polling every " << station->settings().pollingPeriodS() << " s" << Qt::endl;
    return ExitStatus::kOk;
}

} // namespace vostrand::shell
