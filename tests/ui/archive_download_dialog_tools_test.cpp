/*
 * Tests the dialog's side tools against three devices on one line. The third list column shows
 * each clock's status when CorrectDeviceClocks is set, and each device's protocol when it is not.
 * The EditStartTime action needs a selected device, the help text names the Archives folder, the
 * listing view repeats the log file, and texts follow the chosen language. Each test calls `start`
 * after `SetUp` to choose the clock setting, and `makeDialog` sets `m_clocksChecked` on
 * `clockCheckFinished`.
 */
#include "archive_dialog_fixture.h"
#include "archives/ui/archive_download_dialog.h"
#include "core/text_codec.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace vostrand::archives::ui {
namespace {

using testing::ArchiveDialogFixture;
using testing::kArchiveStart;

// On one pty (RTU): address 5 with an archive and a clock a minute behind, address 6 with a
// right clock, and address 7 that nobody answers.
class ArchiveDownloadDialogTools : public ArchiveDialogFixture
{
protected:
    void SetUp() override
    {
        ArchiveDialogFixture::SetUp();
        // Each device has one file of 100 records, 10 s apart. Address 7 gets no instrument, so it
        // never answers.
        sim::InstrumentConfig behind = archived(5, 1, 100, 10000);
        behind.clockOffsetSeconds = -60;
        ASSERT_FALSE(m_simulator.addInstrument(behind));
        ASSERT_FALSE(m_simulator.addInstrument(archived(6, 1, 100, 10000)));
        startLine();
    }

    void start(bool correctClocks)
    {
        startDevices({5, 6, 7}, [correctClocks](core::Station& station) {
            station.settings().set(core::SettingKey::CorrectDeviceClocks, correctClocks);
        });
    }

    std::unique_ptr<ArchiveDownloadDialog> makeDialog()
    {
        auto dialog = std::make_unique<ArchiveDownloadDialog>(
            acquisition(), m_lang, context(), [](const ArchiveDownloadResult&, int) {});
        QObject::connect(dialog.get(), &ArchiveDownloadDialog::clockCheckFinished,
                         [this] { m_clocksChecked = true; });
        return dialog;
    }

    // Returns the header text first, then the text of each row in that column.
    QStringList column(ArchiveDownloadDialog& dialog, int index)
    {
        auto* list = dialog.findChild<QTreeWidget*>("TntListView1");
        QStringList texts{list->headerItem()->text(index)};
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            texts << list->topLevelItem(row)->text(index);
        return texts;
    }

