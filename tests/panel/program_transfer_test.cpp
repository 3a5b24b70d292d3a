/*
 * Runs program writes and reads against simulated instruments over serial and TCP lines, the way
 * the panel does. Each ProgramWrite or ProgramRead becomes a bus job that is stepped until it
 * ends. The fixture builds device records that point at the simulator and looks into the simulated
 * program memory and registers to see what arrived. The instruments differ by configuration word
 * and by fault: one falls silent mid-write, one clamps a setpoint, one refuses constant power.
 * Address 0x30 has no instrument at all. Each ending's result, report text and exchange count are
 * compared.
 */
#include "comm/bus.h"
#include "comm/bus_job.h"
#include "comm/serial_transport.h"
#include "comm/tcp_transport.h"
#include "panel/program_read.h"
#include "panel/program_write.h"
#include "simulated_lines.h"
#include "station_builder.h"
#include "step_builder.h"
#include "test_application.h"

#include <gtest/gtest.h>

namespace vostrand::panel {
namespace {

using testing::make;

using testing_support::LinkCase;
using testing_support::SimulatedLines;

// Addresses also name the devices: ПР-%1 formats them in decimal, so 0x21 appears as ПР-33 and
// 0x30 as ПР-48 in reports.
constexpr int kFourChannels = 0x21; // 20 programs of 20 steps, every step type
constexpr int kEighty = 0x22;       // 80 programs of 10 steps
constexpr int kStopsAtStep7 = 0x23; // answers nothing from the seventh step's index on
constexpr int kClamps = 0x24;       // channel 1's setpoint register keeps at most 50.0 °C
constexpr int kStrict = 0x25;       // refuses constant power (Prtype 0)
// Base of the program window, the registers 160h–16Ah named in the no-link report. The P+n offsets
// in comments count from here.
constexpr quint16 kWindow = 0x0160;

// Regtype 3, valid; Prtype 2 (all actions), Pidtype 1.
constexpr quint16 kTwentyPrograms = 0xE001 | (2 << 2) | (1 << 4) | (1 << 6);
// Adds bit 1 to the twenty-program word; the kEighty instrument carries this word.
constexpr quint16 kEightyPrograms = kTwentyPrograms | 0x0002;

// The model name follows the same ПР-%1 pattern that device() gives the record, so both sides
// agree on the name.
sim::InstrumentConfig regulator(int address, int channels, quint16 word)
{
    sim::InstrumentConfig config;
    config.address = address;
    config.model = QStringLiteral("ПР-%1").arg(address);
    config.channels.resize(static_cast<std::size_t>(channels));
    config.configurationWord = word;
    return config;
}

std::vector<sim::InstrumentConfig> instruments()
{
    sim::InstrumentConfig silent = regulator(kStopsAtStep7, 1, kTwentyPrograms);
    // 61 writes are answered: the program number and then steps one to six. The 62nd request, the
    // first write of step seven, gets no reply.
    silent.silentAfterWrites = 1 + 6 * 10; // the number, then six steps of ten writes
    sim::InstrumentConfig clamps = regulator(kClamps, 1, kTwentyPrograms);
    // Window offset 4 holds the setpoint, per the channel check further down. Any write above 500
    // is stored as 500.
    clamps.clamps[kWindow + 4] = 500;
    // This word lacks the Prtype bits of kTwentyPrograms. Together with refusesUnsupportedSteps,
    // the instrument then rejects the constant-power step that the record's Prtype 2 lets through
    // the plan.
    sim::InstrumentConfig strict = regulator(kStrict, 1, 0xE001 | (1 << 4));
    strict.refusesUnsupportedSteps = true;
    return {regulator(kFourChannels, 4, kTwentyPrograms), regulator(kEighty, 2, kEightyPrograms),
            silent, clamps, strict};
}

// Ramp, hold, ramp, constant power, hold, stop; the second hold with its own coefficients.
SetpointProgram furnaceProgram()
{
    std::vector<ProgramStep> steps{
        make(StepAction::Ramp, 800, 1000),     make(StepAction::Hold, 60, 1000),
        make(StepAction::Ramp, 1500, 8000, 2), make(StepAction::ConstantPower, 40, 8000, 2),
        make(StepAction::Hold, 30, -55, 1),    make(StepAction::Stop, 0, 0)};
    // Only this step carries its own coefficients, so the per-channel copies of P+7 and the others
    // can be told apart from zeros.
    steps[4].localpid = 1;
    steps[4].kp = 125;
    steps[4].ki = 30;
    steps[4].kd = 55;
    steps[4].kpw = 80;
    SetpointProgram program;
    program.assign(steps, QStringLiteral("печь.vpg"));
    return program;
}

// Twelve alternating ramps and holds, no end step.
SetpointProgram longProgram()
{
    std::vector<ProgramStep> steps;
    for (int index = 0; index < 12; ++index)
        steps.push_back(index % 2 == 0 ? make(StepAction::Ramp, 600, 1000 + 100 * index)
                                       : make(StepAction::Hold, 10 + index, 1000 + 100 * index));
    SetpointProgram program;
    program.assign(steps, QStringLiteral("long.vpg"));
    return program;
}

// The fields a device keeps of a step.
std::vector<int> deviceFields(const ProgramStep& step)
{
    // tim and t0 are left out because read-back recomputes them; the checks on steps 2 and 3 below
    // cover that.
    return {step.ty, step.ti_v_n_pw, step.sp, step.nextif, step.localpid,
            step.kp, step.ki,        step.kd, step.kpw};
}

class ProgramTransferOnSimulator : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testing_support::ensureApplication(); }

