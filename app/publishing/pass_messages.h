#pragma once

#include "comm/value_text.h"
#include "publishing/mqtt_message.h"

#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>

namespace vostrand::core {
class Station;
}

namespace vostrand::publishing {

// The messages of one recorded pass: per active sensor a JSON object on PREFIX/ADDRESS/CHANNEL,
// and the whole pass on PREFIX/pass. Values are the data file's (the same rounding and digits,
// with a '.'), null where the file has "X".
class PassMessages
{
public:
    struct Options
    {
        QString prefix = QStringLiteral("vostrand");
        bool setpoint = true;
        bool power = true;
        bool programs = false;        // program run states are polled (`SpyToProgram`)
        comm::ValueTextFormat format; // the data file's decimals and digits; '.' always
    };

    // `sequence` counts the passes published, for those who look for gaps.
    static std::vector<MqttMessage> build(const core::Station& station, const QDateTime& time,
                                          qint64 sequence, const Options& options);

    // 2026-12-14T09:05:07+03:00
    static QByteArray isoTime(const QDateTime& time);
    // A JSON string literal, quotes included.
    static QByteArray jsonString(QStringView text);
    // A value as a JSON number, or null.
    static QByteArray jsonNumber(const std::optional<QString>& text);

    static QByteArray statusTopic(const QString& prefix);
    static QByteArray passTopic(const QString& prefix);
};

} // namespace vostrand::publishing
