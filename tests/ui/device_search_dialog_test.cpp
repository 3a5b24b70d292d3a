/*
 * Drives the device search dialog against a simulated network of three instruments on a
 * pseudo-terminal, with the shared fixture's acquisition thread running the station. Each test
 * builds the dialog pointed at the simulator's port with RTU framing and starts a search. It then
 * stops the search part way, cancels it, or lets it fail on a port that does not exist. Results
 * are read from the dialog's named child widgets, the acquisition thread's snapshot, and the
 * configuration file as the next start would load it.
 */
#include "device_dialog_fixture.h"
#include "devices/ui/device_search_dialog.h"
#include "sim/simulator.h"
#include "sim/simulator_host.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

namespace vostrand::devices::ui {
namespace {

using testing::DeviceDialogFixture;
using State = DeviceSearchDialog::State;

// Finds a child widget by its object name; when it is missing, a non-fatal failure naming it is
// recorded and null is returned.
template <typename T> T* child(QObject& dialog, const char* name)
{
    T* found = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Instruments at 1 and 5 and a far one at 45 on a pty; the shortest reply time-out.
class DeviceSearchDialogTest : public DeviceDialogFixture
{
protected:
    void SetUp() override
    {
        DeviceDialogFixture::SetUp();
        // Addresses 1, 5 and 45 get 3, 10 and 1 channels. The model name carries the channel
        // count, so address 5 is listed as "ТК-10".
        for (const auto& [address, channels] : {std::pair{1, 3}, {5, 10}, {45, 1}}) {
            sim::InstrumentConfig config;
            config.address = address;
            config.model = QStringLiteral("ТК-%1").arg(channels);
            config.channels.resize(static_cast<std::size_t>(channels));
            // The call gives back nothing on success; anything else stops the set-up.
            ASSERT_FALSE(m_simulator.addInstrument(config));
        }
        sim::EndpointSpec pty;
        pty.kind = sim::EndpointSpec::Kind::Pty;
        pty.link = m_folder.filePath(QStringLiteral("ttySIM0"));
        // An empty result means the pty is up; otherwise its message is printed with the failure.
        const auto failed = m_host.start({pty});
        ASSERT_FALSE(failed) << failed->toStdString();
        // A 100 reply time-out and 15 after each reply keep a sweep over many silent addresses
        // within the tests' waits.
        startStation([](core::Station& station) {
            station.settings().set(core::SettingKey::ReplyTimeout, 100);
            station.settings().set(core::SettingKey::DelayAfterReply, 15);
        });
    }

    // The simulator and its host are this class's members, so they are destroyed before the
    // fixture's thread. Resetting the thread here stops it while the port it talks to still
    // exists.
    void TearDown() override { m_acquisition.reset(); }

    std::unique_ptr<DeviceSearchDialog> makeDialog()
    {
        auto dialog =
            std::make_unique<DeviceSearchDialog>(acquisition(), m_lang, m_asker, context());
        child<QComboBox>(*dialog, "Combo1")->setEditText(m_host.endpoints().front().link);
        // The saved Scan_IP_protocol of 1 checked in the first test follows from this choice.
        child<QComboBox>(*dialog, "TntComboBox1")->setCurrentIndex(1); // RTU: one time-out
        return dialog;
    }

    sim::Simulator m_simulator;
    sim::SimulatorHost m_host{m_simulator};
};

// Progress is stopped once it passes 40, after addresses 1 and 5 have answered but before 45 is
// reached. The list keeps both finds, and OK takes them into the tables and the file.
TEST_F(DeviceSearchDialogTest, stopAtFortyKeepsTheFoundAndOkTakesThemIn)
{
    const auto dialog = makeDialog();
    auto* list = child<QTreeWidget>(*dialog, "TntListView1");
    auto* progress = child<QProgressBar>(*dialog, "ProgressBar1");
    auto* ok = child<QPushButton>(*dialog, "OKBtn");
    EXPECT_FALSE(ok->isVisibleTo(dialog.get()));

    dialog->startSearch();
    EXPECT_EQ(dialog->state(), State::Searching);
    EXPECT_TRUE(child<QPushButton>(*dialog, "SpeedButton16G")->isEnabled());
    // Found instruments show while the search goes on.
    ASSERT_TRUE(waitFor([&] { return list->topLevelItemCount() == 2; }, 20000));
    // Both instruments are listed before progress reaches 40, so rows appear during the search and
    // not only at its end.
    EXPECT_LT(progress->value(), 40);
    ASSERT_TRUE(waitFor([&] { return progress->value() >= 40; }, 20000));
    dialog->stopSearch(); // "Закончить"
    ASSERT_TRUE(waitFor([&] { return dialog->state() == State::Idle; }));
    // The stop takes effect after at most the exchange in progress, so progress ends below 43.
    EXPECT_LT(progress->value(), 43) << "stopped within an exchange";

    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("ТК-10"));
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("5  (05h)"));
    EXPECT_EQ(list->topLevelItem(1)->text(3), QStringLiteral("Modbus RTU"));
    // The 13 sensors are the 3 channels at address 1 plus the 10 at address 5.
    EXPECT_EQ(child<QLabel>(*dialog, "TntLabel2")->text(),
              QStringLiteral("Приборы 2   Датчиков 13"));
    EXPECT_TRUE(
        child<QLabel>(*dialog, "TntLabel1")->text().startsWith(QStringLiteral("Сеть исследована")));
    EXPECT_EQ(child<QPushButton>(*dialog, "SpeedButton21")->text(), QStringLiteral("Начать поиск"));
    ASSERT_TRUE(ok->isVisibleTo(dialog.get()));