    void SetUp() override
    {
        // The simulator library must be loaded and its lines open before anything runs; configure
        // then points the bus transports at those lines.
        ASSERT_FALSE(m_lines.error()) << m_lines.error()->toStdString();
        ASSERT_TRUE(m_lines.libraryLoaded());
        m_lines.configure(m_bus);
    }

    core::DeviceRecord device(int address, int channels, int prcount, bool serial = false,
                              core::LinkProtocol protocol = core::LinkProtocol::ModbusRtu) const
    {
        // NetAdress is the address as two uppercase hex digits, so 0x21 becomes "21".
        testing_support::DeviceBuilder builder(
            QStringLiteral("%1").arg(address, 2, 16, QLatin1Char('0')).toUpper(), channels);
        builder.named(QStringLiteral("ПР-%1").arg(address));
        if (serial)
            builder.onSerial(m_lines.linePath(), 115200, protocol);
        else
            builder.overTcp(QStringLiteral("127.0.0.1"),
                            m_lines.port(SimulatedLines::framingOf(protocol)), protocol);
        // Prtype 2 and Sttype 1 make the plan accept every step type whatever the instrument's own
        // word says. That is how the strict device's refusal is reached at all.
        builder.with([prcount](core::DeviceRecord& record) {
            record.Prcount = static_cast<qint16>(prcount);
            record.Prtype = 2;
            record.Sttype = 1;
            record.Regtype = 3;
        });
        return builder;
    }

    // Through the Bus as the panel does: one job per action, run to its end.
    ProgramWriteResult write(ProgramWriteRequest request)
    {
        auto writer = std::make_shared<ProgramWrite>(std::move(request));
        const auto job = ProgramWrite::makeJob(writer);
        // The job is stepped on the bus until it reports no further step; the outcome stays in the
        // writer that the job holds.
        while (job->runNextStep(m_bus)) {
        }
        EXPECT_TRUE(writer->finished());
        return writer->result();
    }

    ProgramReadResult read(const core::DeviceRecord& target, int number)
    {
        ProgramReadRequest request;
        request.device = target;
        request.number = number;
        auto reader = std::make_shared<ProgramRead>(request);
        const auto job = ProgramRead::makeJob(reader);
        // Same loop as write, but without a finished check, so a read that stops early still hands
        // back its result.
        while (job->runNextStep(m_bus)) {
        }
        return reader->result();
    }

    ProgramWriteRequest writeRequest(const core::DeviceRecord& target,
                                     const SetpointProgram& program, int number,
                                     bool allChannels = false) const
    {
        ProgramWriteRequest request;
        request.device = target;
        request.program = program;
        request.title = program.fileName();
        request.number = number;
        request.allChannels = allChannels;
        return request;
    }

    // Program and step are indices from zero, so program 20 step 5 is (19, 4). The channel selects
    // that channel's page of the window.
    quint16 memory(int address, int program, int step, int field, int channel = 0)
    {
        quint16 value = 0;
        m_lines.simulator().withInstrument(address, [&](sim::InstrumentModel& model) {
            value = model.programMemory()->field(program, step, field, channel);
        });
        return value;
    }

    quint16 plainRegister(int address, quint16 reg)
    {
        quint16 value = 0;
        m_lines.simulator().withInstrument(address, [&](sim::InstrumentModel& model) {
            // 0xFFFF stands for no value, so it cannot be mistaken for the 0 the channel check
            // expects.
            value = model.readRegister(reg, 0.0).value_or(0xFFFF);
        });
        return value;
    }

