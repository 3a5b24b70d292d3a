#pragma once

#include "core/link_protocol.h"
#include "core/text_table.h"
#include "devices/device_add_texts.h"

#include <optional>

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vostrand::devices {

// The texts of the device search, built from a language's table that travels with them to
// the thread that owns the tables and to the headless program.
class SearchTexts
{
public:
    explicit SearchTexts(core::TextTable texts = {});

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
    QString typeText(qint16 regtype) const;
    // Status panel 0 when the device or the sensor table is full while accepting.
    QString deviceLimit() const;
    QString sensorLimit() const;
    // Status panel 1 afterwards: " Датчиков 12".
    QString sensorCount(int count) const;
    // The message naming the device parameter files that were applied.
    QString filesUsed(const QStringList& paths) const;

    QString noComPort() const { return m_texts.text(u"NoComPort"); }
    // `port` would not open, for the system's `reason` (none when nothing was tried).
    DeviceMessage portMessage(const QString& port, const QString& reason) const
    {
        return DeviceAddTexts::portUnavailable(m_texts, port, reason);
    }
    const core::TextTable& table() const { return m_texts; }

private:
    core::TextTable m_texts;
};

} // namespace vostrand::devices