    // Accepting hands the found devices to the acquisition thread; its snapshot and the saved file
    // are checked after the result is set.
    dialog->accept();
    ASSERT_TRUE(waitFor([&] { return dialog->result() == QDialog::Accepted; }));
    const auto tables = snapshot();
    ASSERT_EQ(tables->devices.Devcount(), 2);
    EXPECT_EQ(tables->sensors.SensCount(), 13);
    EXPECT_EQ(tables->sensors.at(0).Name, QStringLiteral("Датчик 1.1"));
    const auto saved = savedStation();
    EXPECT_EQ(saved->devices().Devcount(), 2);
    EXPECT_EQ(saved->scan().Scan_IP_protocol, 1) << "the framing is remembered";
    EXPECT_GE(saved->scan().Scan_COM_rate, 0);
}

// Cancels after the first find. The 300 ms pause gives any queued change time to reach the thread,
// so a count of zero shows nothing was applied.
TEST_F(DeviceSearchDialogTest, cancelDuringTheSearchChangesNothing)
{
    const auto dialog = makeDialog();
    dialog->startSearch();
    ASSERT_TRUE(waitFor(
        [&] { return child<QTreeWidget>(*dialog, "TntListView1")->topLevelItemCount() == 1; }));
    dialog->reject();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    QThread::msleep(300);
    EXPECT_EQ(snapshot()->devices.Devcount(), 0);
}

// The path is in the temporary folder but was never created. The asker gets exactly one message
// naming it, and the dialog goes back to idle without offering OK.
TEST_F(DeviceSearchDialogTest, aPortThatWillNotOpenIsToldAndNothingRuns)
{
    const auto dialog = makeDialog();
    const QString dead = m_folder.filePath(QStringLiteral("none"));
    child<QComboBox>(*dialog, "Combo1")->setEditText(dead);
    dialog->startSearch();
    ASSERT_TRUE(waitFor([&] { return dialog->state() == State::Idle; }));
    ASSERT_EQ(m_asker.asked.size(), 1u);
    EXPECT_EQ(m_asker.asked[0].text,
              QStringLiteral("Порт ") + dead + QStringLiteral(" не открывается: нет такого порта"));
    EXPECT_FALSE(child<QPushButton>(*dialog, "OKBtn")->isVisibleTo(dialog.get()));
}

} // namespace
} // namespace vostrand::devices::ui
