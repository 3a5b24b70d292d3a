/*
 * Makes the target folder (with any missing parents), then shows the shared save dialog with the
 * panel's "Warning" caption and an overwrite question built from the Fil_yes and Remove texts,
 * with the path set between them by "\r\r".
 */
#include "panel/ui/panel_files.h"

#include <QDir>

namespace vostrand::panel::ui {

std::optional<QString> askPanelSaveFile(core::ui::FilePrompt& files, core::ui::MessageAsker& asker,
                                        QWidget* parent, const core::ui::FileQuestion& question,
                                        const core::TextTable& texts)
{
    QDir().mkpath(question.folder);
    return core::ui::askSaveFile(
        files, asker, parent, question, texts.text(u"Warning"), [&texts](const QString& path) {
            return texts.text(u"Fil_yes") + QStringLiteral(" \r\r") + path +
                   QStringLiteral("\r\r") + texts.text(u"Remove") + QLatin1Char(' ');
        });
}

} // namespace vostrand::panel::ui
