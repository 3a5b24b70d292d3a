/*
 * Runs the panel's parameter read and write jobs against two simulated instruments on the Modbus
 * TCP line: a plain one, and a strict one whose simulator lacks register 0x018A and refuses writes
 * to 0x0215. Each test reads a page with a read job and loads the values into a fresh editor.
 * Edits become write plans that a write job sends, and the editor turns the job's result into a
 * message and a cell state. Reading the page again afterwards shows what the instrument really
 * holds.
 */
#include "panel/parameter_editor.h"
#include "panel/parameter_read.h"
#include "panel/parameter_write.h"
#include "panel_fixture.h"

namespace vostrand::panel {
namespace {

using core::RegisterMap;

constexpr int kPlain = 0x41;
constexpr int kStrict = 0x42; // no PWM period register, the output role read-only

// The strict instrument is built to match the comment on kStrict: reads of 0x018A find no
// register, and writes to 0x0215 fail.
std::vector<sim::InstrumentConfig> instruments()
{
    sim::InstrumentConfig strict = instrument(kStrict);
    strict.absentRegisters = {0x018A};
    strict.readOnlyRegisters = {0x0215};
    return {instrument(kPlain), strict};
}

class ParameterJobs : public PanelOnSimulator
{
protected:
    ParameterJobs()
        : PanelOnSimulator(instruments())
    {}

    core::DeviceRecord regulator(int address) const
    {
        core::DeviceRecord record = device(address);
        record.Regtype = 2;
        // The record marks 0x018A absent for the strict device too, so the editor and the read job
        // treat the PWM period the same way the simulator does.
        if (address == kStrict)
            record.registers.set(RegisterMap::MShim018A, RegisterMap::kAbsent);
        return record;
    }

    // Runs a read job alone on the bus, then builds a new editor from a fresh device record and
    // shows the read values in it, so nothing from an earlier editor carries over. When
    // `exchanges` is given it receives the job's exchange count.
    ParameterEditor readInto(ParameterPage page, int address, int* exchanges = nullptr)
    {
        auto read = std::make_shared<ParameterRead>(page, regulator(address));
        run(*ParameterRead::makeJob(read));
        EXPECT_TRUE(read->finished());
        if (exchanges)
            *exchanges = read->result().exchanges;
        ParameterEditor editor(page, regulator(address), core::TextTable());
        editor.showDevice(read->result().values);
        return editor;
    }

