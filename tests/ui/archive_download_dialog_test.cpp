/*
 * Tests downloads from a simulated archive instrument through the archive download dialog.
 * `checkArchive` selects a device and waits for `archiveChecked`, and the two DateTimePickers set
 * the interval. `accept` starts the download and disables the list until `downloadFinished`. The
 * hand-over callback records the written archive's path and the device's index. Device 6 is the
 * same instrument with its archive removed and descriptor support 0xF000, so its check reports no
 * archive.
 */
#include "archive_dialog_fixture.h"
#include "archives/ui/archive_download_dialog.h"
#include "core/date_time.h"

#include <QDateTimeEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace vostrand::archives::ui {
namespace {

using testing::ArchiveDialogFixture;
using testing::kArchiveStart;

// An instrument with a long archive on a pty (RTU), and one without an archive.
class ArchiveDownloadDialogTest : public ArchiveDialogFixture
{
protected:
    void SetUp() override
    {
        ArchiveDialogFixture::SetUp();
        // Device 5 has three files of 3000 records, 1000 ms apart.
        ASSERT_FALSE(m_simulator.addInstrument(archived(5, 3, 3000, 1000)));
        sim::InstrumentConfig plain = archived(6, 3, 3000, 1000);
        plain.archive.reset();
        plain.descriptorSupport = 0xF000;
        ASSERT_FALSE(m_simulator.addInstrument(plain));
        startLine();
        // `startLine` fails through a fatal assertion, so returning here keeps devices from being
        // started on a line that never opened.
        if (HasFatalFailure())
            return;
        startDevices({5, 6});
    }

    std::unique_ptr<ArchiveDownloadDialog> makeDialog()
    {
        return std::make_unique<ArchiveDownloadDialog>(
            acquisition(), m_lang, context(),
            [this](const ArchiveDownloadResult& result, int index) {
                m_handedOver = result.archivePath;
                m_handedIndex = index;
            });
    }

    bool checkArchive(ArchiveDownloadDialog& dialog, int index)
    {
        std::optional<bool> present;
        QObject::connect(&dialog, &ArchiveDownloadDialog::archiveChecked,
                         [&present](bool value) { present = value; });
        dialog.selectDevice(index);
        EXPECT_TRUE(waitFor([&] { return present.has_value(); }));
        return present.value_or(false);
    }

    QString m_handedOver;
    int m_handedIndex = -1;
};

TEST_F(ArchiveDownloadDialogTest, okDownloadsTheIntervalAndHandsTheArchiveOver)
{
    auto dialog = makeDialog();
    // Index 1 is device 6, the one set up without an archive.
    EXPECT_FALSE(checkArchive(*dialog, 1)) << "no file archive behind 0x013F";
    ASSERT_TRUE(checkArchive(*dialog, 0));
    dialog->findChild<QDateTimeEdit*>("DateTimePicker4")->setDateTime(kArchiveStart.addSecs(60));
    dialog->findChild<QDateTimeEdit*>("DateTimePicker3")->setDateTime(kArchiveStart.addSecs(180));
    bool finished = false;
    QObject::connect(dialog.get(), &ArchiveDownloadDialog::downloadFinished,
                     [&finished] { finished = true; });
    dialog->accept();
    EXPECT_TRUE(dialog->downloading());
    EXPECT_FALSE(dialog->findChild<QTreeWidget*>("TntListView1")->isEnabled());
    ASSERT_TRUE(waitFor([&] { return finished; }));
    EXPECT_EQ(m_handedIndex, 0);
    // The file name is built from the address, the device name and the interval's start, which is
    // 60 s after 10:00.
    EXPECT_TRUE(m_handedOver.endsWith("Ar_adr_5_ТК-5 01.03.26 10_01.vsa"))
        << m_handedOver.toStdString();
    // The device keeps the interval for the next time.
    ASSERT_TRUE(waitFor([&] {
        // The device record stores the interval's start as days, converted through
        // `DateTime::toDays`.
        return snapshot()->devices.at(0).lti == core::DateTime::toDays(kArchiveStart.addSecs(60));
    }));
}

TEST_F(ArchiveDownloadDialogTest, abortStopsTheDownloadAndKeepsTheDialogUsable)
{
    auto dialog = makeDialog();
    ASSERT_TRUE(checkArchive(*dialog, 0));
    dialog->findChild<QDateTimeEdit*>("DateTimePicker4")->setDateTime(kArchiveStart);
    // A full day of records keeps the download running long enough for the abort button to act.
    dialog->findChild<QDateTimeEdit*>("DateTimePicker3")->setDateTime(kArchiveStart.addDays(1));
    bool finished = false;
    QObject::connect(dialog.get(), &ArchiveDownloadDialog::downloadFinished,
                     [&finished] { finished = true; });
    dialog->accept();
    auto* abort = dialog->findChild<QPushButton*>("SpeedButton27G");
    // The abort button is shown while a download runs. The wait also accepts an already finished
    // download, so it cannot hang.
    ASSERT_TRUE(waitFor([&] { return abort->isVisible() || finished; }));
    abort->click();
    ASSERT_TRUE(waitFor([&] { return finished; }, 3000));
    EXPECT_FALSE(dialog->downloading());
    EXPECT_TRUE(dialog->findChild<QTreeWidget*>("TntListView1")->isEnabled());
}

} // namespace
} // namespace vostrand::archives::ui
