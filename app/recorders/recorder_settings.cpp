#include "recorders/recorder_settings.h"

namespace vostrand::recorders {

namespace {

constexpr int kPowerRightItem = 0;
constexpr int kDottedItem = 1;

quint32 colourOf(const core::Settings& settings, QStringView name)
{
    return static_cast<quint32>(settings.value(name).toLongLong()) & 0xFFFFFFu;
}

} // namespace

RecorderSettings RecorderSettings::from(const core::Settings& settings)
{
    RecorderSettings made;
    made.significantDigits = settings.significantDigits();
    made.decimals = settings.decimals();
    made.gapMinutes = settings.gapMinutes();
    made.timeAxisHours = settings.timeAxisHours();
    made.windowColour = colourOf(settings, u"ColorBox2.Selected");
    made.gridColour = colourOf(settings, u"ColorBox3.Selected");
    made.leftAxisTitle = settings.value(u"LAxLeftTitle").toString();
    made.rightAxisTitle = settings.value(u"LAxRightTitle").toString();
    made.powerOnRightAxis = settings.value(u"ComboBox5.ItemIndex").toInt() == kPowerRightItem;
    made.dottedCurves = settings.value(u"ComboBox6.ItemIndex").toInt() == kDottedItem;
    made.lineWidth = settings.value(u"SpinEdit4.Value").toInt();
    made.highlightWidth = settings.value(u"SpinEdit3.Value").toInt();
    made.minorTicks = settings.value(u"SpinEdit5.Value").toInt();
    made.minorGrid = settings.value(u"MinorGrid").toBool();
    made.coloursPerDevice = settings.value(u"TntCheckBox3").toBool();
    made.addVertically = settings.recordersVertical();
    made.loadPreviousLines = settings.value(u"CheckBox10").toBool();
    made.textLabels = settings.value(u"even_vst_saved").toBool();
    return made;
}

} // namespace vostrand::recorders
