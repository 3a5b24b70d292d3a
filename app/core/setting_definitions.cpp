// The table of every persisted setting, kept apart from the logic of settings.cpp.

#include "core/settings.h"

#include <algorithm>

namespace vostrand::core {

namespace {

// Colours are kept in the 0x00BBGGRR colour value form of the stored configurations.
constexpr qint64 kTeal = 0x808000;
// White, light grey and black in the same 0x00BBGGRR form; with equal bytes they read the same in
// either byte order.
constexpr qint64 kWindowColour = 0xFFFFFF;
constexpr qint64 kButtonFaceColour = 0xF0F0F0;
constexpr qint64 kWindowTextColour = 0x000000;

// 00:00:01 as a day fraction: the daily file starts one second after midnight.
constexpr double kOneSecondAfterMidnight = 1.0 / 86400.0;

#ifdef Q_OS_WIN
// The port offered before any was stored, named in the platform's own way.
constexpr const char* kDefaultSerialPort = "COM7";
#else
// On other systems, the device name the kernel gives the first USB serial adapter.
constexpr const char* kDefaultSerialPort = "/dev/ttyUSB0";
#endif

// A bounded or open integer: minimum and maximum are carried with the definition as given, and
// either may stay null, e.g. Language sets only a minimum of 0. The default is held as an int
// QVariant, and the text fields stay empty.
SettingDefinition integer(SettingKey key, const char* name, int defaultValue,
                          std::optional<qint64> minimum = std::nullopt,
                          std::optional<qint64> maximum = std::nullopt)
{
    return {key,
            QString::fromLatin1(name),
            SettingType::Integer,
            QVariant(defaultValue),
            minimum,
            maximum,
            {}};
}

// Colours are plain integers with no bounds; each colour here fits in 24 bits, so the cast to int
// keeps its value, e.g. 0xFFFFFF stays 16777215.
SettingDefinition colour(SettingKey key, const char* name, qint64 defaultValue)
{
    return integer(key, name, static_cast<int>(defaultValue));
}

// Booleans carry no bounds and no text fields beyond the stored name.
SettingDefinition boolean(SettingKey key, const char* name, bool defaultValue)
{
    return {key, QString::fromLatin1(name), SettingType::Boolean, QVariant(defaultValue), {}, {},
            {}};
}

// The last argument is carried into the definition as given, e.g. "Vostrandnet" for the data
// folder and a path ending in the template's file name for the export template; the other makers
// leave it empty.
SettingDefinition string(SettingKey key, const char* name, const QString& defaultValue = {},
                         const QString& belowDocuments = {})
{
    return {key,
            QString::fromLatin1(name),
            SettingType::String,
            QVariant(defaultValue),
            {},
            {},
            belowDocuments};
}

// Doubles hold day fractions, such as the new file's start time of 1/86400 for 00:00:01.
SettingDefinition real(SettingKey key, const char* name, double defaultValue)
{
    return {key, QString::fromLatin1(name), SettingType::Double, QVariant(defaultValue), {}, {},
            {}};
}

// The settings window shows these under object names of their own.
SettingDefinition shownAs(SettingDefinition definition, const char* control)
{
    // Only the control name changes: key, stored name, default and bounds stay, so the value is
    // stored under one name while the settings window finds it under another.
    definition.control = QString::fromLatin1(control);
    return definition;
}

std::vector<SettingDefinition> makeDefinitions()
{
    // Listed by window page rather than by key; orderedByKey sorts them afterwards, so an entry
    // may stand anywhere here but needs a key of its own. Integer ranges such as DataSource's
    // −1..1 or ReplyTimeout's 100..5000 are written out in full where the setting has them.
    return {
        // Options list `Nastroika`, items 0..8; items 2, 3, 5, 6 and 7 start checked.
        boolean(SettingKey::AutoRun, "AutoRun", false),
        boolean(SettingKey::ColourPerDevice, "TntCheckBox3", false),
        boolean(SettingKey::RecordersVertical, "CheckBox3", true),
        boolean(SettingKey::AddPreviousFilesAtStart, "CheckBox10", true),
        boolean(SettingKey::LogArchiveLoads, "CheckBox30", false),
        boolean(SettingKey::RememberFileViews, "ini_vst_saved", true),
        boolean(SettingKey::LabelsAndEvents, "even_vst_saved", true),
        boolean(SettingKey::SensorHints, "Hint_schow", true),
        boolean(SettingKey::AskOnCloseWhenIdle, "Close_if_NoRun", false),

        // Main window.
        boolean(SettingKey::SensorPanelVisible, "ToolBar2.Visible", false),
        integer(SettingKey::SensorPanelButtonWidth, "ToolBar2.ButtonWidth", 400),
        integer(SettingKey::SensorPanelWidth, "Splitter3.Tag", 400),
        // Tahoma with a character height of 15 pixels: 11 points at 96 dpi.
        integer(SettingKey::SensorListFontSize, "ListView1.Font.Size", 11),
        colour(SettingKey::SensorListFontColour, "ListView1.Font.Color", kWindowTextColour),
        string(SettingKey::SensorListFontName, "ListView1.Font.Name", QStringLiteral("Tahoma")),
        boolean(SettingKey::SensorListBold, "ListView1.fsBold", false),
        boolean(SettingKey::SensorListItalic, "ListView1.fsItalic", false),
        boolean(SettingKey::SensorListUnderline, "ListView1.fsUnderline", false),
        boolean(SettingKey::SensorListStrikeOut, "ListView1.fsStrikeOut", false),
        colour(SettingKey::SignalFieldColour, "EditTemperature.Font.Color", kTeal),
        colour(SettingKey::SetpointFieldColour, "EditUstavka.Font.Color", kTeal),
        boolean(SettingKey::SettingsLocked, "N13", false),
        integer(SettingKey::Language, "Lang", 0, 0),

        // Settings window position; placed from the main window when not stored.
        integer(SettingKey::SettingsWindowTop, "F1Top", 0),
        integer(SettingKey::SettingsWindowLeft, "F1Left", 0),

        // Page "Опрос".
        integer(SettingKey::PollingPeriod, "SpinEdit4G.Value", 3, 1, 3600),
        shownAs(boolean(SettingKey::ReadSetpoint, "SPRead", true), "SpRead"),
        boolean(SettingKey::ReadPower, "PwRead", false),
        boolean(SettingKey::ReadProgramState, "SpyToProgram", false),
        integer(SettingKey::ReplyTimeout, "SpinEdit3G.Value", 300, 100, 5000),
        integer(SettingKey::DelayAfterReply, "SpinEdit1.Value", 50, 15, 200),
        // The window raises the minimum to 60 s as soon as the program has started, so a
        // shorter stored period never takes effect.
        integer(SettingKey::DiskWritePeriod, "SpinEdit5G.Value", 60, 60, 3600),
        integer(SettingKey::FailedPollLimit, "SpinEdit1G.Value", 10, 0, 9999999),
        integer(SettingKey::ServiceZone, "SpinEdit2.Value", 32000, 32000, 32767),

        // Page "Хранение".
        boolean(SettingKey::WriteDataFiles, "CheckBox31", true),
        string(SettingKey::DataFolder, "DirEdit1.Text", {}, QStringLiteral("Vostrandnet")),
        integer(SettingKey::FilePeriod, "ComboBox4.ItemIndex", 0, 0, 3),
        real(SettingKey::NewFileStartTime, "StFilTime", kOneSecondAfterMidnight),
        boolean(SettingKey::AskFileNameEachRun, "CheckBox36", false),
        boolean(SettingKey::MonthSubfolders, "YearMonYes", true),
        boolean(SettingKey::DatabaseOn, "CheckBox12", false),
        string(SettingKey::DatabaseFile, "Edit3.Text"),
        string(SettingKey::DatabaseFolder, "DirToBase"),
        boolean(SettingKey::DatabaseAddCurrent, "TntCheckBox2", false),
        shownAs(boolean(SettingKey::KeepMergedArchive, "Add_VSB_to_VSA", true), "TntCheckBox3"),
        shownAs(boolean(SettingKey::CorrectDeviceClocks, "CorrTime", false), "CheckBox1"),

        // Page "Вид ".
        integer(SettingKey::SignificantDigits, "SpinEdit2G.Value", 5, 4, 8),
        integer(SettingKey::Decimals, "FracG.Value", 1, 0, 5),
        integer(SettingKey::GapMinutes, "SpinEdit6G.Value", 100, 1, 6000),
        integer(SettingKey::TimeAxisHours, "SpinEdit8G.Value", 4, 1, 87600),
        colour(SettingKey::WindowColour, "ColorBox2.Selected", kWindowColour),
        colour(SettingKey::GridColour, "ColorBox3.Selected", kButtonFaceColour),
        shownAs(string(SettingKey::LeftAxisTitle, "LAxLeftTitle", QStringLiteral("°C")), "Edit8"),
        shownAs(string(SettingKey::RightAxisTitle, "LAxRightTitle", QStringLiteral("%")), "Edit9"),
        integer(SettingKey::PowerAxis, "ComboBox5.ItemIndex", 0, 0, 1),
        integer(SettingKey::CurveStyle, "ComboBox6.ItemIndex", 0, 0, 1),
        integer(SettingKey::LineWidth, "SpinEdit4.Value", 1, 1, 20),
        integer(SettingKey::HighlightWidth, "SpinEdit3.Value", 4, 2, 20),
        integer(SettingKey::MinorTicks, "SpinEdit5.Value", 3, 1, 99),
        shownAs(boolean(SettingKey::MinorGrid, "MinorGrid", false), "TntCheckBox5"),

        // Page "Сервер и др..".
        boolean(SettingKey::ServerOn, "CheckBox33", false),
        string(SettingKey::ServerAddress, "Edit4.Text"),
        string(SettingKey::ServerPort, "Edit5.Text", QStringLiteral("5000")),
        string(SettingKey::ExportTemplate, "Edit1", QStringLiteral("TrShablon.xlt"),
               QStringLiteral("Vostrandnet/Options/TrShablon.xlt")),
        boolean(SettingKey::ExportHeaders, "CheckBox6", true),
        integer(SettingKey::ExportStartRow, "SpinEdit7G.Value", 1, 1, 1024),
        boolean(SettingKey::PasswordLockOn, "TntCheckBox1", false),
        boolean(SettingKey::PasswordLockSwitchable, "TntCheckB1Ena", true),
        string(SettingKey::Password, "Parole"),
        integer(SettingKey::PrintMarginLeft, "MarginLeft", 5),
        integer(SettingKey::PrintMarginTop, "MarginTop", 5),
        integer(SettingKey::PrintMarginRight, "MarginRight", 5),
        integer(SettingKey::PrintMarginBottom, "MarginBottom", 5),

        // Data source and the server it reads from.
        integer(SettingKey::DataSource, "RS_or_TCP", 0, -1, 1),
        string(SettingKey::SourceServerAddress, "MyIP", QStringLiteral("127.0.0.1")),
        string(SettingKey::SourceServerPort, "MyPort", QStringLiteral("5001")),

        // Serial port last used.
        string(SettingKey::SerialPort, "ComPort.Port", QString::fromLatin1(kDefaultSerialPort)),
        string(SettingKey::SerialBaudRate, "ComPort.BaudRate", QStringLiteral("115200")),

        // Folders and choices remembered by the file dialogs.
        string(SettingKey::ArchiveCopyFolder, "USB_reader"),
        integer(SettingKey::ArchiveCopyFilter, "USB_index", 1),
        string(SettingKey::DataFileFolder, "Vst_reader"),
        string(SettingKey::MacrosFolder, "MacrosFolder"),

        // Publishing live values to an MQTT broker. The password is never a setting: it is kept
        // in a file readable by the user alone.
        boolean(SettingKey::PublishOn, "MqttOn", false),
        string(SettingKey::PublishUrl, "MqttUrl", QStringLiteral("mqtt://localhost:1883")),
        string(SettingKey::PublishCaFile, "MqttCaFile"),
        string(SettingKey::PublishClientId, "MqttClientId"),
        string(SettingKey::PublishUser, "MqttUser"),
        integer(SettingKey::PublishQos, "MqttQos", 1, 0, 1),
        string(SettingKey::PublishPrefix, "MqttPrefix", QStringLiteral("vostrand")),
        integer(SettingKey::PublishQueue, "MqttQueue", 100000, 1, 10000000),
        boolean(SettingKey::PublishSetpoint, "MqttSetpoint", true),
        boolean(SettingKey::PublishPower, "MqttPower", true),
    };
}

// Kept in the order of the keys, so that a key is its definition's index.
std::vector<SettingDefinition> orderedByKey()
{
    // The sort puts each definition at the position of its key. A key listed twice or not at all
    // fails one of the assertions below, which only run in builds with assertions enabled.
    std::vector<SettingDefinition> definitions = makeDefinitions();
    std::stable_sort(
        definitions.begin(), definitions.end(),
        [](const SettingDefinition& a, const SettingDefinition& b) { return a.key < b.key; });
    // Each key from 0 to kSettingKeyCount − 1 must appear exactly once; then the i-th definition
    // carries key i, which definition() depends on to index directly.
    Q_ASSERT(definitions.size() == static_cast<std::size_t>(kSettingKeyCount));
    for (std::size_t i = 0; i < definitions.size(); ++i)
        Q_ASSERT(definitions[i].key == static_cast<SettingKey>(i));
    return definitions;
}

} // namespace

const std::vector<SettingDefinition>& Settings::definitions()
{
    // Built on the first call and kept for the program's life; every caller receives the same
    // vector.
    static const std::vector<SettingDefinition> kDefinitions = orderedByKey();
    return kDefinitions;
}

const SettingDefinition& Settings::definition(SettingKey key)
{
    // The key must lie below kSettingKeyCount; its value is its definition's position, as
    // orderedByKey arranged.
    return definitions()[static_cast<std::size_t>(key)];
}

QString SettingDefinition::controlName() const
{
    // A setting without a control of its own is shown under the part of its stored name before the
    // first dot: "SpinEdit4G.Value" gives "SpinEdit4G", and "AutoRun", which has no dot, stays
    // whole.
    return control.isEmpty() ? name.section(QLatin1Char('.'), 0, 0) : control;
}

} // namespace vostrand::core
