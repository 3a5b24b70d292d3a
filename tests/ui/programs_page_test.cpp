// The programs tab against a simulated program regulator, its jobs run on a Bus of the test's
// own thread and its questions answered from a script.
#include "comm/bus.h"
#include "comm/bus_job.h"
#include "comm/serial_transport.h"
#include "comm/tcp_transport.h"
#include "panel/program_write.h"
#include "panel/ui/profile_chart.h"
#include "panel/ui/programs_page.h"
#include "scripted_asker.h"
#include "sim/sim_command_line.h"
#include "sim/simulator.h"
#include "sim/simulator_host.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTextEdit>
#include <QThread>

namespace vostrand::panel::ui {
namespace {

// Matches the device record's NetAdress "05", so the page's requests reach this simulated
// instrument.
constexpr int kAddress = 5;
constexpr quint16 kRegulatorWord = 0xE001 | (2 << 2) | (1 << 4) | (1 << 6);
// Title passed to setDevice; every recorded question starts with it, as the expected strings below
// show.
const QString kBoxText = QStringLiteral("Печь/05/2");

// Values are in tenths, per the program comment in SetUp. For example, step(Ramp, 600, 1000) is 60
// °C/h towards 100 °C. The casts keep the low 16 bits of each argument.
ProgramStep step(StepAction action, int value, int sp)
{
    ProgramStep made;
    made.ty = quint16(action);
    made.ti_v_n_pw = static_cast<quint16>(value);
    made.sp = static_cast<qint16>(sp);
    return made;
}

class ProgramsPageTest : public ::testing::Test
{
protected:
    // The regulator must be in the simulator before the host starts listening. Port 0 leaves the
    // choice of port to the system, and it is read back from endpoints() into IPPort. Program 1 is
    // written before the page exists, so setDevice finds a stored program on both channels.
    void SetUp() override
    {
        m_regulator.address = kAddress;
        m_regulator.channels.resize(2);
        m_regulator.configurationWord = kRegulatorWord;
        m_regulator.programTimeScale = 100.0;
        // addInstrument and start are expected to return a false value here, taken as no error.
        ASSERT_FALSE(m_simulator.addInstrument(m_regulator));
        QString error;
        const auto listener =
            sim::SimCommandLine::parseListen(QStringLiteral("tcp:127.0.0.1:0:rtu"), error);
        ASSERT_TRUE(listener) << error.toStdString();
        ASSERT_FALSE(m_host.start({*listener}));
        m_device.Name = QStringLiteral("Печь");
        m_device.NetAdress = QStringLiteral("05");
        m_device.Canals = 2;
        m_device.setProtocol(core::LinkProtocol::ModbusRtu);
        m_device.YesRJ45 = true;
        m_device.IP = QStringLiteral("127.0.0.1");
        m_device.IPPort = QString::number(m_host.endpoints().front().port);
        m_device.Regtype = core::DeviceRecord::kProgramRegulator;
        m_device.Prcount = 20;
        m_device.Prtype = 2;
        m_device.Sttype = 1;

        // Program 1: ramp to 100 °C at 60 °C/h, hold 10 hours, stop.
        ProgramWriteRequest write;
        write.device = m_device;
        write.number = 1;
        write.allChannels = true;
        write.program.assign({step(StepAction::Ramp, 600, 1000), step(StepAction::Hold, 600, 1000),
                              step(StepAction::Stop, 0, 0)},
                             QStringLiteral("firing.vpg"));
        // Runs synchronously on the test's own bus, so the program is stored when this line
        // returns.
        ASSERT_TRUE(ProgramWrite(write).run(m_bus).ok());

        // The page's job runner executes each job inline on the test thread and then calls
        // finished. Every page command therefore completes before the call returns, and its
        // results can be checked on the next line.
        m_page = std::make_unique<ProgramsPage>(
            core::TextTable(), core::RegionalFormat::russian(), m_asker,
            [this](std::shared_ptr<comm::BusJob> job, std::function<void()> finished) {
                job->runAlone(m_bus);
                finished();
            });
        m_page->setDevice(&m_device, kBoxText);
    }

