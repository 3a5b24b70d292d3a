/*
 * Keeps the file languages behind the built-in Russian at index 0, so the file language at vector
 * position i has index i + 1. Languages are added through addLanguage, which refuses any name
 * already known in any case, the built-in one included. Selecting an index rebuilds the text table
 * that text() consults and signals the change.
 */
#include "core/lang.h"

#include <algorithm>

#include <QDir>

namespace vostrand::core {

const QString Lang::kRussianName = QStringLiteral("Русский");

Lang::Lang(QObject* parent)
    : QObject(parent)
{}

QStringList Lang::searchFolders(const QString& programFolder)
{
    const QDir program(programFolder);
    return {QDir::cleanPath(programFolder),
            QDir::cleanPath(program.filePath(QStringLiteral("lang"))),
            QDir::cleanPath(program.filePath(QStringLiteral("../share/vostrandnet/lang")))};
}

int Lang::loadFolder(const QString& folder, QStringList* errors)
{
    const QDir dir(folder);
    // Name order decides which of two files sharing a language name is kept: the first one listed.
    const QStringList files =
        dir.entryList({QStringLiteral("*.lng")}, QDir::Files | QDir::Readable, QDir::Name);
    int added = 0;
    for (const QString& fileName : files) {
        QString error;
        auto language = LanguageFile::load(dir.filePath(fileName), &error);
        if (!language) {
            if (errors)
                errors->append(error);
            continue;
        }
        if (addLanguage(std::move(*language)))
            ++added;
    }
    return added;
}

bool Lang::addLanguage(LanguageFile language)
{
    const auto sameName = [&](const QString& name) {
        return name.compare(language.name, Qt::CaseInsensitive) == 0;
    };
    // A file language named like the built-in one in any case is refused too, so index 0 stays the
    // only Russian.
    if (sameName(kRussianName) ||
        std::any_of(m_languages.begin(), m_languages.end(),
                    [&](const LanguageFile& known) { return sameName(known.name); }))
        return false;
    m_languages.push_back(std::move(language));
    return true;
}

QStringList Lang::languageNames() const
{
    QStringList names{kRussianName};
    for (const LanguageFile& language : m_languages)
        names.append(language.name);
    return names;
}

int Lang::currentId() const
{
    // Index 3 reads m_languages[2]; index 0 has no file behind it and reports kRussianId.
    return m_current == 0 ? kRussianId : m_languages[static_cast<std::size_t>(m_current - 1)].id;
}

bool Lang::setCurrentIndex(int index)
{
    if (index < 0 || index >= languageCount())
        return false;
    if (index != m_current) {
        m_current = index;
        // A default table for index 0, otherwise a table of the file's texts; nothing is rebuilt
        // or signalled when the index is already current.
        m_table = index == 0 ? TextTable()
                             : TextTable(m_languages[static_cast<std::size_t>(index - 1)].texts);
        emit languageChanged(index);
    }
    return true;
}

QString Lang::text(QStringView name) const
{
    return m_table.text(name);
}

} // namespace vostrand::core
