/*
 * Checks the parameter editor without any bus: INI profiles, the write plans made from them or
 * from single typed cells, how typed text is checked and scaled into stored values, how stored
 * values show as cell text, and how a write result becomes a report. Opening a profile puts the
 * editor in profile mode, where edits are kept until a profile plan is written. A device view
 * loaded with showDevice gives a live plan of one edit at a time.
 */
#include "core/register_map.h"
#include "panel/parameter_editor.h"
#include "panel/parameter_profile.h"
#include "station_builder.h"

#include <gtest/gtest.h>

namespace vostrand::panel {
namespace {

using core::RegisterMap;

// alarm_in and timer_in are set to 1 so that the Alarm and Timers pages open; the closing test
// shows the effect of clearing timer_in.
core::DeviceRecord regulator(int channels)
{
    core::DeviceRecord device = testing_support::DeviceBuilder(QStringLiteral("07"), channels)
                                    .named(QStringLiteral("Печь-7"));
    device.Regtype = 2;
    device.alarm_in = 1;
    device.timer_in = 1;
    return device;
}

ParameterEditor editor(ParameterPage page, int channels = 2)
{
    return ParameterEditor(page, regulator(channels), core::TextTable());
}

// Looks a column up by its caption key. An unknown caption fails the test and falls back to column
// 0 so the caller can go on.
int column(ParameterPage page, QStringView caption)
{
    const auto& columns = ParameterPageTable::of(page).columns;
    for (std::size_t index = 0; index < columns.size(); ++index) {
        if (columns[index].caption == caption)
            return static_cast<int>(index);
    }
    ADD_FAILURE() << "no column";
    return 0;
}

core::IniDocument ini(const char* text)
{
    return core::IniDocument::parse(QByteArray(text));
}

// Writes each item as token.channel with channels counted from 1. Device-wide items have channel
// -1, so they show as .0, for example 205.0.
std::vector<QString> tokensOf(const ParameterWritePlan& plan)
{
    std::vector<QString> tokens;
    for (const ParameterWriteItem& item : plan.items)
        tokens.push_back(item.token.toString() + QLatin1Char('.') +
                         QString::number(item.channel + 1));
    return tokens;
}

TEST(ParameterPlan, inputsWriteRoOnlyForResistanceThermometersBelowType5)
{
    // All three channels are in the profile. Channels 1 and 2 have TypeVhod=1 with sensor types 5
    // and 2, and channel 3 has TypeVhod=0. Only channel 2 gets a Ro item (1B5). The device-wide
    // archive period 205 comes last.
    ParameterEditor inputs = editor(ParameterPage::Inputs, 3);
    ASSERT_TRUE(inputs.openProfile(ini("[Sensors]\ncan_count=3\n[Archiv]\nPeriod=10\n"
                                       "[0]\nTypeVhod=1\nTypeSens=5\nRo=1000\nRazresh=0\n"
                                       "[1]\nTypeVhod=1\nTypeSens=2\nRo=500\n"
                                       "[2]\nTypeVhod=0\nTypeSens=3\n"),
                                   QStringLiteral("s.ini")));
    const ParameterWritePlan plan = inputs.profilePlan();
    EXPECT_EQ(tokensOf(plan),
              (std::vector<QString>{"1B0.1", "1B1.1", "1B6.1", "1B0.2", "1B1.2", "1B5.2", "1B6.2",
                                    "1B0.3", "1B1.3", "1B6.3", "205.0"}));
    // Channel 2's Ro address is 0x01B5 moved by one channel stride of 0x400: 0x01B5 + 0x400 =
    // 0x05B5.
    EXPECT_EQ(plan.items[5].address, 0x05B5);
    EXPECT_EQ(plan.items[5].value, 500);
    EXPECT_EQ(plan.items[6].value, 1) << "a missing Razresh reads 1";
    EXPECT_EQ(plan.items.back().address, 0x0205);
    EXPECT_EQ(plan.items.back().value, 10);
    // Channel 1's Ro=1000 is kept in tenths and shown as 100.0, even though its type gets no Ro
    // write.
    EXPECT_EQ(inputs.cellText(0, column(ParameterPage::Inputs, u"PnlInColRo")), "100.0");
    EXPECT_EQ(inputs.cellText(2, column(ParameterPage::Inputs, u"PnlInColRo")), "")
        << "Ro belongs to resistance thermometers";
    EXPECT_EQ(inputs.cellText(1, 0), " 2. Термосопротивление (ТС)");
    EXPECT_EQ(inputs.cellText(1, 1), "ТС платина Pt (W100 = 1.391)");
}

TEST(ParameterProfile, missingKeysReadAsTheirDefaults)
{
    const auto& inputs = ParameterPageTable::of(ParameterPage::Inputs);
    // With only TypeVhod given, Ro falls back to 100, shown as 10.0 Ω, and the archive period to
    // 5. Ki has no default, so it reads as kUnknownValue.
    const auto values =
        ParameterProfile::read(ini("[Sensors]\ncan_count=1\n[0]\nTypeVhod=1\n"), inputs);
    ASSERT_TRUE(values);
    EXPECT_EQ(values->at(0, inputs.slotIndex(u"Ro")), 100) << "10.0 Ω";
    EXPECT_EQ(values->device.front(), 5) << "archive period";
    const auto& regulation = ParameterPageTable::of(ParameterPage::Regulation);
    const auto regul =
        ParameterProfile::read(ini("[Regul]\ncan_count=1\n[0]\nKp=15\n"), regulation);
    ASSERT_TRUE(regul);
    EXPECT_EQ(regul->at(0, regulation.slotIndex(u"Kp")), 15);
    EXPECT_EQ(regul->at(0, regulation.slotIndex(u"Ki")), kUnknownValue);
    // Zero channels, a missing can_count key and an empty document each make read return nothing.
    for (const char* refused : {"[Regul]\ncan_count=0\n", "[Regul]\n[0]\nKp=1\n", ""})
        EXPECT_FALSE(ParameterProfile::read(ini(refused), regulation)) << refused;
}

TEST(ParameterProfile, writtenReadAndWrittenAgainIsTheSame)
{
    for (const ParameterPage page : {ParameterPage::Inputs, ParameterPage::Regulation,
                                     ParameterPage::Alarm, ParameterPage::Timers}) {
        const ParameterPageTable& table = ParameterPageTable::of(page);
        // Every slot gets a distinct value counting up from -40 over three channels, and device
        // slots get 7. If any key were lost or renamed between write and read, the second
        // serialisation would differ from the first.
        ParameterValues values = ParameterValues::unknown(table, 3);
        int next = -40;
        for (auto& channel : values.channels)
            for (int& value : channel)
                value = next++;
        for (int& value : values.device)
            value = 7;
        const QByteArray first = ParameterProfile::write(table, values).serialise();
        const auto read = ParameterProfile::read(core::IniDocument::parse(first), table);
        ASSERT_TRUE(read);
        EXPECT_EQ(ParameterProfile::write(table, *read).serialise(), first);
    }
}

TEST(ParameterPlan, regulationNeverWritesHysteresisOrFinalSetpoint)
{
    ParameterEditor regulation = editor(ParameterPage::Regulation);
    ASSERT_TRUE(regulation.openProfile(
        ini("[Regul]\ncan_count=2\n[0]\nDopVyhod=2\nTypeReg=2\nKp=10\nKi=20\nKd=30\nPwMetod=1\n"
            "PwMax=90\nPwMin=5\nPwAlr=0\nShim=8\nTypeVyhod=1\n"
            "[1]\nTypeReg=2\nKp=11\nKi=21\nKd=31\nPwMetod=0\nPwMax=80\nPwMin=0\nPwAlr=10\n"
            "Shim=4\nTypeVyhod=3\n"),
        QStringLiteral("r.ini")));
    const ParameterWritePlan plan = regulation.profilePlan();
    // The device-wide 208 item comes first, followed by nine items per channel for two channels,
    // 19 in all.
    EXPECT_EQ(tokensOf(plan).front(), "208.0");
    EXPECT_EQ(plan.items.size(), 1u + 2 * 9);
    for (const ParameterWriteItem& item : plan.items) {
        // Each address is reduced modulo the 0x400 channel stride, so both channels are checked
        // against 0x018F and 0x0173 at once.
        EXPECT_NE(item.address % 0x400, 0x018F);
        EXPECT_NE(item.address % 0x400, 0x0173);
    }
}

TEST(ParameterPlan, aLargerProfileWritesTheDeviceChannelsOnlyAndUnknownsNever)
{
    ParameterEditor alarm = editor(ParameterPage::Alarm);
    // The profile has four channels but the device has two. The editor shows four rows, while the
    // plan covers only the device's two. Only TypeAl is present, so the other nine alarm keys of
    // each written channel, 18 in all, go to skipped.
    ASSERT_TRUE(alarm.openProfile(ini("[Alarm]\ncan_count=4\n[0]\nTypeAl=1\n[1]\nTypeAl=2\n"
                                      "[2]\nTypeAl=3\n[3]\nTypeAl=4\n"),
                                  QStringLiteral("a.ini")));
    EXPECT_EQ(alarm.rowCount(), 4);
    const ParameterWritePlan plan = alarm.profilePlan();
    EXPECT_EQ(plan.channelCount, 2);
    EXPECT_EQ(tokensOf(plan), (std::vector<QString>{"19A.1", "19A.2"}));
    EXPECT_EQ(plan.skipped.size(), 2u * 9) << "keys missing from the profile are not written";
}

TEST(ParameterPlan, absentRegistersAreNeverAddressedAndShowX)
{
    core::DeviceRecord device = regulator(2);
    // Marking 0x018A absent makes the PWM period cell show X, refuse clicks and stay out of the
    // profile plan, even though every channel value is known.
    device.registers.set(RegisterMap::MShim018A, RegisterMap::kAbsent);
    ParameterEditor regulation(ParameterPage::Regulation, device, core::TextTable());
    ParameterValues values = ParameterValues::unknown(regulation.table(), 2);
    for (auto& channel : values.channels)
        std::fill(channel.begin(), channel.end(), 1);
    values.device = {0};
    regulation.showDevice(values);
    const int shim = column(ParameterPage::Regulation, u"PnlRegColShim");
    EXPECT_EQ(regulation.cellText(0, shim), "X");
    const CellAction click = regulation.click(0, shim);
    EXPECT_EQ(click.kind, CellAction::Kind::NotSupported);
    EXPECT_EQ(click.message, "Правка периода ШИМ не поддерживается");
    for (const ParameterWriteItem& item : regulation.profilePlan().items)
        EXPECT_NE(item.token, u"18A");
}

TEST(ParameterEdit, typedValuesAreCheckedAndScaled)
{
    struct Case
    {
        QStringView caption;
        QString typed;
        int stored; // −1: refused
        QString text;
    };
    // Each case types into row 1, channel 2. Kp and Kd keep one decimal: 12,5 with a comma gives
    // 125, and 3.04 gives 30 because the extra digit is dropped. The PWM period is range-checked
    // on the typed seconds, 1 to 240, but stored differently, with 10 becoming 8 and 240 becoming
    // 188. Power limits name their range when refused, while unparsable or refused coefficients
    // get the generic retry text.
    const ParameterEditor regulation = editor(ParameterPage::Regulation);
    for (const Case& c : {
             Case{u"PnlRegColShim", "10", 8, ""},
             Case{u"PnlRegColShim", "240", 188, ""},
             Case{u"PnlRegColShim", "241", -1, "241 Ошибка ввода. Надо от 1 до 240"},
             Case{u"PnlRegColShim", "0", -1, "0 Ошибка ввода. Надо от 1 до 240"},
             Case{u"PnlRegColPmax", "100", 100, ""},
             Case{u"PnlRegColPmin", "-1", -1, "-1 Ошибка ввода. Надо от 0 до 100"},
             Case{u"PnlRegColPalr", "101", -1, "101 Ошибка ввода. Надо от 0 до 100"},
             Case{u"PnlRegColKp", "12,5", 125, ""},
             Case{u"PnlRegColKd", "3.04", 30, ""},
             Case{u"PnlRegColKi", "abc", -1, "Ошибка ввода abc повторите"},
             Case{u"PnlRegColKp", "5000", -1, "Ошибка ввода 5000 повторите"},
         }) {
        const CellEdit edit =
            regulation.type(1, column(ParameterPage::Regulation, c.caption), c.typed);
        EXPECT_EQ(edit.refused() ? -1 : edit.slotValues.front().second, c.stored)
            << c.typed.toStdString();
        EXPECT_EQ(edit.error, c.text);
    }
}

TEST(ParameterEdit, aPwmPeriodOf10sIsStoredAs8AndShownAs10)
{
    ParameterEditor regulation = editor(ParameterPage::Regulation);
    // Every value starts unknown, so the shown text comes only from the edit and the outcome of
    // its write.
    regulation.showDevice(ParameterValues::unknown(regulation.table(), 2));
    const int shim = column(ParameterPage::Regulation, u"PnlRegColShim");
    const CellEdit edit = regulation.type(0, shim, QStringLiteral("10"));
    const ParameterWritePlan plan = regulation.livePlan(edit);
    ASSERT_EQ(plan.items.size(), 1u);
    EXPECT_EQ(plan.items[0].address, 0x018A);
    EXPECT_EQ(plan.items[0].value, 8);
    // A result is made by hand with one outcome for the plan's single item: written, and with no
    // verification value.
    ParameterWriteResult result;
    result.outcomes.push_back({plan.items[0], true, std::nullopt});
    EXPECT_EQ(regulation.written(edit, result), "Канал 1. Записан период ШИМ = 10 c");
    EXPECT_EQ(regulation.cellText(0, shim), "10");

    // With the outcome flipped to not written, the message names cell 18Ah, and the cell shows ?
    // rather than the typed 20.
    result.outcomes[0].written = false;
    EXPECT_EQ(regulation.written(regulation.type(0, shim, QStringLiteral("20")), result),
              "Канал 1. Ошибка при записи периода ШИМ. Ячейка 18Ah\r" +
                  core::TextTable().text(u"NoSaveParam"));
    EXPECT_EQ(regulation.cellText(0, shim), "?") << "the device's value is not known";
}

TEST(ParameterEdit, profileModeKeepsChangesUntilWritten)
{
    ParameterEditor alarm = editor(ParameterPage::Alarm);
    ASSERT_TRUE(alarm.openProfile(ini("[Alarm]\ncan_count=2\n[0]\nTypeAl=0\n[1]\nTypeAl=1\n"),
                                  QStringLiteral("a.ini")));
    const int pair = column(ParameterPage::Alarm, u"PnlAlColAl");
    // The pair cell holds two values. With no part index the typed text goes to the first; the
    // trailing 1 picks the second, so 15.5 and then 2 show as 15.5(2). keep only stores the change
    // and returns the reminder to save.
    EXPECT_EQ(alarm.keep(alarm.type(1, pair, QStringLiteral("15.5"))),
              core::TextTable().text(u"ToSaveParam"));
    EXPECT_EQ(alarm.keep(alarm.type(1, pair, QStringLiteral("2"), 1)),
              core::TextTable().text(u"ToSaveParam"));
    EXPECT_EQ(alarm.cellText(1, pair), "15.5(2)");
    EXPECT_EQ(alarm.mode(), ParameterEditor::Mode::Profile);
}

TEST(ParameterCells, alarmOfType0LeavesItsSettingCellsBlank)
{
    // Both channels carry the same settings, but channel 1 has TypeAl=0 and channel 2 has
    // TypeAl=3. For type 0, columns 1 to 4 are blank, while the last four are still shown.
    // SpAl=100 and HyYAl=20 show as 10(2), both read in tenths.
    ParameterEditor alarm = editor(ParameterPage::Alarm);
    ASSERT_TRUE(alarm.openProfile(
        ini("[Alarm]\ncan_count=2\n[0]\nTypeAl=0\nSpAl=100\nHyYAl=20\nOutAl=1\nBlokAl=1\n"
            "TimAl=5\nOnRegAL=1\nInRegAl=0\nTimInAl=60\nInAl=1\n"
            "[1]\nTypeAl=3\nSpAl=100\nHyYAl=20\nOutAl=1\nBlokAl=1\nTimAl=5\nOnRegAL=1\n"
            "InRegAl=0\nTimInAl=60\nInAl=1\n"),
        QStringLiteral("a.ini")));
    QStringList first;
    QStringList second;
    for (int index = 0; index < static_cast<int>(alarm.table().columns.size()); ++index) {
        first << alarm.cellText(0, index);
        second << alarm.cellText(1, index);
    }
    EXPECT_EQ(first, (QStringList{"1. Т не отслеживается", "", "", "", "", "Следить", "Не следить",
                                  "60", "Авто"}));
    EXPECT_EQ(second, (QStringList{"2. T < SP-Al", "10(2)", "Выключать", "Да", "5", "Следить",
                                   "Не следить", "60", "Авто"}));
}

TEST(ParameterCells, timerSetpointsAre32BitLowWordFirst)
{
    ParameterEditor timers = editor(ParameterPage::Timers);
    timers.showDevice(ParameterValues::unknown(timers.table(), 2));
    const int setpoint = column(ParameterPage::Timers, u"PnlTmColSp");
    // The setpoint in seconds is split into a low word at 0x0201 and a high word at 0x0202.
    // 20:00:00 is 72000 s = 1 × 65536 + 6464. 18:12:16 is exactly 65536 s, so its low word is 0.
    for (const auto& [typed, low, high] :
         {std::tuple{"20:00:00", 6464, 1}, std::tuple{"00:00:00", 0, 0},
          std::tuple{"18:12:16", 0, 1}}) {
        const CellEdit edit = timers.type(0, setpoint, QString::fromLatin1(typed));
        ASSERT_FALSE(edit.refused()) << typed;
        const ParameterWritePlan plan = timers.livePlan(edit);
        ASSERT_EQ(plan.items.size(), 2u);
        EXPECT_EQ(plan.items[0].address, 0x0201);
        EXPECT_EQ(plan.items[0].value, low);
        EXPECT_EQ(plan.items[1].address, 0x0202);
        EXPECT_EQ(plan.items[1].value, high);
        // Once the edit is kept, the cell shows the typed text again, so the split and the display
        // agree.
        timers.keep(edit);
        EXPECT_EQ(timers.cellText(0, setpoint), typed);
    }
    // An hour above 23, a short form and letters are all refused with the same retry text.
    for (const char* wrong : {"25:00:00", "1:2", "abc"})
        EXPECT_EQ(timers.type(0, setpoint, QString::fromLatin1(wrong)).error,
                  QStringLiteral("Ошибка ввода %1 повторите").arg(wrong));
}

TEST(ParameterCells, theTimerStateColumn)
{
    struct Case
    {
        int state, mode, low, high;
        QString text;
    };
    ParameterEditor timers = editor(ParameterPage::Timers, 1);
    const ParameterPageTable& table = timers.table();
    // The state column is the page's last.
    const int column = static_cast<int>(table.columns.size()) - 1;
    for (const Case& c :
         {Case{0, 1, 100, 0, ""}, Case{1, 2, 100, 0, "запущен"}, Case{1, 1, 5400, 0, "01:30:00"},
          Case{1, 1, 0, 0, "завершил счет"}, Case{1, 1, 6464, 1, "20:00:00"}}) {
        ParameterValues values = ParameterValues::unknown(table, 1);
        // Slot 5 holds the run state: 0 leaves the cell blank. When it is set, mode 2 shows the
        // started text, and mode 1 shows the time from the 32-bit low and high words (for example,
        // 5400 s as 01:30:00) or the finished text at zero.
        values.set(0, 5, c.state);
        values.set(0, table.slotIndex(u"CurRegTi"), c.mode);
        values.set(0, table.slotIndex(u"CurLoTi"), c.low);
        values.set(0, table.slotIndex(u"CurHiTi"), c.high);
        timers.showDevice(values);
        EXPECT_EQ(timers.cellText(0, column), c.text);
    }
}

TEST(ParameterReport, tokensPerChannelAndTheSuccessText)
{
    const ParameterPageTable& regulation = ParameterPageTable::of(ParameterPage::Regulation);
    const ParameterWriteReport report(regulation, core::TextTable());
    ParameterWriteResult result;
    // Channel -1 is the device-wide item with token 208; channels 0 and 1 carry token 182. When
    // every item is written, each channel gets an empty token ended by \r, and the message is the
    // success text.
    for (int channel = -1; channel < 2; ++channel)
        result.outcomes.push_back({{channel, 1, 0, 0, channel < 0 ? u"208" : u"182"}, true, {}});
    EXPECT_EQ(report.tokens(result, 2), "\r\r");
    EXPECT_EQ(report.message(result, 2), "Успешная запись");
    // With the device-wide item and channel 1 failing, they are reported as 208.all and 182.2,
    // channels counted from 1.
    result.outcomes[0].written = false;
    result.outcomes[2].written = false;
    EXPECT_EQ(report.tokens(result, 2), " 208.all\r 182.2\r");
    EXPECT_EQ(report.message(result, 2),
              "Ошибки записи параметров регулирования в прибор:\r 208.all\r 182.2\r");
    // progress takes a zero-based channel index and shows it counted from 1.
    EXPECT_EQ(report.progress(1, 3, QStringLiteral("Печь")),
              "Запись профиля по каналу 2 в Печь...");

    const ParameterWriteReport inputs(ParameterPageTable::of(ParameterPage::Inputs),
                                      core::TextTable());
    ParameterWriteResult archive;
    // A failed archive period write on the inputs page gets its own sentence with the cell's hex
    // address.
    archive.outcomes.push_back({{-1, 0, 0x0205, 5, u"205"}, false, {}});
    EXPECT_EQ(inputs.message(archive, 1), "Ошибка записи периода архива 205h");
}

TEST(ParameterPages, alarmAndTimersCloseForDevicesWithout)
{
    core::DeviceRecord device = regulator(2);
    // Clearing timer_in closes the Timers page with a note naming the device, while the Alarm page
    // stays open because alarm_in is still 1.
    device.timer_in = 0;
    const ParameterEditor timers(ParameterPage::Timers, device, core::TextTable());
    const ParameterEditor alarm(ParameterPage::Alarm, device, core::TextTable());
    EXPECT_TRUE(timers.closed());
    EXPECT_EQ(timers.closedNote(),
              "Возможность работы из этого окна с таймерами\rприбора Печь-7 закрыта");
    EXPECT_FALSE(alarm.closed());
}

} // namespace
} // namespace vostrand::panel
