// The database in the windows: creating and compacting from the settings window, the
// database view drawing what was stored, and the merge of data files.
#include "core/date_time.h"
#include "core/log_file.h"
#include "main_window_fixture.h"
#include "recorders/ui/merge_dialog.h"
#include "recorders/ui/recorder_window.h"
#include "recorders/ui/recorder_windows.h"
#include "shell/ui/main_commands.h"
#include "shell/ui/settings_window.h"
#include "storage/database_writer.h"
#include "storage/ui/database_prompts.h"
#include "storage/ui/database_view_dialog.h"

#include <deque>

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace vostrand::testing {
namespace {

using namespace std::chrono_literals;

// Answers the folder, name and file questions from a script.
class ScriptedPrompts : public storage::ui::DatabasePrompts
{
public:
    // One queue per kind of prompt, each answered front first. asked collects the title or prompt
    // of every question of any kind, in order.
    std::deque<QString> folders;
    std::deque<QString> texts;
    std::deque<QString> files;
    QStringList asked;

    std::optional<QString> chooseFolder(QWidget*, const QString& title, const QString&) override
    {
        return next(folders, title);
    }
    std::optional<QString> askText(QWidget*, const QString&, const QString& prompt,
                                   const QString&) override
    {
        return next(texts, prompt);
    }
    std::optional<QString> openFile(QWidget*, const QString& title, const QString&,
                                    const QString&) override
    {
        return next(files, title);
    }

private:
    // Records the question before looking for an answer, so an ask that finds its queue empty is
    // still counted and gets nullopt.
    std::optional<QString> next(std::deque<QString>& answers, const QString& question)
    {
        asked << question;
        if (answers.empty())
            return std::nullopt;
        QString answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

class DatabaseWindows : public ::testing::Test
{
protected:
    // Joins a name to the temporary folder; path("") names the folder itself, used for the log and
    // as the database folder.
    QString path(const char* name) const
    {
        return QString::fromStdString((folder / name).string());
    }

    void openWindow()
    {
        // The fake database, prompts and log are handed to the rig before it opens the station.
        rig.database = &database;
        rig.databasePrompts = &prompts;
        rig.log = &log;
        log.open(path(""));
        // One sensor, never polled here: a station without sensors would ask the first-start
        // questions.
        auto station = std::make_unique<core::Station>(rig.dataFolder());
        core::DeviceRecord device;
        device.Name = QStringLiteral("Печь");
        device.NetAdress = QStringLiteral("01");
        device.Canals = 1;
        EXPECT_TRUE(station->devices().append(device));
        core::SensorRecord sensor;
        sensor.Name = QStringLiteral("Зона");
        // Adr copies the device's NetAdress, which ties the sensor to that device; it uses channel
        // 0 and index 0.
        sensor.Adr = device.NetAdress;
        sensor.Can = 0;
        sensor.Ind = 0;
        EXPECT_TRUE(station->sensors().append(sensor));
        rig.open(std::move(station));
        ASSERT_TRUE(rig.started());
    }

    template <typename T> T* settingsControl(const char* name)
    {
        T* found = rig.window->settingsWindow()->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    TempFolder folder;
    ScriptedAsker asker;
    // Built with asker, which is declared just above so it exists first.
    WindowRig rig{asker};
    ScriptedPrompts prompts;
    storage::DatabaseStorage database{{}};
    core::LogFile log{core::RegionalFormat::russian()};
};

TEST_F(DatabaseWindows, switchingStorageOnCreatesTheNamedDatabaseAndCompactsIt)
{
    openWindow();
    // An empty Old.db is made so that the first name typed, Old.1, meets an existing file.
    QFile taken(path("Old.db"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    prompts.folders = {path("") + QLatin1Char('/')};
    // Old.1 collides with the Old.db made above; Plant.2026 is the name kept, giving Plant.db.
    prompts.texts = {QStringLiteral("Old.1"), QStringLiteral("Plant.2026")};
    asker.answer(QMessageBox::No); // "Нажмите [Нет], чтобы создать новую базу данных"
    rig.window->settingsWindow()->showSettings();
    // Clicking CheckBox12 runs the whole folder, name and question chain before returning, as the
    // checks right below assume.
    settingsControl<QCheckBox>("CheckBox12")->click();

    // A name taken already asks again; the part from the dot on is dropped.
    EXPECT_TRUE(asker.wasAsked(QStringLiteral("уже сущестует")));
    // Three prompts: the folder and the two names.
    EXPECT_EQ(prompts.asked.size(), 3);
    EXPECT_TRUE(QFile::exists(path("Plant.db")));
    EXPECT_TRUE(asker.wasAsked(QStringLiteral("Создан новый файл базы")));
    EXPECT_TRUE(settingsControl<QCheckBox>("CheckBox12")->isChecked());
    EXPECT_EQ(settingsControl<QLineEdit>("Edit3")->text(), path("Plant.db"));
    // The new file name reaches the acquisition's snapshot later, so the snapshot is polled.
    ASSERT_TRUE(waitUntil([&] {
        return rig.acquisition->lastSnapshot()->settings.databaseFile() == path("Plant.db");
    }));

    // SpeedButton24 compacts the database. Its report arrives asynchronously, so the test waits
    // for the message before reading the log.
    settingsControl<QToolButton>("SpeedButton24")->click();
    ASSERT_TRUE(waitUntil([&] { return asker.wasAsked(QStringLiteral("сжата на")); }));
    EXPECT_TRUE(asker.wasAsked(QStringLiteral("База данных ") + path("Plant.db")));
    QFile logged(log.fileName());
    ASSERT_TRUE(logged.open(QIODevice::ReadOnly));
    // The log file is decoded through TextCodec and must hold both the switch-on entry and the
    // compaction report.
    const QString lines = core::TextCodec::decode(logged.readAll());
    EXPECT_TRUE(lines.contains(QStringLiteral("Включена запись в базу данных")));
    EXPECT_TRUE(lines.contains(QStringLiteral("сжата на")));
}

TEST_F(DatabaseWindows, theDatabaseViewDrawsWhatWasStored)
{
    // Ten minutes of sensors 1.1 and 1.2 today; one missing value of 1.2.
    const QString file = path("View.db");
    const auto target = storage::DatabaseLocation::sqliteFile(file);
    // 10:00 today, in days. Each tick adds s / 86400, so tick 300 lands at 10:05:00.
    const double ten = core::DateTime::toDays(QDateTime(QDate::currentDate(), QTime(10, 0)));
    {
        // Scoped so the writer, once everything is written, is destroyed before the window opens
        // the file.
        storage::DatabaseWriter writer({}, {});
        storage::StorageBatch names;
        names.target = target;
        names.namesWrite = storage::NamesWrite::AddAndUpdate;
        for (int canal = 1; canal <= 2; ++canal) {
            storage::NameRow row;
            row.adress = 1;
            row.canal = canal;
            row.myIndex = 128 + canal - 1;
            row.name = QStringLiteral("Печь %1").arg(canal);
            names.names.push_back(row);
        }
        writer.enqueue(names);
        // 600 one-second ticks, each one batch with a row per canal; with the names batch that
        // makes 601 batches.
        for (int s = 0; s < 600; ++s) {
            storage::StorageBatch tick;
            tick.target = target;
            const double time = ten + s / 86400.0;
            // Canal 1 cycles through 100..106 via s % 7.
            tick.values.push_back({time, 1, 1, 100.0f + float(s % 7), 120.0f, 32767.0f});
            // Canal 2 stays at 200 but stores 32767 at tick 300; that value is behind the 599
            // points checked at the end.
            tick.values.push_back({time, 1, 2, s == 300 ? 32767.0f : 200.0f, 220.0f, 40.0f});
            writer.enqueue(tick);
        }
        // Waits up to 60 s for every queued batch to be written.
        ASSERT_TRUE(writer.waitWritten(60s));
    }
    openWindow();
    prompts.files = {file};
    bool chosen = false;
    // The dialog shows once the names table is read off the UI thread; it is worked from a
    // timer that runs inside its own event loop.
    QTimer poll;
    poll.setInterval(10);
    // Runs every 10 ms until the modal dialog is active, then stops the timer first so the checks
    // below run once.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog =
            qobject_cast<storage::ui::DatabaseViewDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        // With "SP" on every sensor has a value and a setpoint row; Ctrl marks every value row.
        dialog->findChild<QCheckBox*>(QStringLiteral("TntCheckBox1"))->click();
        // Four rows: a value row and a setpoint row for each of the two sensors.
        EXPECT_EQ(dialog->rows().size(), 4u);
        // Pressing row 0 with the flag set and spread by kind marks both value rows, which enables
        // OK.
        dialog->pressRow(0, true, storage::DatabaseViewRows::Spread::Kind);
        EXPECT_TRUE(dialog->findChild<QPushButton*>(QStringLiteral("OKBtn"))->isEnabled());
        dialog->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        // The label is awaited until it reads 1200 of 1200: 600 ticks times two sensors, the 32767
        // record included.
        EXPECT_TRUE(waitUntil([dialog] {
            return dialog->findChild<QLabel*>(QStringLiteral("TntLabel1"))->text() ==
                   QStringLiteral("записей 1200 из 1200");
        }));
        chosen = true;
        // Accepting ends the dialog's event loop, so the trigger below returns and the chosen rows
        // go to a recorder window.
        dialog->accept();
    });
    poll.start();
    // The view command runs the dialog modally, so the test only continues through the timer
    // above.
    rig.window->commands().action(shell::ui::Command::DatabaseView)->trigger();
    ASSERT_TRUE(waitUntil([&] { return chosen; }));
    recorders::ui::RecorderWindows& windows = rig.window->recorderWindows();
    // The recorder window fills in the background, so the test waits until its store holds at
    // least 600 rows.
    ASSERT_TRUE(waitUntil([&] {
        return windows.count() == 1 && windows.windows()[0]->model().store().rows() >= 600;
    }));
    const recorders::RecorderModel& model = windows.windows()[0]->model();
    ASSERT_EQ(model.rowCount(), 2);
    // The second row is sensor 1.2, the one with the missing value.
    EXPECT_EQ(model.rows()[1].address, QStringLiteral("1.2"));
    EXPECT_EQ(model.store().column(0).pointCount(), 600);
    EXPECT_EQ(model.store().column(1).pointCount(), 599); // 32767 adds no point
    EXPECT_TRUE(windows.windows()[0]->windowTitle().contains(QStringLiteral("Из базы данных")));
}

TEST_F(DatabaseWindows, mergingSavesAddOfBesideTheFirstFileWithItsCompanions)
{
    // Names files are Windows-1251: "Зона".
    const QByteArray first = "1 01.12.2026 0:00:01 ^1.1 20,5 25,0 X \r\n"
                             "2 01.12.2026 0:00:02 ^1.1 20,6 25,0 X \r\n";
    // day.vst with its .nm and .ini companions, plus a one-line next.vst.
    for (const auto& [name, bytes] :
         {std::pair{"day.vst", first},
          std::pair{"day.nm", QByteArray("1.1/\xC7\xEE\xED\xE0/C\r\n")},
          std::pair{"day.ini", QByteArray("[view]\r\n")},
          std::pair{"next.vst", QByteArray("1 02.12.2026 0:00:01 ^1.1 21,0 25,0 X \r\n")}}) {
        QFile out(path(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    core::Lang lang;
    // Files are picked in the order day, next, day; the callback pops one per addFile.
    std::deque<QString> chosen{path("day.vst"), path("next.vst"), path("day.vst")};
    recorders::ui::MergeDialog dialog(
        lang, asker, path(""), [&](QWidget*, const QString&, const QString&, const QString&) {
            std::optional<QString> next = chosen.front();
            chosen.pop_front();
            return next;
        });
    // Button2 stays disabled while no file has been added.
    EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("Button2"))->isEnabled());
    // Three adds: 2 + 1 + 2 = 5 lines.
    for (int i = 0; i < 3; ++i)
        dialog.addFile();
    // A file merged twice gives its lines twice.
    EXPECT_EQ(dialog.statusText(), QStringLiteral("Файлов - 3; Строк - 5"));
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("Button1"))->text(),
              QStringLiteral("Добавить файл"));
    // saveTotal writes next to the first file, under that file's name prefixed with Add_of_.
    dialog.saveTotal();
    EXPECT_EQ(dialog.statusText(), QStringLiteral("Все сохранено в Add_of_day.vst"));
    EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("OKBtn"))->isEnabled());
    QFile merged(path("Add_of_day.vst"));
    ASSERT_TRUE(merged.open(QIODevice::ReadOnly));
    // A byte-for-byte join in the order the files were added, CRLF endings kept.
    EXPECT_EQ(merged.readAll(), first + "1 02.12.2026 0:00:01 ^1.1 21,0 25,0 X \r\n" + first);
    // Companion files exist under the new base name too.
    EXPECT_TRUE(QFile::exists(path("Add_of_day.nm")));
    EXPECT_TRUE(QFile::exists(path("Add_of_day.ini")));
    ASSERT_EQ(dialog.merge().rows().size(), 1u);
    // One row, its caption taken from the names file.
    EXPECT_EQ(dialog.merge().rows()[0].caption, QStringLiteral("Зона"));
}

} // namespace
} // namespace vostrand::testing
