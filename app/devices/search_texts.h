#pragma once

#include "core/link_protocol.h"
#include "devices/device_add_texts.h"

#include <optional>

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vostrand::core {
class Lang;
}

namespace vostrand::devices {

// The texts of the device search, taken from the language once so that they can travel to
// the thread that owns the tables and to the headless program.
class SearchTexts
{
public:
    explicit SearchTexts(const core::Lang& lang);

    // The start button while the search runs: "(12)0Ch Нет" for a silent address, "Mod_Bus
    // (5)05 Да" for one that answered, a "." after either for an odd address.
    QString probeCaption(int address, bool answered) const;
    // "Приборы 3   Датчиков 12".
    QString totals(int devices, int channels) const;
    // `No_Dev` when nothing was found, else `Net_Yes`.
    QString result(bool found) const;
    // The list's "Адрес" column: "5  (05h)".
    static QString addressText(int address);
    static QString protocolText(std::optional<core::LinkProtocol> protocol);
    // The list's "Тип" column by `Regtype`.
    static QString typeText(qint16 regtype);
    // Status panel 0 when the device or the sensor table is full while accepting.
    QString deviceLimit() const;
    QString sensorLimit() const;
    // Status panel 1 afterwards: " Датчиков 12".
    QString sensorCount(int count) const;
    // The message naming the device parameter files that were applied.
    static QString filesUsed(const QStringList& paths);

    const QString& scanning() const { return m_scanning; }      // `Scan_Net`
    const QString& noComPort() const { return m_noComPort; }    // `NoComPort`
    const DeviceMessage& portMessage() const { return m_port; } // `CPort_Mess`
    const NewDeviceTexts& newDevice() const { return m_newDevice; }

private:
    QString m_yes;
    QString m_no;
    QString m_devices;
    QString m_sens1;
    QString m_limit;
    QString m_noDev;
    QString m_netYes;
    QString m_scanning;
    QString m_noComPort;
    DeviceMessage m_port;
    NewDeviceTexts m_newDevice;
};

} // namespace vostrand::devices
