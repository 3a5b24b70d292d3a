/*
 * Builds and runs the main window: a splitter with the sensor panel on the left and an MDI area of
 * recorder windows on the right, the menus and tool bar held by MainCommands, and a status bar of
 * three panels plus a write warning. The constructor reads the stored settings, builds the frame,
 * wires the commands, the acquisition thread, the settings window, the database and publishing,
 * then starts a single-shot timer for deferredStartup. Snapshots from the acquisition thread enter
 * through showSnapshot, which feeds the panel, the recorders and the server. The data source and
 * the lock are kept in m_source and m_locked and pushed to the commands by applyCommandStates. The
 * panel's width is kept by layoutPanel and splitterMoved, with m_adjustingSplitter set while
 * either of them sets the splitter's sizes.
 */
#include "shell/ui/main_window.h"

#include "acquisition/acquisition_thread.h"
#include "acquisition/ui/sensor_panel.h"
#include "core/command_queue.h"
#include "core/lang.h"
#include "core/ui/icons.h"
#include "core/ui/message_asker.h"
#include "core/ui/window_title_room.h"
#include "network/data_server.h"
#include "network/ui/command_line_window.h"
#include "publishing/live_publishing.h"
#include "recorders/acquisition_recorder_station.h"
#include "recorders/ui/data_file_opener.h"
#include "recorders/ui/recorder_persistence.h"
#include "recorders/ui/recorder_window.h"
#include "recorders/ui/recorder_windows.h"
#include "shell/data_source_commands.h"
#include "shell/main_window_rules.h"
#include "shell/program_setup.h"
#include "shell/recording_warning.h"
#include "shell/storage_period.h"
#include "shell/ui/config_file_commands.h"
#include "shell/ui/main_commands.h"
#include "shell/ui/settings_window.h"
#include "shell/window_caption.h"
#include "storage/ui/database_prompts.h"

#include <memory>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace vostrand::shell::ui {

namespace {

// Minimum pixel widths of the three status panels in order; the first two may grow to twice
// theirs, the last takes what is left.
constexpr int kStatusWidths[3] = {250, 295, 86};

} // namespace