    // Declared before m_bus, so the simulated lines are built first from instruments().
    SimulatedLines m_lines{instruments()};
    comm::Bus m_bus{std::make_unique<comm::SerialTransport>(),
                    std::make_unique<comm::TcpTransport>()};
};

class ProgramTransferOverLink : public ProgramTransferOnSimulator,
                                public ::testing::WithParamInterface<LinkCase>
{};

TEST_P(ProgramTransferOverLink, writtenToAllChannelsVerifiedAndReadBackTheSame)
{
    const core::DeviceRecord target =
        device(kFourChannels, 4, 20, GetParam().serial, GetParam().protocol);
    const SetpointProgram program = furnaceProgram();
    const ProgramWriteResult written = write(writeRequest(target, program, 3, true));
    EXPECT_EQ(written.end, ProgramWriteEnd::Written) << written.report.toStdString();
    EXPECT_TRUE(written.ok());
    // The exchange count matches the planned count exactly, so no link sends a retry or an extra
    // request.
    EXPECT_EQ(written.exchanges,
              ProgramWrite::plannedExchanges(writeRequest(target, program, 3, true)));
    EXPECT_TRUE(written.report.endsWith(QStringLiteral(
        "Шаг 6  из 6 записан\r\rПрограмма печь.vpg записана\rпод номером 3\rПроверка: совпадает")))
        << written.report.toStdString();

    const ProgramReadResult back = read(target, 3);
    ASSERT_EQ(back.end, ProgramReadEnd::Completed) << back.messages.join(u'|').toStdString();
    ASSERT_EQ(back.program.stepCount(), program.stepCount());
    for (int index = 0; index < program.stepCount(); ++index)
        EXPECT_EQ(deviceFields(back.program.step(index)), deviceFields(program.step(index)))
            << index;
    // A program read back is named by its number with a leading space, comes back unmodified, and
    // has its current step on the last one, the stop at index 5.
    EXPECT_EQ(back.program.fileName(), QStringLiteral(" Программа 3"));
    EXPECT_FALSE(back.program.modified());
    EXPECT_EQ(back.program.currentIndex(), 5);
    // The device does not keep a constant-power step's time, so reading fills in
    // kReadPowerMinutes; t0 is recomputed and comes out 120 for step 2.
    EXPECT_FLOAT_EQ(back.program.step(3).tim, SetpointProgram::kReadPowerMinutes);
    EXPECT_FLOAT_EQ(back.program.step(2).t0, 120.0f);
}

