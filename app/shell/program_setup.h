#pragma once

#include "comm/modbus_codec.h"
#include "core/helper_library.h"
#include "core/station.h"
#include "core/text_codec.h"

#include <memory>

#include <QCommandLineParser>
#include <QString>
#include <QTextStream>

namespace vostrand::shell {

// What every way of running the program sets up first, the window, the headless program and
// the command-line verbs alike: the station as the configuration file holds it, and the
// helper library bound by name where that configuration says it is installed.
class ProgramSetup
{
public:
    // The station of the configuration file `iniFilePath` (none there: an empty station);
    // what the file holds but the tables cannot take is told on `err`.
    static std::unique_ptr<core::Station> loadStation(const QString& iniFilePath, QTextStream& err);
    // The data folder of this run: `--data-dir` when given, else the configured one. Verbs that
    // write files take it; it is never saved into the configuration.
    static QString dataFolder(const QCommandLineParser& parser, const core::Settings& settings);
    // Devices, sensors, the search parameters and the settings, back into that file.
    static core::FileResult saveStation(const QString& iniFilePath, const core::Station& station);
    // The helper library from the "Install path" of that configuration when it has one, else
    // beside the program, in the installed library folder or by bare name. A library that is
    // missing fails only the paths that need it; see HelperLibrary::loadError().
    static std::unique_ptr<core::HelperLibrary> bindHelperLibrary(const QString& iniFilePath);
    // Modbus TCP frames from `library`, for Bus::setAsciiToTcp(); the library must outlive
    // every exchange that uses them.
    static comm::AsciiToTcpConverter asciiToTcp(const core::HelperLibrary& library);
};

} // namespace vostrand::shell