MainWindow::MainWindow(acquisition::AcquisitionThread& acquisition, core::Lang& lang,
                       MainWindowSetup setup, QWidget* parent)
    : QMainWindow(parent)
    , m_acquisition(acquisition)
    , m_lang(lang)
    , m_setup(std::move(setup))
{
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(WindowCaption::kProgramTitle);
    setWindowIcon(core::ui::Icons::icon(core::ui::Icons::Program));
    setMinimumWidth(kMinimumWidth);
    new core::ui::WindowTitleRoom(this); // every dialog's caption shows whole

    const core::Settings& settings = m_setup.settings;
    // Set before anything is built, so the commands, the panel and the first retranslate all read
    // the stored language.
    m_lang.setCurrentIndex(settings.languageIndex());
    // An unset or too small stored width is raised to SensorPanelWidth::kMinimum; an unset value
    // reads as 0 through toInt.
    m_panelWidth = std::max(settings.value(core::SettingKey::SensorPanelWidth).toInt(),
                            SensorPanelWidth::kMinimum);
    // Only a stored width counts as chosen; until then layoutPanel derives the width from the
    // splitter's width on every layout.
    m_panelWidthChosen = settings.hasBeenSet(core::SettingKey::SensorPanelWidth);
    // Seeded from the stored settings; showSnapshot replaces both with the settings each snapshot
    // carries.
    m_locked = settings.settingsLocked();
    m_source = settings.dataSource();

    // buildFrame comes first: the connect steps use m_commands, m_panel, m_recorders and m_opener,
    // which it makes.
    buildFrame();
    buildStatusBar();
    connectCommands();
    connectAcquisition();
    connectSettingsWindow();
    connectDatabase();
    connectPublishing();
    // Hidden until the deferred start has decided what the first start needs.
    setSensorPanelShown(false);
    // After buildFrame, because it also hands the stored column widths to the panel.
    restoreGeometry(m_setup.layout);
    // polling() reads the thread's last snapshot, so the states are right even before any snapshot
    // reaches this window.
    applyCommandStates();
    retranslate();

    // The deferred start runs once, startupDelayMs after construction, so the window is built
    // before it runs.
    m_startupTimer = new QTimer(this);
    m_startupTimer->setObjectName(QStringLiteral("Timer3"));
    m_startupTimer->setSingleShot(true);
    m_startupTimer->setInterval(m_setup.startupDelayMs);
    connect(m_startupTimer, &QTimer::timeout, this, &MainWindow::deferredStartup);
    m_startupTimer->start();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildFrame()
{
    // Made before anything else in the frame, because the spacer, the source label and the adopted
    // list actions go into its tool bar and table.
    m_commands = new MainCommands(*this, m_lang);

    // The data source stands at the right end of the tool bar.
    auto* spacer = new QWidget(this);
    // The expanding spacer pushes the source label to the right end of the tool bar.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_commands->toolBar()->addWidget(spacer);
    m_sourceLabel = new QLabel(this);
    m_sourceLabel->setObjectName(QStringLiteral("TntLabel1"));
    m_sourceLabel->setContentsMargins(8, 0, 12, 0);
    m_commands->toolBar()->addWidget(m_sourceLabel);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("Splitter3"));
    m_splitter->setChildrenCollapsible(true);
    m_splitter->setHandleWidth(5);

    // The panel sits in its own container so that hiding the container takes the panel out of the
    // splitter's first slot.
    m_panelArea = new QWidget(m_splitter);
    m_panelArea->setObjectName(QStringLiteral("ToolBar2"));
    auto* panelLayout = new QVBoxLayout(m_panelArea);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    // asker() dereferences m_setup.asker, so the setup must carry one before the frame is built.
    m_panel = new acquisition::ui::SensorPanel(m_acquisition, m_lang, asker(), m_panelArea);
    m_panel->setConfigFile(m_setup.configFile);
    m_panel->setRegionalFormat(m_setup.regional);
    panelLayout->addWidget(m_panel);

    m_mdi = new QMdiArea(m_splitter);
    m_mdi->setObjectName(QStringLiteral("MDIClient"));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // QColor::darker(106) divides the brightness by 1.06, a slightly darker shade of the window
    // colour.
    m_mdi->setBackground(palette().window().color().darker(106));
    // Without recorder windows the panel takes the whole width: the area may shrink to nothing.
    m_mdi->setMinimumSize(1, 1);
    // The station is owned here and made before RecorderWindows, which is given a reference to it.
    m_recorderStation = std::make_unique<recorders::AcquisitionRecorderStation>(m_acquisition, this,
                                                                                m_setup.configFile);
    m_recorders = new recorders::ui::RecorderWindows(*m_mdi, m_lang, asker(), *m_recorderStation,
                                                     m_setup.regional, this);
    // Messages from recorder windows go to the status panel their kind selects.
    m_recorders->setStatusSink(
        [this](core::StatusKind kind, const QString& text) { showStatus(kind, text); });
    // Opener and USB copy depend on m_recorders, and usbCopyContext reads both m_recorders and
    // m_opener, so this order is needed.
    m_opener = new recorders::ui::DataFileOpener(*m_recorders, this);
    m_usbCopy = new archives::ui::UsbCopyCommand(usbCopyContext(), this);
    // A spectrum written by a window opens as a file view, fitted once its points are in.
    m_recorders->environment().openDataFile = [this](const QString& path) {
        using recorders::ui::RecorderWindow;
        // A QPointer becomes null if the window is destroyed, so the later comparison never
        // matches a deleted window.
        const QPointer<RecorderWindow> window =
            m_opener->open(path, recorders::ui::DataFileOpener::Mode::Dialog);
        if (!window)
            return;
        // The connection is held in a shared pointer the lambda captures, so the lambda can
        // disconnect itself after the first matching opened signal; other windows' opened signals
        // pass through untouched.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(m_opener, &recorders::ui::DataFileOpener::opened, this,
                        [window, once](RecorderWindow* opened) {
                            if (opened != window)
                                return;
                            QObject::disconnect(*once);
                            opened->fitAll();
                        });
    };
    m_persistence = new recorders::ui::RecorderPersistence(*m_recorders, m_setup.configFile, this);
    // The window commands' enabled state depends on the count, and onResize sizes the panel
    // differently with and without recorder windows.
    connect(m_recorders, &recorders::ui::RecorderWindows::windowCountChanged, this,
            [this](int count) {
                m_commands->setRecorderCount(count);
                layoutPanel();
            });

    m_splitter->addWidget(m_panelArea);
    m_splitter->addWidget(m_mdi);
    // Stretch 0 for the panel and 1 for the MDI area: a window resize goes to the recorder area
    // while the panel keeps its width.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    // The handle index is ignored: the splitter has one handle, between the panel and the MDI
    // area.
    connect(m_splitter, &QSplitter::splitterMoved, this,
            [this](int position, int) { splitterMoved(position); });
    setCentralWidget(m_splitter);

    // From here on the three adopted list actions get their text and enabled state from
    // MainCommands, while their handlers stay in the panel.
    m_commands->addSensorActions(m_panel->listActions());
    m_commands->adopt(Command::AddDeviceFromList, m_panel->addDeviceAction());
    m_commands->adopt(Command::DeleteSelected, m_panel->deleteSelectedAction());
    m_commands->adopt(Command::ServiceZone, m_panel->serviceZoneAction());
}

