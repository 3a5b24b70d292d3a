#pragma once

#include <QString>
#include <QStringView>

namespace vostrand::publishing {

// Topic names built from settings and from the station's own texts. A level never carries what
// MQTT gives meaning to: '+' and '#' (wildcards), '/' (the level separator), NUL and other
// control characters become '_', and a level is never empty. A topic beginning with '$' is the
// broker's own, so a leading '$' becomes '_' too.
class TopicName
{
public:
    static constexpr QChar kReplacement = u'_';
    static constexpr qsizetype kMaxBytes = 65535;

    // One level: everything MQTT would read as structure replaced.
    static QString level(QStringView text);
    // The topic prefix of the settings: levels split at '/', each made a level, empty ones
    // dropped; `fallback` when nothing is left.
    static QString prefix(QStringView text, const QString& fallback = QStringLiteral("vostrand"));
    // PREFIX/LEVEL/LEVEL...
    static QString join(const QString& prefix, std::initializer_list<QString> levels);
};

} // namespace vostrand::publishing
