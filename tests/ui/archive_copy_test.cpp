#include "archives/ui/archive_fragment_dialog.h"
#include "archives/ui/usb_copy_command.h"
#include "main_window_fixture.h"
#include "recorders/ui/recorder_window.h"
#include "recorders/ui/recorder_windows.h"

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
    const ArchiveReader reader(TextArchive::parse(kArchive), {}, "/usb/a.vsa", "/data", {});
    archives::ui::ArchiveFragmentDialog dialog(reader, lang);
    EXPECT_EQ(dialog.objectName(), "TOKRightDlg8");
    EXPECT_EQ(dialog.windowTitle(), "a.vsa - копия архива из ");
    ASSERT_EQ(dialog.list()->topLevelItemCount(), 3);
    EXPECT_EQ(dialog.list()->topLevelItem(0)->text(3), "1  Sig,SP");
    EXPECT_EQ(dialog.list()->topLevelItem(0)->text(5), "включение питания");
    EXPECT_EQ(dialog.choicePanel()->text(), "Выбор 3 из 3");
    EXPECT_TRUE(dialog.separateBox()->isChecked());
    EXPECT_FALSE(dialog.openBox()->isEnabled());

    dialog.markingBox()->setCurrentIndex(int(archives::MarkingMode::Day));
    dialog.list()->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(dialog.choice().marked, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(dialog.list()->topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(dialog.choicePanel()->text(), "Выбор 1 из 3");

    dialog.mergeBox()->setChecked(true);
    EXPECT_TRUE(dialog.openBox()->isChecked());
    EXPECT_TRUE(dialog.openBox()->isEnabled());
    EXPECT_FALSE(dialog.separateBox()->isChecked());
    EXPECT_TRUE(dialog.folderPanel()->text().endsWith("a.vst"));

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
    EXPECT_EQ(readFileBytes(std::filesystem::path(merged.toStdString())).substr(0, 32),
              "1 10.12.2026 9:00:00 ^5.1 2,350E");
    bool mergedShown = false;
    for (auto* window : windows.windows())
        mergedShown |= window->windowTitle().endsWith("copy.vst");
    EXPECT_TRUE(mergedShown);
    EXPECT_TRUE(asker.asked.empty());
}

} // namespace
} // namespace vostrand::testing
