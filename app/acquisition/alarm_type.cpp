/*
 * Converts a channel's alarm-type register into one of three offered choices and words what is
 * shown after a failed read or write.
 */
#include "acquisition/alarm_type.h"

namespace vostrand::acquisition {

QStringList AlarmType::choices(const core::TextTable& texts)
{
    return {texts.text(u"AlarmOff"), texts.text(u"AlarmOver"), texts.text(u"AlarmUnder")};
}

std::optional<int> AlarmType::choiceOf(const ChannelRegisterResult& read)
{
    // A failed exchange or a missing value gives no preselection.
    if (!read.good())
        return std::nullopt;
    // A type this program does not know is offered as "off".
    return *read.value < kChoiceCount ? static_cast<int>(*read.value) : 0;
}

QString AlarmType::unreadableText(const ChannelTarget& target, const core::TextTable& texts)
{
    // Lines separated by carriage returns: an empty first line, the alarm name, the device name,
    // an empty line, then the no-reply text.
    return QLatin1Char('\r') + texts.text(u"AlarmName") + QLatin1Char('\r') + target.deviceName +
           QStringLiteral("\r\r") + texts.text(u"No_repd");
}

QString AlarmType::columnText(const ChannelRegisterResult& written, int choice,
                              const core::TextTable& texts)
{
    // A failed write or a choice outside 0..2 shows " ? ".
    if (!written.good() || choice < 0 || choice >= kChoiceCount)
        return QStringLiteral(" ? ");
    return choices(texts).at(choice);
}

} // namespace vostrand::acquisition