void MainWindow::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(true);
    // Panel indexes match statusLabel: 0 link messages, 1 record count, 2 activity.
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(bar);
        label->setObjectName(QStringLiteral("StatusBar1.Panel%1").arg(i));
        label->setMinimumWidth(kStatusWidths[i]);
        label->setTextFormat(Qt::PlainText);
        label->setContentsMargins(4, 0, 4, 0);
        // The last panel takes what is left, the first two keep their design widths.
        bar->addPermanentWidget(label, i == 2 ? 1 : 0);
        // For example, the first panel is between 250 and 500 pixels wide.
        if (i < 2)
            label->setMaximumWidth(kStatusWidths[i] * 2);
        m_status[i] = label;
    }
    // The write warning is inserted at index 0 with stretch 1: it stands left of the three panels
    // and stays hidden until showRecordingState gives it text.
    m_writeWarning = new QLabel(bar);
    m_writeWarning->setObjectName(QStringLiteral("StatusBar1.WriteWarning"));
    m_writeWarning->setTextFormat(Qt::PlainText);
    m_writeWarning->setContentsMargins(4, 0, 4, 0);
    m_writeWarning->setStyleSheet(QStringLiteral("QLabel { color: #b00000; font-weight: bold; }"));
    m_writeWarning->hide();
    bar->insertPermanentWidget(0, m_writeWarning, 1);
}

void MainWindow::connectCommands()
{
    MainCommands& c = *m_commands;
    // Each command's menu item and tool button both run the handler given here.
    c.onTriggered(Command::Polling, [this] { togglePolling(); });
    c.onTriggered(Command::SensorPanel, [this] { toggleSensorPanel(); });
    c.onTriggered(Command::Settings, [this] { openSettings(); });
    c.onTriggered(Command::Lock, [this] { toggleLock(); });
    c.onTriggered(Command::AddDevice, [this] { addDevice(); });
    c.onTriggered(Command::SearchDevices, [this] { searchDevices(); });
    c.onTriggered(Command::ArchiveDownload, [this] { downloadArchive(); });
    c.onTriggered(Command::CommandLine, [this] { openCommandLine(); });
    c.onTriggered(Command::ControlPanel, [this] { openControlPanel(); });
    c.onTriggered(Command::DeleteDevices, [this] { deleteDevices(); });
    c.onTriggered(Command::ServerDeviceList, [this] { serverDeviceList(); });
    c.onTriggered(Command::Help, [this] { openHelp(); });
    c.onTriggered(Command::About, [this] { showAbout(); });
    c.onTriggered(Command::Exit, [this] { close(); });
    c.onTriggered(Command::OpenDataFile, [this] { m_opener->openWithDialog(this); });
    c.onTriggered(Command::OpenArchiveCopy, [this] { m_usbCopy->openWithDialog(); });
    c.onTriggered(Command::OpenContainerFolder, [this] { m_usbCopy->openContainerFolder(); });
    c.onTriggered(Command::NewRecorder, [this] { m_persistence->addLiveRecorder(this); });
    c.onTriggered(Command::Synchronise, [this] { m_recorders->synchronise(); });
    c.onTriggered(Command::WindowList, [this] { showWindowList(); });
    c.onTriggered(Command::Tile, [this] { tileWindows(); });
    c.onTriggered(Command::Cascade, [this] { cascadeWindows(); });
    c.onTriggered(Command::DatabaseView, [this] { openDatabaseView(); });
    c.onTriggered(Command::MergeDataFiles, [this] { mergeDataFiles(); });

    // Made here, before any of its commands can be triggered.
    m_fileCommands = new ConfigFileCommands(m_acquisition, m_lang, asker(), m_setup.configFile,
                                            m_setup.regional, this);
    c.onTriggered(Command::SaveSensorNames, [this] { m_fileCommands->saveSensorNames(); });
    c.onTriggered(Command::RestoreSensorNames, [this] { m_fileCommands->restoreSensorNames(); });
    c.onTriggered(Command::SettingsDump, [this] { m_fileCommands->dumpSettings(); });
    // The status shows how many sensors were renamed; the database names are rewritten only when
    // at least one was.
    connect(m_fileCommands, &ConfigFileCommands::namesRestored, this, [this](int renamed) {
        showStatus(core::StatusKind::Activity,
                   m_lang.text(u"TForm1.SensorsNametxt2.Done").arg(renamed));
        if (renamed > 0)
            writeDatabaseNames();
    });

    // The panel's own buttons run the same slots as the matching menu commands.
    connect(m_panel, &acquisition::ui::SensorPanel::startStopClicked, this,
            &MainWindow::togglePolling);
    connect(m_panel, &acquisition::ui::SensorPanel::sensorCommandRequested, this,
            [this](acquisition::ui::SensorCommand command, int sensor) {
                // The panel's SensorCommand is passed on as its integer value.
                runSensorCommand(static_cast<int>(command), sensor);
            });
    connect(m_panel, &acquisition::ui::SensorPanel::deleteSelectedRequested, this,
            &MainWindow::deleteDevices);
    connect(m_panel, &acquisition::ui::SensorPanel::addDeviceRequested, this,
            &MainWindow::addDevice);
    // Activating a recorder window lays the panel out again.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this] { layoutPanel(); });
}

