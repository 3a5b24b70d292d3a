#pragma once

#include <functional>
#include <optional>

#include <QString>

class QWidget;

namespace vostrand::core::ui {

// What a file dialog is asked.
struct FileQuestion
{
    QString title;
    QString folder;
    QString fileName;      // the name offered (save)
    QString filter;        // Qt's form: "Макрос (*.vma)"
    QString defaultSuffix; // without the dot
};

// Asks for a file to open or to save to. Windows take one, so that tests answer from a
// script; the default asks with the platform's file dialogs. Saving never confirms an
// overwrite here: the caller asks its own question.
class FilePrompt
{
public:
    virtual ~FilePrompt() = default;

    virtual std::optional<QString> openFile(QWidget* parent, const FileQuestion& question);
    virtual std::optional<QString> saveFile(QWidget* parent, const FileQuestion& question);
};

class MessageAsker;

// Asks for a file to save to until the user names a new file or agrees to replace the one
// named: `question(path)` words the warning (caption `caption`, Yes/No) with the native path;
// No asks for a name again. Null when the file dialog was cancelled.
std::optional<QString> askSaveFile(FilePrompt& prompt, MessageAsker& asker, QWidget* parent,
                                   const FileQuestion& fileQuestion, const QString& caption,
                                   const std::function<QString(const QString& path)>& question);

} // namespace vostrand::core::ui
