/*
 * Enters the named group of a QSettings on construction, using the spelling the file already has,
 * and gathers that group's value names for lookups that ignore case. The destructor leaves the
 * group again, so the QSettings must outlive the object and stay in that group meanwhile.
 */
#include "core/ini_group.h"

#include <QSettings>

namespace vostrand::core {

IniGroup::IniGroup(QSettings& settings, const QString& group)
    : m_settings(settings)
    , m_entered(!group.isEmpty())
{
    if (m_entered)
        m_settings.beginGroup(storedName(settings, group));
    const QStringList keys = m_settings.childKeys();
    for (const QString& key : keys) {
        m_exact.insert(key);
        m_byLowerCase.insert(key.toLower(), key); // any of several spellings will do
    }
}

IniGroup::~IniGroup()
{
    if (m_entered)
        m_settings.endGroup();
}

std::optional<QVariant> IniGroup::raw(const QString& name) const
{
    // The exact spelling is tried first, so that among names differing only in case the one asked
    // for is read, not whichever one the lowercase map happened to keep.
    if (m_exact.contains(name))
        return m_settings.value(name);
    const auto found = m_byLowerCase.constFind(name.toLower());
    if (found == m_byLowerCase.constEnd())
        return std::nullopt;
    return m_settings.value(found.value());
}

QString IniGroup::storedName(const QSettings& settings, const QString& group)
{
    const QStringList groups = settings.childGroups();
    // An exact match wins over a case-blind one; with no match at all the requested name is
    // returned, so beginGroup creates or reads it as given.
    if (groups.contains(group))
        return group;
    for (const QString& stored : groups) {
        if (stored.compare(group, Qt::CaseInsensitive) == 0)
            return stored;
    }
    return group;
}

} // namespace vostrand::core
