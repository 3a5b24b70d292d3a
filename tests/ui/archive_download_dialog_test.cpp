#include "archives/ui/archive_download_dialog.h"
#include "core/date_time.h"
#include "device_dialog_fixture.h"
#include "sim/simulator.h"
#include "sim/simulator_host.h"

#include <QDateTimeEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace vostrand::archives::ui {
namespace {

using testing::DeviceDialogFixture;

const QDateTime kArchiveStart(QDate(2026, 3, 1), QTime(10, 0));

// An instrument with a long archive on a pty (RTU), and one without an archive.
class ArchiveDownloadDialogTest : public DeviceDialogFixture
{
protected:
    void SetUp() override
    {
        DeviceDialogFixture::SetUp();
        sim::InstrumentConfig archived;
        archived.address = 5;
        archived.model = QStringLiteral("ТК-2");
        archived.channels.resize(2);
        archived.descriptorSupport = 0xF001;
        sim::ArchiveConfig archive;
        archive.start = kArchiveStart;
        archive.files = 3;
        archive.recordsPerFile = 3000;
        archive.stepMs = 1000;
        archived.archive = archive;
        sim::InstrumentConfig plain = archived;
        plain.address = 6;
        plain.archive.reset();
        plain.descriptorSupport = 0xF000;
        ASSERT_FALSE(m_simulator.addInstrument(archived));
        ASSERT_FALSE(m_simulator.addInstrument(plain));
        sim::EndpointSpec pty;
        pty.kind = sim::EndpointSpec::Kind::Pty;
        pty.link = m_folder.filePath(QStringLiteral("ttySIM0"));
        ASSERT_FALSE(m_host.start({pty}));
        const QString line = pty.link;
        startStation([line](core::Station& station) {
            station.settings().set(core::SettingKey::ReplyTimeout, 100);
            station.settings().set(core::SettingKey::DelayAfterReply, 0);
            for (const int address : {5, 6}) {
                core::DeviceRecord device;
                device.Name = QStringLiteral("ТК-%1").arg(address);
                device.NetAdress = QStringLiteral("0%1").arg(address);
                device.Canals = 2;
                device.Modbus = 1;
                device.Port = line;
                device.BaudRate = QStringLiteral("115200");
                station.devices().append(device);
            }
        });
    }

    void TearDown() override
    {
        m_acquisition.reset();
        m_host.stop();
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

    sim::Simulator m_simulator;
    sim::SimulatorHost m_host{m_simulator};
    QString m_handedOver;
    int m_handedIndex = -1;
};

TEST_F(ArchiveDownloadDialogTest, okDownloadsTheIntervalAndHandsTheArchiveOver)
{
    auto dialog = makeDialog();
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
    EXPECT_TRUE(m_handedOver.endsWith("Ar_adr_5_ТК-5 01.03.26 10_01.vsa"))
        << m_handedOver.toStdString();
    // The device keeps the interval for the next time.
    ASSERT_TRUE(waitFor([&] {
        return snapshot()->devices.at(0).lti == core::DateTime::toDays(kArchiveStart.addSecs(60));
    }));
}

TEST_F(ArchiveDownloadDialogTest, abortStopsTheDownloadAndKeepsTheDialogUsable)
{
    auto dialog = makeDialog();
    ASSERT_TRUE(checkArchive(*dialog, 0));
    dialog->findChild<QDateTimeEdit*>("DateTimePicker4")->setDateTime(kArchiveStart);
    dialog->findChild<QDateTimeEdit*>("DateTimePicker3")->setDateTime(kArchiveStart.addDays(1));
    bool finished = false;
    QObject::connect(dialog.get(), &ArchiveDownloadDialog::downloadFinished,
                     [&finished] { finished = true; });
    dialog->accept();
    auto* abort = dialog->findChild<QPushButton*>("SpeedButton27G");
    ASSERT_TRUE(waitFor([&] { return abort->isVisible() || finished; }));
    abort->click();
    ASSERT_TRUE(waitFor([&] { return finished; }, 3000));
    EXPECT_FALSE(dialog->downloading());
    EXPECT_TRUE(dialog->findChild<QTreeWidget*>("TntListView1")->isEnabled());
}

} // namespace
} // namespace vostrand::archives::ui
