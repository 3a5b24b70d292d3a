// Answers the windows' questions from a script and keeps what was asked, for widget tests.
#pragma once

#include "core/ui/message_asker.h"

#include <deque>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

namespace vostrand::testing {

class ScriptedAsker : public core::ui::MessageAsker
{
public:
    struct Asked
    {
        QString caption;
        QString text;
        QMessageBox::StandardButtons buttons;
        bool question = true;
    };

    ScriptedAsker() = default;

    ScriptedAsker(const ScriptedAsker&) = delete;
    ScriptedAsker& operator=(const ScriptedAsker&) = delete;

    // Answers in order; a question beyond the script gets `fallback`.
    void answer(QMessageBox::StandardButton button) { m_answers.push_back(button); }
    QMessageBox::StandardButton fallback = QMessageBox::No;

    QMessageBox::StandardButton ask(QWidget*, const QString& caption, const QString& text,
                                    QMessageBox::StandardButtons buttons,
                                    QMessageBox::Icon) override
    {
        asked.push_back({caption, text, buttons, true});
        if (m_answers.empty())
            return fallback;
        const auto button = m_answers.front();
        m_answers.pop_front();
        return button;
    }

    void inform(QWidget*, const QString& caption, const QString& text, QMessageBox::Icon) override
    {
        asked.push_back({caption, text, QMessageBox::Ok, false});
    }

    // Types into the password boxes in order; a box beyond the script is cancelled.
    std::optional<QString> askPassword(QWidget*, const QString& caption,
                                       const QString& prompt) override
    {
        passwordsAsked.push_back(caption + QLatin1Char('|') + prompt);
        if (passwords.empty() || !passwords.front()) {
            if (!passwords.empty())
                passwords.pop_front();
            return std::nullopt;
        }
        const QString typed = *passwords.front();
        passwords.pop_front();
        return typed;
    }

    // Types into the text boxes in order; a box beyond the script is cancelled.
    std::optional<QString> askText(QWidget*, const QString& caption, const QString& prompt,
                                   const QString& preset) override
    {
        textsAsked.push_back(caption + QLatin1Char('|') + prompt + QLatin1Char('|') + preset);
        if (texts.empty())
            return std::nullopt;
        const std::optional<QString> typed = texts.front();
        texts.pop_front();
        return typed;
    }

    // Every question and notice, in order.
    std::vector<Asked> asked;
    std::deque<std::optional<QString>> passwords;
    // Each password box as "caption|prompt".
    QStringList passwordsAsked;
    std::deque<std::optional<QString>> texts;
    // Each text box as "caption|prompt|preset".
    QStringList textsAsked;

    // Whether some question or notice contains `part`.
    bool wasAsked(const QString& part) const
    {
        for (const Asked& entry : asked)
            if (entry.text.contains(part) || entry.caption.contains(part))
                return true;
        return false;
    }

private:
    std::deque<QMessageBox::StandardButton> m_answers;
};

} // namespace vostrand::testing
