/*
 * Tests how PollingCycle schedules and polls devices, using the fixture's fake exchanges, its
 * settable elapsed time and its queue of pending jobs, which runs only when the test calls
 * runPending. It covers ticks that arrive during a pass (skipped with an overload message, never
 * queued) and the timer schedule after a long pass. It also covers the failure countdown that
 * switches a device's sensors off, and which register blocks are read for each combination of
 * settings and exchange outcome. The remaining tests cover block sizes for each Lumirex kind,
 * skipping devices with no active sensor, and reading program-state registers only when a device's
 * map has them.
 */
#include "polling_fixture.h"

namespace vostrand::acquisition {
namespace {

// The built-in texts the cycle shows, as the user reads them.
const QString kOverload = QStringLiteral(" Перегруз! Пропуск тика таймера");
// Matched with contains, so the countdown texts can be picked out whatever device name and count
// surround them.
const QString kUntilPause = QStringLiteral(" до паузы попыток ");

class PollerTest : public PollingFixture
{};

// The first tick only queues the pass. The next two ticks find it waiting, add nothing to
// m_pending, post kOverload each and start no exchange.
TEST_F(PollerTest, tickDuringPassIsSkippedWithOverloadAndNotQueued)
{
    addDevice(1, 2);
    start();
    cycle().tick(); // the pass waits behind another job
    ASSERT_EQ(m_pending.size(), 1u);
    m_panel2.clear();
    cycle().tick();
    cycle().tick();
    EXPECT_EQ(m_pending.size(), 1u);
    EXPECT_EQ(m_panel2, QStringList({kOverload, kOverload}));
    EXPECT_TRUE(m_exchanges.calls.empty());
    EXPECT_EQ(cycle().passCounter(), 0);

    runPending();
    EXPECT_EQ(cycle().passCounter(), 1);
    EXPECT_EQ(m_exchanges.readsOf(0), 2); // signals and setpoints, once
    cycle().tick();
    EXPECT_EQ(m_pending.size(), 1u); // free again
}

// A pass that outlasts its period swallows the tick that fell due meanwhile: the overload
// message shows while the pass still runs, and the next tick keeps to the schedule instead of
// coming at once.
TEST_F(PollerTest, passOutlastingItsPeriodShowsTheOverloadAndKeepsTheSchedule)
{
    // The expectations put the first tick 3000 ms after start.
    addDevice(1, 2);
    cycle().setTimerDriven(true);
    start();
    EXPECT_NEAR(double(*cycle().poller().msUntilNextTick()), 3000.0, 50.0);

    m_elapsedMs = 3000; // the first tick, on time
    cycle().tick();
    ASSERT_EQ(m_pending.size(), 1u);
    // Each of the two reads moves the fake clock 2.25 s, so the pass runs from 3 s to 7.5 s and
    // crosses the 6 s tick.
    m_exchanges.duringRead = [this] {
        m_elapsedMs += 2250;
    }; // signals, then setpoints
    m_panel2.clear();
    runPending();
    EXPECT_EQ(m_exchanges.readsOf(0), 2);
    EXPECT_EQ(m_panel2, QStringList({kOverload, QStringLiteral(" Идет прием данных..")}));
    EXPECT_EQ(cycle().poller().skippedTicks(), 1);
    EXPECT_EQ(cycle().passCounter(), 1);
    // Ended at 7.5 s: the tick of 6 s is gone, the next one comes at 9 s.
    EXPECT_NEAR(double(*cycle().poller().msUntilNextTick()), 1500.0, 50.0);

    m_exchanges.duringRead = nullptr;
    m_elapsedMs = 9000;
    m_panel2.clear();
    cycle().tick();
    runPending();
    EXPECT_EQ(m_panel2, QStringList({QStringLiteral(" Идет прием данных..")}));
    EXPECT_EQ(cycle().poller().skippedTicks(), 1);
    EXPECT_EQ(cycle().passCounter(), 2);
    cycle().stop();
    // A stopped cycle has no next tick, so msUntilNextTick is empty.
    EXPECT_FALSE(cycle().poller().msUntilNextTick().has_value());
}

// With the limit 10, the failing device shows 10, 9, 8 over three passes. One good pass resets the
// count, which then runs 10 down to 1. Only the tenth failure switches off both sensors of device
// 1 and resets its FailCount to 0. Device 2's sensor, index 2, is untouched.
TEST_F(PollerTest, failuresCountDownToPauseAndSwitchSensorsOff)
{
    settings().set(core::SettingKey::FailedPollLimit, 10);
    addDevice(1, 2);
    addDevice(2, 1);
    m_exchanges.scripts[0].signal = ExchangeStatus::NoReply;
    start();

    QStringList countdown;
    // Takes each pass's countdown texts and clears the panel, so no text is counted twice.
    const auto untilPause = [this, &countdown] {
        for (const QString& text : m_panel2) {
            if (text.contains(kUntilPause))
                countdown.append(text);
        }
        m_panel2.clear();
    };
    for (int i = 0; i < 3; ++i) {
        pass();
        untilPause();
    }
    m_exchanges.scripts[0].signal = ExchangeStatus::Good; // one good poll starts again
    pass();
    untilPause();
    m_exchanges.scripts[0].signal = ExchangeStatus::NoReply;
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(m_station.sensors().at(0).Aktiv) << "poll " << i;
        pass();
        untilPause();
    }
    QStringList expected;
    for (const int left : {10, 9, 8, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1})
        expected.append(QStringLiteral("Прибор Печь 1 до паузы попыток %1").arg(left));
    EXPECT_EQ(countdown, expected);
    EXPECT_FALSE(m_station.sensors().at(0).Aktiv);
    EXPECT_FALSE(m_station.sensors().at(1).Aktiv);
    EXPECT_TRUE(m_station.sensors().at(2).Aktiv);
    EXPECT_EQ(m_station.devices().at(0).FailCount, 0);

