// The programs tab's commands and refreshes against a simulated program regulator whose
// programs run a thousand times faster than the clock.
#include "panel/program_write.h"
#include "panel/run_command.h"
#include "panel/run_overview.h"
#include "panel/run_refresh.h"
#include "panel_fixture.h"
#include "step_builder.h"

#include <chrono>

#include <QEventLoop>
#include <QTimer>

namespace vostrand::panel {
namespace {

using testing::make;

// Both simulated regulators come from regulator(); the one at kBrokenSensor differs only in its
// address and in its first channel's base value, which instruments() sets.
constexpr int kRegulator = 0x31;
constexpr int kBrokenSensor = 0x32; // the temperature register reads 3260.0 °C: no signal
// Given unchanged to each simulated regulator as its configuration word by regulator().
constexpr quint16 kTwentyPrograms = 0xE001 | (2 << 2) | (1 << 4) | (1 << 6);
constexpr double kTimeScale = 1000.0;

// Starts from the fixture's instrument() for the address and overrides only the configuration word
// and the program time scale.
sim::InstrumentConfig regulator(int address)
{
    sim::InstrumentConfig config = instrument(address);
    config.configurationWord = kTwentyPrograms;
    config.programTimeScale = kTimeScale;
    return config;
}

std::vector<sim::InstrumentConfig> instruments()
{
    sim::InstrumentConfig broken = regulator(kBrokenSensor);
    broken.channels[0].shape.setBase(3260.0);
    return {regulator(kRegulator), broken};
}

class RunCommandTest : public PanelOnSimulator
{
protected:
    RunCommandTest()
        : PanelOnSimulator(instruments())
    {}

    // Builds the panel's record of a regulator with 20 programs. FirstPr is added to the program
    // index on start: in the first test, FirstPr 1 and program 2 leave 3 in the register read at
    // 0x0400 + 0x017B, and step 2 leaves 1 in the register after it.
    core::DeviceRecord regulatorDevice(int address, int firstPr = 0) const
    {
        core::DeviceRecord record = device(address);
        record.Regtype = 3;
        record.Prcount = 20;
        record.Prtype = 2;
        record.Sttype = 1;
        record.FirstPr = static_cast<qint16>(firstPr);
        return record;
    }

    // Reads the register from the model directly rather than over the Bus, so checking a result
    // adds no exchange; a register that gives no value reads as 0xFFFF.
    quint16 registerOf(int address, quint16 reg)
    {
        quint16 value = 0;
        m_lines.simulator().withInstrument(address, [&](sim::InstrumentModel& model) {
            value = model.readRegister(reg, 0.0).value_or(0xFFFF);
        });
        return value;
    }

    // Counts the writes the model answered, so a test can prove that a command wrote nothing or
    // wrote exactly a given number of times.
    int writes(int address)
    {
        int count = 0;
        m_lines.simulator().withInstrument(
            address, [&](sim::InstrumentModel& model) { count = model.writesAnswered(); });
        return count;
    }