INSTANTIATE_TEST_SUITE_P(Links, ProgramTransferOverLink,
                         ::testing::ValuesIn(testing_support::kEveryLink),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(ProgramTransferOnSimulator, everyChannelGetsItsCopiesAndOnlyThePerChannelOnes)
{
    const core::DeviceRecord target = device(kFourChannels, 4, 20);
    // Program 20 uses the last slot, index 19, on every channel.
    ASSERT_TRUE(write(writeRequest(target, furnaceProgram(), 20, true)).ok());
    for (int channel = 0; channel < 4; ++channel) {
        // P+4 + 0x400 × channel holds the setpoint, P+7.. the own coefficients.
        EXPECT_EQ(static_cast<qint16>(memory(kFourChannels, 19, 4, 4, channel)), -55) << channel;
        EXPECT_EQ(memory(kFourChannels, 19, 4, 7, channel), 125) << channel;
        EXPECT_EQ(memory(kFourChannels, 19, 4, 3, channel), 30) << channel;
    }
    // The condition went to P+5 alone: the other channels' page holds nothing there.
    EXPECT_EQ(memory(kFourChannels, 19, 4, 5), 1);
    for (const int channel : {1, 2, 3})
        EXPECT_EQ(plainRegister(kFourChannels, core::channelRegister(kWindow + 5, channel)), 0)
            << channel;
}

TEST_F(ProgramTransferOnSimulator, twelveStepsOnAnEightyProgramDeviceWriteTen)
{
    const core::DeviceRecord target = device(kEighty, 2, 80);
    // Twelve steps go to program 80 on a device whose programs hold ten, with no question asked
    // here. Steps eleven and twelve are reported as not written.
    const ProgramWriteResult written = write(writeRequest(target, longProgram(), 80));
    EXPECT_TRUE(written.ok()) << written.report.toStdString();
    EXPECT_EQ(written.writtenSteps.size(), 10u);
    EXPECT_TRUE(
        written.report.contains(QStringLiteral("Шаг 10  из 12 записан\rне записано шагов 2\r")))
        << written.report.toStdString();
    // The tenth step's hold, index 9 of program index 79, carries 10 + 9 at field 3.
    EXPECT_EQ(memory(kEighty, 79, 9, 3), 10 + 9);

    const ProgramReadResult back = read(target, 80);
    EXPECT_EQ(back.end, ProgramReadEnd::Completed);
    EXPECT_EQ(back.program.stepCount(), 10) << "ten steps is all a program holds";
}

TEST_F(ProgramTransferOnSimulator, deviceThatStopsAnsweringAtStepSevenIsNoWrittenProgram)
{
    const core::DeviceRecord target = device(kStopsAtStep7, 1, 20);
    const ProgramWriteResult written = write(writeRequest(target, longProgram(), 1));
    EXPECT_EQ(written.end, ProgramWriteEnd::Failed);
    EXPECT_FALSE(written.ok());
    // Steps 0–5 were written, yet the end is Failed, and the report names them 1–6 with an en
    // dash.
    EXPECT_EQ(written.writtenSteps, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(written.report.contains(QStringLiteral("записана")))
        << written.report.toStdString();
    EXPECT_TRUE(written.report.contains(QStringLiteral("Шаг 6  из 12 записан\r")));
    EXPECT_FALSE(written.report.contains(QStringLiteral("Шаг 7")));
    EXPECT_TRUE(written.report.endsWith(QStringLiteral("\rОшибка записи\rЗаписаны шаги: 1") +
                                        QChar(0x2013) + QStringLiteral("6")))
        << written.report.toStdString();
    // That is the 61 answered writes plus the one unanswered.
    EXPECT_EQ(written.exchanges, 62) << "nothing is sent after the first request left unanswered";
}

TEST_F(ProgramTransferOnSimulator, clampedSetpointIsNamedByTheCheck)
{
    const core::DeviceRecord target = device(kClamps, 1, 20);
    const ProgramWriteResult written = write(writeRequest(target, furnaceProgram(), 2));
    EXPECT_EQ(written.end, ProgramWriteEnd::Written) << "every request got its reply";
    EXPECT_FALSE(written.ok());
    // Steps 0–3 set 100.0 and 800.0 °C, both above the 50.0 ceiling. Step 4 sets −5.5 and step 5
    // sets 0, so only four differences appear, all on channel 0.
    const std::vector<FieldDifference> expected{{0, 0, QStringLiteral("sp"), 1000, 500},
                                                {1, 0, QStringLiteral("sp"), 1000, 500},
                                                {2, 0, QStringLiteral("sp"), 8000, 500},
                                                {3, 0, QStringLiteral("sp"), 8000, 500}};
    // The end is Written because every request was answered; ok() is false because verification
    // found mismatches.
    EXPECT_EQ(written.differences, expected);
    // The report counts steps and channels from 1: index 2, channel 0 becomes "шаг 3, канал 1".
    EXPECT_TRUE(written.report.contains(
        QStringLiteral("\rПроверка: шаг 3, канал 1, sp: записано 8000, прочитано 500")))
        << written.report.toStdString();
    EXPECT_FALSE(written.report.contains(QStringLiteral("совпадает")));
}

TEST_F(ProgramTransferOnSimulator, refusedStepTypeEndsTheWriteAfterTheStep)
{
    core::DeviceRecord target = device(kStrict, 1, 20);
    const ProgramWriteResult written = write(writeRequest(target, furnaceProgram(), 1));
    EXPECT_EQ(written.end, ProgramWriteEnd::Failed);
    // The refused constant-power step is index 3, reported as "шага 4". Only the three steps
    // before it count as written.
    EXPECT_EQ(written.writtenSteps, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(written.report.contains(QStringLiteral("при записи шага 4")))
        << written.report.toStdString();
    EXPECT_TRUE(written.report.contains(QStringLiteral("Ошибка записи")));
    EXPECT_TRUE(written.report.endsWith(QStringLiteral("Проверка: совпадает")))
        << "the steps before it were written and read back";
}

TEST_F(ProgramTransferOnSimulator, readStopsAtTheStopStepAndRefusesWhatIsNotThere)
{
    const core::DeviceRecord target = device(kFourChannels, 4, 20);
    SetpointProgram rampHoldStop;
    // The hold after the stop is written to the device, but reading ends at the stop, so three
    // steps come back.
    rampHoldStop.assign({make(StepAction::Ramp, 800, 1000), make(StepAction::Hold, 60, 1000),
                         make(StepAction::Stop, 0, 0), make(StepAction::Hold, 5, 300)},
                        QStringLiteral("p"));
    ASSERT_TRUE(write(writeRequest(target, rampHoldStop, 5)).ok());
    const ProgramReadResult back = read(target, 5);
    EXPECT_EQ(back.end, ProgramReadEnd::Completed);
    EXPECT_EQ(back.program.stepCount(), 3);
    // One exchange for the program number, then two for each step read.
    EXPECT_EQ(back.exchanges, 1 + 3 * 2);

    // Program 25 lies beyond Prcount 20. The read still goes out, and the device's exception
    // becomes the message and an empty program.
    const ProgramReadResult outside = read(target, 25);
    EXPECT_EQ(outside.end, ProgramReadEnd::Exception);
    EXPECT_EQ(outside.messages, QStringList{QStringLiteral("Исключение. Нет программы или шага")});
    EXPECT_TRUE(outside.program.isEmpty());

    // No instrument sits at 0x30, so the first request goes unanswered.
    const ProgramReadResult silent = read(device(0x30, 1, 20), 1);
    EXPECT_EQ(silent.end, ProgramReadEnd::NoReply);
    EXPECT_EQ(silent.messages, QStringList{QStringLiteral("Ошибка. Возможно нет связи")});

    // An absent window ends both read and write before a single exchange.
    core::DeviceRecord without = target;
    without.registers.set(core::RegisterMap::MPrg0160, core::RegisterMap::kAbsent);
    const ProgramReadResult none = read(without, 1);
    EXPECT_EQ(none.end, ProgramReadEnd::NoWindow);
    EXPECT_EQ(none.exchanges, 0);
    const ProgramWriteResult notWritten = write(writeRequest(without, rampHoldStop, 1));
    EXPECT_EQ(notWritten.end, ProgramWriteEnd::NoWindow);
    EXPECT_EQ(notWritten.exchanges, 0);
    EXPECT_EQ(notWritten.report, QStringLiteral("Прибор ПР-33 не поддерживает запись программ"));
}

TEST_F(ProgramTransferOnSimulator, silentDeviceGetsNoStepsWritten)
{
    const ProgramWriteResult written =
        write(writeRequest(device(0x30, 1, 20), furnaceProgram(), 1));
    EXPECT_EQ(written.end, ProgramWriteEnd::NoLink);
    EXPECT_EQ(written.report, QStringLiteral("Нет связи. Либо прибор ПР-48\rне поддерживает запись "
                                             "программ через ячейки 160h - 16Ah"));
    // The first request, the program number, goes unanswered and nothing follows it.
    EXPECT_EQ(written.exchanges, 1);
}

TEST_F(ProgramTransferOnSimulator, runningProgramOfAChannelComesFromItsCopies)
{
    const core::DeviceRecord target = device(kFourChannels, 4, 20);
    ASSERT_TRUE(write(writeRequest(target, furnaceProgram(), 7, true)).ok());
    // Channel 3 alone gets another first setpoint.
    m_lines.simulator().withInstrument(kFourChannels, [](sim::InstrumentModel& model) {
        // P+0 gets 6, the stored index of program 7, and P+1 gets 0. The setpoint 400 then goes
        // only to channel index 2's page at P+4.
        model.writeRegister(kWindow + 0, 6, 0.0);
        model.writeRegister(kWindow + 1, 0, 0.0);
        model.writeRegister(core::channelRegister(kWindow + 4, 2), 400, 0.0);
    });
    ProgramReadRequest request;
    request.device = target;
    request.runningProgram = true;
    request.number = 6; // as the channel's status says: written as it is
    request.channel = 2;
    request.temperature = 30.0;
    // run() drives the read on the bus directly rather than through a job.
    const ProgramReadResult running = ProgramRead(request).run(m_bus);
    ASSERT_EQ(running.end, ProgramReadEnd::Completed);
    ASSERT_EQ(running.program.stepCount(), 6);
    EXPECT_EQ(running.program.step(0).sp, 400);
    EXPECT_EQ(running.program.step(2).sp, 8000);
    // From the channel's 30 °C to 40 °C at 80 °C/h: 7.5 minutes.
    EXPECT_FLOAT_EQ(running.program.step(0).tim, 7.5f);
    // Step 4 was written with kp 125, but a running-program read returns 0 for it.
    EXPECT_EQ(running.program.step(4).kp, 0) << "only type, rate and setpoint are read";
}

} // namespace
} // namespace vostrand::panel
