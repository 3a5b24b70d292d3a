/*
 * Shared start-up steps for every run mode: building the station from the configuration file,
 * saving it back, choosing the data folder and binding the helper library whose ASCII-to-TCP
 * conversion a Bus uses.
 */
#include "shell/program_setup.h"

#include "core/config_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace vostrand::shell {

std::unique_ptr<core::Station> ProgramSetup::loadStation(const QString& iniFilePath,
                                                         QTextStream& err)
{
    // The station is given the user's documents folder as QStandardPaths reports it.
    auto station = std::make_unique<core::Station>(
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    const core::ConfigStore store(iniFilePath);
    // Settings first: devices without a stored port take the stored serial port.
    QStringList ignored = store.loadSettings(*station).ignored;
    // Both loads report lines they could not take; these are gathered and printed together, with
    // the file name in native separators.
    ignored += store.loadDevicesAndSensors(*station).ignored;
    for (const QString& line : ignored)
        err << "ignored in " << QDir::toNativeSeparators(store.fileName()) << ": " << line
            << Qt::endl;
    return station;
}

QString ProgramSetup::dataFolder(const QCommandLineParser& parser, const core::Settings& settings)
{
    const QString option = QStringLiteral("data-dir");
    return parser.isSet(option) ? parser.value(option) : settings.dataFolder();
}

core::FileResult ProgramSetup::saveStation(const QString& iniFilePath, const core::Station& station)
{
    const core::ConfigStore store(iniFilePath);
    const core::FileResult saved = store.saveDevicesAndSensors(station);
    // Settings are saved only after devices and sensors were saved, and the first failure is
    // returned.
    return saved.ok ? store.saveSettings(station) : saved;
}

std::unique_ptr<core::HelperLibrary> ProgramSetup::bindHelperLibrary(const QString& iniFilePath)
{
    return std::make_unique<core::HelperLibrary>(core::HelperLibrary::searchPaths(
        core::ConfigStore(iniFilePath).installPath(), QCoreApplication::applicationDirPath()));
}

comm::AsciiToTcpConverter ProgramSetup::asciiToTcp(const core::HelperLibrary& library)
{
    // The library is captured by reference, which is why it must outlive every use of the
    // converter.
    return [&library](const QByteArray& ascii, int transactionId, QByteArray& tcp) {
        return library.convertModbusAsciiToTcp(ascii, transactionId, tcp);
    };
}

} // namespace vostrand::shell
