/*
 * Tests the main window's flows end to end, over the simulated controller or an empty station. The
 * flows include first-start questions and the dialog they lead to, polling by button and command,
 * and close questions while polling or idle. They also cover per-start file questions, unwritten
 * lines written elsewhere at close, status-bar texts, restored geometry, which commands a data
 * source and lock allow, panel, command-line and splitter behaviour, and the run-time language
 * switch. Each test queues asker answers in the order the window asks, opens a WindowRig and waits
 * for startup before acting. rejectNextDialog catches the first modal dialog by polling and
 * reports its object name.
 */
#include "acquisition/ui/sensor_list_model.h"
#include "acquisition/ui/sensor_panel.h"
#include "main_window_fixture.h"
#include "recorders/recorder_layout_store.h"
#include "recorders/ui/recorder_window.h"
#include "recorders/ui/recorder_windows.h"
#include "shell/ui/main_commands.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>

namespace vostrand::testing {
namespace {

using acquisition::PollingState;
using shell::ui::MainWindow;

// Rejects the next modal dialog once it is up and tells its objectName.
void rejectNextDialog(QString* seen)
{
    // The timer has no parent and deletes itself after the first dialog. Started before the rig
    // opens, it is already running when a startup dialog appears; seen must stay valid until then.
    auto* poll = new QTimer;
    // Using poll as the context object ends the connection when the timer is deleted.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, seen] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            *seen = dialog->objectName();
            dialog->reject();
            // deleteLater rather than delete, because this runs inside the timer's own timeout.
            poll->deleteLater();
        }
    });
    poll->start(20);
}

QTableView* sensorList(MainWindow& window)
{
    return window.findChild<QTableView*>(QStringLiteral("ListView1"));
}

// The signal column's display text, trimmed; it stays empty until a reading reaches the list.
QString signalText(MainWindow& window, int row)
{
    QTableView* list = sensorList(window);
    return list->model()
        ->index(row, acquisition::ui::SensorListModel::SignalColumn)
        .data()
        .toString()
        .trimmed();
}

