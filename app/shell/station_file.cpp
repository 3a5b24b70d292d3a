/*
 * Loads a console verb's station from its configuration file and writes it back. The station is
 * created with the user's documents folder before anything is read, and the helper library is
 * located from the install path stored in the same file.
 */
#include "shell/station_file.h"

#include "core/config_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace vostrand::shell {

std::unique_ptr<core::Station> StationFile::load(const core::ConfigLocation& location,
                                                 QTextStream& err)
{
    auto station = std::make_unique<core::Station>(
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    const core::ConfigStore store(location.iniFilePath());
    // Lines that either load ignored are collected and reported together, settings first.
    QStringList ignored = store.loadSettings(*station).ignored;
    ignored += store.loadDevicesAndSensors(*station).ignored;
    for (const QString& line : ignored)
        err << "ignored in " << QDir::toNativeSeparators(store.fileName()) << ": " << line
            << Qt::endl;
    return station;
}

core::FileResult StationFile::save(const core::ConfigLocation& location,
                                   const core::Station& station)
{
    const core::ConfigStore store(location.iniFilePath());
    const core::FileResult saved = store.saveDevicesAndSensors(station);
    // The settings are written only if the devices and sensors were written; otherwise that first
    // failure is returned.
    return saved.ok ? store.saveSettings(station) : saved;
}

std::unique_ptr<core::HelperLibrary>
StationFile::helperLibrary(const core::ConfigLocation& location)
{
    // The search paths are the install path stored in the configuration and the program's own
    // folder.
    return std::make_unique<core::HelperLibrary>(
        core::HelperLibrary::searchPaths(core::ConfigStore(location.iniFilePath()).installPath(),
                                         QCoreApplication::applicationDirPath()));
}

} // namespace vostrand::shell
