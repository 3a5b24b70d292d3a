/*
 * Wraps a modal QFileDialog so open and save questions share one set-up, differing only in accept
 * mode and in whether the chosen file must already exist.
 */
#include "network/ui/file_prompt.h"

#include <QDir>
#include <QFileDialog>

namespace vostrand::network::ui {

namespace {

std::optional<QString> ask(QWidget* parent, const FileQuestion& question, bool save)
{
    QFileDialog dialog(parent, question.title, question.folder, question.filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The dialog's own overwrite question is turned off, leaving any confirmation to the caller.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDefaultSuffix(question.defaultSuffix);
    if (!question.fileName.isEmpty())
        dialog.selectFile(question.fileName);
    // Cancelling, or accepting with no file selected, gives nullopt; otherwise the first selected
    // file is returned.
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

} // namespace vostrand::network::ui
