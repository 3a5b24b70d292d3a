/*
 * Shows a modal, masked text box and returns what was typed. A process-wide override set by
 * setInstance replaces the box, which lets tests supply the answer.
 */
#include "shell/ui/password_dialog.h"

#include <QInputDialog>
#include <QLineEdit>

namespace vostrand::shell::ui {

namespace {

PasswordAsker* g_override = nullptr;

} // namespace

std::optional<QString> PasswordAsker::askPassword(QWidget* parent, const QString& caption,
                                                  const QString& prompt)
{
    QInputDialog box(parent);
    box.setObjectName(QStringLiteral("PasswordBox"));
    box.setWindowTitle(caption);
    box.setLabelText(prompt);
    box.setTextEchoMode(QLineEdit::Password);
    box.setInputMode(QInputDialog::TextInput);
    // Cancelling or closing the box returns nullopt, while an accepted empty field returns an
    // empty string.
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

PasswordAsker& PasswordAsker::instance()
{
    static PasswordAsker boxes;
    // The override wins while it is set. The built-in instance is a function-local static created
    // on the first call.
    return g_override != nullptr ? *g_override : boxes;
}

void PasswordAsker::setInstance(PasswordAsker* asker)
{
    g_override = asker;
}

} // namespace vostrand::shell::ui
