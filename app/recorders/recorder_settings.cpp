/*
 * Builds the recorder windows' settings in one pass from the program settings. Each value is read
 * by its key or by a typed accessor. Combo-box item indices become flags, and stored colours are
 * cut to 24 bits. The result holds no link to the settings, so it shows them as they were at the
 * call.
 */
#include "recorders/recorder_settings.h"

namespace vostrand::recorders {

namespace {

// These are combo-box item indices: item 0 of the power-axis choice means the right axis, and item
// 1 of the curve style means dotted curves.
constexpr int kPowerRightItem = 0;
constexpr int kDottedItem = 1;

quint32 colourOf(const core::Settings& settings, core::SettingKey key)
{
    // The value is read as a 64-bit integer and masked to the low 24 bits, so any higher byte is
    // dropped: 0x01F0F0F0 becomes 0xF0F0F0.
    return static_cast<quint32>(settings.value(key).toLongLong()) & 0xFFFFFFu;
}

} // namespace

RecorderSettings RecorderSettings::from(const core::Settings& settings)
{
    RecorderSettings made;
    made.significantDigits = settings.significantDigits();
    made.decimals = settings.decimals();
    made.gapMinutes = settings.gapMinutes();
    made.timeAxisHours = settings.timeAxisHours();
    made.windowColour = colourOf(settings, core::SettingKey::WindowColour);
    made.gridColour = colourOf(settings, core::SettingKey::GridColour);
    made.leftAxisTitle = settings.value(core::SettingKey::LeftAxisTitle).toString();
    made.rightAxisTitle = settings.value(core::SettingKey::RightAxisTitle).toString();
    // Any item other than 0, including a missing value that reads as 0 only if stored so, gives
    // the left axis.
    made.powerOnRightAxis = settings.value(core::SettingKey::PowerAxis).toInt() == kPowerRightItem;
    // Any curve style other than item 1 counts as not dotted.
    made.dottedCurves = settings.value(core::SettingKey::CurveStyle).toInt() == kDottedItem;
    made.lineWidth = settings.value(core::SettingKey::LineWidth).toInt();
    made.highlightWidth = settings.value(core::SettingKey::HighlightWidth).toInt();
    made.minorTicks = settings.value(core::SettingKey::MinorTicks).toInt();
    made.minorGrid = settings.value(core::SettingKey::MinorGrid).toBool();
    made.coloursPerDevice = settings.value(core::SettingKey::ColourPerDevice).toBool();
    made.addVertically = settings.recordersVertical();
    made.loadPreviousLines = settings.value(core::SettingKey::AddPreviousFilesAtStart).toBool();
    made.textLabels = settings.value(core::SettingKey::LabelsAndEvents).toBool();
    made.settingsLocked = settings.settingsLocked();
    made.exportHeaders = settings.value(core::SettingKey::ExportHeaders).toBool();
    made.exportStartRow = settings.value(core::SettingKey::ExportStartRow).toInt();
    made.exportTemplate = settings.value(core::SettingKey::ExportTemplate).toString();
    made.dataFolder = settings.dataFolder();
    made.dataFileFolder = settings.value(core::SettingKey::DataFileFolder).toString();
    return made;
}

} // namespace vostrand::recorders