    bool m_clocksChecked = false;
};

TEST_F(ArchiveDownloadDialogTools, withClockSynchronisationTheThirdColumnTellsEachClock)
{
    start(true);
    auto dialog = makeDialog();
    ASSERT_TRUE(waitFor([this] { return m_clocksChecked; }));
    const QStringList texts = column(*dialog, 2);
    ASSERT_EQ(texts.size(), 4);
    EXPECT_EQ(texts[0], QStringLiteral("синхронизация"));
    // The correction is allowed one second of slack around the 60 s offset.
    EXPECT_TRUE(texts[1] == " коррекция 60 c" || texts[1] == " коррекция 61 c")
        << texts[1].toStdString();
    EXPECT_EQ(texts[2], QStringLiteral(" часы точны"));
    EXPECT_EQ(texts[3], QStringLiteral(" нет связи ?"));
    EXPECT_EQ(column(*dialog, 1).mid(1), (QStringList{"5", "6", "7"}));

    // Corrected: a second opening finds the clock right.
    m_clocksChecked = false;
    // The first dialog corrected device 5's clock, so a new dialog finds it right.
    auto again = makeDialog();
    ASSERT_TRUE(waitFor([this] { return m_clocksChecked; }));
    EXPECT_EQ(column(*again, 2)[1], QStringLiteral(" часы точны"));
}

TEST_F(ArchiveDownloadDialogTools, withoutClockSynchronisationTheColumnShowsProtocols)
{
    start(false);
    auto dialog = makeDialog();
    EXPECT_EQ(column(*dialog, 2),
              (QStringList{"протокол", "Modbus-RTU", "Modbus-RTU", "Modbus-RTU"}));
    EXPECT_FALSE(m_clocksChecked);
}

TEST_F(ArchiveDownloadDialogTools, startTimeMenuNeedsADeviceAndHelpNamesTheFolder)
{
    start(false);
    auto dialog = makeDialog();
    auto* list = dialog->findChild<QTreeWidget*>("TntListView1");
    EXPECT_EQ(list->contextMenuPolicy(), Qt::ActionsContextMenu);
    auto* editStart = dialog->findChild<QAction*>("EditStartTime");
    ASSERT_TRUE(editStart);
    EXPECT_EQ(editStart->text(), QStringLiteral("Править время начала"));
    ASSERT_TRUE(list->actions().contains(editStart));

    // With no device selected, the action only shows a message.
    editStart->trigger();
    ASSERT_EQ(m_asker.asked.size(), 1u);
    EXPECT_EQ(m_asker.asked[0].text, QStringLiteral("Сначала выберите прибор"));

    std::optional<bool> present;
    QObject::connect(dialog.get(), &ArchiveDownloadDialog::archiveChecked,
                     [&present](bool value) { present = value; });
    // Shown and active, the list takes the focus and makes its first row current.
    dialog->show();
    // The dialog is shown and activated so that the list can take focus and make its first row
    // current.
    QApplication::setActiveWindow(dialog.get());
    dialog->selectDevice(0);
    ASSERT_TRUE(waitFor([&] { return present.has_value(); }));
    editStart->trigger();
    // Once a device is selected, no new question is asked; focus moves to DateTimePicker4 instead.
    EXPECT_EQ(m_asker.asked.size(), 1u);
    auto* from = dialog->findChild<QDateTimeEdit*>("DateTimePicker4");
    EXPECT_TRUE(waitFor([from] { return from->hasFocus(); }, 1000));

    // The help text separates lines with \r and gives the Archives path with native separators.
    dialog->findChild<QPushButton*>("HelpButton")->click();
    ASSERT_EQ(m_asker.asked.size(), 2u);
    const QString help = m_asker.asked[1].text;
    EXPECT_TRUE(help.startsWith("Здесь можно:\r\r1. Выбрать прибор и скопировать интервал из его "
                                "архива.\r   Копия архива в виде VSA и(или) VST файла(ов)\r   "
                                "сохраняется в папке " +
                                QDir::toNativeSeparators(m_folder.filePath("Archives"))))
        << help.toStdString();
    EXPECT_TRUE(help.contains("2. Подкачать в базу"));
}

TEST_F(ArchiveDownloadDialogTools, listingIsShownInTheDialogAsItIsWritten)
{
    start(false);
    auto dialog = makeDialog();
    auto* view = dialog->findChild<QPlainTextEdit*>("ListingView");
    ASSERT_TRUE(view);
    dialog->show();
    EXPECT_FALSE(view->isVisible());
    // The listing view stays hidden until CheckBoxView is checked.
    dialog->findChild<QCheckBox*>("CheckBoxView")->setChecked(true);
    EXPECT_TRUE(view->isVisible());

    std::optional<bool> present;
    QObject::connect(dialog.get(), &ArchiveDownloadDialog::archiveChecked,
                     [&present](bool value) { present = value; });
    dialog->selectDevice(0);
    ASSERT_TRUE(waitFor([&] { return present.has_value(); }));
    ASSERT_TRUE(*present);
    dialog->findChild<QDateTimeEdit*>("DateTimePicker4")->setDateTime(kArchiveStart);
    dialog->findChild<QDateTimeEdit*>("DateTimePicker3")->setDateTime(kArchiveStart.addSecs(300));
    bool finished = false;
    QObject::connect(dialog.get(), &ArchiveDownloadDialog::downloadFinished,
                     [&finished] { finished = true; });
    dialog->accept();
    ASSERT_TRUE(waitFor([&] { return finished; }));
    const QStringList shown = view->toPlainText().split('\n');
    ASSERT_GT(shown.size(), 5);
    EXPECT_EQ(shown[1], QStringLiteral("ТК-5"));
    EXPECT_TRUE(shown.contains(QStringLiteral("Конец загрузки:")));
    // The same lines as the log file.
    const QStringList log =
        core::TextCodec::readLines(
            QDir(m_folder.filePath("Archives")).filePath("LogArc ТК-5 5 COM RTU.txt"))
            .lines;
    EXPECT_EQ(shown, log);
}

TEST_F(ArchiveDownloadDialogTools, speaksTheChosenLanguage)
{
    // Language files are loaded from the source tree, and at least one must load for "English" to
    // be found.
    ASSERT_GT(m_lang.loadFolder(QStringLiteral(VOSTRAND_TEST_SOURCE_DIR "/share/lang")), 0);
    ASSERT_TRUE(m_lang.setCurrentIndex(int(m_lang.languageNames().indexOf("English"))));
    start(true);
    auto dialog = makeDialog();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Archives from the devices' internal memory"));
    EXPECT_EQ(dialog->findChild<QCheckBox*>("CheckBoxView")->toolTip(),
              QStringLiteral("show here and write to a log file"));
    ASSERT_TRUE(waitFor([this] { return m_clocksChecked; }));
    const QStringList texts = column(*dialog, 2);
    EXPECT_EQ(texts[0], QStringLiteral("clock"));
    // The prefix " corrected by 6" accepts both 60 and 61 seconds.
    EXPECT_TRUE(texts[1].startsWith(" corrected by 6") && texts[1].endsWith(" s"))
        << texts[1].toStdString();
    EXPECT_EQ(texts[2], QStringLiteral(" clock is right"));
}

} // namespace
} // namespace vostrand::archives::ui
