/*
 * Installs Qt's own translation catalogue for the chosen language. The language identifier is
 * mapped through a fixed table to a locale, and the qtbase catalogue is loaded from the first
 * folder that has it. At most one translator is installed at a time: apply() removes the previous
 * one before loading, and the destructor removes it too.
 */
#include "shell/qt_translations.h"

#include "core/lang.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vostrand::shell {

namespace {

// The catalogue of the base modules: widgets, dialogs, message boxes.
constexpr char kCatalogue[] = "qtbase";

struct KnownLanguage
{
    int id;
    const char* locale;
};

// Windows language identifiers, as language files give them.
constexpr KnownLanguage kLanguages[] = {
    {1049, "ru"}, {1058, "uk"}, {1059, "be"}, {1087, "kk"}, {1031, "de"}, {1036, "fr"},
    {1040, "it"}, {1034, "es"}, {3082, "es"}, {1045, "pl"}, {1029, "cs"}, {1055, "tr"},
};

} // namespace

QStringList QtTranslations::defaultFolders(const QString& programFolder)
{
    // Qt's own folder is searched before the one beside the program.
    return {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
            QDir(programFolder).filePath(QStringLiteral("translations"))};
}

QString QtTranslations::localeNameOf(int languageId)
{
    for (const KnownLanguage& language : kLanguages) {
        if (language.id == languageId)
            return QString::fromLatin1(language.locale);
    }
    // An unknown identifier gives an empty name, which apply() treats as needing no translation.
    return {};
}

QtTranslations::QtTranslations(QStringList folders, QObject* parent)
    : QObject(parent)
    , m_folders(std::move(folders))
{}

QtTranslations::~QtTranslations()
{
    remove();
}

void QtTranslations::remove()
{
    if (!m_translator)
        return;
    // Removed from the application before the translator is destroyed, so Qt never holds a deleted
    // translator.
    QCoreApplication::removeTranslator(m_translator.get());
    m_translator.reset();
}

bool QtTranslations::apply(int languageId)
{
    remove();
    const QString locale = localeNameOf(languageId);
    // No locale means nothing to load, so this counts as success with Qt's texts left
    // untranslated.
    if (locale.isEmpty())
        return true;
    auto translator = std::make_unique<QTranslator>();
    for (const QString& folder : m_folders) {
        // Folders are tried in order, and the first one holding the catalogue for this locale
        // wins.
        if (translator->load(QLocale(locale), QLatin1String(kCatalogue), QStringLiteral("_"),
                             folder)) {
            m_translator = std::move(translator);
            QCoreApplication::installTranslator(m_translator.get());
            return true;
        }
    }
    // The previous translator is already gone, so on failure none is installed.
    return false;
}

void QtTranslations::follow(const core::Lang& lang)
{
    // apply() is not called here, so the language current now takes effect only at the next change
    // signal.
    connect(&lang, &core::Lang::languageChanged, this, [this, &lang] { apply(lang.currentId()); });
}

} // namespace vostrand::shell