TEST(MainWindowStart, firstStartAsksLanguageRoleThenHowToAddAndOpensTheAddDialog)
{
    ScriptedAsker asker;
    asker.answer(QMessageBox::Yes); // Russian
    asker.answer(QMessageBox::Yes); // the devices are here
    asker.answer(QMessageBox::No);  // add one by hand
    QString dialog;
    rejectNextDialog(&dialog);
    WindowRig rig{asker};
    // An empty station with firstStart true makes the window ask its first-start questions.
    rig.open(std::make_unique<core::Station>(rig.dataFolder()), true);
    ASSERT_TRUE(rig.started());

    ASSERT_GE(asker.asked.size(), 3u);
    EXPECT_EQ(asker.asked[0].text, rig.lang.text(u"Language"));
    EXPECT_EQ(asker.asked[1].text, rig.lang.text(u"Role"));
    EXPECT_EQ(asker.asked[1].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(asker.asked[2].text, rig.lang.text(u"Erste2"));
    EXPECT_EQ(dialog, QStringLiteral("TOKBottomDlg6"));
    EXPECT_EQ(rig.lang.currentIndex(), 0);
    // The options folder is made below the data folder.
    const QString dataFolder = rig.acquisition->lastSnapshot()->settings.dataFolder();
    // The data folder is read from the snapshot, so this is the folder the thread actually uses.
    EXPECT_TRUE(QDir(dataFolder).exists(QStringLiteral("Options"))) << dataFolder.toStdString();
}

TEST(MainWindowStart, searchAnswerOpensTheSearchDialog)
{
    ScriptedAsker asker;
    asker.answer(QMessageBox::Yes);
    asker.answer(QMessageBox::Yes);
    // The third Yes leads to the search dialog, TOKBottomDlg33, instead of the add dialog.
    asker.answer(QMessageBox::Yes); // search the line
    QString dialog;
    rejectNextDialog(&dialog);
    WindowRig rig{asker};
    rig.open(std::make_unique<core::Station>(rig.dataFolder()), true);
    ASSERT_TRUE(rig.started());
    EXPECT_EQ(dialog, QStringLiteral("TOKBottomDlg33"));
}

TEST(MainWindowStart, roleCancelledMeansNoDataSourceAndNoPanel)
{
    ScriptedAsker asker;
    asker.answer(QMessageBox::Yes);
    asker.answer(QMessageBox::Cancel);
    WindowRig rig{asker};
    rig.open(std::make_unique<core::Station>(rig.dataFolder()), true);
    ASSERT_TRUE(rig.started());
    EXPECT_EQ(asker.asked.size(), 2u); // no question how to add devices
    EXPECT_FALSE(rig.window->sensorPanelShown());
    // The source of None reaches the snapshot asynchronously, so the test waits for it.
    ASSERT_TRUE(waitUntil([&] {
        return rig.acquisition->lastSnapshot()->settings.dataSource() == core::DataSource::None;
    }));
    // Without a source the device commands are off and the status bar says what to do.
    EXPECT_FALSE(rig.window->commands().action(shell::ui::Command::AddDevice)->isEnabled());
    EXPECT_FALSE(rig.window->statusText(core::StatusKind::LinkMessage).trimmed().isEmpty());
    EXPECT_EQ(rig.window->findChild<QLabel*>(QStringLiteral("TntLabel1"))->text(),
              QStringLiteral("без приборов"));
}

TEST(MainWindowStart, configuredStationAsksNothingAndShowsItsSensors)
{
    ScriptedAsker asker;
    SimulatedController controller;
    WindowRig rig{asker};
    rig.open(controller.station(rig.dataFolder()));
    ASSERT_TRUE(rig.started());
    EXPECT_TRUE(asker.asked.empty());
    EXPECT_TRUE(rig.window->sensorPanelShown());
    EXPECT_EQ(sensorList(*rig.window)->model()->rowCount(), SimulatedController::kChannels);
    // Opening a configured station does not start polling.
    EXPECT_EQ(rig.state(), PollingState::Stopped);
    EXPECT_GE(rig.window->width(), MainWindow::kMinimumWidth);
}

// At first start the names are read beside a recorder, at the smallest usual screen and up.
TEST(MainWindowStart, sensorNamesAreReadableBesideARecorderAtFirstStart)
{
    ScriptedAsker asker;
    SimulatedController controller;
    WindowRig rig{asker};
    rig.open(controller.station(rig.dataFolder()));
    ASSERT_TRUE(rig.started());
    ASSERT_TRUE(rig.window->recorderWindows().openLiveRecorderOfActiveSensors());
    QTableView* list = sensorList(*rig.window);
    // The pixel width, in the list's own font, of the first sensor's name followed by its device
    // in brackets.
    const int needed = list->fontMetrics().horizontalAdvance(QStringLiteral("Печь 1 (ТК-04)"));
    // The same check runs after each resize, with a recorder window open beside the list.
    for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)}) {
        rig.window->resize(size);
        QApplication::processEvents();
        EXPECT_GE(list->columnWidth(acquisition::ui::SensorListModel::NameColumn), needed)
            << size.width();
    }
}

