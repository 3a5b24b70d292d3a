/*
 * Tests the main window's commands over the simulated controller. With settings locked, the sensor
 * list's delete key, delete action and header click open nothing and ask nothing; unlocked, they
 * open the delete and add-device dialogs. The file menu saves and restores sensor names and dumps
 * the settings after asking, and every command, button and menu has real text in both languages.
 * CommandRig builds a WindowRig whose station has the lock set or cleared and waits for sensor
 * rows. DialogRejecter rejects modal dialogs on a timer and records their object names, and
 * answers to message boxes are queued on the ScriptedAsker before each trigger.
 */
#include "acquisition/ui/sensor_panel.h"
#include "core/config_store.h"
#include "core/sensor_names_file.h"
#include "core/settings_dump.h"
#include "main_window_fixture.h"
#include "shell/ui/main_commands.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTimer>

namespace vostrand::testing {
namespace {

using shell::ui::Command;

// Rejects every modal dialog that comes up while it lives, and keeps their object names.
class DialogRejecter
{
public:
    // The 20 ms timer also fires inside a dialog's own event loop, so a dialog run by exec() is
    // caught and rejected, and the call that opened it returns.
    DialogRejecter()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                // The name is taken before reject(), while the dialog is still active.
                seen.append(dialog->objectName());
                dialog->reject();
            }
        });
        m_timer.start(20);
    }

    QStringList seen;

private:
    QTimer m_timer;
};

// Finds the sensor list by its object name; returns null if the window has none.
QTableView* sensorList(shell::ui::MainWindow& window)
{
    return window.findChild<QTableView*>(QStringLiteral("ListView1"));
}

// Sent straight to the list and handled before sendEvent returns, whatever widget has the focus.
void pressDelete(QTableView* list)
{
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(list, &key);
}

// Unlike waitUntil, this keeps the event loop running for the whole time with no condition. It is
// used where a test checks that nothing happened.
void settle(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A window over the simulated controller, its settings locked or not.
struct CommandRig
{
    // asker and controller are declared before rig, so they exist when rig(asker) is built and are
    // destroyed after it.
    explicit CommandRig(bool locked)
        : rig(asker)
    {
        auto station = controller.station(rig.dataFolder());
        station->settings().set(core::SettingKey::SettingsLocked, locked);
        rig.open(std::move(station));
        EXPECT_TRUE(rig.started());
        // Waiting for rows lets tests select them right away; a timeout only records a failure.
        EXPECT_TRUE(waitUntil([this] { return list()->model()->rowCount() > 0; }));
    }

    QTableView* list() const { return sensorList(*rig.window); }
    QAction* action(Command command) const { return rig.window->commands().action(command); }
    // Reads the acquisition thread's last snapshot, so changes posted to the thread show only once
    // a newer snapshot exists; callers wait for them.
    core::SensorRecord sensor(int index) const
    {
        return rig.acquisition->lastSnapshot()->sensors.at(index);
    }

    ScriptedAsker asker;
    SimulatedController controller;
    WindowRig rig;
};

TEST(MainWindowListCommands, lockedListDeletesNothingMarksNothingAndKeepsServiceZoneOff)
{
    CommandRig locked(true);
    DialogRejecter dialogs;
    // Choosing a row once enabled the service zone whatever the lock said.
    locked.list()->selectRow(2);
    EXPECT_FALSE(locked.rig.window->sensorPanel()->serviceZoneAction()->isEnabled());

    // All three ways to delete or mark are tried, then 200 ms of events let any dialog or question
    // appear.
    pressDelete(locked.list());
    locked.rig.window->sensorPanel()->deleteSelectedAction()->trigger();
    emit locked.list()->horizontalHeader()->sectionClicked(0);
    settle(200);
    EXPECT_TRUE(dialogs.seen.isEmpty()) << dialogs.seen.join(u',').toStdString();
    EXPECT_TRUE(locked.asker.asked.empty()) << "the header asked to mark every row";
}

TEST(MainWindowListCommands, unlockedListOpensTheDeleteAndAddDialogs)
{
    CommandRig open(false);
    DialogRejecter dialogs;
    open.list()->selectRow(1);
    pressDelete(open.list());
    // The delete key alone must open exactly one dialog before the add command is tried.
    ASSERT_TRUE(waitUntil([&] { return dialogs.seen.size() == 1; }));
    EXPECT_EQ(dialogs.seen.back(), QStringLiteral("TOKRightDlg6"));

    // "Добавить прибор" in the list's pop-up, also found in the main menu's "Датчики".
    QAction* add = open.rig.window->sensorPanel()->addDeviceAction();
    // The list's pop-up and the main menu hold the same QAction, so checking one action covers
    // both places.
    EXPECT_TRUE(open.rig.window->commands().sensorsMenu()->actions().contains(add));
    EXPECT_EQ(add->text(), QStringLiteral("Добавить прибор"));
    add->trigger();
    ASSERT_TRUE(waitUntil([&] { return dialogs.seen.size() == 2; }));
    EXPECT_EQ(dialogs.seen.back(), QStringLiteral("TOKBottomDlg6"));
}

TEST(MainWindowFileCommands, sensorNamesAreSavedAndRestoredFromTheMenu)
{
    CommandRig window(false);
    const QString namesFile = core::SensorNamesFile::filePath(window.rig.dataFolder());
    // Answers are queued before each trigger. No must leave no names file, although the question
    // naming the file was shown.
    window.asker.answer(QMessageBox::No);
    window.action(Command::SaveSensorNames)->trigger();
    settle(100);
    EXPECT_FALSE(QFile::exists(namesFile)) << "No writes nothing";
    EXPECT_TRUE(window.asker.asked.back().text.contains(
        QStringLiteral("Сохранение имен датчиков в файле NSensorsName.txt")));

    window.asker.answer(QMessageBox::Yes);
    window.action(Command::SaveSensorNames)->trigger();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(namesFile); }));

    // The name is changed on the thread's station through post(), and the test waits until the
    // snapshot shows it, so the restore has something to undo.
    window.rig.acquisition->post([](core::Station& station, comm::Bus&) {
        station.sensors().setName(0, QStringLiteral("Другое имя"));
    });
    ASSERT_TRUE(waitUntil([&] { return window.sensor(0).Name == QStringLiteral("Другое имя"); }));
    window.asker.answer(QMessageBox::Yes);
    window.action(Command::RestoreSensorNames)->trigger();
    // "Печь 1" is the name SimulatedController::station gave sensor 0, so the restore read it back
    // from the saved file.
    ASSERT_TRUE(waitUntil([&] { return window.sensor(0).Name == QStringLiteral("Печь 1"); }));
    EXPECT_TRUE(window.asker.asked.back().text.contains(QStringLiteral("ВНИМАНИЕ!")));
    // Kept in the configuration at once.
    ASSERT_TRUE(waitUntil([&] { return window.rig.loadStation()->sensors().SensCount() > 0; }));
    EXPECT_EQ(window.rig.loadStation()->sensors().at(0).Name, QStringLiteral("Печь 1"));
}

