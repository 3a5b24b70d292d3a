#pragma once

#include "acquisition/data_file_naming.h"
#include "acquisition/station_snapshot.h"
#include "archives/ui/usb_copy_command.h"
#include "comm/bus.h"
#include "comm/modbus_codec.h"
#include "core/regional_format.h"
#include "core/settings.h"
#include "core/text_codec.h"
#include "core/ui/file_prompt.h"
#include "core/window_layout.h"
#include "panel/parameter_table.h"
#include "shell/run_messages.h"

#include <functional>
#include <memory>
#include <optional>

#include <QMainWindow>
#include <QPointer>
#include <QString>

class QLabel;
class QMdiArea;
class QSplitter;
class QTimer;

namespace vostrand::acquisition {
class AcquisitionThread;
namespace ui {
class SensorPanel;
}
} // namespace vostrand::acquisition

namespace vostrand::recorders {
class AcquisitionRecorderStation;
namespace ui {
class DataFileOpener;
class RecorderPersistence;
class RecorderWindows;
} // namespace ui
} // namespace vostrand::recorders

namespace vostrand::network {
class DataServer;
namespace ui {
class CommandLineWindow;
}
} // namespace vostrand::network

namespace vostrand::core {
class Lang;
class LogFile;
} // namespace vostrand::core

namespace vostrand::storage {
class DatabaseStorage;
namespace ui {
class DatabaseCommands;
class DatabasePrompts;
class DatabaseView;
} // namespace ui
} // namespace vostrand::storage

namespace vostrand::publishing {
class LivePublishing;
}

namespace vostrand::core::ui {
class MessageAsker;
}

namespace vostrand::shell::ui {

class ConfigFileCommands;
class MainCommands;
class SettingsWindow;

// What the program hands the main window when it makes it.
struct MainWindowSetup
{
    // Puts every question and notice to the user; never null.
    core::ui::MessageAsker* asker = nullptr;
    QString configFile;         // the configuration the window saves to at close
    QString programFolder;      // where the help document lies
    QString helperLibraryError; // empty when the helper library was bound
    core::RegionalFormat regional = core::RegionalFormat::fromSystem();
    bool firstStart = false; // the configuration never held a sensor table
    // As loaded at start: the window's geometry and the settings the first stage reads.
    core::WindowLayout layout;
    core::Settings settings{QString()};
    QString fileArgument;                  // opened like a file handed over by a second start
    int startupDelayMs = 1000;             // the deferred second stage of the start
    bool startPolling = false;             // poll at once whatever AutoRun says (the demo)
    bool openFirstRecorder = false;        // a live recorder of every active sensor (the demo)
    network::DataServer* server = nullptr; // may be null: the server switch then fails
    core::LogFile* log = nullptr;          // may be null
    // The database storage of the run; may be null: storage then stays off for this window.
    storage::DatabaseStorage* database = nullptr;
    // Live values to an MQTT broker; may be null. Its news go to the status bar and the log.
    publishing::LivePublishing* publishing = nullptr;
    // The database commands' folder, name and file questions; null: the platform's dialogs.
    storage::ui::DatabasePrompts* databasePrompts = nullptr;
    // Asks for a file or folder (title, preset, filter); null when cancelled.
    using PathQuestion = std::function<std::optional<QString>(
        QWidget* parent, const QString& title, const QString& preset, const QString& filter)>;
    // The data file of a per-start file period (`Fil_termo`); null: the platform's dialog.
    PathQuestion askDataFile;
    // Another folder for lines a last write could not put down; null: the platform's dialog.
    PathQuestion askDataFolder;
    // The control panel's program and parameter files; null: the platform's dialogs.
    core::ui::FilePrompt* panelFiles = nullptr;
};

// `TForm1`: the frame with the tool bar, the menus, the sensor panel on the left, the
// recorder windows' area and the status bar. Talks to the station only through the
// acquisition thread: commands are posted, snapshots are shown.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 783;