void MainWindow::connectAcquisition()
{
    using acquisition::AcquisitionThread;
    // Snapshots arrive through a signal, which is why polling() asks the thread directly instead.
    connect(&m_acquisition, &AcquisitionThread::snapshotPublished, this, &MainWindow::showSnapshot);
    connect(&m_acquisition, &AcquisitionThread::statusChanged, this,
            [this](core::StatusKind kind, const QString& text) { showStatus(kind, text); });
    // The caption is kept, then showRecordingState sets the window title from it.
    connect(&m_acquisition, &AcquisitionThread::captionChanged, this,
            [this](const acquisition::FileCaption& caption) {
                m_caption = caption;
                showRecordingState();
            });
    connect(&m_acquisition, &AcquisitionThread::message, this, [this](const QString& text) {
        asker().inform(this, QStringLiteral("VostrandNet"), text, QMessageBox::Warning);
    });
    // m_runMessages decides whether the text gets a message box; otherwise it goes to the link
    // panel. showSnapshot calls newRun whenever polling starts from a stop.
    connect(&m_acquisition, &AcquisitionThread::repeatingFailure, this,
            [this](const QString& text) {
                if (m_runMessages.boxFirstTime(text))
                    asker().inform(this, QStringLiteral("VostrandNet"), text, QMessageBox::Warning);
                else
                    showStatus(core::StatusKind::LinkMessage, text);
            });
    // A failed write shows as the lasting warning the snapshot brings.
    connect(&m_acquisition, &AcquisitionThread::pollingStopped, this, [this] {
        // Only when m_stopBeforeClose is set does the stop go on to close the window; the flag is
        // cleared first, so a later stop does not close.
        if (m_stopBeforeClose) {
            m_stopBeforeClose = false;
            // The snapshot of the stop came before this, with what the last write left.
            closeAfterLastWrite(m_snapshot ? m_snapshot->unwrittenLines : 0,
                                m_snapshot ? m_snapshot->lastWriteError : QString());
        }
    });
    // Catches up on a snapshot the thread published before these connections existed.
    if (const auto snapshot = m_acquisition.lastSnapshot())
        showSnapshot(snapshot);
}