    // Counts the write requests the simulated instrument has answered. Tests compare it with a
    // count taken earlier, because SetUp's program write already added to it.
    int writes()
    {
        int count = 0;
        m_simulator.withInstrument(
            kAddress, [&](sim::InstrumentModel& model) { count = model.writesAnswered(); });
        return count;
    }

    QString item(int row) const { return m_page->channelList().item(row)->text(); }

    // Members are destroyed in reverse order, so the page goes first, before the asker and bus it
    // uses. The host is declared after the simulator it refers to.
    sim::InstrumentConfig m_regulator;
    sim::Simulator m_simulator;
    sim::SimulatorHost m_host{m_simulator};
    comm::Bus m_bus{std::make_unique<comm::SerialTransport>(),
                    std::make_unique<comm::TcpTransport>()};
    core::DeviceRecord m_device;
    testing::ScriptedAsker m_asker;
    std::unique_ptr<ProgramsPage> m_page;
};

TEST_F(ProgramsPageTest, startPauseAndTheMenuFollowTheRunState)
{
    // Selecting the device read every channel for the list; the text waits for a click.
    ASSERT_EQ(m_page->channelList().count(), 2);
    EXPECT_EQ(item(1), QStringLiteral("2. Программа 1 остановлена"));
    EXPECT_TRUE(m_page->textArea().toPlainText().isEmpty());
    // Selecting the channel is what fills the text area.
    m_page->selectChannel(0);
    EXPECT_EQ(item(0), QStringLiteral("1. Программа 1 остановлена"));
    EXPECT_TRUE(m_page->textArea().toPlainText().contains(QStringLiteral("Канал\t\t[ 1 ]\t\t\n")))
        << m_page->textArea().toPlainText().toStdString();
    EXPECT_EQ(m_page->startAction().text(), QStringLiteral("Старт"));
    EXPECT_FALSE(m_page->pauseAction().isEnabled());
    EXPECT_TRUE(m_page->selectAction().isEnabled());

    const int before = writes();
    // Step 5 is rejected because the program has only three steps. The recorded step question ends
    // with "|1".
    m_asker.texts = {QStringLiteral("5")};
    m_page->startStop();
    EXPECT_TRUE(m_asker.wasAsked(QStringLiteral("Недопустимый шаг 5")));
    EXPECT_EQ(m_asker.textsAsked.back(),
              kBoxText + QStringLiteral("|Программа 1\r\n\r\nСтарт на канале 1\r\n\r\nС шага|1"));
    std::optional<RunChart> drawn;
    QObject::connect(m_page.get(), &ProgramsPage::programShown,
                     [&drawn](const RunChart& chart) { drawn = chart; });
    // A valid step starts the program and emits programShown with the running chart.
    m_asker.texts = {QStringLiteral("1")};
    m_page->startStop();
    EXPECT_EQ(item(0), QStringLiteral("1. Программа 1 работает"));
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->title, QStringLiteral("Канал 1 программа 1"));
    EXPECT_TRUE(drawn->positionDays && drawn->setpoint && drawn->temperature && drawn->power);
    // The running chart's legend sits below the axes, never over the program's end.
    ProfileChart chart(QStringLiteral("°C"));
    chart.resize(800, 400);
    chart.showRunning(*drawn, core::TextTable());
    chart.replot();
    EXPECT_FALSE(chart.legendCoversPlot());
    EXPECT_EQ(m_page->startAction().text(), QStringLiteral("Стоп"));
    EXPECT_EQ(m_page->pauseAction().text(), QStringLiteral("На паузу"));
    EXPECT_FALSE(m_page->selectAction().isEnabled());
    // Starting is expected to cost exactly three writes on the instrument.
    EXPECT_EQ(writes(), before + 3);

