/*
 * Tests the archive-copy path from reader to recorder windows. An `ArchiveReader` built from
 * archive text feeds the fragment dialog, whose marking mode, boxes and checks form a
 * `ReaderChoice`. The other tests hand a file to the main window's USB copy command, with its
 * fragment chooser replaced by a lambda so no dialog opens. They then poll the recorder windows,
 * the merged .vst under the data folder's Archives, and the questions the asker recorded. Each
 * `WindowRig` test opens a simulated station and asserts `started()` before handing a file over,
 * and `percentArchive` builds one-channel archives of any length.
 */
#include "archives/ui/archive_fragment_dialog.h"
#include "archives/ui/usb_copy_command.h"
#include "main_window_fixture.h"
#include "recorders/ui/recorder_window.h"
#include "recorders/ui/recorder_windows.h"
#include "shell/ui/settings_window.h"

#include <filesystem>
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace vostrand::testing {
namespace {

using archives::ArchiveReader;
using archives::ReaderChoice;
using archives::TextArchive;

// Three fragments: two on 10.12.2026, one on 11.12.2026; one channel, value and setpoint.
const char kArchive[] = "[ARCFILE]\r\n[DEVICE]\r\nadress=05\r\n"
                        "[FILE]\r\nnumber=0001\r\ntime=1A0C0A090000\r\ntimestep=003C\r\n"
                        "arcchannels=0001\r\nrecordsize=0002\r\nevent=01\r\neventtext=\r\n"
                        "descriptor=00000001\r\n[DATA]\r\n00EB00FA00EC00FA\r\n"
                        "[FILE]\r\nnumber=0002\r\ntime=1A0C0A120000\r\ntimestep=003C\r\n"
                        "arcchannels=0001\r\nrecordsize=0002\r\nevent=00\r\neventtext=\r\n"
                        "descriptor=00000001\r\n[DATA]\r\n00ED00FA\r\n"
                        "[FILE]\r\nnumber=0003\r\ntime=1A0C0B000000\r\ntimestep=003C\r\n"
                        "arcchannels=0001\r\nrecordsize=0002\r\nevent=00\r\neventtext=\r\n"
                        "descriptor=00000001\r\n[DATA]\r\n00EE7FFF\r\n";

TEST(ArchiveFragmentDialog, showsTheReadersRulesForMarksAndActions)
{
    core::Lang lang;
    // The window title begins with the file name of the path given here, "a.vsa".
    const ArchiveReader reader(TextArchive::parse(kArchive), {}, "/usb/a.vsa", "/data", {});
    archives::ui::ArchiveFragmentDialog dialog(reader, lang);
    EXPECT_EQ(dialog.objectName(), "TOKRightDlg8");
    EXPECT_EQ(dialog.windowTitle(), "a.vsa - копия архива из ");
    // There is one row per [FILE] section, so three. Only the first fragment has event=01, and its
    // column 5 shows that event as text even though eventtext is empty.
    ASSERT_EQ(dialog.list()->topLevelItemCount(), 3);
    EXPECT_EQ(dialog.list()->topLevelItem(0)->text(3), "1  Sig,SP");
    EXPECT_EQ(dialog.list()->topLevelItem(0)->text(5), "включение питания");
    EXPECT_EQ(dialog.choicePanel()->text(), "Выбор 3 из 3");
    EXPECT_TRUE(dialog.separateBox()->isChecked());
    EXPECT_FALSE(dialog.openBox()->isEnabled());

    // In Day marking, unchecking row 1 also unchecks row 0, because both fragments fall on
    // 10.12.2026. That leaves only row 2 marked, shown as 1 of 3.
    dialog.markingBox()->setCurrentIndex(int(archives::MarkingMode::Day));
    dialog.list()->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(dialog.choice().marked, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(dialog.list()->topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(dialog.choicePanel()->text(), "Выбор 1 из 3");

    // Here merge and separate exclude each other: checking merge clears separate, enables and
    // checks the open box, and points the target at a .vst named after the source.
    dialog.mergeBox()->setChecked(true);
    EXPECT_TRUE(dialog.openBox()->isChecked());
    EXPECT_TRUE(dialog.openBox()->isEnabled());
    EXPECT_FALSE(dialog.separateBox()->isChecked());
    EXPECT_TRUE(dialog.folderPanel()->text().endsWith("a.vst"));

    // With no fragment marked the OK button is disabled, so an empty choice cannot be accepted.
    dialog.allBox()->setChecked(false);
    EXPECT_EQ(dialog.choice().markedCount(), 0);
    EXPECT_FALSE(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
}

TEST(ArchiveCopy, handedOverArchiveIsMergedOpenedAndShownInSeparateViews)
{
    ScriptedAsker asker;
    SimulatedController controller;
    WindowRig rig{asker};
    rig.open(controller.station(rig.dataFolder()));
    ASSERT_TRUE(rig.started());
    writeFileBytes(rig.folder / "copy.vsa", kArchive);
    auto& windows = rig.window->recorderWindows();
    auto& command = rig.window->usbCopyCommand();

    // The lambda stands in for the dialog. It returns the reader's initial choice with both merge
    // and separate turned on, so one hand-over produces both kinds of output.
    command.setFragmentChooser([](const ArchiveReader& reader) {
        ReaderChoice choice = reader.initialChoice();
        choice.setMerge(true);
        choice.separate = true;
        return std::optional(choice);
    });
    rig.window->handOver(QString::fromStdString((rig.folder / "copy.vsa").string()));
    // Three separate views at once, then the merged file of all four records.
    ASSERT_TRUE(waitUntil([&] { return windows.count() == 4; }));
    const QString merged = QDir(rig.dataFolder()).filePath("Archives/copy.vst");
    EXPECT_TRUE(QFile::exists(merged));
    // Only the first 32 bytes are compared, which is enough to show the merged file starts with
    // the first record at 10.12.2026 9:00:00, with a decimal comma.
    EXPECT_EQ(readFileBytes(std::filesystem::path(merged.toStdString())).substr(0, 32),
              "1 10.12.2026 9:00:00 ^5.1 2,350E");
    // The windows' order is not fixed, so every title is scanned for the merged file.
    bool mergedShown = false;
    for (auto* window : windows.windows())
        mergedShown |= window->windowTitle().endsWith("copy.vst");
    EXPECT_TRUE(mergedShown);
    EXPECT_TRUE(asker.asked.empty());
}

// One channel whose unit is "%", with `records` values of 23.5.
std::string percentArchive(int records)
{
    // Every record is the same value, so `records` sets only the archive's length. 400'000 records
    // make a merge long enough to be cancelled while it runs.
    std::string data;
    for (int i = 0; i < records; ++i)
        data += "00EB";
    return "[ARCFILE]\r\n[DEVICE]\r\nadress=05\r\n[FILE]\r\nnumber=0001\r\n"
           "time=1A0C0A090000\r\ntimestep=0001\r\narcchannels=0001\r\nrecordsize=0001\r\n"
           "event=00\r\neventtext=\r\ndescriptor=00010001\r\n[DATA]\r\n" +
           data + "\r\n";
}

// This chooser keeps the reader's initial marks and only turns merging on, so the merged file is
// the single output.
archives::ui::UsbCopyCommand::FragmentChooser mergeOnly()
{
    return [](const ArchiveReader& reader) {
        ReaderChoice choice = reader.initialChoice();
        choice.setMerge(true);
        return std::optional(choice);
    };
}

TEST(ArchiveCopy, tableCsvOpensAViewOfItsFieldsAndWritesItsDataFile)
{
    ScriptedAsker asker;
    SimulatedController controller;
    WindowRig rig{asker};
    rig.open(controller.station(rig.dataFolder()));
    ASSERT_TRUE(rig.started());
    auto& windows = rig.window->recorderWindows();
    const auto folder = rig.folder / "DI_07";
    std::filesystem::create_directories(folder);

    // The hardware reader's own layout chosen as a table: told, no window.
    writeFileBytes(folder / "reader.csv", "01.02.2011;10:00:00;1\r\n01.02.2011;10:00:01;2\r\n");
    // In a DI_07 folder, a date;time;value file named reader.csv is refused with a format error
    // naming the hardware reader's copy. No window opens for it.
    rig.window->handOver(QString::fromStdString((folder / "reader.csv").string()));
    ASSERT_TRUE(waitUntil([&] { return !asker.asked.empty(); }));
    EXPECT_TRUE(asker.asked[0].text.startsWith("Ошибочный формат файла "));
    EXPECT_TRUE(asker.asked[0].text.endsWith("\"Копия архива с аппаратного считывателя\""));
    EXPECT_EQ(windows.count(), 0);
    asker.asked.clear();

    // TntCheckBox4 in the settings window is checked before the second file, and after that this
    // CSV layout is accepted.
    rig.window->settingsWindow()->findChild<QCheckBox*>("TntCheckBox4")->setChecked(true);
    writeFileBytes(folder / "AB123.csv", "01.02 10:00:00;23.5;1\r\n"
                                         "01.02 10:00:00;23.6;2\r\n"
                                         "01.02 12:30:00;24;3\r\n"
                                         "01.02 15:00:00;25;4\r\n");
    // The first two rows share 10:00:00. The two data columns become two model rows, whose
    // addresses join 07 from the folder name with the column number.
    rig.window->handOver(QString::fromStdString((folder / "AB123.csv").string()));
    ASSERT_TRUE(waitUntil([&] {
        return windows.count() == 1 && !windows.isFilling(windows.windows()[0]) &&
               !windows.windows()[0]->model().store().isEmpty();
    }));
    auto* window = windows.windows()[0];
    const auto& model = window->model();
    EXPECT_EQ(window->windowTitle(), "AB123.csv");
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.rows()[1].caption, "Датчик 2");
    EXPECT_EQ(model.rows()[1].address, "07.2");
    EXPECT_EQ(model.style(1).title, "07.2");
    const auto& times = model.store().times();
    ASSERT_EQ(times.size(), 4u);
    // Store times are in days, so multiplying by 86400 gives seconds. Equal times are spread 0.1 s
    // apart so they can be drawn.
    EXPECT_NEAR((times[1] - times[0]) * 86400.0, 0.1, 1e-3) << "equal times drawn 0.1 s apart";
    // The first H hours from the first record.
    EXPECT_DOUBLE_EQ(model.view().timeAxis.min, times[0]);
    // The axis width is timeAxisHours from the settings, converted to days by dividing by 24.
    EXPECT_NEAR(model.view().timeAxis.width(), windows.environment().settings.timeAxisHours / 24.0,
                1e-9);
    // Two gaps of 150 minutes in a row: the file's question, answered No.
    ASSERT_EQ(asker.asked.size(), 1u);
    EXPECT_EQ(asker.asked[0].caption, "Период данных файла превышает Вид->Не соединять..");
    // The data file is written beside the CSV and named from the digits of its name: AB123 gives
    // 123.vst.
    const std::string written = readFileBytes(folder / "123.vst");
    EXPECT_EQ(written.substr(0, 4), ">01 ");
    // In the written file the second record keeps its own 10:00:00, not the drawn offset, and its
    // value uses a decimal comma.
    EXPECT_NE(written.find("\r\n2 01.02.2011 10:00:00 ^01.1 23,6 ^01.2 2\r\n"), std::string::npos);
}

TEST(ArchiveCopy, cancelledMergeLeavesTheOldFileAndOpensNothing)
{
    ScriptedAsker asker;
    SimulatedController controller;
    WindowRig rig{asker};
    rig.open(controller.station(rig.dataFolder()));
    ASSERT_TRUE(rig.started());
    // A small "old" file already sits at the merge target, so the test can check it survives the
    // cancelled merge.
    writeFileBytes(rig.folder / "big.vsa", percentArchive(400'000));
    const QString merged = QDir(rig.dataFolder()).filePath("Archives/big.vst");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(merged).absolutePath()));
    writeFileBytes(std::filesystem::path(merged.toStdString()), "old\r\n");
    auto& command = rig.window->usbCopyCommand();
    command.setFragmentChooser(mergeOnly());
    // The outcome is held by a `shared_ptr` so that the lambda connected to the signal owns its
    // storage.
    auto outcome = std::make_shared<std::optional<archives::ArchiveMerge::Outcome>>();
    QObject::connect(&command, &archives::ui::UsbCopyCommand::merged,
                     [outcome](const archives::ArchiveMerge::Outcome& done) { *outcome = done; });
    rig.window->handOver(QString::fromStdString((rig.folder / "big.vsa").string()));
    // The wait accepts either a running merge or one already finished. If the merge finished
    // first, the `stopped` assertion below reports it.
    ASSERT_TRUE(waitUntil([&] { return command.runningMerges() == 1 || outcome->has_value(); }));
    command.cancelMerges();
    ASSERT_TRUE(waitUntil([&] { return outcome->has_value(); }));
    ASSERT_TRUE((*outcome)->stopped) << "the merge ended before it was cancelled";
    EXPECT_EQ(command.runningMerges(), 0);
    EXPECT_EQ(readFileBytes(std::filesystem::path(merged.toStdString())), "old\r\n");
    // The listing includes hidden files, so it shows that no partial output was left next to the
    // untouched old file.
    EXPECT_EQ(QDir(QFileInfo(merged).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"big.vst"});
    EXPECT_TRUE(rig.window->statusText(core::StatusKind::LinkMessage).contains("прервано"));
    // The predicate is never true, so this only runs the event loop for a while, giving a late
    // window the chance to appear.
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(rig.window->recorderWindows().count(), 0);
}

// The merged view takes "%" from the archive's channel unit as its left axis title. The
// environment and the stored settings keep "°C", so the per-window title is not written back.
TEST(ArchiveCopy, mergedFileOpensWithTheArchivesUnitAsItsLeftAxisTitle)
{
    ScriptedAsker asker;
    SimulatedController controller;
    WindowRig rig{asker};
    rig.open(controller.station(rig.dataFolder()));
    ASSERT_TRUE(rig.started());
    writeFileBytes(rig.folder / "pc.vsa", percentArchive(3));
    auto& windows = rig.window->recorderWindows();
    rig.window->usbCopyCommand().setFragmentChooser(mergeOnly());
    rig.window->handOver(QString::fromStdString((rig.folder / "pc.vsa").string()));
    ASSERT_TRUE(waitUntil([&] {
        return windows.count() == 1 && !windows.isFilling(windows.windows()[0]) &&
               !windows.windows()[0]->model().store().isEmpty();
    }));
    EXPECT_EQ(windows.windows()[0]->windowTitle(), "pc.vst");
    EXPECT_EQ(windows.windows()[0]->model().view().leftAxisTitle, "%");
    EXPECT_EQ(windows.environment().settings.leftAxisTitle, "°C");
    EXPECT_EQ(rig.window->settingsWindow()->settings().value(core::SettingKey::LeftAxisTitle),
              "°C");
}

} // namespace
} // namespace vostrand::testing