    // Switched off, the device is no longer asked; the other one still is.
    const int before = m_exchanges.readsOf(0);
    pass();
    EXPECT_EQ(m_exchanges.readsOf(0), before);
    EXPECT_GT(m_exchanges.readsOf(1), 0);
}

// A limit of 0 turns the countdown off: twelve failing passes leave the sensor active and show no
// countdown text.
TEST_F(PollerTest, limitZeroNeverSwitchesOff)
{
    settings().set(core::SettingKey::FailedPollLimit, 0);
    addDevice(1, 1);
    m_exchanges.scripts[0].signal = ExchangeStatus::NoReply;
    start();
    for (int i = 0; i < 12; ++i)
        pass();
    EXPECT_TRUE(m_station.sensors().at(0).Aktiv);
    EXPECT_FALSE(m_panel2.join(QString()).contains(kUntilPause));
}

// Each case builds its own station, fake exchanges and PollingCycle with a local pending queue, so
// no state carries over. The table fixes the error codes (no reply 1, checksum 2, exception 3) and
// the reading order. Signals are always read. Setpoints are read only when ReadSetpoint is on and
// the signals were good. Powers are read only when ReadPower is on and every earlier read
// succeeded, so a failed setpoint read ends the device's reads.
TEST_F(PollerTest, blocksAreReadOnlyAfterGoodExchanges)
{
    struct Case
    {
        const char* name;
        bool spRead;
        bool pwRead;
        ExchangeStatus signal;
        ExchangeStatus setpoint;
        std::vector<int> expectedRegisters;
        qint16 expectedErr;
    };
    const std::vector<Case> cases{
        {"all good",
         true,
         true,
         ExchangeStatus::Good,
         ExchangeStatus::Good,
         {kSignals, kSetpoints, kPowers},
         0},
        {"no reply to signals",
         true,
         true,
         ExchangeStatus::NoReply,
         ExchangeStatus::Good,
         {kSignals},
         1},
        {"exception to signals",
         true,
         true,
         ExchangeStatus::Exception,
         ExchangeStatus::Good,
         {kSignals},
         3},
        {"checksum of signals",
         true,
         true,
         ExchangeStatus::ChecksumError,
         ExchangeStatus::Good,
         {kSignals},
         2},
        {"setpoint fails",
         true,
         true,
         ExchangeStatus::Good,
         ExchangeStatus::ChecksumError,
         {kSignals, kSetpoints},
         2},
        {"setpoints not polled",
         false,
         true,
         ExchangeStatus::Good,
         ExchangeStatus::Good,
         {kSignals, kPowers},
         0},
        {"signals only", false, false, ExchangeStatus::Good, ExchangeStatus::Good, {kSignals}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::Station station{QString()};
        station.settings().set(core::SettingKey::DataFolder, m_folder.path());
        station.settings().set(core::SettingKey::ReadSetpoint, c.spRead);
        station.settings().set(core::SettingKey::ReadPower, c.pwRead);
        // File writing is off, so the case touches no data file.
        station.settings().set(core::SettingKey::WriteDataFiles, false);
        core::DeviceRecord device;
        device.NetAdress = QStringLiteral("01");
        device.Canals = 2;
        device.YesRJ45 = true;
        EXPECT_TRUE(station.devices().append(device));
        core::SensorRecord sensor;
        sensor.Aktiv = true;
        sensor.Adr = device.NetAdress;
        sensor.Can = 0;
        sensor.Ind = 0;
        EXPECT_TRUE(station.sensors().append(sensor));

        FakeExchanges exchanges;
        exchanges.scripts[0].signal = c.signal;
        exchanges.scripts[0].setpoint = c.setpoint;
        std::vector<std::function<void()>> pending;
        PollingCycle polling({station,
                              exchanges,
                              core::RegionalFormat::dotDecimal(),
                              {},
                              [this] { return m_now; },
                              [&pending](std::function<void()> p) {
                                  pending.push_back(p);
                              }});
        polling.setTimerDriven(false);
        // start returns an empty optional when it refuses nothing.
        ASSERT_FALSE(polling.start().has_value());
        polling.tick();
        ASSERT_EQ(pending.size(), 1u);
        pending.front()();

        std::vector<int> registers;
        for (const auto& call : exchanges.calls) {
            registers.push_back(call.firstRegister);
            // Every block asks for two registers, matching Canals = 2.
            EXPECT_EQ(call.count, 2);
        }
        EXPECT_EQ(registers, c.expectedRegisters);
        const core::DeviceRecord& polled = station.devices().at(0);
        EXPECT_EQ(polled.Err, c.expectedErr);
        if (!c.spRead || c.setpoint != ExchangeStatus::Good) {
            EXPECT_TRUE(polled.SpReply.isEmpty());
        }
        // The power reply stays empty exactly when no power block was read.
        EXPECT_EQ(polled.PwReply.isEmpty(),
                  !std::count(registers.begin(), registers.end(), kPowers));
        // A failed read leaves no value: NO_VALUE decoded, " ?  " shown.
        const core::SensorRecord& decoded = station.sensors().at(0);
        if (c.signal != ExchangeStatus::Good) {
            EXPECT_FALSE(core::hasValue(decoded.T));
        } else {
            EXPECT_FLOAT_EQ(decoded.T, 20.5f);
        }
    }
}

TEST_F(PollerTest, vacuumGaugeSignalBlocksReadARegisterPairPerChannel)
{
    // Kind 0 reads one signal register per channel and kinds 1 and 2 read two, so three channels
    // read 3 or 6. The cycle, station and call log are cleared on each round, so only that kind's
    // calls are counted.
    for (const qint16 kind : std::initializer_list<qint16>{0, 1, 2}) {
        SCOPED_TRACE(kind);
        m_cycle.reset();
        m_station.devices().clear();
        m_station.sensors().clear();
        m_exchanges.calls.clear();
        addDevice(1, 3);
        m_station.devices().edit(0, [kind](core::DeviceRecord& d) { d.Lumirex = kind; });
        start();
        pass();
        ASSERT_EQ(m_exchanges.calls.size(), 2u); // signals and setpoints
        EXPECT_EQ(m_exchanges.calls[0].count, kind == 0 ? 3 : 6);
        EXPECT_EQ(m_exchanges.calls[1].count, 3) << "one setpoint register a channel";
        cycle().stop();
    }
}

// After the first pass, both sensors of device 2 are switched off. The 999 readings would show up
// if the device were asked again, so an unchanged reply and T prove that it was skipped.
TEST_F(PollerTest, deviceWithAllSensorsInactiveIsNotAskedAndKeepsItsValues)
{
    addDevice(1, 2);
    addDevice(2, 2);
    start();
    pass();
    const QString previousReply = m_station.devices().at(1).TReply;
    const float previousT = m_station.sensors().at(2).T;
    ASSERT_FALSE(previousReply.isEmpty());
    m_station.sensors().edit(2, [](core::SensorRecord& s) { s.Aktiv = false; });
    m_station.sensors().edit(3, [](core::SensorRecord& s) { s.Aktiv = false; });
    m_exchanges.scripts[1].signalValues = {999, 999};
    const int before = m_exchanges.readsOf(1);
    pass();
    EXPECT_EQ(m_exchanges.readsOf(1), before);
    EXPECT_EQ(m_station.devices().at(1).TReply, previousReply);
    EXPECT_FLOAT_EQ(m_station.sensors().at(2).T, previousT);
    // Inactive sensors leave the record line.
    EXPECT_FALSE(cycle().dataLines().line(1).contains(QStringLiteral("^2.1 ")));
    EXPECT_TRUE(cycle().dataLines().line(1).contains(QStringLiteral("^1.2 ")));
}

// With ReadProgramState on and a program regulator, address "01" gets two register reads on top of
// its blocks. The run word 1, the status word 0 and Err 0 come from those reads.
TEST_F(PollerTest, programMonitoringMakesEveryChannelsReadsAndDecidesErr)
{
    settings().set(core::SettingKey::ReadProgramState, true);
    addDevice(1, 2);
    m_station.devices().edit(
        0, [](core::DeviceRecord& d) { d.Regtype = core::DeviceRecord::kProgramRegulator; });
    start();
    pass();
    EXPECT_EQ(m_exchanges.registerReads, (std::vector<QString>{"01", "01"}));
    const core::DeviceRecord& device = m_station.devices().at(0);
    EXPECT_EQ(device.RunState[0], 1);
    EXPECT_EQ(device.StatusWords[0][1], 0);
    EXPECT_EQ(device.Err, 0);

    // A map that marks the registers as missing asks nothing more than the blocks.
    m_station.devices().edit(0, [](core::DeviceRecord& d) {
        // Marking the run register absent makes the next pass read no program registers, and
        // RunState falls back to kNotRead.
        d.registers.set(core::RegisterMap::MRun0180, core::RegisterMap::kAbsent);
    });
    pass();
    EXPECT_EQ(m_exchanges.registerReads.size(), 2u);
    EXPECT_EQ(m_station.devices().at(0).RunState[0], core::DeviceRecord::kNotRead);
}

// Lacking the run register or the status register is enough to skip a device's program reads; only
// "03" is read. The skipped devices keep kNotRead words and Err 0, so a missing register is not
// treated as an error.
TEST_F(PollerTest, aDeviceLackingTheRunOrTheStatusRegisterIsNotAskedForItsProgram)
{
    settings().set(core::SettingKey::ReadProgramState, true);
    const auto regulator = [](core::DeviceRecord& d) {
        d.Regtype = core::DeviceRecord::kProgramRegulator;
    };
    addDevice(tcpDevice(1, 2).lacking(core::RegisterMap::MRun0180).with(regulator));
    addDevice(tcpDevice(2, 2).lacking(core::RegisterMap::MStatus0221).with(regulator));
    addDevice(tcpDevice(3, 2).with(regulator));
    start();
    pass();
    EXPECT_EQ(m_exchanges.registerReads, (std::vector<QString>{"03", "03"}));
    for (int d = 0; d < 2; ++d) {
        EXPECT_EQ(m_station.devices().at(d).RunState[0], core::DeviceRecord::kNotRead) << d;
        EXPECT_EQ(m_station.devices().at(d).StatusWords[0][0], core::DeviceRecord::kNotRead) << d;
        EXPECT_EQ(m_station.devices().at(d).Err, 0) << d;
    }
    EXPECT_EQ(m_station.devices().at(2).StatusWords[0][1], 0);
}

} // namespace
} // namespace vostrand::acquisition
