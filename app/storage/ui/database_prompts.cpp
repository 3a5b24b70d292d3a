/*
 * Wraps the platform's folder, text and open-file dialogs so that each answer comes back as an
 * optional string, with no value when the user cancels. The folder and file choices treat an empty
 * path as a cancel. The text prompt goes by the dialog's ok flag instead, so an empty line that
 * the user confirms is still returned.
 */
#include "storage/ui/database_prompts.h"

#include <QFileDialog>
#include <QInputDialog>

namespace vostrand::storage::ui {

std::optional<QString> DatabasePrompts::chooseFolder(QWidget* parent, const QString& title,
                                                     const QString& start)
{
    const QString folder = QFileDialog::getExistingDirectory(parent, title, start);
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

std::optional<QString> DatabasePrompts::askText(QWidget* parent, const QString& caption,
                                                const QString& prompt, const QString& preset)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, preset, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<QString> DatabasePrompts::openFile(QWidget* parent, const QString& title,
                                                 const QString& start, const QString& filter)
{
    const QString file = QFileDialog::getOpenFileName(parent, title, start, filter);
    if (file.isEmpty())
        return std::nullopt;
    return file;
}

} // namespace vostrand::storage::ui
