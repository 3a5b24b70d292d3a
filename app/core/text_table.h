#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

namespace vostrand::core {

// One language's texts as a value: its own texts over the built-in Russian ones. A copy is
// cheap and never changes, so a job on the Bus thread or the headless program takes one
// along where the Lang, which lives on the UI thread and switches languages, cannot go.
class TextTable
{
public:
    // The built-in Russian texts.
    TextTable() = default;
    // `texts` keyed by the lower-case constant name, as a LanguageFile holds them.
    explicit TextTable(QHash<QString, QString> texts);

    // The text of the constant `name`: this language's, else the built-in Russian one, else
    // the name itself.
    QString text(QStringView name) const;

private:
    QHash<QString, QString> m_texts;
};

// The tables break lines with CR or CR LF, as the windows of the original did; a Qt widget
// and a console break at LF.
QString withLineFeeds(QString text);

} // namespace vostrand::core
