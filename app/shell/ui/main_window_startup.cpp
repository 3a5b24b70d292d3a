// The deferred second stage of the start, the file hand-over and the shutdown of the main
// window.

#include "acquisition/acquisition_thread.h"
#include "acquisition/ui/dialog_context.h"
#include "acquisition/ui/sensor_panel.h"
#include "archives/ui/archive_download_dialog.h"
#include "core/command_queue.h"
#include "core/config_store.h"
#include "core/lang.h"
#include "core/log_file.h"
#include "core/station.h"
#include "core/ui/message_asker.h"
#include "devices/ui/add_device_dialog.h"
#include "devices/ui/delete_devices_dialog.h"
#include "devices/ui/device_search_dialog.h"
#include "devices/ui/scale_dialog.h"
#include "devices/ui/sensor_properties_dialog.h"
#include "devices/ui/service_zone_dialog.h"
#include "devices/ui/units_dialog.h"
#include "network/data_source_choice.h"
#include "network/ui/command_line_window.h"
#include "network/ui/server_device_list_dialog.h"
#include "panel/ui/panel_window.h"
#include "recorders/ui/data_file_opener.h"
#include "recorders/ui/recorder_persistence.h"
#include "recorders/ui/recorder_windows.h"
#include "shell/main_window_rules.h"
#include "shell/ui/main_commands.h"
#include "shell/ui/main_window.h"
#include "shell/ui/settings_window.h"
#include "shell/ui/storage_period_dialog.h"
#include "storage/database_storage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QUrl>