TEST(MainWindowFileCommands, settingsDumpAsksThenSaysWhereItWasSaved)
{
    CommandRig window(false);
    const QString dumpFile = core::SettingsDump::filePath(window.rig.dataFolder());
    window.asker.answer(QMessageBox::Yes);
    window.action(Command::SettingsDump)->trigger();
    // Two entries are expected: the yes/no question, then an information box (question false)
    // naming the data folder with native separators.
    ASSERT_TRUE(waitUntil([&] { return window.asker.asked.size() == 2; }));
    EXPECT_TRUE(window.asker.asked[0].text.contains(
        QStringLiteral("Сохранение всех настроек в файле Info_VostrandNet.txt")));
    EXPECT_EQ(window.asker.asked[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_FALSE(window.asker.asked[1].question);
    EXPECT_EQ(window.asker.asked[1].text,
              QStringLiteral("Информация сохранена в папке\n\n%1\n\nфайл Info_VostrandNet.txt")
                  .arg(QDir::toNativeSeparators(window.rig.dataFolder())));
    EXPECT_TRUE(QFile::exists(dumpFile));
}

TEST(MainWindowLanguage, everyCommandReadsAsTextInBothLanguages)
{
    ScriptedAsker asker;
    SimulatedController controller;
    WindowRig rig{asker};
    rig.lang.loadFolder(QStringLiteral(VOSTRAND_TEST_SOURCE_DIR "/share/lang"));
    ASSERT_GE(rig.lang.languageCount(), 2);
    rig.open(controller.station(rig.dataFolder()));
    ASSERT_TRUE(rig.started());
    const shell::ui::MainCommands& commands = rig.window->commands();
    // Language 1 is checked first, then 0, so both texts are seen and the run ends where it began.
    for (int language : {1, 0}) {
        commands.languageMenu()->actions().at(language)->trigger();
        SCOPED_TRACE(language);
        // Every command index below kCommandCount is cast to Command; a command with no action or
        // no button skips that control.
        for (std::size_t c = 0; c < shell::ui::kCommandCount; ++c) {
            const auto command = static_cast<Command>(c);
            for (const QAction* control : {commands.action(command), commands.button(command)}) {
                if (!control)
                    continue;
                EXPECT_FALSE(control->text().trimmed().isEmpty())
                    << control->objectName().toStdString();
                // A text that starts with "TForm1." counts as a failure, as does an empty one.
                EXPECT_FALSE(control->text().startsWith(QStringLiteral("TForm1.")))
                    << control->text().toStdString();
            }
        }
        // The window's own menus; Qt's extension menu of the menu bar has no name and no title.
        for (const QMenu* menu : rig.window->menuBar()->findChildren<QMenu*>()) {
            if (menu->objectName().isEmpty())
                continue;
            EXPECT_FALSE(menu->title().isEmpty() ||
                         menu->title().startsWith(QStringLiteral("TForm1.")))
                << menu->objectName().toStdString();
        }
    }
}

} // namespace
} // namespace vostrand::testing
