#pragma once

#include <optional>

#include <QString>

class QWidget;

namespace vostrand::storage::ui {

// The folder, name and file questions of the database commands. Windows take one, so that
// tests answer from a script; the default asks with the platform's dialogs.
class DatabasePrompts
{
public:
    virtual ~DatabasePrompts() = default;

    // A folder; null when cancelled.
    virtual std::optional<QString> chooseFolder(QWidget* parent, const QString& title,
                                                const QString& start);
    // A line of text, preset to `preset`; null when cancelled.
    virtual std::optional<QString> askText(QWidget* parent, const QString& caption,
                                           const QString& prompt, const QString& preset);
    // A file to open; null when cancelled.
    virtual std::optional<QString> openFile(QWidget* parent, const QString& title,
                                            const QString& start, const QString& filter);
};

} // namespace vostrand::storage::ui