    // Runs the command against the fixture's Bus and returns its result; step defaults to 1.
    RunCommandResult command(const core::DeviceRecord& device, RunCommandKind kind, int channel,
                             int program, int step = 1)
    {
        RunCommandRequest request;
        request.device = device;
        request.kind = kind;
        request.channel = channel;
        request.program = program;
        request.step = step;
        return RunCommand(request).run(m_bus);
    }
};

// On the Bus, the wait between the start step and the run state holds the command's job, not
// the Bus: a pass that comes during the wait runs in it, and the run state is written after
// the whole wait.
TEST_F(RunCommandTest, startWritesFirstPrPlusTheProgramAndLetsPassesRunDuringTheWait)
{
    RunCommandRequest request;
    request.device = regulatorDevice(kRegulator, 1);
    request.channel = 1;
    request.program = 2; // "Программа 3"
    request.step = 2;
    // Shared, because the job made from it runs the command while the test still reads
    // waitingUntil() and result() from this same object.
    const auto command = std::make_shared<RunCommand>(request);
    const auto job = RunCommand::makeJob(command);
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> passRan;
    std::optional<Clock::time_point> finished;
    QEventLoop loop;
    QObject::connect(job.get(), &comm::BusJob::finished, [&](comm::BusJob::Outcome) {
        finished = Clock::now();
        loop.quit();
    });
    auto pass = std::make_shared<comm::BusJob>(comm::BusJob::Kind::Pass);
    pass->addStep([&](comm::Bus&) {
        passRan = Clock::now();
        return true;
    });
    // Counts progress reports made while the command is waiting; the first one submits the pass,
    // so the pass is queued only once the wait has begun.
    int stepsInTheWait = 0;
    QObject::connect(job.get(), &comm::BusJob::progress, [&](int, int) {
        if (command->waitingUntil() && ++stepsInTheWait == 1)
            m_bus.submit(pass);
    });
    const auto began = Clock::now();
    m_bus.submit(job);
    // Ten seconds bound the loop; if the job never finishes, the assertion on finished fails
    // instead of the test hanging.
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    loop.exec();

    ASSERT_TRUE(finished.has_value());
    EXPECT_TRUE(command->result().done) << command->result().message.toStdString();
    // One step starts the wait; no step sleeps through slices of it on the Bus thread.
    EXPECT_EQ(stepsInTheWait, 1);
    ASSERT_TRUE(passRan.has_value());
    // The pass ran before kStartWait had gone by, so it ran inside the wait, while the job
    // finished only after the whole wait.
    EXPECT_LT(*passRan - began, RunCommand::kStartWait);
    EXPECT_GE(*finished - began, RunCommand::kStartWait);
    EXPECT_EQ(registerOf(kRegulator, 0x0400 + 0x017B), 3);
    EXPECT_EQ(registerOf(kRegulator, 0x0400 + 0x017C), 1);
}

TEST_F(RunCommandTest, aBrokenSensorRefusesTheSelectionBeforeAnyWrite)
{
    core::DeviceRecord device = regulatorDevice(kBrokenSensor);
    device.registers.set(core::RegisterMap::MTrz0170, 0x0000); // the measured signals
    // Channel index 0 is named channel 1 in the message; the write count of zero shows that the
    // refusal comes before anything is written.
    const RunCommandResult result = command(device, RunCommandKind::Select, 0, 4);
    EXPECT_TRUE(result.refused);
    EXPECT_EQ(result.message, QStringLiteral("Возможно на канале 1 обрыв (нет сигнала T)\r"
                                             "Выбрать для такого канала программу нельзя!"));
    EXPECT_EQ(writes(kBrokenSensor), 0);
}

TEST_F(RunCommandTest, aRefusedProgramNumberNeverWritesTheRunState)
{
    // Program index 25 lies beyond the record's 20 programs. One write still reaches the
    // regulator, yet register 0x0180 stays 0, so the run state is never written.
    const RunCommandResult result =
        command(regulatorDevice(kRegulator), RunCommandKind::Start, 0, 25);
    EXPECT_FALSE(result.done);
    EXPECT_EQ(result.message, QStringLiteral("Ошибка"));
    EXPECT_EQ(writes(kRegulator), 1);
    EXPECT_EQ(registerOf(kRegulator, 0x0180), 0);
}

TEST_F(RunCommandTest, refreshReadsTheRunningProgramAndWritesNothing)
{
    const core::DeviceRecord device = regulatorDevice(kRegulator);
    ProgramWriteRequest write;
    write.device = device;
    write.number = 2;
    // A ramp, a hold and a stop are written as program number 2 to all channels, then channel 1 is
    // started on program index 1, so there is a running program to refresh.
    write.program.assign({make(StepAction::Ramp, 6000, 500), make(StepAction::Hold, 600, 500),
                          make(StepAction::Stop, 0, 0)},
                         QStringLiteral("hold.vpg"));
    write.allChannels = true;
    ASSERT_TRUE(ProgramWrite(write).run(m_bus).ok());
    ASSERT_TRUE(command(device, RunCommandKind::Start, 1, 1).done);

    RunRefreshRequest request;
    request.device = device;
    request.channels.resize(2);
    request.probe = true;
    // Writes are counted before the refresh, so the check below counts only the refresh's own
    // writes.
    const int written = writes(kRegulator);
    const RunRefreshResult refreshed = RunRefresh(request).run(m_bus);
    // Only the program window's selections (number and step indexes of both channels' programs).
    EXPECT_EQ(writes(kRegulator), written + 2 + 4);
    ASSERT_TRUE(refreshed.answered) << refreshed.message.toStdString();
    const ChannelRunStatus& running = refreshed.channels[1];
    EXPECT_EQ(running.runState(), RunState::Running);
    EXPECT_EQ(running.programNumber(), 1);
    EXPECT_EQ(running.program.stepCount(), 3);
    EXPECT_EQ(refreshed.channels[0].runState(), RunState::Stopped);
    // The overview shows channel 0 stopped on program 1 and channel 1 running program 2, one more
    // than the index 1 the start gave and programNumber() returns.
    const QString text =
        RunOverview(core::TextTable(), core::RegionalFormat::russian())
            .text(device.Name, QStringLiteral("0:00:00"), refreshed.channels, std::nullopt, 1);
    EXPECT_TRUE(text.contains(QStringLiteral("Программа\t1 остановлена\t2 работает\t")))
        << text.toStdString();

    // A second refresh reads no program again: the number has not changed.
    request.channels = refreshed.channels;
    // Fed the first refresh's channels and with the probe off, the second refresh knows which
    // program each channel has already read.
    request.probe = false;
    const RunRefreshResult again = RunRefresh(request).run(m_bus);
    EXPECT_EQ(again.exchanges, 2 * 4);
}

TEST_F(RunCommandTest, aDeviceWithoutTheProgramRegistersIsRefusedByTheProbe)
{
    core::DeviceRecord device = regulatorDevice(kRegulator);
    // With the program number register marked absent, the probe refuses the device without a
    // single exchange on the Bus.
    device.registers.set(core::RegisterMap::MPrN017B, core::RegisterMap::kAbsent);
    RunRefreshRequest request;
    request.device = device;
    request.channels.resize(2);
    request.probe = true;
    const RunRefreshResult result = RunRefresh(request).run(m_bus);
    EXPECT_FALSE(result.answered);
    EXPECT_EQ(result.message, QStringLiteral("ТП-49 не поддерживает управление программами"));
    EXPECT_EQ(result.exchanges, 0);
}

} // namespace
} // namespace vostrand::panel