namespace vostrand::shell::ui {

namespace {

// Builds the context every dialog of this window receives by copying the asker, config file and
// regional settings from the setup. The writeSensorNames callback is set only when a database
// exists; otherwise it stays default-constructed. The lambda keeps the database pointer itself,
// not a copy of the storage.
acquisition::ui::DialogContext dialogContext(const MainWindowSetup& setup)
{
    acquisition::ui::DialogContext context;
    context.asker = setup.asker;
    context.configFile = setup.configFile;
    context.regional = setup.regional;
    if (storage::DatabaseStorage* database = setup.database)
        context.writeSensorNames = [database](const core::Station& station) {
            return database->writeSensorNames(station);
        };
    return context;
}

// A snapshot shows sensors that a first start has to ask about.
bool hasSensors(const acquisition::StationSnapshot& snapshot)
{
    return snapshot.sensors.SensCount() > 0;
}

} // namespace

// Runs in two phases. Until the acquisition thread has published its first snapshot, it returns
// and re-enters itself every 20 ms. After that it goes through a fixed order: the helper library
// warning, the settings window placement, the first-start language question and the Options
// folder. It then either hands over to the first-start questions or calls finishStartup; both
// paths end in finishStartup.
void MainWindow::deferredStartup()
{
    // The first snapshot comes from the acquisition thread right after it starts.
    if (!m_snapshot) {
        if (const auto snapshot = m_acquisition.lastSnapshot()) {
            showSnapshot(snapshot);
        } else {
            // Nothing below may run without a snapshot, because the sensor test and the
            // first-start questions dereference m_snapshot.
            QTimer::singleShot(20, this, &MainWindow::deferredStartup);
            return;
        }
    }
    if (!m_setup.helperLibraryError.isEmpty())
        asker().inform(this, m_lang.text(u"Information"), m_setup.helperLibraryError,
                       QMessageBox::Warning);

    // The settings window is placed here only when both its stored top and left are zero. It goes
    // a quarter of the main window's width in from its left edge and 50 pixels below its top; for
    // example, a window at left 100 and 800 wide puts it at x 300.
    if (m_settingsWindow && !m_setup.settings.settingsWindowTop() &&
        !m_setup.settings.settingsWindowLeft())
        m_settingsWindow->move(geometry().left() + width() / 4, geometry().top() + 50);

    if (m_setup.firstStart)
        askFirstStartLanguage();
    createOptionsFolder(currentSettings());

    // A station with no sensors that was not told to start polling asks its first-start questions,
    // and those questions call finishStartup themselves.
    if (!hasSensors(*m_snapshot) && !m_setup.startPolling) {
        firstStartQuestions(*m_snapshot);
        return; // the questions finish the start when the tables are known
    }
    finishStartup();
}

// Yes keeps language index 0. No picks index 1, but only when more than one language is loaded;
// with a single language, No also gives index 0.
void MainWindow::askFirstStartLanguage()
{
    const auto answer = asker().ask(this, m_lang.text(u"Warning"), m_lang.text(u"Language"),
                                    QMessageBox::Yes | QMessageBox::No);
    const int index = answer == QMessageBox::No && m_lang.languageCount() > 1 ? 1 : 0;
    chooseLanguage(index);
}

// An empty data folder skips the step silently. mkpath also creates any missing parent folders,
// and it succeeds when the folder already exists, so the message appears only on a real failure.
void MainWindow::createOptionsFolder(const core::Settings& settings)
{
    const QString dataFolder = settings.dataFolder();
    if (dataFolder.isEmpty())
        return;
    // The message names the folder that could not be made, not the one above it.
    const QString options = QDir(dataFolder).filePath(QStringLiteral("Options"));
    if (!QDir().mkpath(options))
        asker().inform(this, m_lang.text(u"Information"),
                       m_lang.text(u"No_DirCre") + QLatin1Char(' ') +
                           QDir::toNativeSeparators(options));
}

// The role question is asked only when the station already has a data source. Yes maps to Devices,
// No to Server and Cancel to None. When the stored source is None, neither branch below matches,
// so the start goes straight to finishStartup. Every path calls finishStartup exactly once: the
// Cancel branch returns early, and every other path falls through to the call at the end.
void MainWindow::firstStartQuestions(const acquisition::StationSnapshot& snapshot)
{
    core::DataSource source = snapshot.settings.dataSource();
    if (source != core::DataSource::None) {
        const auto role = asker().ask(this, m_lang.text(u"Warning"), m_lang.text(u"Role"),
                                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        source = role == QMessageBox::Yes  ? core::DataSource::Devices
                 : role == QMessageBox::No ? core::DataSource::Server
                                           : core::DataSource::None;
        // The station's settings belong to the acquisition thread, so the new source is posted as
        // a job that captures it by value, while chooseDataSource applies it on the window's side.
        m_acquisition.post([source](core::Station& station, comm::Bus&) {
            network::chooseDataSource(station.settings(), source);
        });
        chooseDataSource(source);
    }
    if (source == core::DataSource::Devices) {
        const auto how = asker().ask(this, m_lang.text(u"Warning"), m_lang.text(u"Erste2"),
                                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (how == QMessageBox::Cancel) {
            finishStartup();
            return;
        }
        if (how == QMessageBox::Yes)
            searchDevices();
        else
            addDevice();
    } else if (source == core::DataSource::Server) {
        serverDeviceList();
    }
    finishStartup();
}

// The posted job does no work on the station. It only calls the deliverer that core::deliverTo
// built for this window, so continueStartup starts once the acquisition thread has taken the job,
// and not directly from here.
void MainWindow::finishStartup()
{
    // The tables may have changed in the dialogs: the rest reads the station as it is now.
    auto deliver = core::deliverTo(this, [this] { continueStartup(); });
    m_acquisition.post([deliver = std::move(deliver)](core::Station&, comm::Bus&) { deliver(); });
}

// Reads the latest snapshot again, because the dialogs may have changed the tables. A stored panel
// state wins; without one, the panel is shown only when sensors exist, and with no snapshot at all
// it stays hidden. m_startupDone is set before polling may start. startupFinished is emitted last,
// whether or not polling started.
void MainWindow::continueStartup()
{
    const acquisition::SnapshotPtr snapshot = m_acquisition.lastSnapshot();
    if (snapshot)
        showSnapshot(snapshot);
    const core::Settings settings = currentSettings();
    const bool sensors = snapshot && hasSensors(*snapshot);

    // A stored panel state holds; without one a configured station shows its list.
    const bool panelStored = m_setup.settings.hasBeenSet(core::SettingKey::SensorPanelVisible);
    setSensorPanelShown(panelStored
                            ? m_setup.settings.value(core::SettingKey::SensorPanelVisible).toBool()
                            : sensors);

    // The log is opened only when a log object exists and a data folder is configured.
    if (m_setup.log && !settings.dataFolder().isEmpty())
        m_setup.log->open(settings.dataFolder());
    if (!m_setup.fileArgument.isEmpty())
        handOver(m_setup.fileArgument);

    // The lock flag and the data source are cached here before applyCommandStates runs.
    m_locked = settings.settingsLocked();
    m_source = settings.dataSource();
    applyCommandStates();
    // With storage on, the names table is brought up to date at every start.
    if (settings.databaseOn())
        writeDatabaseNames();

    m_startupDone = true;
    // The start of the program never asks for the file.
    if (sensors && (settings.autoRun() || m_setup.startPolling))
        startPolling(false);
    emit startupFinished();
}

// The window is restored, shown and raised before the path is classified, so it comes to the front
// even when the argument turns out to be nothing. Data files open in the opener's Preset mode.
// Text archives, binary archives and tables all go to the copy view's openPreset. An unknown file
// only produces a status message that contains its absolute path.
void MainWindow::handOver(const QString& path)
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
    const QString file = path.trimmed();
    const HandOverKind kind = handOverKindOf(file);
    if (kind == HandOverKind::None)
        return;
    // Paths are built from the file's own folder: the current folder stays as it is.
    const QFileInfo info(file);
    // The native-separator form is used only in the message for an unknown file.
    const QString name = QDir::toNativeSeparators(info.absoluteFilePath());
    switch (kind) {
    case HandOverKind::DataFile:
        m_opener->open(info.absoluteFilePath(), recorders::ui::DataFileOpener::Mode::Preset);
        break;
    case HandOverKind::TextArchive:
    case HandOverKind::BinaryArchive:
    case HandOverKind::Table:
        m_usbCopy->openPreset(info.absoluteFilePath());
        break;
    case HandOverKind::Unknown:
        showStatus(core::StatusKind::Activity, m_lang.text(u"TForm1.UnknownFile") + name);
        break;
    case HandOverKind::None:
        break;
    }
}

// Without a settings window this does nothing.
void MainWindow::openSettings()
{
    if (m_settingsWindow)
        m_settingsWindow->showSettings();
}

// When the dialog reports an addition, a hidden sensor panel is shown and the names table is
// written.
void MainWindow::addDevice()
{
    const bool added =
        devices::ui::AddDeviceDialog::run(this, m_acquisition, m_lang, dialogContext(m_setup));
    if (added && !m_panelShown)
        setSensorPanelShown(true);
    if (added)
        writeDatabaseNames();
}

// A change reported by the search dialog also shows a hidden sensor panel.
void MainWindow::searchDevices()
{
    const bool changed = devices::ui::DeviceSearchDialog::run(this, m_acquisition, m_lang, asker(),
                                                              dialogContext(m_setup));
    if (changed && !m_panelShown)
        setSensorPanelShown(true);
}

// When the dialog finishes a download, the callback puts the archive path in the status bar and
// opens the archive in the copy view. The database signals are connected only when run returned a
// dialog.
void MainWindow::downloadArchive()
{
    auto* dialog = archives::ui::ArchiveDownloadDialog::run(
        this, m_acquisition, m_lang, dialogContext(m_setup),
        [this](const archives::ArchiveDownloadResult& result, int /*deviceIndex*/) {
            showStatus(core::StatusKind::LinkMessage, QDir::toNativeSeparators(result.archivePath));
            // The reader keeps the device's clock readings as they are, in UTC.
            const auto asRead = [](const QDateTime& time) {
                // The date and time are kept and only the time spec is set to UTC, so a reading of
                // 12:00 stays 12:00 UTC instead of being converted to a shifted hour.
                return QDateTime(time.date(), time.time(), Qt::UTC);
            };
            m_usbCopy->openDownloaded(result.archivePath, {asRead(result.from), asRead(result.to)});
        });
    if (!dialog)
        return;
    // Database mode: the count in the status bar, and the database view when asked for.
    connect(dialog, &archives::ui::ArchiveDownloadDialog::databaseLoadFinished, this,
            [this](qint64, const QString& status) {
                showStatus(core::StatusKind::LinkMessage, status);
            });
    connect(dialog, &archives::ui::ArchiveDownloadDialog::databaseViewWanted, this,
            &MainWindow::openDatabaseView);
}

// The window is created on first use with this main window as its parent, and later calls show
// that same window again. Its dialog context is the one built at creation time.
void MainWindow::openCommandLine()
{
    if (!m_commandLine)
        m_commandLine = new network::ui::CommandLineWindow(m_acquisition, m_lang, asker(),
                                                           dialogContext(m_setup), this);
    m_commandLine->showWindow();
}

// The setup's panel files take priority over the window's own m_platformFiles. The password is
// passed as a pointer, so the panel works directly on this window's field from one opening to the
// next.
void MainWindow::openControlPanel()
{
    panel::ui::PanelContext context;
    context.dialog = dialogContext(m_setup);
    context.files = m_setup.panelFiles ? m_setup.panelFiles : &m_platformFiles;
    context.password = &m_engineerPassword;
    panel::ui::PanelWindow::run(this, m_acquisition, m_lang, context);
}

// The sensor currently selected in the panel is handed to the dialog.
void MainWindow::deleteDevices()
{
    devices::ui::DeleteDevicesDialog::run(this, m_acquisition, m_lang, m_panel->selectedSensor(),
                                          dialogContext(m_setup));
}

// A taken device list shows the sensor panel if it is hidden.
void MainWindow::serverDeviceList()
{
    const bool taken = network::ui::ServerDeviceListDialog::run(this, m_acquisition, m_lang,
                                                                dialogContext(m_setup));
    if (taken && !m_panelShown)
        setSensorPanelShown(true);
}

// The integer is cast to SensorCommand, and a value that matches no case does nothing. The storage
// period dialog ignores sensorIndex.
void MainWindow::runSensorCommand(int command, int sensorIndex)
{
    using acquisition::ui::SensorCommand;
    namespace dui = devices::ui;
    const auto context = dialogContext(m_setup);
    switch (static_cast<SensorCommand>(command)) {
    case SensorCommand::Properties:
        dui::SensorPropertiesDialog::run(this, m_acquisition, m_lang, sensorIndex, context);
        break;
    case SensorCommand::Units:
        dui::UnitsDialog::run(this, m_acquisition, m_lang, sensorIndex, context);
        break;
    case SensorCommand::Scale:
        dui::ScaleDialog::run(this, m_acquisition, m_lang, sensorIndex, context);
        break;
    case SensorCommand::ServiceZone:
        dui::ServiceZoneDialog::run(this, m_acquisition, m_lang, sensorIndex, context);
        break;
    case SensorCommand::StoragePeriod:
        StoragePeriodDialog::run(this, m_acquisition, m_lang);
        break;
    }
}

// The manual is looked for in the program folder. If it exists it opens with the system's handler;
// otherwise the status bar shows the path that was searched.
void MainWindow::openHelp()
{
    const QString path = QDir(m_setup.programFolder).filePath(QStringLiteral("Vostrandnet.pdf"));
    if (QFileInfo::exists(path))
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    else
        showStatus(core::StatusKind::Activity,
                   m_lang.text(u"TForm1.NoHelp") + QDir::toNativeSeparators(path));
}

void MainWindow::showAbout()
{
    asker().inform(
        this, QStringLiteral("VostrandNet"),
        QStringLiteral("VostrandNet %1\r\n\r\n").arg(QCoreApplication::applicationVersion()) +
            m_lang.text(u"TForm1.About.Text"));
}

void MainWindow::notBuilt(const QString& what)
{
    asker().inform(this, m_lang.text(u"Information"),
                   what + QStringLiteral("\r\n\r\n") + m_lang.text(u"TForm1.Planned.Hint"));
}

// A maximised window stores its normal geometry, so a restore brings back the un-maximised size,
// while Maxi records the maximised state. Column widths are copied only up to the smaller of the
// two counts: with 5 layout slots and 3 panel columns, only slots 0 to 2 are set, and the rest
// keep their defaults.
core::WindowLayout MainWindow::currentLayout() const
{
    core::WindowLayout layout;
    const bool maximised = isMaximized();
    const QRect frame = maximised ? normalGeometry() : geometry();
    layout.Maxi = maximised;
    layout.Left = frame.left();
    layout.Top = frame.top();
    layout.Width = frame.width();
    layout.Height = frame.height();
    const std::vector<int> widths = m_panel->columnWidths();
    for (std::size_t i = 0; i < layout.ColWidth.size() && i < widths.size(); ++i)
        layout.ColWidth[i] = widths[i];
    return layout;
}

// m_closeNow makes closeEvent accept at once, and turning off persistence writing means the
// recorder layouts are not written during the close.
void MainWindow::closeWithoutSaving()
{
    m_closeNow = true;
    m_persistence->setWriting(false);
    close();
}

// Closing happens in two rounds. Without m_closeNow, the event is always ignored and the close
// continues through stopping, waiting for the last write, or saving. Whatever finally calls
// close() again sets m_closeNow first, so this event then closes the settings window and all
// recorders and accepts. m_saving and m_stopBeforeClose keep a second close request from starting
// the sequence twice.
void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_closeNow) {
        if (m_settingsWindow)
            m_settingsWindow->close();
        m_recorders->closeAll();
        event->accept();
        return;
    }
    event->ignore();
    if (m_saving || m_stopBeforeClose)
        return; // a close already under way
    const bool running = polling();
    const bool askIdle = currentSettings().value(core::SettingKey::AskOnCloseWhenIdle).toBool();
    if (closeNeedsQuestion(running, askIdle)) {
        const auto answer = asker().ask(this, m_lang.text(u"Warning"), m_lang.text(u"Close_Query"),
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning);
        if (answer != QMessageBox::Yes)
            return;
    }
    if (running) {
        // The last write of the data file comes first; the save follows pollingStopped.
        m_stopBeforeClose = true;
        m_acquisition.stopPolling();
        return;
    }
    // Without a snapshot, zero unwritten lines and an empty error are passed on.
    closeAfterLastWrite(m_snapshot ? m_snapshot->unwrittenLines : 0,
                        m_snapshot ? m_snapshot->lastWriteError : QString());
}

