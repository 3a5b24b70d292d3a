// Every question, notice and password box the windows put to the user goes through a
// MessageAsker that whoever makes the window hands in, so that tests answer them from a script
// instead of a modal box.
#pragma once

#include <optional>

#include <QMessageBox>
#include <QString>

class QWidget;

namespace vostrand::core::ui {

class MessageAsker
{
public:
    virtual ~MessageAsker() = default;

    // A question; returns the button pressed (`buttons` lists the choices).
    virtual QMessageBox::StandardButton ask(QWidget* parent, const QString& caption,
                                            const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::Icon icon = QMessageBox::Question);
    // A notice with an OK button.
    virtual void inform(QWidget* parent, const QString& caption, const QString& text,
                        QMessageBox::Icon icon = QMessageBox::Information);

    // A masked text box; the typed text, or null when the box was cancelled.
    virtual std::optional<QString> askPassword(QWidget* parent, const QString& caption,
                                               const QString& prompt);
    // A text box preset with `preset`; the typed text, or null when the box was cancelled.
    virtual std::optional<QString> askText(QWidget* parent, const QString& caption,
                                           const QString& prompt, const QString& preset = {});
};

} // namespace vostrand::core::ui
