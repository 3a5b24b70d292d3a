/*
 * Runs three confirmed file commands: saving the sensor names, restoring them, and writing the
 * settings dump. Each command first asks the user. After a "Yes", the file work is posted to the
 * acquisition thread, which reads the data folder and the tables from the station. The reply is
 * wrapped by core::deliverTo for this object. A failure shows an error notice, and every reply
 * that arrives ends with finished. A "No" posts nothing and emits nothing.
 */
#include "shell/ui/config_file_commands.h"

#include "acquisition/acquisition_thread.h"
#include "core/command_queue.h"
#include "core/config_store.h"
#include "core/lang.h"
#include "core/sensor_names_file.h"
#include "core/settings_dump.h"
#include "core/station.h"
#include "core/text_table.h"
#include "core/ui/message_asker.h"

#include <QDir>
#include <QWidget>

namespace vostrand::shell::ui {

namespace {

// The data folder is made when missing, as the first write into it would.
core::FileResult folderReady(const QString& dataFolder, const QString& fileName)
{
    // An empty folder name fails at once, without trying mkpath. mkpath also succeeds when the
    // folder already exists, so an existing folder passes.
    if (dataFolder.isEmpty() || !QDir().mkpath(dataFolder))
        return core::FileResult::failure(fileName, QStringLiteral("no data folder"));
    return core::FileResult::success(fileName);
}

// The dump's reply carries the folder as well, because the success notice names where the file
// went.
struct Dumped
{
    core::FileResult result;
    QString folder;
};

// renamed keeps the count the restore reported, even when a later configuration save fails and
// replaces result.
struct Restored
{
    core::FileResult result;
    int renamed = 0;
};

} // namespace

ConfigFileCommands::ConfigFileCommands(acquisition::AcquisitionThread& acquisition,
                                       const core::Lang& lang, core::ui::MessageAsker& asker,
                                       QString configFile, core::RegionalFormat regional,
                                       QWidget* parent)
    : QObject(parent)
    , m_acquisition(acquisition)
    , m_lang(lang)
    , m_asker(asker)
    , m_configFile(std::move(configFile))
    , m_regional(std::move(regional))
    , m_parent(parent)
{}

// The question is framed by the "Beg" text on both sides and followed by the "TForm1.Sure" text.
// Only the Yes button counts as consent, so closing the box counts as No.
bool ConfigFileCommands::confirmed(const QString& question)
{
    const QString beg = m_lang.text(u"Beg");
    const QString text = beg + question + beg + m_lang.text(u"TForm1.Sure");
    return m_asker.ask(m_parent, m_lang.text(u"Warning"), core::withLineFeeds(text),
                       QMessageBox::Yes | QMessageBox::No,
                       QMessageBox::Warning) == QMessageBox::Yes;
}

void ConfigFileCommands::reportFailure(const core::FileResult& result)
{
    m_asker.inform(m_parent, m_lang.text(u"Error"),
                   QDir::toNativeSeparators(result.fileName) + QStringLiteral("\n\n") +
                       result.error,
                   QMessageBox::Warning);
}

void ConfigFileCommands::saveSensorNames()
{
    if (!confirmed(m_lang.text(u"TForm1.SensorsNametxt1.Query")))
        return;
    // A failure is reported before finished is emitted, and finished is emitted for both ok and
    // failed results.
    auto done = core::deliverTo<core::FileResult>(this, [this](const core::FileResult& result) {
        if (!result.ok)
            reportFailure(result);
        emit finished(result);
    });
    // The folder is read from the station on the acquisition thread, not from a copy held by this
    // object.
    m_acquisition.post([done = std::move(done)](core::Station& station, comm::Bus&) {
        const QString folder = station.settings().dataFolder();
        const QString fileName = core::SensorNamesFile::filePath(folder);
        core::FileResult result = folderReady(folder, fileName);
        if (result.ok)
            result = core::SensorNamesFile::save(fileName, station.sensors());
        done(result);
    });
}

void ConfigFileCommands::restoreSensorNames()
{
    if (!confirmed(m_lang.text(u"TForm1.SensorsNametxt2.Query")))
        return;
    auto done = core::deliverTo<Restored>(this, [this](const Restored& restored) {
        if (!restored.result.ok) {
            reportFailure(restored.result);
        } else {
            // namesRestored is emitted only on success and before finished. It is emitted even
            // when the count is 0.
            emit namesRestored(restored.renamed);
        }
        emit finished(restored.result);
    });
    // configFile is captured by value, so the posted work never reaches back into this object.
    m_acquisition.post([done = std::move(done), configFile = m_configFile](core::Station& station,
                                                                           comm::Bus&) {
        const QString fileName = core::SensorNamesFile::filePath(station.settings().dataFolder());
        const core::SensorNamesRestore restore =
            core::SensorNamesFile::restore(fileName, station.sensors());
        // When the configuration save below runs, its result replaces the restore's. A failed save
        // then shows as a failure even though the sensors were already renamed.
        Restored restored{restore.result, restore.renamed};
        // The names are part of the configuration: kept at once, like a rename.
        if (restore.result.ok && restore.renamed > 0 && !configFile.isEmpty())
            restored.result = core::ConfigStore(configFile).saveDevicesAndSensors(station);
        done(restored);
    });
}

void ConfigFileCommands::dumpSettings()
{
    if (!confirmed(m_lang.text(u"TForm1.TerInfo.Query")))
        return;
    auto done = core::deliverTo<Dumped>(this, [this](const Dumped& dumped) {
        if (dumped.result.ok) {
            m_asker.inform(m_parent, m_lang.text(u"Information"),
                           core::withLineFeeds(m_lang.text(u"TForm1.TerInfo.Saved")
                                                   .arg(QDir::toNativeSeparators(dumped.folder))));
        } else {
            reportFailure(dumped.result);
        }
        emit finished(dumped.result);
    });
    m_acquisition.post(
        [done = std::move(done), regional = m_regional](core::Station& station, comm::Bus&) {
            const QString folder = station.settings().dataFolder();
            const QString fileName = core::SettingsDump::filePath(folder);
            // If the folder cannot be made, the write is skipped and the folder's failure is what
            // gets delivered.
            core::FileResult result = folderReady(folder, fileName);
            if (result.ok)
                result = core::SettingsDump::write(fileName, station, regional);
            // The folder goes back with every result; on a failure the reply does not use it.
            done({result, folder});
        });
}

} // namespace vostrand::shell::ui
