/*
 * The MessageAsker that talks to the user. Each method builds a modal Qt box on the stack, runs it
 * with exec() and returns what the user chose; the box is gone when the method returns. Captions
 * are used as given, while message and prompt texts from the language tables go through
 * withLineFeeds so that their CR breaks show as line breaks in the widget.
 */
#include "core/ui/message_asker.h"

#include "core/text_table.h"

#include <QInputDialog>
#include <QLineEdit>

namespace vostrand::core::ui {

QMessageBox::StandardButton MessageAsker::ask(QWidget* parent, const QString& caption,
                                              const QString& text,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::Icon icon)
{
    QMessageBox box(icon, caption, withLineFeeds(text), buttons, parent);
    // For a box built from standard buttons, exec() returns the StandardButton pressed as an int.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void MessageAsker::inform(QWidget* parent, const QString& caption, const QString& text,
                          QMessageBox::Icon icon)
{
    QMessageBox box(icon, caption, withLineFeeds(text), QMessageBox::Ok, parent);
    box.exec();
}

std::optional<QString> MessageAsker::askPassword(QWidget* parent, const QString& caption,
                                                 const QString& prompt)
{
    QInputDialog box(parent);
    // The object name lets the box be found with findChild while it is open.
    box.setObjectName(QStringLiteral("PasswordBox"));
    box.setWindowTitle(caption);
    box.setLabelText(prompt);
    // Masks the typed characters.
    box.setTextEchoMode(QLineEdit::Password);
    box.setInputMode(QInputDialog::TextInput);
    // Cancel gives null, so an accepted empty password stays distinct from no answer at all.
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

std::optional<QString> MessageAsker::askText(QWidget* parent, const QString& caption,
                                             const QString& prompt, const QString& preset)
{
    QInputDialog box(parent);
    box.setObjectName(QStringLiteral("TextBox"));
    box.setWindowTitle(caption);
    box.setLabelText(withLineFeeds(prompt));
    box.setInputMode(QInputDialog::TextInput);
    // The field opens with the preset; whatever it holds at OK is returned, edited or not.
    box.setTextValue(preset);
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

} // namespace vostrand::core::ui
