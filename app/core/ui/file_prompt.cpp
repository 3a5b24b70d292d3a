/*
 * Shows the platform's file dialogs for opening and saving. For saving, askSaveFile repeats the
 * dialog until the user names a file that does not exist yet, or agrees in a Yes/No box to replace
 * one that does. The dialog's own overwrite check is switched off, so the user is asked about a
 * replacement only once, through MessageAsker.
 */
#include "core/ui/file_prompt.h"

#include "core/ui/message_asker.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace vostrand::core::ui {

namespace {

std::optional<QString> ask(QWidget* parent, const FileQuestion& question, bool save)
{
    QFileDialog dialog(parent, question.title, question.folder, question.filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A save may name a file that does not exist; an open accepts only existing files.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDefaultSuffix(question.defaultSuffix);
    if (!question.fileName.isEmpty())
        dialog.selectFile(question.fileName);
    // Cancel gives null, as does an accepted dialog with no selection; otherwise the first
    // selected file is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

} // namespace

std::optional<QString> FilePrompt::openFile(QWidget* parent, const FileQuestion& question)
{
    return ask(parent, question, false);
}

std::optional<QString> FilePrompt::saveFile(QWidget* parent, const FileQuestion& question)
{
    return ask(parent, question, true);
}

std::optional<QString> askSaveFile(FilePrompt& prompt, MessageAsker& asker, QWidget* parent,
                                   const FileQuestion& fileQuestion, const QString& caption,
                                   const std::function<QString(const QString& path)>& question)
{
    for (;;) {
        const std::optional<QString> path = prompt.saveFile(parent, fileQuestion);
        // A cancelled dialog ends the loop with null. A name not on disk yet is returned without a
        // question.
        if (!path || !QFileInfo::exists(*path))
            return path;
        // Any answer but Yes goes back to the file dialog, which the user can still cancel.
        if (asker.ask(parent, caption, question(QDir::toNativeSeparators(*path)),
                      QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning) == QMessageBox::Yes)
            return path;
    }
}

} // namespace vostrand::core::ui