void MainWindow::connectSettingsWindow()
{
    using shell::ui::SettingsWindow;
    // rebuildSettingsWindow calls this again, so each call makes a new settings window and wires
    // it afresh.
    m_settingsWindow = new SettingsWindow(m_acquisition, m_lang, asker(), this);
    m_settingsWindow->setPublishingPasswordFile(
        publishing::LivePublishing::passwordFileBeside(m_setup.configFile));
    m_settingsWindow->setLogFile(m_setup.log);
    connect(m_settingsWindow, &SettingsWindow::serverSwitchRequested, this,
            &MainWindow::switchServer);
    connect(m_settingsWindow, &SettingsWindow::requestLoggingChanged, this, [this](bool on) {
        // The server is optional; without one, the request-logging switch changes nothing.
        if (m_setup.server)
            m_setup.server->setLogRequests(on);
    });
    connect(m_settingsWindow, &SettingsWindow::dataSourceChosen, this,
            &MainWindow::chooseDataSource);
    connect(m_settingsWindow, &SettingsWindow::lockChanged, this, &MainWindow::applyLock);
    connect(m_settingsWindow, &SettingsWindow::sensorListFontRequested, m_panel,
            &acquisition::ui::SensorPanel::chooseListFont);
    connect(m_settingsWindow, &SettingsWindow::databaseCommandRequested, this,
            [this](DatabaseCommand command) { runDatabaseCommand(static_cast<int>(command)); });
    connect(m_settingsWindow, &SettingsWindow::databaseChanged, this,
            &MainWindow::writeDatabaseNames);
    // The request log is connected only when a server exists.
    if (m_setup.server)
        connect(m_setup.server, &network::DataServer::requestLogged, m_settingsWindow,
                &SettingsWindow::appendRequestLog);
}

void MainWindow::restoreGeometry(const core::WindowLayout& layout)
{
    // A missing size gives 1180 by 760; a stored one is raised to the minimums, e.g. a stored
    // height of 200 gives 300.
    const int width = layout.Width ? std::max(*layout.Width, kMinimumWidth) : 1180;
    const int height = layout.Height ? std::max(*layout.Height, 300) : 760;
    // The position is used only when both Left and Top are stored; otherwise the window keeps its
    // default place.
    if (layout.Left && layout.Top)
        setGeometry(*layout.Left, *layout.Top, width, height);
    else
        resize(width, height);
    if (layout.Maxi.value_or(false))
        setWindowState(windowState() | Qt::WindowMaximized);
    // Each column keeps its optional width; columns left unset are widened later by
    // fitUnsavedColumns.
    std::vector<std::optional<int>> widths(layout.ColWidth.begin(), layout.ColWidth.end());
    m_panel->setColumnWidths(widths);
}

QString MainWindow::statusText(core::StatusKind kind) const
{
    return statusLabel(kind)->text();
}

// Activity, and any kind not listed, goes to the last panel.
QLabel* MainWindow::statusLabel(core::StatusKind kind) const
{
    switch (kind) {
    case core::StatusKind::LinkMessage:
        return m_status[0];
    case core::StatusKind::RecordCount:
        return m_status[1];
    case core::StatusKind::Activity:
        break;
    }
    return m_status[2];
}

shell::ui::SettingsWindow* MainWindow::settingsWindow() const
{
    return m_settingsWindow.data();
}

bool MainWindow::sensorPanelShown() const
{
    return m_panelShown;
}

bool MainWindow::polling() const
{
    // The thread's own last snapshot: the queued one may not have arrived yet.
    const auto snapshot = m_acquisition.lastSnapshot();
    // A Stopping thread still counts as polling here.
    return snapshot && snapshot->state != acquisition::PollingState::Stopped;
}

archives::ui::UsbCopyCommand::Context MainWindow::usbCopyContext()
{
    archives::ui::UsbCopyCommand::Context context;
    context.parent = this;
    context.lang = &m_lang;
    context.asker = &asker();
    context.windows = m_recorders;
    context.opener = m_opener;
    context.regional = m_setup.regional;
    // The callbacks read this window's state when the USB copy runs them, not when the context is
    // made.
    context.settings = [this] {
        return currentSettings();
    };
    context.bindLibrary = [this] {
        return ProgramSetup::bindHelperLibrary(m_setup.configFile);
    };
    context.status = [this](core::StatusKind kind, const QString& text) {
        showStatus(kind, text);
    };
    context.tableOptions = [this] {
        archives::TableCsvOptions options;
        // Once the settings window is gone, the default CSV options are returned.
        if (m_settingsWindow) {
            options.writeDataFile = m_settingsWindow->csvToDataFile();
            options.year = m_settingsWindow->csvYear();
        }
        return options;
    };
    return context;
}

