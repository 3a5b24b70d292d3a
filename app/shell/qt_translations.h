#pragma once

#include <memory>

#include <QObject>
#include <QString>
#include <QStringList>

class QTranslator;

namespace vostrand::core {
class Lang;
}

namespace vostrand::shell {

// Qt's own texts — the standard buttons of every message box ("Да", "Нет", "Отмена"), the file
// and colour dialogs — in the language the user chose, from the Qt translations the system
// carries (Debian `qt6-translations-l10n`). Removed again when this object goes.
class QtTranslations : public QObject
{
public:
    // Qt's own translations folder, then "translations" beside the program.
    static QStringList defaultFolders(const QString& programFolder);
    // The locale name ("ru") of a language by its Windows language identifier (1049); empty
    // for English, which Qt speaks without a translation, and for languages it does not know.
    static QString localeNameOf(int languageId);

    explicit QtTranslations(QStringList folders, QObject* parent = nullptr);
    ~QtTranslations() override;

    // Installs the translation of that language (none for English). False when the language
    // needs one and none was found: Qt's texts then stay English.
    bool apply(int languageId);
    // From now on applies the language of `lang` whenever it changes.
    void follow(const core::Lang& lang);

    bool installed() const { return m_translator != nullptr; }

private:
    void remove();

    QStringList m_folders;
    std::unique_ptr<QTranslator> m_translator;
};

} // namespace vostrand::shell
