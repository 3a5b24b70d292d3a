#include "devices/search_texts.h"

#include "core/device_table.h"
#include "core/lang.h"
#include "core/sensor_table.h"

namespace vostrand::devices {

namespace {

QString hexAddress(int address)
{
    return QStringLiteral("%1").arg(address, 2, 16, QLatin1Char('0')).toUpper();
}

QString oddMark(int address)
{
    return address % 2 != 0 ? QStringLiteral(".") : QString();
}

} // namespace

SearchTexts::SearchTexts(const core::Lang& lang)
    : m_yes(lang.text(u"Yes"))
    , m_no(lang.text(u"No"))
    , m_devices(lang.text(u"Devices"))
    , m_sens1(lang.text(u"Sens1"))
    , m_limit(lang.text(u"Limit"))
    , m_noDev(lang.text(u"No_Dev"))
    , m_netYes(lang.text(u"Net_Yes"))
    , m_scanning(lang.text(u"Scan_Net"))
    , m_noComPort(lang.text(u"NoComPort"))
    , m_port{lang.text(u"TCP_Caption"), lang.text(u"CPort_Mess")}
    , m_newDevice(NewDeviceTexts::from(lang))
{}

QString SearchTexts::probeCaption(int address, bool answered) const
{
    const QString decimal = QString::number(address);
    if (answered)
        return QStringLiteral("Mod_Bus (") + decimal + QLatin1Char(')') + hexAddress(address) +
               QLatin1Char(' ') + m_yes + oddMark(address);
    return QLatin1Char('(') + decimal + QLatin1Char(')') + hexAddress(address) +
           QStringLiteral("h ") + m_no + oddMark(address);
}

QString SearchTexts::totals(int devices, int channels) const
{
    return m_devices + QLatin1Char(' ') + QString::number(devices) + QStringLiteral("   ") +
           m_sens1 + QLatin1Char(' ') + QString::number(channels);
}

QString SearchTexts::result(bool found) const
{
    return found ? m_netYes : m_noDev;
}

QString SearchTexts::addressText(int address)
{
    return QString::number(address) + QStringLiteral("  (") + hexAddress(address) +
           QStringLiteral("h)");
}

QString SearchTexts::protocolText(std::optional<core::LinkProtocol> protocol)
{
    return protocol == core::LinkProtocol::ModbusRtu ? QStringLiteral("Modbus RTU")
                                                     : QStringLiteral("Modbus ASCII");
}

QString SearchTexts::typeText(qint16 regtype)
{
    switch (regtype) {
    case 0:
        return QStringLiteral("измеритель");
    case 1:
        return QStringLiteral("позиционный регулятор");
    case 2:
        return QStringLiteral("ПИД регулятор");
    case 3:
        return QStringLiteral("программный ПИД регулятор");
    default:
        return QStringLiteral("не определено");
    }
}

QString SearchTexts::deviceLimit() const
{
    return QLatin1Char(' ') + m_limit + QStringLiteral("  ") +
           QString::number(core::DeviceTable::kCapacity) + QLatin1Char(' ') + m_devices;
}

QString SearchTexts::sensorLimit() const
{
    return QLatin1Char(' ') + m_limit + QStringLiteral("  ") +
           QString::number(core::SensorTable::kCapacity) + QLatin1Char(' ') + m_sens1;
}

QString SearchTexts::sensorCount(int count) const
{
    return QLatin1Char(' ') + m_sens1 + QLatin1Char(' ') + QString::number(count);
}

QString SearchTexts::filesUsed(const QStringList& paths)
{
    QString text = QStringLiteral("Использованы:\r");
    for (const QString& path : paths)
        text += QStringLiteral("настройки из файла с параметрами ") + path + QLatin1Char('\r');
    return text + QStringLiteral("\rЧтобы вернуть настройки по умолчанию - удалите эти файлы и "
                                 "повторите сканирование сети");
}

} // namespace vostrand::devices
