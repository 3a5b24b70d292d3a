// `vostrandnet --start-program`, `--program-status` and the other run verbs against the
// simulator's program runner, with the main window's program status (a polling pass in this
// process, decoded as the main window decodes it) checked against the overview at each point.
#include "acquisition/bus_poll_exchanges.h"
#include "acquisition/poller.h"
#include "acquisition/program_status.h"
#include "comm/bus.h"
#include "comm/serial_transport.h"
#include "comm/tcp_transport.h"
#include "program_run.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QThread>

namespace {

using vostrand::core::LinkProtocol;
using vostrand::core::Station;
using vostrand::testing_support::StationBuilder;
using ProgramRun = vostrand::testing_support::ProgramRunFixture::Run;
namespace acquisition = vostrand::acquisition;

// Ramp to 50 °C at 60 °C/h, hold two hours, stop: at the simulator's 600 × the ramp takes
// 3 s and the hold 12 s.
const QByteArray kRampHoldStop =
    "[count]\r\nstep_count=3\r\n\r\n"
    "[0]\r\nty=0\r\nti_v_n_pw=600\r\ntim=30\r\nt0=0\r\nsp=500\r\nnextif=0\r\n"
    "localpid=0\r\nkp=0\r\nki=0\r\nkd=0\r\nkpw=0\r\n\r\n"
    "[1]\r\nty=1\r\nti_v_n_pw=120\r\ntim=120\r\nt0=30\r\nsp=500\r\nnextif=0\r\n"
    "localpid=0\r\nkp=0\r\nki=0\r\nkd=0\r\nkpw=0\r\n\r\n"
    "[2]\r\nty=3\r\nti_v_n_pw=0\r\ntim=0\r\nt0=150\r\nsp=0\r\nnextif=0\r\n"
    "localpid=0\r\nkp=0\r\nki=0\r\nkd=0\r\nkpw=0\r\n\r\n";

// What the main window shows for a channel after one polling pass.
struct MainWindowStatus
{
    // Taken from the station's device record after the pass, for the first device's channel 1
    // (index 0).
    acquisition::ProgramWords words;
    QString text;     // the SP column
    QString runState; // the tool tip's run state
};

// Each test gets the simulator's device 7 with a time scale of 600, the same device in m_station
// and in the config folder, and the program file "firing.vpg" in the root.
class ProgramRunVerbs : public vostrand::testing_support::ProgramRunFixture
{
protected:
    void SetUp() override
    {
        ProgramRunFixture::SetUp();
        // Each helper's ASSERT returns only from that helper, so SetUp checks for a fatal failure
        // before going on.
        if (HasFatalFailure())
            return;
        startSimulator(QStringLiteral("7:2:regtype=3,config=0xE019,time-scale=600"),
                       QStringLiteral("rtu"));
        if (HasFatalFailure())
            return;
        StationBuilder(m_station)
            .device(simulatedDevice(QStringLiteral("07"), 2, LinkProtocol::ModbusRtu)
                        .named(QStringLiteral("ПР-07"))
                        .with([](vostrand::core::DeviceRecord& device) {
                            device.Regtype = 3;
                            device.Prcount = 20;
                            device.Prtype = 2;
                            device.Sttype = 1;
                        }))
            .sensors();
        // Without this setting, a polling pass would not read the program words that mainWindow
        // decodes.
        m_station.settings().set(vostrand::core::SettingKey::ReadProgramState, true);
        saveConfiguration(m_station, configFolder());
        // --write-program reads the program from this file.
        QFile file(folder(QStringLiteral("firing.vpg")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kRampHoldStop);
    }

    QString configFolder() const { return folder(QStringLiteral("config")); }

    ProgramRun run(const QStringList& arguments)
    {
        return runProgram(QStringList{QStringLiteral("--config-dir"), configFolder(),
                                      QStringLiteral("--locale"), QStringLiteral("ru_RU")} +
                          arguments);
    }

    // Runs `verb` for device 7, channel 1, with any further options in `more`.
    ProgramRun onChannel1(const QString& verb, const QStringList& more = {})
    {
        return run(QStringList{verb, QStringLiteral("7"), QStringLiteral("--channel"),
                               QStringLiteral("1")} +
                   more);
    }

    // One polling pass as the main window runs it, then its decoding of channel 1.
    MainWindowStatus mainWindow()
    {
        // The poller gets this station, a clock and a runner that calls each pass at once. With
        // timer driving off, tick runs one pass on this thread before the words are read from the
        // device record.
        vostrand::comm::Bus bus(std::make_unique<vostrand::comm::SerialTransport>(),
                                std::make_unique<vostrand::comm::TcpTransport>());
        acquisition::BusPollExchanges exchanges(bus, m_station.devices());
        acquisition::Poller poller({m_station,
                                    exchanges,
                                    {},
                                    [] { return QDateTime::currentDateTime(); },
                                    [](std::function<void()> pass) { pass(); },
                                    {}});
        poller.setTimerDriven(false);
        poller.start();
        poller.tick();
        MainWindowStatus status;
        status.words = acquisition::ProgramWords::ofChannel(m_station.devices().at(0), 0);
        status.text = acquisition::ProgramStatus::text(status.words, 0.1, QString());
        status.runState =
            acquisition::ProgramStatus::runStateText(status.words.run, vostrand::core::TextTable());
        return status;
    }

    // The overview's cell of `row` for the one channel printed.
    static QString cell(const QString& overview, const QString& row)
    {
        for (const QString& line : overview.split(QLatin1Char('\n'))) {
            if (line.startsWith(row))
                return line.mid(row.size()).trimmed();
        }
        return {};
    }

    // Both say the same program, run state and step.
    static void expectAgreement(const QString& overview, const MainWindowStatus& main)
    {
        const QString program = cell(overview, QStringLiteral("Программа\t"));
        // The program cell must read as the main window's program number, a space, and its
        // run-state text, as in "1 работает".
        EXPECT_EQ(program, acquisition::ProgramStatus::numberText(main.words.status[0]) +
                               main.runState.trimmed().prepend(QLatin1Char(' ')))
            << overview.toStdString();
        // The step is compared only when the run word is 1 or 2; for any other value the
        // overview's step cell is not checked.
        if (main.words.run == 1 || main.words.run == 2) {
            EXPECT_TRUE(
                cell(overview, QStringLiteral("Шаг\t\t"))
                    .startsWith(acquisition::ProgramStatus::numberText(main.words.status[1]) +
                                QStringLiteral(" из ")))
                << overview.toStdString();
        }
    }

    // The hold's remaining minutes as the overview shows them ("1:55:00").
    static int holdMinutes(const QString& overview)
    {
        // The row without a label, after the heading.
        const QStringList lines = overview.split(QLatin1Char('\n'));
        for (qsizetype index = 1; index < lines.size(); ++index) {
            if (!lines[index].startsWith(QStringLiteral("\t\t")))
                continue;
            const QStringList parts = lines[index].trimmed().split(QLatin1Char(':'));
            return parts.size() == 3 ? parts[0].toInt() * 60 + parts[1].toInt() : -1;
        }
        return -1;
    }

    Station m_station{m_root.path()};
};

TEST_F(ProgramRunVerbs, rampHoldPauseResumeStopAgreeWithTheMainWindow)
{
    const ProgramRun written =
        run({QStringLiteral("--write-program"), folder(QStringLiteral("firing.vpg")),
             QStringLiteral("--device"), QStringLiteral("7"), QStringLiteral("--number"),
             QStringLiteral("1"), QStringLiteral("--all-channels")});
    ASSERT_EQ(written.status, 0) << written.err.toStdString();
    // Pausing fails with code 1 while no program runs.
    EXPECT_EQ(onChannel1(QStringLiteral("--pause-program")).status, 1) << "nothing runs yet";

    const ProgramRun started = onChannel1(QStringLiteral("--start-program"),
                                          {QStringLiteral("--program"), QStringLiteral("1")});
    ASSERT_EQ(started.status, 0) << started.err.toStdString();
    // Every run verb prints the overview, which starts with this heading.
    EXPECT_TRUE(started.out.startsWith(QStringLiteral("\t\tСостояние программ в ПР-07 на ")));
    EXPECT_EQ(cell(started.out, QStringLiteral("Канал\t\t")), QStringLiteral("[ 1 ]"));
    EXPECT_EQ(cell(started.out, QStringLiteral("Программа\t")), QStringLiteral("1 работает"));
    expectAgreement(started.out, mainWindow());

    // The ramp reaches the hold.
    ProgramRun status;
    // Asks up to 30 times, 500 ms apart, until the action cell starts with "Выдержка". At the time
    // scale of 600 the 3 s ramp fits well inside that.
    for (int attempt = 0; attempt < 30; ++attempt) {
        status = run({QStringLiteral("--program-status"), QStringLiteral("7")});
        ASSERT_EQ(status.status, 0) << status.err.toStdString();
        if (cell(status.out, QStringLiteral("Действие  \t")).startsWith(QStringLiteral("Выдержка")))
            break;
        QThread::msleep(500);
    }
    // If the hold was never reached, the last overview is shown.
    ASSERT_TRUE(
        cell(status.out, QStringLiteral("Действие  \t")).startsWith(QStringLiteral("Выдержка")))
        << status.out.toStdString();
    // The step cell runs up to a tab; its first part must say the second of three steps.
    EXPECT_EQ(cell(status.out, QStringLiteral("Шаг\t\t")).section(QLatin1Char('\t'), 0, 0),
              QStringLiteral("2 из 3"));

    const ProgramRun paused = onChannel1(QStringLiteral("--pause-program"));
    ASSERT_EQ(paused.status, 0) << paused.err.toStdString();
    EXPECT_EQ(cell(paused.out, QStringLiteral("Программа\t")), QStringLiteral("1 на паузе"));
    const MainWindowStatus pausedMain = mainWindow();
    expectAgreement(paused.out, pausedMain);
    // The paused main window shows 1 in the third status word.
    EXPECT_EQ(pausedMain.words.status[2], 1);
    // The main window's "Nm" and the overview's time of day say the same remaining hold.
    const int remaining = holdMinutes(paused.out);
    // The main window shows the remaining hold as "Nm" after the step and program. N must equal
    // the overview's hours × 60 + minutes.
    EXPECT_TRUE(pausedMain.text.contains(QStringLiteral("2(Pr1) %1m ").arg(remaining)))
        << pausedMain.text.toStdString() << " / " << remaining;
    QThread::msleep(1500); // 15 simulated minutes: a paused hold does not count down
    const ProgramRun stillPaused = onChannel1(QStringLiteral("--program-status"));
    EXPECT_EQ(holdMinutes(stillPaused.out), remaining) << stillPaused.out.toStdString();

    const ProgramRun resumed = onChannel1(QStringLiteral("--resume-program"));
    ASSERT_EQ(resumed.status, 0) << resumed.err.toStdString();
    EXPECT_EQ(cell(resumed.out, QStringLiteral("Программа\t")), QStringLiteral("1 работает"));
    expectAgreement(resumed.out, mainWindow());
    // Resuming a program that is already running fails with code 1.
    EXPECT_EQ(onChannel1(QStringLiteral("--resume-program")).status, 1) << "it is not paused";

    const ProgramRun stopped = onChannel1(QStringLiteral("--stop-program"));
    ASSERT_EQ(stopped.status, 0) << stopped.err.toStdString();
    EXPECT_EQ(cell(stopped.out, QStringLiteral("Программа\t")), QStringLiteral("1 остановлена"));
    const MainWindowStatus stoppedMain = mainWindow();
    // After the stop, the main window's run word is 0.
    EXPECT_EQ(stoppedMain.words.run, 0);
    expectAgreement(stopped.out, stoppedMain);
}

TEST_F(ProgramRunVerbs, badOptionsAndAnUnsupportedStep)
{
    // Starting without `--program` is an option error, code 2.
    EXPECT_EQ(onChannel1(QStringLiteral("--start-program")).status, 2) << "no --program";
    // Stopping without `--channel` is also an option error, code 2.
    EXPECT_EQ(run({QStringLiteral("--stop-program"), QStringLiteral("7")}).status, 2);
    const ProgramRun step = onChannel1(QStringLiteral("--start-program"),
                                       {QStringLiteral("--program"), QStringLiteral("2"),
                                        QStringLiteral("--step"), QStringLiteral("2")});
    // Program 2 has only one step, so asking for step 2 fails with code 1 and names the step.
    EXPECT_EQ(step.status, 1);
    EXPECT_EQ(step.err.trimmed(), QStringLiteral("Недопустимый шаг 2"))
        << "program 2 is one stop step";
}

} // namespace