TEST(MainWindowPolling, startButtonPollsTheControllerAndStopsAgain)
{
    ScriptedAsker asker;
    SimulatedController controller;
    WindowRig rig{asker};
    rig.open(controller.station(rig.dataFolder()));
    ASSERT_TRUE(rig.started());
    auto* start = rig.window->findChild<QAbstractButton*>(QStringLiteral("SpeedButton2"));
    ASSERT_NE(start, nullptr);

    start->click();
    ASSERT_TRUE(waitUntil([&] {
        const auto snapshot = rig.acquisition->lastSnapshot();
        // Waits for the polling state and at least two passes before the list's first row is read.
        return snapshot->state == PollingState::Polling && snapshot->passCounter >= 2;
    }));
    ASSERT_TRUE(waitUntil([&] { return !signalText(*rig.window, 0).isEmpty(); }));
    const QString first = signalText(*rig.window, 0);
    EXPECT_NEAR(QString(first).replace(u',', u'.').toDouble(), 100.0, 2.0) << first.toStdString();
    EXPECT_FALSE(rig.window->statusText(core::StatusKind::Activity).trimmed().isEmpty());
    // The menu command now stops.
    EXPECT_EQ(rig.window->commands().action(shell::ui::Command::Polling)->text(),
              QLatin1Char('&') + rig.lang.text(u"Lo_stop"));

    start->click();
    ASSERT_TRUE(waitUntil([&] { return rig.state() == PollingState::Stopped; }));
}

TEST(MainWindowClose, closeQuestionAnsweredNoLeavesPollingRunning)
{
    ScriptedAsker asker;
    SimulatedController controller;
    WindowRig rig{asker};
    rig.open(controller.station(rig.dataFolder()));
    ASSERT_TRUE(rig.started());
    rig.window->togglePolling();
    ASSERT_TRUE(waitUntil([&] { return rig.state() == PollingState::Polling; }));

    // The answer is queued before close(), since the question is asked inside the close handling.
    asker.answer(QMessageBox::No);
    rig.window->close();
    QApplication::processEvents();
    ASSERT_EQ(asker.asked.size(), 1u);
    EXPECT_EQ(asker.asked[0].text, rig.lang.text(u"Close_Query"));
    EXPECT_TRUE(rig.window->isVisible());
    const int passes = rig.acquisition->lastSnapshot()->passCounter;
    // A pass counted after the refusal shows the thread is still polling, not just reporting an
    // old state.
    ASSERT_TRUE(waitUntil([&] { return rig.acquisition->lastSnapshot()->passCounter > passes; }));
    EXPECT_EQ(rig.state(), PollingState::Polling);
}

TEST(MainWindowClose, closeQuestionAnsweredYesStopsPollingThenSaves)
{
    ScriptedAsker asker;
    SimulatedController controller;
    WindowRig rig{asker};
    rig.open(controller.station(rig.dataFolder()));
    ASSERT_TRUE(rig.started());
    rig.window->togglePolling();
    ASSERT_TRUE(waitUntil([&] { return rig.state() == PollingState::Polling; }));

    // saveError starts non-empty, so a configurationSaved signal that never comes fails the check;
    // an empty error from the signal means the save worked.
    QString saveError = QStringLiteral("not saved");
    QObject::connect(rig.window.get(), &MainWindow::configurationSaved,
                     [&](const QString& error) { saveError = error; });
    asker.answer(QMessageBox::Yes);
    rig.window->close();
    ASSERT_TRUE(waitUntil([&] { return !rig.window->isVisible(); }));
    EXPECT_EQ(rig.state(), PollingState::Stopped);
    EXPECT_TRUE(saveError.isEmpty()) << saveError.toStdString();
    // The last write of the stop reached the data file before the window went.
    EXPECT_FALSE(rig.acquisition->lastSnapshot()->dataFile.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(rig.acquisition->lastSnapshot()->dataFile));
}