core::Settings MainWindow::currentSettings() const
{
    // Settings of the latest snapshot; before the first snapshot, the ones the program started
    // with.
    return m_snapshot ? m_snapshot->settings : m_setup.settings;
}

core::ui::MessageAsker& MainWindow::asker() const
{
    return *m_setup.asker;
}

void MainWindow::showSnapshot(const acquisition::SnapshotPtr& snapshot)
{
    // A null snapshot is ignored and the last one stays shown.
    if (!snapshot)
        return;
    // A new run begins only when Polling follows no snapshot or a Stopped one; Stopping then
    // Polling is not a new run.
    const bool wasStopped = !m_snapshot || m_snapshot->state == acquisition::PollingState::Stopped;
    if (wasStopped && snapshot->state == acquisition::PollingState::Polling)
        m_runMessages.newRun();
    m_snapshot = snapshot;
    m_panel->showSnapshot(snapshot);
    showRecordingState();
    m_recorders->feed(snapshot);
    // Tried on every snapshot until openFirstRecorder actually opens a window, which is when it
    // sets m_firstRecorderOpened.
    if (m_setup.openFirstRecorder && !m_firstRecorderOpened)
        openFirstRecorder();
    if (m_setup.server)
        m_setup.server->setSnapshot(snapshot);
    const bool running = snapshot->state != acquisition::PollingState::Stopped;
    showPollingCommand(snapshot->state);
    // Disabled while Stopping, so the command can't be pressed in the middle of a stop;
    // togglePolling also ignores that state.
    m_commands->action(Command::Polling)
        ->setEnabled(snapshot->state != acquisition::PollingState::Stopping);
    const core::DataSource source = snapshot->settings.dataSource();
    const bool locked = snapshot->settings.settingsLocked();
    // The command states are recomputed only when the snapshot's data source or lock differs from
    // what this window holds.
    if (source != m_source || locked != m_locked) {
        m_source = source;
        m_locked = locked;
        applyCommandStates();
    }
    // Once per new pass while running: the first such pass fits the columns, now that the list
    // shows data.
    if (running && snapshot->passCounter != m_lastPass) {
        m_lastPass = snapshot->passCounter;
        if (!m_columnsFitted)
            fitUnsavedColumns();
        emit passShown(snapshot->passCounter);
    }
}

void MainWindow::showRecordingState()
{
    // Without a snapshot there is a success result, so no write warning.
    const core::FileResult failure =
        m_snapshot ? m_snapshot->writeFailure : core::FileResult::success(QString());
    // Empty texts are removed before joining: a write failure and no stored sensor give "A | B",
    // neither gives an empty text and a hidden label.
    QStringList warnings{RecordingWarning::text(failure, m_lang)};
    if (m_snapshot && storesNoSensor(m_snapshot->settings, m_snapshot->sensors))
        warnings << m_lang.text(u"NoSensorStored");
    warnings.removeAll(QString());
    const QString warning = warnings.join(QStringLiteral(" | "));
    // The label is touched only when its text changes, not on every snapshot.
    if (m_writeWarning->text() != warning) {
        m_writeWarning->setText(warning);
        m_writeWarning->setToolTip(warning);
        m_writeWarning->setVisible(!warning.isEmpty());
    }
    // The caption is marked as failing when the last write failed.
    setWindowTitle(m_caption ? WindowCaption::text(*m_caption, m_lang, !failure.ok)
                             : WindowCaption::kProgramTitle);
}

void MainWindow::fitUnsavedColumns()
{
    // A width the user stored holds; a column without one is widened to what it shows.
    m_columnsFitted = true;
    // Looked up by object name inside the panel; if it is not found, the columns stay as they are.
    auto* list = m_panel->findChild<QTableView*>(QStringLiteral("ListView1"));
    if (!list)
        return;
    // Only columns without a stored width are touched.
    for (std::size_t c = 0; c < m_setup.layout.ColWidth.size(); ++c) {
        if (m_setup.layout.ColWidth[c])
            continue;
        const int column = static_cast<int>(c);
        const int before = list->columnWidth(column);
        // Only sections the user can resize are fitted.
        if (list->horizontalHeader()->sectionResizeMode(column) != QHeaderView::Interactive)
            continue;
        list->resizeColumnToContents(column);
        // Fitting never narrows a column below its width before fitting.
        if (list->columnWidth(column) < before)
            list->setColumnWidth(column, before);
    }
}

