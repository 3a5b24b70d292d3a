/*
 * Builds the search dialog's captions and status texts by joining words looked up in a TextTable
 * with numbers and addresses. The hex form is two uppercase digits, and odd addresses get a
 * trailing dot mark.
 */
#include "devices/search_texts.h"

#include "core/device_table.h"
#include "core/sensor_table.h"

#include <utility>

namespace vostrand::devices {

namespace {

QString hexAddress(int address)
{
    // Zero-padded uppercase hex, so 10 gives "0A" and 255 gives "FF". Addresses above 255 would
    // give more digits.
    return QStringLiteral("%1").arg(address, 2, 16, QLatin1Char('0')).toUpper();
}

QString oddMark(int address)
{
    return address % 2 != 0 ? QStringLiteral(".") : QString();
}

} // namespace

SearchTexts::SearchTexts(core::TextTable texts)
    : m_texts(std::move(texts))
{}

// For address 10, an answer gives "Mod_Bus (10)0A " followed by the Yes word. No answer gives
// "(10)0Ah " followed by the No word. Only the no-answer form carries the "h".
QString SearchTexts::probeCaption(int address, bool answered) const
{
    const QString decimal = QString::number(address);
    if (answered)
        return QStringLiteral("Mod_Bus (") + decimal + QLatin1Char(')') + hexAddress(address) +
               QLatin1Char(' ') + m_texts.text(u"Yes") + oddMark(address);
    return QLatin1Char('(') + decimal + QLatin1Char(')') + hexAddress(address) +
           QStringLiteral("h ") + m_texts.text(u"No") + oddMark(address);
}

QString SearchTexts::totals(int devices, int channels) const
{
    return m_texts.text(u"Devices") + QLatin1Char(' ') + QString::number(devices) +
           QStringLiteral("   ") + m_texts.text(u"Sens1") + QLatin1Char(' ') +
           QString::number(channels);
}

QString SearchTexts::result(bool found) const
{
    return found ? m_texts.text(u"Net_Yes") : m_texts.text(u"No_Dev");
}

QString SearchTexts::addressText(int address)
{
    return QString::number(address) + QStringLiteral("  (") + hexAddress(address) +
           QStringLiteral("h)");
}

QString SearchTexts::protocolText(std::optional<core::LinkProtocol> protocol)
{
    // Every value other than RTU, including a null protocol, reads "Modbus ASCII".
    return protocol == core::LinkProtocol::ModbusRtu ? QStringLiteral("Modbus RTU")
                                                     : QStringLiteral("Modbus ASCII");
}

QString SearchTexts::typeText(qint16 regtype) const
{
    switch (regtype) {
    case 0:
        return m_texts.text(u"SrchType0");
    case 1:
        return m_texts.text(u"SrchType1");
    case 2:
        return m_texts.text(u"SrchType2");
    case 3:
        return m_texts.text(u"SrchType3");
    // Any regulator type outside 0..3 reads as the no-type text, including RegulatorLayout's
    // default of -1.
    default:
        return m_texts.text(u"SrchTypeNone");
    }
}

QString SearchTexts::deviceLimit() const
{
    return QLatin1Char(' ') + m_texts.text(u"Limit") + QStringLiteral("  ") +
           QString::number(core::DeviceTable::kCapacity) + QLatin1Char(' ') +
           m_texts.text(u"Devices");
}

QString SearchTexts::sensorLimit() const
{
    return QLatin1Char(' ') + m_texts.text(u"Limit") + QStringLiteral("  ") +
           QString::number(core::SensorTable::kCapacity) + QLatin1Char(' ') +
           m_texts.text(u"Sens1");
}

QString SearchTexts::sensorCount(int count) const
{
    return QLatin1Char(' ') + m_texts.text(u"Sens1") + QLatin1Char(' ') + QString::number(count);
}

QString SearchTexts::filesUsed(const QStringList& paths) const
{
    QString text = m_texts.text(u"SrchFilesUsed");
    for (const QString& path : paths)
        text += m_texts.text(u"SrchFileUsed") + path + QLatin1Char('\r');
    return text + m_texts.text(u"SrchFilesUndo");
}

} // namespace vostrand::devices
