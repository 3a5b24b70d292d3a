/*
 * Tests the clock panel. ClockRules holds the thresholds for when a clock counts as right.
 * ClockReading rounds the difference between the device and computer clocks to whole seconds.
 * ClockTexts words the results. PanelClockJobs read, synchronise and set clocks against simulated
 * instruments: one right, one ahead that refuses writes, one a minute behind, and one address with
 * no answer. Each job reports through a callback, which the helpers capture.
 */
#include "core/text_table.h"
#include "panel/panel_clock.h"
#include "panel_fixture.h"

#include <optional>

namespace vostrand::panel {
namespace {

constexpr int kRight = 0x21;
constexpr int kRefusing = 0x22; // five minutes ahead, refuses to be set
constexpr int kBehind = 0x23;   // a minute behind
constexpr int kSilent = 0x2F;   // nothing answers here

ClockTexts texts()
{
    return ClockTexts(core::TextTable(), core::RegionalFormat::russian());
}

// The button counts a clock as right within ±2 s, selection only within ±1 s. So a clock 2 s off
// is left alone by the button but set on selection.
TEST(ClockRules, theButtonLeavesTwoSecondsAloneWhileSelectionSetsThem)
{
    struct Case
    {
        qint64 behind;
        bool manualRight;
        bool automaticRight;
    };
    for (const Case& c :
         {Case{0, true, true}, Case{1, true, true}, Case{-1, true, true}, Case{2, true, false},
          Case{-2, true, false}, Case{3, false, false}, Case{-3, false, false}}) {
        EXPECT_EQ(ClockRules::manualIsRight(c.behind), c.manualRight) << c.behind;
        EXPECT_EQ(ClockRules::automaticIsRight(c.behind), c.automaticRight) << c.behind;
    }
}

TEST(ClockReading, roundsToWholeSeconds)
{
    const QDateTime device(QDate(2026, 3, 1), QTime(10, 0, 0));
    // Half a second rounds away from zero: 2499 ms gives 2, 2500 gives 3, -2600 gives -3 and 400
    // gives 0. An empty reading gives 0.
    for (const auto& [msecs, behind] : {std::pair{2499, 2}, {2500, 3}, {-2600, -3}, {400, 0}}) {
        const ClockReading reading{device, device.addMSecs(msecs)};
        EXPECT_EQ(reading.behind(), behind) << msecs;
    }
    EXPECT_EQ(ClockReading{}.behind(), 0);
}

TEST(ClockTexts, showTheButtonsMessagesAndQuestion)
{
    const QDateTime device(QDate(2026, 3, 1), QTime(10, 0, 0));
    const ClockVerdict right = texts().afterRead(QStringLiteral("ТП"), {device, device.addSecs(2)});
    EXPECT_FALSE(right.askToSet);
    EXPECT_EQ(right.text, QStringLiteral("Синхронизация часов \rТП\r\rКоррекция не требуется \r\r"
                                         "01.03.2026 10:00:00\rчасы прибора верны"));

    // The computer is 75 s earlier than the device, so the text asks to set the clock and shows
    // the hour without a leading zero.
    const ClockVerdict off = texts().afterRead(QStringLiteral("ТП"), {device, device.addSecs(-75)});
    EXPECT_TRUE(off.askToSet);
    EXPECT_EQ(off.text, QStringLiteral("Прибор ТП\r\rВремя в приборе  - 01.03.2026 10:00:00\r\r"
                                       "Время компьютера - 01.03.2026 9:58:45\r\r"
                                       "Отличаются на 75 , c\r\rСинхронизируем часы?"));

    // The device time could not be read, so there is an error text and no question.
    const ClockVerdict unread = texts().afterRead(QStringLiteral("ТП"), {std::nullopt, device});
    EXPECT_FALSE(unread.askToSet);
    EXPECT_EQ(unread.text,
              QStringLiteral("Синхронизация часов \rОшибка чтения времени. Нет связи с прибором?"));

    struct Case
    {
        ClockSetEnd end;
        qint64 behind;
        const char16_t* text;
    };
    // One line of text for each way a set can end. The read-back difference appears only for Set
    // and NotTaken.
    for (const Case& c :
         {Case{ClockSetEnd::Set, -1, u"успешно, разница ±1, c\r"},
          Case{ClockSetEnd::WriteFailed, 0, u"ошибка при записи времени в прибор\r"},
          Case{ClockSetEnd::ReadBackFailed, 0, u"ошибка чтения t \r"},
          Case{ClockSetEnd::NotTaken, 300, u"часы прибора не приняли время, разница 300, c\r"}}) {
        const ClockSetResult result{c.end, {device, device.addSecs(c.behind)}};
        EXPECT_EQ(texts().afterSet(result), QString::fromUtf16(c.text));
    }
}

class PanelClockOnSimulator : public PanelOnSimulator
{
protected:
    PanelClockOnSimulator()
        : PanelOnSimulator(
              {instrument(kRight), instrument(kRefusing, 300, true), instrument(kBehind, -60)})
    {}