void MainWindow::showStatus(core::StatusKind kind, const QString& text)
{
    QLabel* label = statusLabel(kind);
    label->setText(text);
    // The tooltip shows the text without surrounding blanks.
    label->setToolTip(text.trimmed());
}

void MainWindow::applyCommandStates()
{
    // The polling flag comes from the thread's last snapshot, not from m_snapshot.
    m_commands->applyStates(m_source, m_locked, polling());
    m_commands->showLocked(m_locked);
    m_panel->setHeaderMarkingEnabled(!m_locked);
    showSourceLabel(m_source);
    // When the chosen source brings no data, the first two panels get texts saying so; otherwise
    // they keep what they show.
    if (const auto status = noSourceStatus(m_source, m_lang)) {
        showStatus(core::StatusKind::LinkMessage, status->messages);
        showStatus(core::StatusKind::RecordCount, status->records);
    }
}

void MainWindow::showSourceLabel(core::DataSource source)
{
    m_sourceLabel->setText(sourceLabelText(source, m_lang));
    m_sourceLabel->setToolTip(m_lang.text(u"TForm1.TntLabel1.Hint"));
}

void MainWindow::chooseDataSource(core::DataSource source)
{
    // Called from the settings window; the state is kept here and pushed to the commands.
    m_source = source;
    applyCommandStates();
}

void MainWindow::applyLock(bool locked)
{
    m_locked = locked;
    applyCommandStates();
}

void MainWindow::toggleLock()
{
    // The check mark follows the lock, never the click.
    m_commands->showLocked(m_locked);
    if (!m_settingsWindow)
        return;
    // The lock is applied only when the settings window reports that the toggle went through.
    if (m_settingsWindow->toggleLock(this))
        applyLock(m_settingsWindow->isLocked());
}

void MainWindow::switchServer(bool on, const QString& address, quint16 port)
{
    // Without a server the request only produces a status message.
    if (!m_setup.server) {
        showStatus(core::StatusKind::Activity, m_lang.text(u"TForm1.NoServer"));
        return;
    }
    if (!on) {
        m_setup.server->close();
        return;
    }
    // The server gets the current snapshot before listening, so its first answers have data.
    m_setup.server->setSnapshot(m_snapshot);
    // listen returns an error text on failure, shown as a warning.
    if (const auto error = m_setup.server->listen(address, port))
        asker().inform(this, m_lang.text(u"Warning"), *error, QMessageBox::Warning);
}

void MainWindow::togglePolling()
{
    // Nothing happens before the first snapshot or while a stop is under way.
    if (!m_snapshot || m_snapshot->state == acquisition::PollingState::Stopping)
        return;
    if (m_snapshot->state == acquisition::PollingState::Polling) {
        m_acquisition.stopPolling();
        return;
    }
    // Any state other than Polling and Stopping starts polling.
    startPolling(true);
}

void MainWindow::toggleSensorPanel()
{
    setSensorPanelShown(!m_panelShown);
}

void MainWindow::setSensorPanelShown(bool shown)
{
    m_panelShown = shown;
    // Hiding the container takes the panel out of the splitter; layoutPanel then returns early.
    m_panelArea->setVisible(shown);
    m_commands->showPanelShown(shown);
    layoutPanel();
}

void MainWindow::splitterMoved(int position)
{
    // Sizes this window sets itself are not treated as a drag.
    if (m_adjustingSplitter)
        return;
    const int current = m_panelArea->width();
    // whileDragging may give a width other than where the handle was dropped; only then are the
    // splitter's sizes set to it.
    const int width = SensorPanelWidth::whileDragging(position, current);
    if (width != position) {
        m_adjustingSplitter = true;
        // The handle's width is not part of the room the two sides share.
        const int total = m_splitter->width() - m_splitter->handleWidth();
        // The panel has a minimum size of its own: collapsing means giving it none.
        const int shown = width <= SensorPanelWidth::kCollapsed ? 0 : width;
        m_splitter->setSizes({shown, std::max(total - shown, 0)});
        m_adjustingSplitter = false;
    }
    // Only an uncollapsed width is remembered, and marking it chosen stops layoutPanel deriving it
    // from the window width.
    if (width > SensorPanelWidth::kCollapsed) {
        m_panelWidth = SensorPanelWidth::afterDrag(width);
        m_panelWidthChosen = true;
    }
}