// m_saving blocks further close attempts until closeAfterSave clears it. The recorder layouts are
// saved while the recorders are still open, and only then are the recorders closed.
void MainWindow::saveAndClose()
{
    m_saving = true;
    // The layouts while the recorders are open, then each window's companion as it closes.
    m_persistence->saveLayouts();
    m_recorders->closeAll();
    // The window's state is read here on the GUI thread and copied into the job, because the job
    // runs on the acquisition thread, where the widgets must not be touched.
    const core::WindowLayout layout = currentLayout();
    const bool panelShown = m_panelShown;
    const int panelWidth = m_panelWidth;
    const int language = m_lang.currentIndex();
    const QString configFile = m_setup.configFile;
    auto deliver = core::deliverTo<core::FileResult>(
        this, [this](core::FileResult saved) { closeAfterSave(saved); });
    m_acquisition.post([=](core::Station& station, comm::Bus&) {
        station.windowLayout() = layout;
        core::Settings& settings = station.settings();
        settings.set(core::SettingKey::SensorPanelVisible, panelShown);
        settings.set(core::SettingKey::SensorPanelWidth, panelWidth);
        settings.set(core::SettingKey::Language, language);
        // With an empty config file name nothing is written, and the result counts as a success.
        core::FileResult saved = core::FileResult::success(configFile);
        if (!configFile.isEmpty()) {
            const core::ConfigStore store(configFile);
            // The settings are saved only after the devices and sensors were saved without error,
            // so the first failure is the one that gets reported.
            saved = store.saveDevicesAndSensors(station);
            if (saved.ok)
                saved = store.saveSettings(station);
        }
        deliver(saved);
    });
}

// The error text has the form "native path: message", and it is empty on success. The window
// closes even after a failed save, once the warning has been shown and configurationSaved has been
// emitted.
void MainWindow::closeAfterSave(const core::FileResult& saved)
{
    m_saving = false;
    const QString error =
        saved.ok ? QString()
                 : QDir::toNativeSeparators(saved.fileName) + QStringLiteral(": ") + saved.error;
    if (!saved.ok)
        asker().inform(this, m_lang.text(u"Warning"), error, QMessageBox::Warning);
    emit configurationSaved(error);
    m_closeNow = true;
    close();
}

} // namespace vostrand::shell::ui
