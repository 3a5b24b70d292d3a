#pragma once

#include <optional>

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>

class QSettings;

namespace vostrand::core {

// One group of an INI file read through QSettings, its group and value names found without
// regard to case: people edit the files by hand, and older versions spelled names otherwise.
// The group stays entered while the object lives.
class IniGroup
{
public:
    // An empty `group` reads the values outside any group.
    IniGroup(QSettings& settings, const QString& group);
    ~IniGroup();
    IniGroup(const IniGroup&) = delete;
    IniGroup& operator=(const IniGroup&) = delete;

    bool isEmpty() const { return m_exact.isEmpty(); }
    // The value of `name`, spelled exactly or else in any case; null when there is none.
    std::optional<QVariant> raw(const QString& name) const;

    // The child group of the settings' current group as the file spells it; `group` itself
    // when there is none yet.
    static QString storedName(const QSettings& settings, const QString& group);

private:
    QSettings& m_settings;
    bool m_entered;
    QSet<QString> m_exact;
    QHash<QString, QString> m_byLowerCase;
};

} // namespace vostrand::core
