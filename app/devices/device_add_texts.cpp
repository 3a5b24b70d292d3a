/*
 * Words the message boxes of adding a device as caption and text pairs. The member methods take
 * their texts from the current Lang; the static ones take a TextTable, so they can be used where
 * no Lang is at hand. messagesFor turns a finished addition into what the user is shown: one
 * message for a refusal, and for a success the notes about its parameter file, or nothing. Breaks
 * inside the texts are written as CR and LF characters, like those in the language tables.
 */
#include "devices/device_add_texts.h"

#include "core/device_table.h"
#include "core/lang.h"
#include "core/sensor_table.h"
#include "core/system_error_text.h"

namespace vostrand::devices {

namespace {

QString protocolName(core::LinkProtocol protocol)
{
    switch (protocol) {
    case core::LinkProtocol::ModbusAscii:
        return QStringLiteral(" - ModBus ASCII");
    case core::LinkProtocol::ModbusRtu:
        return QStringLiteral(" - ModBus RTU");
    case core::LinkProtocol::ModbusTcp:
        return QStringLiteral(" - ModBus TCP/IP");
    case core::LinkProtocol::Maker:
        break;
    }
    // Maker leaves the switch and shares this return with any value the switch does not name.
    return QStringLiteral(" - Vostrand");
}

} // namespace

DeviceAddTexts::DeviceAddTexts(const core::Lang& lang)
    : m_lang(lang)
{}

QString DeviceAddTexts::text(QStringView name) const
{
    // The shortcut the non-static methods use for the current Lang's texts.
    return m_lang.text(name);
}

DeviceMessage DeviceAddTexts::capacity() const
{
    // After the refusal and a blank line come two limit lines: the sensor table's capacity with
    // the sensor word, then the device table's capacity with the word for devices.
    const QString limit = text(u"Limit");
    return {text(u"Information"),
            text(u"No_add_dev") + QStringLiteral(" \r\n\r\n") + limit + QLatin1Char(' ') +
                QString::number(core::SensorTable::kCapacity) + QStringLiteral("  ") +
                text(u"Sens1") + QStringLiteral("\r\n") + limit + QLatin1Char(' ') +
                QString::number(core::DeviceTable::kCapacity) + QStringLiteral("  ") +
                text(u"Devices")};
}

DeviceMessage DeviceAddTexts::duplicateAddress(int address) const
{
    // The address comes first, then the warning text, e.g. "12  " followed by the AdrAle_Ex text.
    return {text(u"Warning"), QString::number(address) + QStringLiteral("  ") + text(u"AdrAle_Ex")};
}

DeviceMessage DeviceAddTexts::portUnavailable(const core::TextTable& texts, const QString& port,
                                              const QString& reason)
{
    // Without a reason, the text is the port name followed by the CPort_Mess line. With one,
    // PortNotOpen takes the port as %1 and the translated system reason as %2.
    const QString text = reason.isEmpty()
                             ? texts.text(u"Port") + QLatin1Char(' ') + port +
                                   QStringLiteral("\r\n") + texts.text(u"CPort_Mess")
                             : texts.text(u"PortNotOpen")
                                   .arg(port, core::SystemErrorText::translated(reason, texts));
    // The caption is TCP_Caption in both forms.
    return {texts.text(u"TCP_Caption"), text};
}

DeviceMessage DeviceAddTexts::portUnavailable(const QString& port, const QString& reason) const
{
    // Uses the table of the current Lang, so both forms share one wording.
    return portUnavailable(m_lang.table(), port, reason);
}

DeviceMessage DeviceAddTexts::noReply(int address, const QString& linkError) const
{
    // A link error, when there is one, follows after a blank line, translated by SystemErrorText.
    const QString message = QString::number(address) + QLatin1Char(' ') + text(u"No_repd");
    return {text(u"Warning"),
            linkError.isEmpty() ? message
                                : message + QStringLiteral("\r\n\r\n") +
                                      core::SystemErrorText::translated(linkError, m_lang.table())};
}

DeviceMessage DeviceAddTexts::tooManyChannels(int channelCount) const
{
    // Reads as the refusal, a blank line, then "<Can_Count> - n > kMaxChannels", with n the
    // channel count the device reported.
    return {text(u"Warning"), text(u"No_add_dev") + QStringLiteral(" \r\n\r\n") +
                                  text(u"Can_Count") + QStringLiteral(" - ") +
                                  QString::number(channelCount) + QStringLiteral(" > ") +
                                  QString::number(core::DeviceRecord::kMaxChannels)};
}

DeviceMessage DeviceAddTexts::confirmation(const DeviceRequest& request,
                                           const IdentificationResult& identification) const
{
    const QString lineEnd = QStringLiteral("\n\r");
    // Address, channel count and protocol each take a line ended by lineEnd, which here is LF
    // followed by CR.
    QString message = text(u"Dev_yes") + QStringLiteral(" - ") + QString::number(request.address) +
                      lineEnd + text(u"Can_Count") + QStringLiteral(" - ") +
                      QString::number(identification.channelCount) + lineEnd + text(u"Protocol") +
                      protocolName(request.protocol) + lineEnd;
    // The maker's protocol shows no model line; the others show the identified model, or an empty
    // one when none was read.
    if (request.protocol != core::LinkProtocol::Maker)
        message += text(u"Model") + QStringLiteral(" - ") +
                   identification.model.value_or(QString()) + lineEnd;
    message += lineEnd + text(u"Add_Dev");
    // The caption is a fixed name that does not come from the language tables.
    return {QStringLiteral("VostrandNet"), message};
}

DeviceMessage DeviceAddTexts::parameterFileApplied(const QString& path) const
{
    return {text(u"Information"), text(u"DevFileUsed") + path + text(u"DevFileUndo")};
}

QString DeviceAddTexts::badFormulaCount(QStringView fieldText, const core::TextTable& texts)
{
    return texts.text(u"DevFormulas") + fieldText.toString() + texts.text(u"DevFormulasOne");
}

std::vector<DeviceMessage> DeviceAddTexts::messagesFor(const DeviceRequest& request,
                                                       const DeviceAdditionResult& result) const
{
    const AddDeviceResult& added = result.added;
    // A refusal returns its single message at once; only None goes on to the parameter-file notes.
    switch (added.refusal) {
    case AddRefusal::None:
        break;
    case AddRefusal::Capacity:
        return {capacity()};
    case AddRefusal::DuplicateAddress:
        return {duplicateAddress(request.address)};
    case AddRefusal::TooManyChannels:
        return {tooManyChannels(result.identification.channelCount)};
    case AddRefusal::NotIdentified:
        // A device that was not identified is reported as a port problem only when its port could
        // not be used; otherwise as no reply from its address, with any link error attached.
        if (result.identification.outcome == IdentificationOutcome::PortUnavailable)
            return {portUnavailable(request.serial.portName, result.identification.linkError)};
        return {noReply(request.address, result.identification.linkError)};
    }
    std::vector<DeviceMessage> messages;
    // A success can give both notes, the applied file first, or neither, which leaves the list
    // empty.
    if (added.parameterFile)
        messages.push_back(parameterFileApplied(*added.parameterFile));
    if (added.parameterFileError)
        messages.push_back({text(u"Warning"), added.parameterFileError->fileName +
                                                  QStringLiteral(": ") +
                                                  added.parameterFileError->error});
    return messages;
}

QString DeviceAddTexts::sensorCount(int count) const
{
    // Starts with a space so it can be appended to another text; a count of 3 gives " <Sens1> 3".
    return QLatin1Char(' ') + text(u"Sens1") + QLatin1Char(' ') + QString::number(count);
}

} // namespace vostrand::devices