    // Runs the job and captures what its callback gets. EXPECT_TRUE fails if the callback never
    // ran, and value_or keeps the test going with an empty result.
    ClockReading readJob(const core::DeviceRecord& record, const ComputerClock& now)
    {
        std::optional<ClockReading> reading;
        run(*PanelClockJobs::read(record, now,
                                  [&reading](const ClockReading& read) { reading = read; }));
        EXPECT_TRUE(reading);
        return reading.value_or(ClockReading{});
    }

    ClockSyncResult syncJob(const core::DeviceRecord& record, const ComputerClock& now)
    {
        std::optional<ClockSyncResult> result;
        run(*PanelClockJobs::synchronise(
            record, now, [&result](const ClockSyncResult& done) { result = done; }));
        EXPECT_TRUE(result);
        return result.value_or(ClockSyncResult{});
    }

    ClockSetResult setJob(const core::DeviceRecord& record, const ComputerClock& now)
    {
        std::optional<ClockSetResult> result;
        run(*PanelClockJobs::set(record, now,
                                 [&result](const ClockSetResult& done) { result = done; }));
        EXPECT_TRUE(result);
        return result.value_or(ClockSetResult{});
    }
};

// The edge: a device clock exactly 2 s behind.
TEST_F(PanelClockOnSimulator, twoSecondsAreRightForTheButtonAndSetOnSelection)
{
    // A fixed computer time, so that the reading comes out at exactly 2 s and not near it.
    const QDateTime computer = frozenAhead(2);
    const ComputerClock now = [computer] {
        return computer;
    };

    const ClockReading reading = readJob(device(kRight), now);
    ASSERT_TRUE(reading.valid());
    EXPECT_EQ(reading.behind(), 2);
    const ClockVerdict verdict = texts().afterRead(QStringLiteral("ТП"), reading);
    EXPECT_FALSE(verdict.askToSet);
    EXPECT_TRUE(verdict.text.endsWith(QStringLiteral("часы прибора верны")));

    // The same 2 s are written on selection, because the automatic rule allows only ±1 s.
    const ClockSyncResult sync = syncJob(device(kRight), now);
    ASSERT_TRUE(sync.set) << "2 s off is written on selection";
    EXPECT_EQ(sync.set->end, ClockSetEnd::Set);
    EXPECT_TRUE(sync.synchronised());
    EXPECT_EQ(texts().afterSync(sync), QStringLiteral(" Часы синхронизированы"));
}

TEST_F(PanelClockOnSimulator, aClockOffByAMinuteIsSetAndReadBack)
{
    const ClockReading reading = readJob(device(kBehind), systemClock());
    ASSERT_TRUE(reading.valid());
    EXPECT_NEAR(static_cast<double>(reading.behind()), 60, 1);
    EXPECT_TRUE(texts().afterRead(QStringLiteral("ТП"), reading).askToSet);

    const ClockSetResult set = setJob(device(kBehind), systemClock());
    EXPECT_EQ(set.end, ClockSetEnd::Set);
    // After the set, the read-back is within 1 s of the computer.
    EXPECT_LE(std::llabs(set.readBack.behind()), 1);
    EXPECT_TRUE(readJob(device(kBehind), systemClock()).valid());
}

TEST_F(PanelClockOnSimulator, failuresAreNeverReportedAsSynchronised)
{
    // No reply: nothing is written, on selection or by the button.
    const ClockReading silent = readJob(device(kSilent), systemClock());
    EXPECT_FALSE(silent.valid());
    // The silent device gave no reading, so the synchronisation writes nothing (set is empty).
    const ClockSyncResult unsynced = syncJob(device(kSilent), systemClock());
    EXPECT_FALSE(unsynced.set);
    EXPECT_FALSE(unsynced.synchronised());
    EXPECT_EQ(texts().afterSync(unsynced), QStringLiteral(" Синхронизация часов не удалась"));

    // A clock that refuses the write keeps its five minutes.
    const ClockSetResult refused = setJob(device(kRefusing), systemClock());
    EXPECT_EQ(refused.end, ClockSetEnd::WriteFailed);
    EXPECT_EQ(texts().afterSet(refused), QStringLiteral("ошибка при записи времени в прибор\r"));
    // On selection a write is tried (set is present) but does not count as synchronised, and the
    // clock stays about 300 s ahead.
    const ClockSyncResult refusedSync = syncJob(device(kRefusing), systemClock());
    ASSERT_TRUE(refusedSync.set);
    EXPECT_FALSE(refusedSync.synchronised());
    EXPECT_NEAR(static_cast<double>(readJob(device(kRefusing), systemClock()).behind()), -300, 1);

    // A device on the maker's protocol has no clock registers: nothing is sent.
    core::DeviceRecord maker = device(kRight);
    maker.YesRJ45 = false;
    maker.setProtocol(core::LinkProtocol::Maker);
    // With the maker's protocol and no network link, the read job gives no valid reading.
    EXPECT_FALSE(readJob(maker, systemClock()).valid());
}

} // namespace
} // namespace vostrand::panel