void MainWindow::layoutPanel()
{
    // Nothing to lay out while the panel is hidden or before the splitter exists.
    if (!m_panelShown || !m_splitter)
        return;
    const int total = m_splitter->width() - m_splitter->handleWidth();
    const bool recorders = !m_mdi->subWindowList().isEmpty();
    if (!m_panelWidthChosen)
        m_panelWidth = SensorPanelWidth::unchosen(total);
    // The width depends on the total room, the remembered width and whether any recorder window is
    // open.
    const int width = SensorPanelWidth::onResize(total, m_panelWidth, recorders);
    // The flag makes splitterMoved ignore any call while these sizes are set.
    m_adjustingSplitter = true;
    m_splitter->setSizes({width, std::max(total - width, 0)});
    m_adjustingSplitter = false;
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    layoutPanel();
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // A language change event reapplies every text.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void MainWindow::tileWindows()
{
    m_recorders->tile();
    // The Tile button stays checked only while the recorder windows are tiled.
    m_commands->button(Command::Tile)->setChecked(m_recorders->isTiled());
}

void MainWindow::cascadeWindows()
{
    m_recorders->cascade();
    // Cascading ends tiling, so the Tile button is unchecked.
    m_commands->button(Command::Tile)->setChecked(false);
}

void MainWindow::showWindowList()
{
    QWidget* button =
        m_commands->toolBar()->widgetForAction(m_commands->button(Command::WindowList));
    // The list opens below the tool button; without a button widget it opens at the window's top
    // left corner.
    const QPoint below =
        button ? button->mapToGlobal(QPoint(0, button->height())) : mapToGlobal(QPoint(0, 0));
    m_recorders->windowListMenu()->popup(below);
}

void MainWindow::openFirstRecorder()
{
    QMdiSubWindow* recorder = m_recorders->openLiveRecorderOfActiveSensors();
    // With no recorder opened the flag stays false, so the next snapshot tries again.
    if (!recorder)
        return;
    m_firstRecorderOpened = true;
    // The recorder takes the room beside the sensor list.
    recorder->showMaximized();
}

void MainWindow::chooseLanguage(int index)
{
    // Nothing changes unless Lang accepts the index.
    if (!m_lang.setCurrentIndex(index))
        return;
    // The choice is stored in the station's settings on the acquisition thread, through the
    // command queue.
    m_acquisition.post([index](core::Station& station, comm::Bus&) {
        station.settings().set(core::SettingKey::Language, index);
    });
    rebuildSettingsWindow();
    // The command line window is made again in the new language when next opened; one in
    // use keeps what was typed into it.
    if (m_commandLine && !m_commandLine->isVisible()) {
        m_commandLine->deleteLater();
        m_commandLine = nullptr;
    }
    // A passing message of the old language goes; the next pass says what holds now.
    showStatus(core::StatusKind::LinkMessage, QString());
    showStatus(core::StatusKind::Activity, QString());
    retranslate();
}

void MainWindow::rebuildSettingsWindow()
{
    // Its pages are built from the texts of one language: made again in the new one.
    const QPointer<SettingsWindow> previous = m_settingsWindow;
    connectSettingsWindow();
    if (!previous)
        return;
    // The new window takes over the old one's state before the old one is hidden and deleted
    // later.
    m_settingsWindow->continueFrom(*previous);
    previous->hide();
    previous->deleteLater();
}

void MainWindow::retranslate()
{
    m_commands->retranslate();
    // The language menu is rebuilt on each retranslate, with the current language checked.
    m_commands->buildLanguageMenu(m_lang.languageNames(), m_lang.currentIndex(),
                                  [this](int index) { chooseLanguage(index); });
    m_panel->retranslate(m_lang);
    m_recorders->retranslate();
    showSourceLabel(m_source);
    showPollingCommand(m_snapshot ? m_snapshot->state : acquisition::PollingState::Stopped);
    showRecordingState();
}

void MainWindow::showPollingCommand(acquisition::PollingState state)
{
    // "Stop" from the start until the last write of the stop is done.
    const bool stopped = state == acquisition::PollingState::Stopped;
    // The menu text gets an ampersand for its keyboard mnemonic; the button text has none.
    m_commands->showPolling(QLatin1Char('&') + m_lang.text(stopped ? u"re_sens" : u"Lo_stop"),
                            m_lang.text(stopped ? u"Start" : u"Stop"), !stopped);
}

} // namespace vostrand::shell::ui
