/*
 * Looks up the text of a language constant: first this table's own texts, then a built-in Russian
 * table, then the name itself. Also turns the CR and CR LF line breaks of those texts into LF.
 */
#include "core/text_table.h"

#include "core/lang.h"

#include <utility>

namespace vostrand::core {

namespace {

const QHash<QString, QString>& russianTexts()
{
    // Built once, on first use, from Lang::russianTable(). Both tables are keyed through
    // LanguageFile::key, so the two lookups in text() agree.
    static const QHash<QString, QString> texts = [] {
        QHash<QString, QString> byKey;
        for (const LangConstant& constant : Lang::russianTable())
            byKey.insert(LanguageFile::key(constant.name), constant.text.toString());
        return byKey;
    }();
    return texts;
}

} // namespace

TextTable::TextTable(QHash<QString, QString> texts)
    : m_texts(std::move(texts))
{}

QString TextTable::text(QStringView name) const
{
    const QString key = LanguageFile::key(name);
    const auto found = m_texts.constFind(key);
    if (found != m_texts.constEnd())
        return *found;
    // Found in neither table, the name is returned as given, e.g. text(u"Foo") gives "Foo".
    return russianTexts().value(key, name.toString());
}

QString withLineFeeds(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // CR LF has to be replaced before a lone CR is; in the other order each CR LF would become
    // "\n\n", an empty line.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace vostrand::core
