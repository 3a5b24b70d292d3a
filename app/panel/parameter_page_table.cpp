/*
 * Builds the four static tables that describe the parameter pages: inputs, regulation, alarm and
 * timers. Each table gives its channel slots (profile key, register entry, offset in that entry,
 * token and read and write conditions), its device-wide slots, the order slots are written in, and
 * columns whose fields are indexes into the channel slots. ParameterPageTable::of builds all four
 * on first use and hands out references to them. conditionHolds evaluates a slot's read or write
 * condition against one row of values, and sensorTypes gives the input sensor names for each input
 * kind.
 */
#include "panel/parameter_page_table.h"

namespace vostrand::panel {

namespace {

using Entry = core::RegisterMap::Entry;
using enum CellFormat;

// The inputs page. Kind and sensor type share one register entry, at offsets 0 and 1.
ParameterPageTable inputs()
{
    ParameterPageTable table;
    table.page = ParameterPage::Inputs;
    table.section = u"Sensors";
    // The resistance is read only for input kind 1, and written only when the sensor type is also
    // below 5. For example, kind 1 with type 5 is read but not written.
    table.channelSlots = {
        {.key = u"TypeVhod", .entry = Entry::MIn01B0, .token = u"1B0", .missing = 0},
        {.key = u"TypeSens", .entry = Entry::MIn01B0, .offset = 1, .token = u"1B1", .missing = 0},
        {.key = u"Ro",
         .entry = Entry::MRo01B5,
         .token = u"1B5",
         .missing = 100,
         .read = SlotCondition::ResistanceKind,
         .write = SlotCondition::ResistanceWithRo},
        {.key = u"Razresh",
         .entry = Entry::MDisp01B6,
         .token = u"1B6",
         .missing = 1,
         .write = SlotCondition::KnownKind},
    };
    // The archive period is the page's only device-wide slot. ParameterEditor shows it as a plain
    // number and keeps the old value when its write fails.
    table.deviceSlots = {
        {.key = u"Period",
         .entry = Entry::MArN0205,
         .token = u"205",
         .missing = 5,
         .section = u"Archiv"},
    };
    table.writeOrder = {0, 1, 2, 3};
    // Each column's fields index channelSlots above, so reordering those slots means renumbering
    // these fields.
    table.columns = {
        {.caption = u"PnlInColKind",
         .fields = {0},
         .format = Caption,
         .editor = CellEditor::Menu,
         .choices = {u"PnlInKind0", u"PnlInKind1", u"PnlInKind2", u"PnlInKind3"},
         .notSupported = u"PnlInKindNo",
         .success = u"PnlInKindOk",
         .failure = u"PnlInKindFail"},
        {.caption = u"PnlInColType",
         .fields = {1},
         .format = SensorType,
         .editor = CellEditor::Menu,
         .notSupported = u"PnlInKindNo",
         .success = u"PnlInTypeOk",
         .failure = u"PnlInTypeFail"},
        {.caption = u"PnlInColRo",
         .fields = {2},
         .format = Ohms,
         .editor = CellEditor::Number,
         .scale = 10,
         .notSupported = u"PnlInRoNo",
         .prompt = u"PnlInRoPrompt",
         .success = u"PnlInRoOk",
         .failure = u"PnlInRoFail"},
        {.caption = u"PnlInColDisp",
         .fields = {3},
         .format = Choice,
         .editor = CellEditor::Toggle,
         .choices = {u"PnlInRes0", u"PnlInRes1"},
         .notSupported = u"PnlInDispNo",
         .success = u"PnlInDispOk",
         .failure = u"PnlInDispFail"},
    };
    table.noProfile = u"PnlInNoProfile";
    table.question = u"PnlInQuestion";
    table.reportHeading = u"PnlInReport";
    table.openFilter = u"PnlInOpenFilter";
    table.openTitle = u"PnlInOpenTitle";
    table.saveFilter = u"PnlInSaveFilter";
    table.saveTitle = u"PnlInSaveTitle";
    table.namePrefix = u"Sensors_";
    return table;
}

// A power limit: a whole percent 0..100.
ParameterColumn percent(int slot, QStringView caption)
{
    return {.caption = caption,
            .fields = {slot},
            .format = Number,
            .editor = CellEditor::Number,
            .range = std::pair{0, 100},
            .rangeError = u"PnlProfRange100"};
}

// Fills the four texts a column uses to refuse, prompt, report success and report failure. An
// empty prompt is passed for columns edited by menu or toggle.
ParameterColumn withTexts(ParameterColumn column, QStringView notSupported, QStringView prompt,
                          QStringView success, QStringView failure)
{
    column.notSupported = notSupported;
    column.prompt = prompt;
    column.success = success;
    column.failure = failure;
    return column;
}

// The regulation page. Its type slot has no register entry and is never written, so it is never
// marked absent, and clicking it gives the fixed-type note.
ParameterPageTable regulation()
{
    ParameterPageTable table;
    table.page = ParameterPage::Regulation;
    table.section = u"Regul";
    // Kp, Ki and Kd share one entry at offsets 0 to 2, and the two power limits share another.
    table.channelSlots = {
        {.key = u"TypeReg", .write = SlotCondition::Never},
        {.key = u"Kp", .entry = Entry::Mpid0182, .token = u"182"},
        {.key = u"Ki",
         .entry = Entry::Mpid0182,
         .offset = 1,
         .token = u"183",
         .joinsPrevious = true},
        {.key = u"Kd",
         .entry = Entry::Mpid0182,
         .offset = 2,
         .token = u"184",
         .joinsPrevious = true},
        {.key = u"PwMetod", .entry = Entry::MPwMet0186, .token = u"186"},
        {.key = u"PwMax", .entry = Entry::MPw0187, .token = u"187"},
        {.key = u"PwMin",
         .entry = Entry::MPw0187,
         .offset = 1,
         .token = u"188",
         .joinsPrevious = true},
        {.key = u"PwAlr", .entry = Entry::MPwAlr01B8, .token = u"1B8"},
        {.key = u"Shim", .entry = Entry::MShim018A, .token = u"18A"},
        {.key = u"TypeVyhod", .entry = Entry::MOut0215, .token = u"215"},
    };
    table.deviceSlots = {
        {.key = u"DopVyhod", .entry = Entry::MDopOut0208, .token = u"208", .section = u"0"},
    };
    // Slot 0, the type, is left out of the order because it is never written.
    table.writeOrder = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    table.deviceFirst = true;
    table.columns = {
        {.caption = u"PnlRegColType",
         .fields = {0},
         .format = Caption,
         .choices = {u"PnlRegType0", u"PnlRegType1", u"PnlRegType2", u"PnlRegType3"}},
        withTexts({.caption = u"PnlRegColKp",
                   .fields = {1},
                   .format = Tenths,
                   .editor = CellEditor::Number,
                   .scale = 10},
                  u"PnlRegKpNo", u"PnlRegKpPrompt", u"PnlRegKpOk", u"PnlRegKpFail"),
        withTexts({.caption = u"PnlRegColKi",
                   .fields = {2},
                   .format = Number,
                   .editor = CellEditor::Number},
                  u"PnlRegKiNo", u"PnlRegKiPrompt", u"PnlRegKiOk", u"PnlRegKiFail"),
        withTexts({.caption = u"PnlRegColKd",
                   .fields = {3},
                   .format = Tenths,
                   .editor = CellEditor::Number,
                   .scale = 10},
                  u"PnlRegKdNo", u"PnlRegKdPrompt", u"PnlRegKdOk", u"PnlRegKdFail"),
        withTexts({.caption = u"PnlRegColMethod",
                   .fields = {4},
                   .format = Choice,
                   .editor = CellEditor::Menu,
                   .choices = {u"PnlRegMethod0", u"PnlRegMethod1", u"PnlRegMethod2"},
                   .menu = {u"PnlRegMethodMenu0", u"PnlRegMethodMenu1", u"PnlRegMethodMenu2"}},
                  u"PnlRegMethodNo", {}, u"PnlRegMethodOk", u"PnlRegMethodFail"),
        withTexts(percent(5, u"PnlRegColPmax"), u"PnlRegPmaxNo", u"PnlRegPmaxPrompt",
                  u"PnlRegPmaxOk", u"PnlRegPmaxFail"),
        withTexts(percent(6, u"PnlRegColPmin"), u"PnlRegPminNo", u"PnlRegPminPrompt",
                  u"PnlRegPminOk", u"PnlRegPminFail"),
        withTexts(percent(7, u"PnlRegColPalr"), u"PnlRegPalrNo", u"PnlRegPalrPrompt",
                  u"PnlRegPalrOk", u"PnlRegPalrFail"),
        withTexts({.caption = u"PnlRegColShim",
                   .fields = {8},
                   .format = PwmPeriod,
                   .editor = CellEditor::Number,
                   .range = std::pair{1, 240},
                   .rangeError = u"PnlProfRange240",
                   .keepsValueOnFailure = true},
                  u"PnlRegShimNo", u"PnlRegShimPrompt", u"PnlRegShimOk", u"PnlRegShimFail"),
        withTexts({.caption = u"PnlRegColOut",
                   .fields = {9},
                   .format = Choice,
                   .editor = CellEditor::Menu,
                   .choices = {u"PnlRegOut0", u"PnlRegOut1", u"PnlRegOut2", u"PnlRegOut3",
                               u"PnlRegOut4", u"PnlRegOut5", u"PnlRegOut6"}},
                  u"PnlRegOutNo", {}, u"PnlRegOutOk", u"PnlRegOutFail"),
    };
    table.noProfile = u"PnlRegNoProfile";
    table.question = u"PnlRegQuestion";
    table.reportHeading = u"PnlRegReport";
    table.openFilter = u"PnlRegOpenFilter";
    table.openTitle = u"PnlRegOpenTitle";
    table.saveFilter = u"PnlRegSaveFilter";
    table.saveTitle = u"PnlRegSaveTitle";
    table.namePrefix = u"Regul_";
    return table;
}

// A two-state column. ParameterEditor::toggle flips 1 to 0 and any other value to 1.
ParameterColumn toggle(int slot, QStringView caption, std::vector<QStringView> choices)
{
    return {.caption = caption,
            .fields = {slot},
            .format = Choice,
            .editor = CellEditor::Toggle,
            .choices = std::move(choices)};
}

// The alarm page. Slots 0 to 5 share one entry at offsets 0 to 5, and slots 7 to 9 share another.
ParameterPageTable alarm()
{
    ParameterPageTable table;
    table.page = ParameterPage::Alarm;
    table.section = u"Alarm";
    table.channelSlots = {
        {.key = u"TypeAl", .entry = Entry::MTyA019A, .token = u"19A"},
        {.key = u"SpAl",
         .entry = Entry::MTyA019A,
         .offset = 1,
         .token = u"19B",
         .joinsPrevious = true},
        {.key = u"HyYAl",
         .entry = Entry::MTyA019A,
         .offset = 2,
         .token = u"19C",
         .joinsPrevious = true},
        {.key = u"OutAl",
         .entry = Entry::MTyA019A,
         .offset = 3,
         .token = u"19D",
         .joinsPrevious = true},
        {.key = u"BlokAl",
         .entry = Entry::MTyA019A,
         .offset = 4,
         .token = u"19E",
         .joinsPrevious = true},
        {.key = u"TimAl",
         .entry = Entry::MTyA019A,
         .offset = 5,
         .token = u"19F",
         .joinsPrevious = true},
        {.key = u"OnRegAL", .entry = Entry::MSeA01B9, .token = u"1B9"},
        {.key = u"InRegAl", .entry = Entry::MCoA01D1, .token = u"1D1"},
        {.key = u"TimInAl",
         .entry = Entry::MCoA01D1,
         .offset = 1,
         .token = u"1D2",
         .joinsPrevious = true},
        {.key = u"InAl",
         .entry = Entry::MCoA01D1,
         .offset = 2,
         .token = u"1D3",
         .joinsPrevious = true},
        // The output role, for the alarm output indication only.
        {.entry = Entry::MOut0215, .write = SlotCondition::Never},
    };
    // Read for the output indication only. alarmOutputs takes it as deviceSlots.front().
    table.deviceSlots = {
        {.entry = Entry::MDopOut0208, .write = SlotCondition::Never},
    };
    // Slot 10, the output role, is left out of the order because it is never written.
    table.writeOrder = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<QStringView> watch{u"PnlAlWatch0", u"PnlAlWatch1"};
    ParameterColumn output = toggle(3, u"PnlAlColOut", {u"PnlAlOut0", u"PnlAlOut1"});
    ParameterColumn blocking = toggle(4, u"PnlAlColBlock", {u"PnlAlNo", u"PnlAlYes"});
    // These cells are blank while the channel's alarm type, slot 0, is 0.
    output.blankWithoutAlarm = blocking.blankWithoutAlarm = true;
    ParameterColumn mode = toggle(9, u"PnlAlColLoopMode", {u"PnlAlMode0", u"PnlAlMode1"});
    mode.written = {u"PnlAlModeText0", u"PnlAlModeText1"};
    table.columns = {
        withTexts({.caption = u"PnlAlColType",
                   .fields = {0},
                   .format = Caption,
                   .editor = CellEditor::Menu,
                   .choices = {u"PnlAlType0", u"PnlAlType1", u"PnlAlType2", u"PnlAlType3",
                               u"PnlAlType4", u"PnlAlType5"},
                   .menu = {u"PnlAlTypeMenu0", u"PnlAlTypeMenu1", u"PnlAlTypeMenu2",
                            u"PnlAlTypeMenu3", u"PnlAlTypeMenu4", u"PnlAlTypeMenu5"}},
                  u"PnlAlTypeNo", {}, u"PnlAlTypeOk", u"PnlAlTypeFail"),
        withTexts({.caption = u"PnlAlColAl",
                   .fields = {1, 2},
                   .format = AlarmPair,
                   .editor = CellEditor::AlarmPair,
                   .scale = 10,
                   .blankWithoutAlarm = true,
                   .prompt2 = u"PnlAlHPrompt",
                   .success2 = u"PnlAlHOk",
                   .failure2 = u"PnlAlHFail"},
                  u"PnlAlAlNo", u"PnlAlAlPrompt", u"PnlAlAlOk", u"PnlAlAlFail"),
        withTexts(output, u"PnlAlOutNo", {}, u"PnlAlOutOk", u"PnlAlOutFail"),
        withTexts(blocking, u"PnlAlBlockNo", {}, u"PnlAlBlockOk", u"PnlAlBlockFail"),
        withTexts({.caption = u"PnlAlColDelay",
                   .fields = {5},
                   .format = Number,
                   .editor = CellEditor::Number,
                   .blankWithoutAlarm = true},
                  u"PnlAlDelayNo", u"PnlAlDelayPrompt", u"PnlAlDelayOk", u"PnlAlDelayFail"),
        withTexts(toggle(6, u"PnlAlColSensor", watch), u"PnlAlSensorNo", {}, u"PnlAlSensorOk",
                  u"PnlAlSensorFail"),
        withTexts(toggle(7, u"PnlAlColLoop", watch), u"PnlAlLoopNo", {}, u"PnlAlLoopOk",
                  u"PnlAlLoopFail"),
        withTexts({.caption = u"PnlAlColLoopTime",
                   .fields = {8},
                   .format = Number,
                   .editor = CellEditor::Number},
                  u"PnlAlLoopModeNo", u"PnlAlLoopTimePrompt", u"PnlAlLoopTimeOk",
                  u"PnlAlLoopTimeFail"),
        withTexts(mode, u"PnlAlLoopModeNo", {}, u"PnlAlLoopModeOk", u"PnlAlLoopModeFail"),
    };
    table.noProfile = u"PnlAlNoProfile";
    table.question = u"PnlAlQuestion";
    table.reportHeading = u"PnlAlReport";
    table.openFilter = u"PnlAlOpenFilter";
    table.openTitle = u"PnlAlOpenTitle";
    table.saveFilter = u"PnlAlSaveFilter";
    table.saveTitle = u"PnlAlSaveTitle";
    table.namePrefix = u"Alarm_";
    // Shown by ParameterEditor::closedNote when the device record's alarm_in is 0.
    table.closedNote = u"PnlAlClosed";
    return table;
}

// The timers page. The set time and the remaining time are each two unsigned 16-bit words, low
// word first.
ParameterPageTable timers()
{
    ParameterPageTable table;
    table.page = ParameterPage::Timers;
    table.section = u"Timer";
    table.channelSlots = {
        {.key = u"TypeTi", .entry = Entry::MTyT0200, .token = u"200"},
        {.key = u"LoSpTi",
         .entry = Entry::MSpT0201,
         .token = u"201",
         .joinsPrevious = true,
         .isUnsigned = true},
        {.key = u"HiSpTi",
         .entry = Entry::MSpT0201,
         .offset = 1,
         .token = u"202",
         .joinsPrevious = true,
         .isUnsigned = true},
        {.key = u"DopTi", .entry = Entry::MReT0209, .token = u"209"},
        {.key = u"CurRegTi", .entry = Entry::MReT020B, .token = u"20B"},
        // The run state has no profile key: a profile write sends the state last read.
        {.entry = Entry::MSoT020C, .token = u"20C", .joinsPrevious = true},
        {.key = u"CurLoTi",
         .entry = Entry::MTiT0206,
         .token = u"206",
         .read = SlotCondition::Countdown,
         .isUnsigned = true},
        {.key = u"CurHiTi",
         .entry = Entry::MTiT0206,
         .offset = 1,
         .token = u"207",
         .read = SlotCondition::Countdown,
         .joinsPrevious = true,
         .isUnsigned = true},
    };
    // The remaining-time words are written before the tolerance and the mode, and the run state is
    // written last.
    table.writeOrder = {0, 1, 2, 6, 7, 3, 4, 5};
    table.columns = {
        withTexts({.caption = u"PnlTmColType",
                   .fields = {0},
                   .format = Caption,
                   .editor = CellEditor::Menu,
                   .choices = {u"PnlTmType0", u"PnlTmType1", u"PnlTmType2"},
                   .menu = {u"PnlTmTypeMenu0", u"PnlTmTypeMenu1", u"PnlTmTypeMenu2"},
                   .written = {u"PnlTmTypeText0", u"PnlTmTypeText1", u"PnlTmTypeText2"}},
                  u"PnlTmTypeNo", {}, u"PnlTmTypeOk", u"PnlTmTypeFail"),
        withTexts({.caption = u"PnlTmColSp",
                   .fields = {1, 2},
                   .format = Time,
                   .editor = CellEditor::Time},
                  u"PnlTmSpNo", u"PnlTmSpPrompt", u"PnlTmSpOk", u"PnlTmSpFail"),
        withTexts({.caption = u"PnlTmColTol",
                   .fields = {3},
                   .format = Tolerance,
                   .editor = CellEditor::Number,
                   .scale = 10},
                  u"PnlTmTolNo", u"PnlTmTolPrompt", u"PnlTmTolOk", u"PnlTmTolFail"),
        withTexts(
            {.caption = u"PnlTmColMode",
             .fields = {4},
             .format = Choice,
             .editor = CellEditor::Menu,
             .choices = {u"PnlTmMode0", u"PnlTmMode1", u"PnlTmMode2", u"PnlTmMode3"},
             .menu = {u"PnlTmModeMenu0", u"PnlTmModeMenu1", u"PnlTmModeMenu2", u"PnlTmModeMenu3"}},
            u"PnlTmModeNo", {}, u"PnlTmModeOk", u"PnlTmModeFail"),
        withTexts({.caption = u"PnlTmColState",
                   .fields = {5, 6, 7, 4},
                   .format = TimerState,
                   .editor = CellEditor::Menu,
                   .menu = {u"PnlTmStateMenu0", u"PnlTmStateMenu1"},
                   .written = {u"PnlTmStateText0", u"PnlTmStateText1"}},
                  u"PnlTmStateNo", {}, u"PnlTmModeOk", u"PnlTmModeFail"),
    };
    table.noProfile = u"PnlTmNoProfile";
    table.question = u"PnlTmQuestion";
    table.reportHeading = u"PnlTmReport";
    table.openFilter = u"PnlTmOpenFilter";
    table.openTitle = u"PnlTmOpenTitle";
    table.saveFilter = u"PnlTmSaveFilter";
    table.saveTitle = u"PnlTmSaveTitle";
    table.namePrefix = u"Timer_";
    // Shown by ParameterEditor::closedNote when the device record's timer_in is 0.
    table.closedNote = u"PnlTmClosed";
    return table;
}

} // namespace

// The tables are built once, on first call, and live until the program ends. The vector is indexed
// by the page's numeric value, so its order must follow the enumeration, and at() throws for a
// value beyond four.
const ParameterPageTable& ParameterPageTable::of(ParameterPage page)
{
    static const std::vector<ParameterPageTable> kTables{inputs(), regulation(), alarm(), timers()};
    return kTables.at(static_cast<std::size_t>(page));
}

// Matches the exact lower-case name. Any other text, such as "Alarm", gives nullopt.
std::optional<ParameterPage> ParameterPageTable::pageNamed(QStringView name)
{
    static const std::pair<QStringView, ParameterPage> kNames[]{
        {u"inputs", ParameterPage::Inputs},
        {u"regulation", ParameterPage::Regulation},
        {u"alarm", ParameterPage::Alarm},
        {u"timers", ParameterPage::Timers},
    };
    for (const auto& [text, page] : kNames) {
        if (text == name)
            return page;
    }
    return std::nullopt;
}

// A linear search over the channel slots. It returns −1 when no slot has the key.
int ParameterPageTable::slotIndex(QStringView key) const
{
    for (std::size_t index = 0; index < channelSlots.size(); ++index) {
        if (channelSlots[index].key == key)
            return static_cast<int>(index);
    }
    return -1;
}

// A key that is not on the page reads as unknown, so, for example, a countdown check on a page
// without CurRegTi is false.
bool conditionHolds(SlotCondition condition, const ParameterPageTable& table,
                    const std::vector<int>& values)
{
    const auto value = [&](QStringView key) {
        const int index = table.slotIndex(key);
        return index < 0 ? kUnknownValue : values.at(static_cast<std::size_t>(index));
    };
    switch (condition) {
    case SlotCondition::Always:
        return true;
    case SlotCondition::ResistanceKind:
        return value(u"TypeVhod") == 1;
    case SlotCondition::ResistanceWithRo:
        return value(u"TypeVhod") == 1 && value(u"TypeSens") < 5;
    case SlotCondition::KnownKind:
        return value(u"TypeVhod") < 4;
    case SlotCondition::Countdown:
        return value(u"CurRegTi") == 1;
    case SlotCondition::Never:
        return false;
    }
    // Reached only for a value outside the enumeration, which counts as not holding.
    return false;
}

// Kinds 0 to 3 have 11, 6, 3 and 2 sensor types. Any other kind, including unknown, gets the
// shared empty list, which gives an empty menu and "?" cells. The returned reference stays valid
// for the whole program.
const std::vector<QStringView>& sensorTypes(int kind)
{
    static const std::vector<std::vector<QStringView>> kTypes{
        {u"PnlInTc0", u"PnlInTc1", u"PnlInTc2", u"PnlInTc3", u"PnlInTc4", u"PnlInTc5", u"PnlInTc6",
         u"PnlInTc7", u"PnlInTc8", u"PnlInTc9", u"PnlInTc10"},
        {u"PnlInRt0", u"PnlInRt1", u"PnlInRt2", u"PnlInRt3", u"PnlInRt4", u"PnlInRt5"},
        {u"PnlInScale0", u"PnlInScale1", u"PnlInScale2"},
        {u"PnlInPyro0", u"PnlInPyro1"},
    };
    static const std::vector<QStringView> kNone;
    if (kind < 0 || kind >= static_cast<int>(kTypes.size()))
        return kNone;
    return kTypes[static_cast<std::size_t>(kind)];
}

} // namespace vostrand::panel