// A per-start file period asks for the file at each start from the window: the file picked is
// recorded into, and a cancelled question starts nothing.
TEST(MainWindowPolling, perStartFileQuestionPicksTheFileAndCancelStartsNothing)
{
    SimulatedController controller;
    // Built without an asker, so questions go to the rig's ownAsker; only the file question is
    // scripted.
    WindowRig rig;
    // The first question is cancelled (nullopt) and the second gets chosen; any further call is
    // cancelled too.
    std::vector<std::optional<QString>> answers{std::nullopt};
    const QString chosen = rig.dataFolder() + QStringLiteral("/опыты/Опыт 1.vst");
    answers.push_back(chosen);
    QStringList titles;
    rig.askDataFile = [&](QWidget*, const QString& title, const QString& preset,
                          const QString&) -> std::optional<QString> {
        titles << title;
        EXPECT_TRUE(QFileInfo(preset).fileName().startsWith(QStringLiteral("Termogr ")));
        if (answers.empty())
            return std::nullopt;
        const std::optional<QString> answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    };
    auto station = controller.station(rig.dataFolder());
    // These two settings make each start ask for the data file.
    station->settings().set(core::SettingKey::FilePeriod, 3);
    station->settings().set(core::SettingKey::AskFileNameEachRun, true);
    rig.open(std::move(station));
    ASSERT_TRUE(rig.started());

    rig.window->togglePolling();
    // A timeout is expected: 300 ms with no state change shows that the cancelled question started
    // nothing.
    EXPECT_FALSE(waitUntil([&] { return rig.state() != PollingState::Stopped; }, 300));
    rig.window->togglePolling();
    // As the window sees it, so that the next command stops.
    ASSERT_TRUE(waitUntil([&] { return rig.window->snapshot()->state == PollingState::Polling; }));
    // Both starts asked, and both questions have the same translated title.
    EXPECT_EQ(titles, QStringList(2, rig.lang.text(u"Fil_termo")));
    EXPECT_EQ(rig.acquisition->lastSnapshot()->dataFile, chosen);
    rig.window->togglePolling();
    ASSERT_TRUE(waitUntil([&] { return rig.state() == PollingState::Stopped; }));
    EXPECT_TRUE(QFileInfo::exists(chosen));
}