    MainWindow(acquisition::AcquisitionThread& acquisition, core::Lang& lang, MainWindowSetup setup,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    QString statusText(core::StatusKind kind) const;
    acquisition::ui::SensorPanel* sensorPanel() const { return m_panel; }
    shell::ui::SettingsWindow* settingsWindow() const;
    MainCommands& commands() const { return *m_commands; }
    QMdiArea* mdiArea() const { return m_mdi; }
    recorders::ui::RecorderWindows& recorderWindows() const { return *m_recorders; }
    recorders::ui::DataFileOpener& dataFileOpener() const { return *m_opener; }
    archives::ui::UsbCopyCommand& usbCopyCommand() const { return *m_usbCopy; }
    recorders::ui::RecorderPersistence& recorderPersistence() const { return *m_persistence; }
    bool startupDone() const { return m_startupDone; }
    bool sensorPanelShown() const;
    acquisition::SnapshotPtr snapshot() const { return m_snapshot; }

    // Closes without the question and without saving (a screenshot run, a failed start).
    void closeWithoutSaving();

public slots:
    // A file handed over by a second start (or the command line): brings the window to the
    // front and opens the file by its kind. An empty path only activates the window.
    void handOver(const QString& path);
    void togglePolling();
    void toggleSensorPanel();

signals:
    void startupFinished();
    // After every snapshot that carries a new pass.
    void passShown(int passCounter);
    // The configuration was saved at close; `error` is empty on success.
    void configurationSaved(const QString& error);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Construction (the first stage of the start).
    void buildFrame();
    void buildStatusBar();
    void connectCommands();
    void connectAcquisition();
    void connectSettingsWindow();
    void rebuildSettingsWindow();
    void restoreGeometry(const core::WindowLayout& layout);

    // The deferred second stage, one timer tick after the window is shown.
    void deferredStartup();
    void askFirstStartLanguage();
    void createOptionsFolder(const core::Settings& settings);
    void firstStartQuestions(const acquisition::StationSnapshot& snapshot);
    void finishStartup();
    void continueStartup();

    void showSnapshot(const acquisition::SnapshotPtr& snapshot);
    // The title, and the lasting warnings: recorded lines that cannot be written, storage on
    // with no sensor marked for it.
    void showRecordingState();
    void showStatus(core::StatusKind kind, const QString& text);
    // The start command's texts and icon for the polling state.
    void showPollingCommand(acquisition::PollingState state);
    void fitUnsavedColumns();
    void applyCommandStates();
    void applyLock(bool locked);
    void chooseLanguage(int index);
    void retranslate();
    void showSourceLabel(core::DataSource source);
    void chooseDataSource(core::DataSource source);
    void switchServer(bool on, const QString& address, quint16 port);
    void setSensorPanelShown(bool shown);
    void splitterMoved(int position);
    void layoutPanel();
    void runSensorCommand(int command, int sensorIndex);

    void openSettings();
    void toggleLock();
    void addDevice();
    void searchDevices();
    void downloadArchive();
    void openCommandLine();
    void openControlPanel();
    void deleteDevices();
    void serverDeviceList();
    void openHelp();
    void showAbout();
    void tileWindows();
    void cascadeWindows();
    void showWindowList();
    void openFirstRecorder();
    void notBuilt(const QString& what);

    // The database (main_window_database.cpp).
    void connectDatabase();
    void connectPublishing();
    void runDatabaseCommand(int command);
    void writeDatabaseNames();
    void openDatabaseView();
    void mergeDataFiles();
    storage::ui::DatabasePrompts& databasePrompts();

    // Shutdown.
    void saveAndClose();
    // Starts polling; with `askForFile`, a per-start file period with `CheckBox36` asks for
    // the file first and a cancelled question starts nothing.
    void startPolling(bool askForFile);
    // False when the user cancelled the file question.
    bool choosePerStartFile(std::optional<acquisition::ChosenDataFile>& chosen);
    // Closing after the last write: when lines could not be written, asks whether to try
    // again, write them into another folder, or quit without them.
    void closeAfterLastWrite(int unwrittenLines, const QString& error);
    void writeAgainBeforeClose(std::optional<QString> folder);
    void closeAfterSave(const core::FileResult& saved);
    core::WindowLayout currentLayout() const;

    bool polling() const;
    core::Settings currentSettings() const;
    archives::ui::UsbCopyCommand::Context usbCopyContext();
    core::ui::MessageAsker& asker() const;

    acquisition::AcquisitionThread& m_acquisition;
    core::Lang& m_lang;
    MainWindowSetup m_setup;
    acquisition::SnapshotPtr m_snapshot;

    MainCommands* m_commands = nullptr;
    ConfigFileCommands* m_fileCommands = nullptr;
    QSplitter* m_splitter = nullptr; // Splitter3
    QWidget* m_panelArea = nullptr;  // ToolBar2
    acquisition::ui::SensorPanel* m_panel = nullptr;
    QMdiArea* m_mdi = nullptr;
    std::unique_ptr<recorders::AcquisitionRecorderStation> m_recorderStation;
    recorders::ui::RecorderWindows* m_recorders = nullptr;
    recorders::ui::DataFileOpener* m_opener = nullptr;
    archives::ui::UsbCopyCommand* m_usbCopy = nullptr;
    recorders::ui::RecorderPersistence* m_persistence = nullptr;
    bool m_firstRecorderOpened = false;
    RunMessages m_runMessages;
    // The status bar's panels, left to right: link messages, record counts, activity.
    QLabel* m_status[3] = {nullptr, nullptr, nullptr};
    QLabel* statusLabel(core::StatusKind kind) const;
    QLabel* m_sourceLabel = nullptr; // TntLabel1
    QLabel* m_writeWarning = nullptr;
    std::optional<acquisition::FileCaption> m_caption;
    QPointer<shell::ui::SettingsWindow> m_settingsWindow;
    QPointer<network::ui::CommandLineWindow> m_commandLine;
    storage::ui::DatabaseCommands* m_databaseCommands = nullptr;
    storage::ui::DatabaseView* m_databaseView = nullptr;
    std::unique_ptr<storage::ui::DatabasePrompts> m_ownPrompts;
    core::ui::FilePrompt m_platformFiles;
    // Given once a run, it keeps the control panel's parameters open for the rest of it.
    panel::EngineerPassword m_engineerPassword;
    QTimer* m_startupTimer = nullptr; // Timer3

    int m_panelWidth = 400;          // Splitter3.Tag
    bool m_panelWidthChosen = false; // dragged, or stored by an earlier run

    bool m_panelShown = false;
    bool m_adjustingSplitter = false;
    bool m_startupDone = false;
    bool m_locked = false;
    core::DataSource m_source = core::DataSource::Devices;
    int m_lastPass = -1;
    bool m_columnsFitted = false;

    // Closing runs in steps: stop polling, save, then close for good.
    bool m_closeAsked = false;
    bool m_stopBeforeClose = false;
    bool m_saving = false;
    bool m_closeNow = false;
};

} // namespace vostrand::shell::ui