    // Sends `plan` to `record` with a write job run alone. With `verify` set, the job also checks
    // what it wrote, which allVerified then reports.
    ParameterWriteResult write(const core::DeviceRecord& record, ParameterWritePlan plan,
                               bool verify = false)
    {
        auto job = std::make_shared<ParameterWrite>(record, std::move(plan), verify);
        run(*ParameterWrite::makeJob(job));
        return job->result();
    }
};

// Exchanges are counted per block read. For example, Regulation takes one device-wide read plus
// six per channel for two channels, 13 in all.
TEST_F(ParameterJobs, eachPageReadsItsRegistersInBlocks)
{
    struct Case
    {
        ParameterPage page;
        int exchanges;
        QStringList firstRow;
    };
    for (const Case& c : {
             Case{ParameterPage::Inputs,
                  3 + 4 + 1,
                  {" 1. Термопара (ТП)", "ТП ТХА (К) хромель/алюмель", "", "0.1°"}},
             Case{ParameterPage::Regulation,
                  1 + 2 * 6,
                  {"1. ПИД регулятор", "20", "120", "30", "ШИМ", "100", "0", "0", "10",
                   "Нагреватель ПИД"}},
             Case{ParameterPage::Alarm,
                  2 * 4 + 1,
                  {"1. T > SP+Al", "10(2)", "Включать", "Нет", "5", "Следить", "Не следить", "60",
                   "Ручн."}},
             Case{ParameterPage::Timers, 2 * 4, {"1. Ручной", "01:00:00", "", "обратный счет", ""}},
         }) {
        int exchanges = 0;
        const ParameterEditor editor = readInto(c.page, kPlain, &exchanges);
        EXPECT_EQ(exchanges, c.exchanges) << int(c.page);
        QStringList row;
        for (int column = 0; column < static_cast<int>(editor.table().columns.size()); ++column)
            row << editor.cellText(0, column);
        // Only row 0, channel 1, is compared cell by cell against the expected first-row text.
        EXPECT_EQ(row, c.firstRow);
    }
    const ParameterEditor inputs = readInto(ParameterPage::Inputs, kPlain);
    EXPECT_EQ(inputs.cellText(1, 2), "100.0") << "Ro of the resistance thermometer";
    const ParameterEditor alarm = readInto(ParameterPage::Alarm, kPlain);
    EXPECT_EQ(alarm.alarmOutputs(),
              "Роль дополнительного выхода - Нет или не используется\rВыход для сигнализации - 2");
}

TEST_F(ParameterJobs, aLiveEditWritesAtOnceAndAFailureLeavesTheCellUnknown)
{
    int exchanges = 0;
    // The strict device shows its PWM period cell as X and needs one exchange fewer per channel,
    // 11 instead of 13.
    ParameterEditor regulation = readInto(ParameterPage::Regulation, kStrict, &exchanges);
    EXPECT_EQ(regulation.cellText(0, 8), "X");
    EXPECT_EQ(exchanges, 1 + 2 * 5) << "the absent PWM period is never asked for";
    // Row 1 is channel 2, so this Kp is written to channel 2 straight away as a live edit.
    const CellEdit kp = regulation.type(1, 1, QStringLiteral("12.5"));
    EXPECT_EQ(regulation.written(kp, write(regulation.device(), regulation.livePlan(kp))),
              "Канал 2. Записан пропорциональный коэффициент\r"
              "для ПИД-закона регулирования Kp = 12.5°C");
    // The output role write on row 0 hits the read-only 0x0215. The failure message names that
    // cell, and the cell turns to ? because the device's value is no longer known.
    const CellEdit output = regulation.choose(0, 9, 3);
    const QString failure =
        regulation.written(output, write(regulation.device(), regulation.livePlan(output)));
    EXPECT_TRUE(failure.startsWith("Канал 1. Ошибка при записи типа выхода через ячейку 215h\r"))
        << failure.toStdString();
    EXPECT_EQ(regulation.cellText(0, 9), "?");

    // The fresh read shows that the Kp write took, while the refused output role write left the
    // original role in place.
    const ParameterEditor again = readInto(ParameterPage::Regulation, kStrict);
    EXPECT_EQ(again.cellText(1, 1), "12.5");
    EXPECT_EQ(again.cellText(0, 9), "Нагреватель ПИД");
}

TEST_F(ParameterJobs, aProfileWrittenToAnotherDeviceReadsBackTheSame)
{
    // The profile is built from the plain instrument's timers with two kept edits, then written
    // with verification to the strict instrument. Token text of only \r per channel means no item
    // failed.
    ParameterEditor timers = readInto(ParameterPage::Timers, kPlain);
    timers.keep(timers.type(1, 1, QStringLiteral("20:00:00")));
    timers.keep(timers.choose(0, 3, 2));
    const ParameterWritePlan plan = timers.profilePlan();
    const ParameterWriteResult result = write(regulator(kStrict), plan, true);
    EXPECT_TRUE(result.allVerified());
    const ParameterWriteReport report(timers.table(), core::TextTable());
    EXPECT_EQ(report.tokens(result, plan.channelCount), "\r\r");
    EXPECT_EQ(report.message(result, plan.channelCount), "Успешная запись");

    const ParameterEditor copy = readInto(ParameterPage::Timers, kStrict);
    EXPECT_EQ(copy.cellText(1, 1), "20:00:00");
    EXPECT_EQ(copy.cellText(0, 3), timers.cellText(0, 3));
}

} // namespace
} // namespace vostrand::panel