// Lines the last write could not put down are not given up silently at close: trying again,
// then another folder, takes them to disk before the window goes.
TEST(MainWindowClose, unwrittenLinesAreWrittenElsewhereBeforeTheWindowGoes)
{
    ScriptedAsker asker;
    SimulatedController controller;
    WindowRig rig{asker};
    // A plain file sits where a folder is needed, so nothing below it can be created.
    QFile plain(rig.dataFolder() + QStringLiteral("-plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString other = rig.dataFolder() + QStringLiteral("-other");
    // Every folder question is answered with other, which can be created.
    rig.askDataFolder = [&](QWidget*, const QString&, const QString&,
                            const QString&) -> std::optional<QString> {
        return other;
    };
    // The data folder lies below the plain file, so it cannot be made from the start.
    rig.open(controller.station(plain.fileName() + QStringLiteral("/data")));
    ASSERT_TRUE(rig.started());
    rig.window->togglePolling();
    ASSERT_TRUE(waitUntil([&] { return rig.acquisition->lastSnapshot()->passCounter >= 2; }));

    asker.answer(QMessageBox::Yes);   // close while polling
    asker.answer(QMessageBox::Retry); // the folder still cannot be had
    asker.answer(QMessageBox::Save);  // another folder
    rig.window->close();
    ASSERT_TRUE(waitUntil([&] { return !rig.window->isVisible(); }));
    // The folder's failure at start, the close question, then the lines question twice.
    ASSERT_EQ(asker.asked.size(), 4u);
    // The start names the folder that could not be made, not one above it.
    EXPECT_TRUE(asker.asked[0].text.contains(
        QDir::toNativeSeparators(plain.fileName() + QStringLiteral("/data/Options"))))
        << asker.asked[0].text.toStdString();
    // Entries 2 and 3 are the two unwritten-lines questions, answered Retry and then Save.
    for (const std::size_t i : {2u, 3u}) {
        EXPECT_TRUE(asker.asked[i].text.contains(rig.lang.text(u"Unwr_lines")));
        EXPECT_TRUE(asker.asked[i].text.contains(QDir::toNativeSeparators(plain.fileName())))
            << asker.asked[i].text.toStdString();
    }
    // After close, the snapshot's data file lies in the folder chosen in answer to the Save.
    const QString written = rig.acquisition->lastSnapshot()->dataFile;
    EXPECT_TRUE(written.startsWith(other)) << written.toStdString();
    EXPECT_TRUE(QFileInfo::exists(written));
    EXPECT_EQ(rig.acquisition->lastSnapshot()->unwrittenLines, 0);
}

// Storage on with no sensor marked for it stores nothing: the status bar says so.
TEST(MainWindowStatus, storageOnWithNoSensorMarkedIsSaidInTheStatusBar)
{
    ScriptedAsker asker;
    SimulatedController controller;
    WindowRig rig{asker};
    auto station = controller.station(rig.dataFolder());
    station->settings().set(core::SettingKey::DatabaseOn, true);
    station->settings().set(core::SettingKey::DatabaseAddCurrent, true);
    rig.open(std::move(station));
    ASSERT_TRUE(rig.started());
    // The warning is found by its object name in the status bar; it must become shown with the
    // NoSensorStored text.
    const auto* warning = rig.window->findChild<QLabel*>(QStringLiteral("StatusBar1.WriteWarning"));
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(waitUntil([&] {
        return !warning->isHidden() && warning->text() == rig.lang.text(u"NoSensorStored");
    }));
}

TEST(MainWindowClose, idleCloseAsksOnlyWhenTheOptionSaysSo)
{
    // A fresh controller, asker and rig are built for each option value.
    for (const bool ask : {false, true}) {
        ScriptedAsker asker;
        // With the fallback No, any unscripted question refuses the close, so the window stays
        // when the option asks.
        asker.fallback = QMessageBox::No;
        SimulatedController controller;
        WindowRig rig{asker};
        auto station = controller.station(rig.dataFolder());
        station->settings().set(core::SettingKey::AskOnCloseWhenIdle, ask);
        rig.open(std::move(station));
        ASSERT_TRUE(rig.started());
        rig.window->close();
        QApplication::processEvents();
        EXPECT_EQ(asker.asked.size(), ask ? 1u : 0u);
        if (!ask)
            EXPECT_TRUE(waitUntil([&] { return !rig.window->isVisible(); }));
        else
            EXPECT_TRUE(rig.window->isVisible());
    }
}

TEST(MainWindowClose, reopeningRestoresTablesGeometryAndColumnWidths)
{
    ScriptedAsker asker;
    SimulatedController controller;
    WindowRig rig{asker};
    rig.open(controller.station(rig.dataFolder()));
    ASSERT_TRUE(rig.started());
    // Geometry and two column widths are set to distinct values that a restore has to bring back.
    rig.window->setGeometry(40, 60, 1000, 640);
    sensorList(*rig.window)->setColumnWidth(acquisition::ui::SensorListModel::AddressColumn, 91);
    sensorList(*rig.window)->setColumnWidth(acquisition::ui::SensorListModel::UnitColumn, 57);
    QApplication::processEvents();
    const QRect before = rig.window->geometry();
    rig.window->close();
    ASSERT_TRUE(waitUntil([&] { return !rig.window->isVisible(); }));
    // Reset in the same order as the rig's destructor: the window before the acquisition thread.
    rig.window.reset();
    rig.acquisition.reset();

    // Reads what close saved to the configuration file; the same rig then opens it with the same
    // file.
    auto reloaded = rig.loadStation();
    EXPECT_EQ(reloaded->devices().Devcount(), 1);
    EXPECT_EQ(reloaded->sensors().SensCount(), SimulatedController::kChannels);
    EXPECT_EQ(reloaded->sensors().at(2).Name, QStringLiteral("Печь 3"));
    EXPECT_EQ(reloaded->settings().pollingPeriodS(), 1);
    rig.open(std::move(reloaded));
    ASSERT_TRUE(rig.started());
    EXPECT_EQ(rig.window->geometry().size(), before.size());
    EXPECT_EQ(rig.window->geometry().topLeft(), before.topLeft());
    EXPECT_EQ(sensorList(*rig.window)->columnWidth(acquisition::ui::SensorListModel::AddressColumn),
              91);
    EXPECT_EQ(sensorList(*rig.window)->columnWidth(acquisition::ui::SensorListModel::UnitColumn),
              57);
}

TEST(MainWindowCommands, dataSourceAndLockDecideWhatCanBeUsed)
{
    struct Case
    {
        core::DataSource source;
        bool locked;
        bool addDevice;    // N15
        bool serverList;   // nn9
        bool settings;     // N29
        bool deleteDevice; // N10
        bool fromList; // the sensor list's N4 "Добавить прибор" and N3 "Удалить выделенные"
        bool serviceZone; // N21
    };
    // Each row gives the expected enabled state of every command for one data source and lock.
    const Case cases[] = {
        {core::DataSource::Devices, false, true, false, true, true, true, true},
        {core::DataSource::Devices, true, false, false, false, false, false, false},
        {core::DataSource::Server, false, false, true, true, false, false, true},
        {core::DataSource::Server, true, false, false, false, false, false, false},
        {core::DataSource::None, false, false, false, true, false, true, true},
    };
    for (const Case& c : cases) {
        ScriptedAsker asker;
        SimulatedController controller;
        WindowRig rig{asker};
        auto station = controller.station(rig.dataFolder());
        station->settings().set(core::SettingKey::DataSource, static_cast<int>(c.source));
        station->settings().set(core::SettingKey::SettingsLocked, c.locked);
        rig.open(std::move(station));
        ASSERT_TRUE(rig.started());
        const auto& commands = rig.window->commands();
        using shell::ui::Command;
        const auto enabled = [&](QAction* control) {
            return control->isEnabled();
        };
        // Labels each case as the source value times ten plus the lock flag; e.g. a source value
        // of 2 with the lock on gives 21.
        SCOPED_TRACE(static_cast<int>(c.source) * 10 + c.locked);
        EXPECT_EQ(enabled(commands.action(Command::AddDevice)), c.addDevice);
        EXPECT_EQ(enabled(commands.button(Command::AddDevice)), c.addDevice);
        EXPECT_EQ(enabled(commands.action(Command::ServerDeviceList)), c.serverList);
        EXPECT_EQ(enabled(commands.action(Command::Settings)), c.settings);
        EXPECT_EQ(enabled(commands.action(Command::DeleteDevices)), c.deleteDevice);
        EXPECT_EQ(commands.action(Command::Lock)->isChecked(), c.locked);
        // The list's own commands are the same actions in its pop-up and in the main menu.
        acquisition::ui::SensorPanel& panel = *rig.window->sensorPanel();
        // The list's add command and the main menu's command are one QAction, so their states
        // cannot differ.
        EXPECT_EQ(commands.action(Command::AddDeviceFromList), panel.addDeviceAction());
        EXPECT_EQ(enabled(panel.addDeviceAction()), c.fromList);
        EXPECT_EQ(enabled(panel.deleteSelectedAction()), c.fromList);
        EXPECT_EQ(enabled(panel.serviceZoneAction()), c.serviceZone);
        // The sensor list's header sections are clickable only while unlocked.
        EXPECT_EQ(sensorList(*rig.window)->horizontalHeader()->sectionsClickable(), !c.locked);
        EXPECT_TRUE(enabled(commands.action(Command::OpenDataFile)));
        // The control panel is off while locked or while a server is the source.
        EXPECT_EQ(enabled(commands.action(Command::ControlPanel)),
                  !c.locked && c.source != core::DataSource::Server);
    }
}

TEST(MainWindowCommands, sensorPanelCommandHidesAndShowsThePanel)
{
    ScriptedAsker asker;
    SimulatedController controller;
    WindowRig rig{asker};
    rig.open(controller.station(rig.dataFolder()));
    ASSERT_TRUE(rig.started());
    QAction* panel = rig.window->commands().action(shell::ui::Command::SensorPanel);
    EXPECT_EQ(panel->text(), rig.lang.text(u"Off_CP"));
    // Each trigger toggles the panel and swaps the text between Off_CP and On_CP.
    panel->trigger();
    EXPECT_FALSE(rig.window->sensorPanelShown());
    EXPECT_EQ(panel->text(), rig.lang.text(u"On_CP"));
    panel->trigger();
    EXPECT_TRUE(rig.window->sensorPanelShown());
    // Without recorder windows the panel fills the window.
    EXPECT_GE(rig.window->sensorPanel()->width(), rig.window->width() - 20);
}

TEST(MainWindowCommands, commandLineOpensOneWindowThatClosingOnlyHides)
{
    ScriptedAsker asker;
    SimulatedController controller;
    WindowRig rig{asker};
    rig.open(controller.station(rig.dataFolder()));
    ASSERT_TRUE(rig.started());
    QAction* commandLine = rig.window->commands().action(shell::ui::Command::CommandLine);
    ASSERT_TRUE(commandLine->isEnabled());
    commandLine->trigger();
    // The command-line window is a child of the main window named TForm10.
    auto* window = rig.window->findChild<QWidget*>(QStringLiteral("TForm10"));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    window->close();
    commandLine->trigger();
    // The second trigger shows the same hidden window again instead of making another.
    EXPECT_EQ(rig.window->findChildren<QWidget*>(QStringLiteral("TForm10")).size(), 1);
    EXPECT_TRUE(window->isVisible());
}

TEST(MainWindowCommands, splitterCollapsesThePanelOrKeepsItAtLeast400Wide)
{
    ScriptedAsker asker;
    SimulatedController controller;
    WindowRig rig{asker};
    rig.open(controller.station(rig.dataFolder()));
    ASSERT_TRUE(rig.started());
    auto* splitter = rig.window->findChild<QSplitter*>(QStringLiteral("Splitter3"));
    ASSERT_NE(splitter, nullptr);
    QWidget* panel = rig.window->findChild<QWidget*>(QStringLiteral("ToolBar2"));
    ASSERT_GT(panel->width(), 400);

    // Emitting splitterMoved directly runs the window's handler without a real drag. Position 150
    // is below the 400 minimum, so the panel collapses to at most 1 pixel.
    emit splitter->splitterMoved(150, 1); // dragged narrower than the minimum
    EXPECT_LE(splitter->sizes().at(0), 1);
    EXPECT_FALSE(panel->isVisible() && panel->width() > 1);
    emit splitter->splitterMoved(60, 1); // pulled out again
    // Pulling the handle out again from collapsed restores exactly the 400 minimum.
    EXPECT_EQ(splitter->sizes().at(0), 400);
}

TEST(MainWindowLanguage, languageMenuSwitchesTheTextsAtRunTime)
{
    ScriptedAsker asker;
    SimulatedController controller;
    WindowRig rig{asker};
    rig.lang.loadFolder(QStringLiteral(VOSTRAND_TEST_SOURCE_DIR "/share/lang"));
    ASSERT_GE(rig.lang.languageCount(), 2);
    rig.open(controller.station(rig.dataFolder()));
    ASSERT_TRUE(rig.started());
    QMenu* languages = rig.window->commands().languageMenu();
    // The language menu has one action per loaded language, and the first one is checked at start.
    ASSERT_EQ(languages->actions().size(), rig.lang.languageCount());
    EXPECT_TRUE(languages->actions().at(0)->isChecked());
    QAction* add = rig.window->commands().action(shell::ui::Command::AddDevice);
    EXPECT_EQ(add->text(), QStringLiteral("Добавить прибор Vostrand"));

    rig.window->commands().languageMenu()->actions().at(1)->trigger();
    EXPECT_EQ(rig.lang.currentIndex(), 1);
    EXPECT_EQ(add->text(), QStringLiteral("Add a Vostrand device"));
    EXPECT_TRUE(rig.window->commands().languageMenu()->actions().at(1)->isChecked());
    // The choice is kept with the settings.
    ASSERT_TRUE(
        waitUntil([&] { return rig.acquisition->lastSnapshot()->settings.languageIndex() == 1; }));
}

TEST(MainWindowHandOver, handedFileIsOpenedByItsKind)
{
    ScriptedAsker asker;
    SimulatedController controller;
    WindowRig rig{asker};
    rig.open(controller.station(rig.dataFolder()));
    ASSERT_TRUE(rig.started());
    // Archive copies go to the archive reader, which tells why a missing one cannot be read.
    for (const char* file : {"copy.VSA", "copy.vsb"}) {
        // Cleared each round so the single question counted belongs to this file.
        asker.asked.clear();
        rig.window->handOver(QString::fromStdString((rig.folder / file).string()));
        ASSERT_EQ(asker.asked.size(), 1u) << file;
        EXPECT_TRUE(asker.asked[0].text.contains(QLatin1String(file))) << file;
    }
    rig.window->handOver(QString::fromStdString((rig.folder / "notes.txt").string()));
    // An unknown kind is reported in the status bar, and the window stays open.
    EXPECT_TRUE(rig.window->statusText(core::StatusKind::Activity).contains(u"типа"));
    EXPECT_TRUE(rig.window->statusText(core::StatusKind::Activity).contains(u"notes.txt"));
    const QString before = rig.window->statusText(core::StatusKind::Activity);
    // An empty path changes nothing, not even the status text.
    rig.window->handOver(QString());
    EXPECT_EQ(rig.window->statusText(core::StatusKind::Activity), before);
    EXPECT_TRUE(rig.window->isVisible());

    // A data file opens in a file view of the running window, named as the file is.
    testing::writeFileBytes(rig.folder / "day.vst", "1 10.12.2026 9:00:00 ^1.1 5\r\n"
                                                    "2 10.12.2026 9:01:00 ^1.1 6\r\n");
    recorders::ui::RecorderWindows& windows = rig.window->recorderWindows();
    rig.window->handOver(QString::fromStdString((rig.folder / "day.vst").string()));
    ASSERT_TRUE(waitUntil(
        [&] { return windows.count() == 1 && windows.windows()[0]->model().store().rows() == 2; }));
    EXPECT_EQ(windows.windows()[0]->windowTitle(), QStringLiteral("day.vst"));
    // A file view has number 0, set apart from numbered recorders.
    EXPECT_EQ(windows.windows()[0]->number(), 0);
}

TEST(MainWindowClose, aRunThatNeverPolledLeavesTheStoredLayoutsAlone)
{
    ScriptedAsker asker;
    SimulatedController controller;
    WindowRig rig{asker};
    recorders::RecorderModel stored(3);
    stored.view().caption = QStringLiteral("Самописец 3");
    stored.view().timeAxis = {46366.1, 46366.2};
    // A layout is saved into the configuration file before the window is opened over it.
    ASSERT_TRUE(recorders::RecorderLayoutStore(rig.configFile).save({&stored}).ok);
    const QByteArray before = recorders::RecorderLayoutStore(rig.configFile).groupText();
    ASSERT_FALSE(before.isEmpty());

    rig.open(controller.station(rig.dataFolder()));
    ASSERT_TRUE(rig.started());
    rig.window->close();
    ASSERT_TRUE(waitUntil([&] { return !rig.window->isVisible(); }));
    // Compared as std::string so a mismatch prints both texts.
    EXPECT_EQ(recorders::RecorderLayoutStore(rig.configFile).groupText().toStdString(),
              before.toStdString());
}

} // namespace
} // namespace vostrand::testing