    // No to the pause question sends nothing.
    m_page->pauseResume();
    EXPECT_EQ(m_asker.asked.back().text,
              kBoxText + QStringLiteral("\r\n\r\nНа паузу 1\r\n\r\nНа канале 1"));
    EXPECT_EQ(writes(), before + 3);
    // From here the asker answers Yes, so the second pause request is sent.
    m_asker.answer(QMessageBox::Yes);
    m_page->pauseResume();
    EXPECT_EQ(item(0), QStringLiteral("1. Программа 1 пауза"));
    EXPECT_EQ(m_page->pauseAction().text(), QStringLiteral("Снять с паузы"));
    // Start stays disabled while the program is paused.
    EXPECT_FALSE(m_page->startAction().isEnabled());
}

TEST_F(ProgramsPageTest, aCommandBeforeAnyReadReadsTheChannelFirst)
{
    // The device did not answer when it was selected.
    m_simulator.removeInstrument(kAddress);
    m_page->setDevice(&m_device, kBoxText);
    EXPECT_EQ(item(0), QStringLiteral("1. Канал "));
    ASSERT_FALSE(m_simulator.addInstrument(m_regulator));
    m_asker.texts = {std::nullopt}; // the start step's box cancelled
    // The command first reads the channel, which fills the list item, and then asks for the start
    // step. Cancelling that question means no message box follows.
    m_page->startStop();
    EXPECT_EQ(item(0), QStringLiteral("1. Программа 1 остановлена"));
    ASSERT_EQ(m_asker.textsAsked.size(), 1);
    EXPECT_TRUE(m_asker.asked.empty()) << m_asker.asked.front().text.toStdString();
}

TEST_F(ProgramsPageTest, choosingTheRegulatorShowsEveryChannelOrWhatCouldNotBeRead)
{
    // The third argument asks for the text area to show an overview of every channel.
    m_page->setDevice(&m_device, kBoxText, true);
    const QString overview = m_page->textArea().toPlainText();
    EXPECT_TRUE(overview.contains(QStringLiteral("Состояние программ в Печь")))
        << overview.toStdString();
    EXPECT_TRUE(overview.contains(QStringLiteral("Канал\t\t[ 1 ]\t\t2\t\t")))
        << overview.toStdString();

    // Channel 2's status block is refused.
    m_simulator.removeInstrument(kAddress);
    // The expected message names MStatus0221 for channel 2, so that channel's status block sits
    // 0x400 above the register named.
    sim::InstrumentConfig refusing = m_regulator;
    refusing.absentRegisters = {0x0221 + 0x400};
    ASSERT_FALSE(m_simulator.addInstrument(refusing));
    m_page->setDevice(&m_device, kBoxText, true);
    // Only channel 2's failure appears, and the whole text equals that message.
    EXPECT_EQ(m_page->textArea().toPlainText(),
              QStringLiteral("Канал 2\nне доступна ячейка MStatus0221 (текущий номер программы)"));

    // With no instrument at all, the text starts with the no-connection notice instead of
    // per-channel errors.
    m_simulator.removeInstrument(kAddress);
    m_page->setDevice(&m_device, kBoxText, true);
    EXPECT_TRUE(
        m_page->textArea().toPlainText().startsWith(QStringLiteral("Нет связи. Либо прибор Печь")))
        << m_page->textArea().toPlainText().toStdString();
}

TEST_F(ProgramsPageTest, theWatchReadsEveryChannelAndNeverWrites)
{
    int watching = 0;
    QObject::connect(m_page.get(), &ProgramsPage::watchingChanged, [&watching] { ++watching; });
    const int before = writes();
    // Expected to emit watchingChanged once and hide the command actions.
    m_page->setWatching(true);
    ASSERT_TRUE(m_page->watching());
    ASSERT_EQ(watching, 1);
    EXPECT_FALSE(m_page->startAction().isVisible());
    EXPECT_TRUE(
        m_page->textArea().toPlainText().contains(QStringLiteral("Канал\t\t[ 1 ]\t\t2\t\t")));
    // Pumps events for one watch period plus 500 ms so the watch timer fires at least once,
    // sleeping 20 ms between passes.
    QElapsedTimer tick; // one tick of the watch
    tick.start();
    while (tick.elapsed() < ProgramsPage::kWatchMs + 500) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    EXPECT_EQ(item(1), QStringLiteral("2. Программа 1 остановлена"));
    // The programs were read when the device was selected: nothing is written.
    EXPECT_EQ(writes(), before);
    // While watching, startStop asks nothing and sends nothing.
    m_page->startStop();
    EXPECT_TRUE(m_asker.textsAsked.isEmpty()) << "no command while watching";
    m_page->setWatching(false);
    EXPECT_FALSE(m_page->watching());
    // Turning the watch off emits watchingChanged a second time.
    EXPECT_EQ(watching, 2);
}

} // namespace
} // namespace vostrand::panel::ui
