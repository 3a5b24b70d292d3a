#pragma once

#include "core/regional_format.h"
#include "core/status_kind.h"
#include "storage/database_location.h"
#include "storage/database_view_rows.h"

#include <functional>
#include <vector>

#include <QObject>
#include <QString>

class QWidget;

namespace vostrand::core {
class Lang;
class Settings;
} // namespace vostrand::core

namespace vostrand::core::ui {
class MessageAsker;
}

namespace vostrand::recorders::ui {
class RecorderWindows;
}

namespace vostrand::storage::ui {

class DatabasePrompts;

// The database view (`N12` "Данные из базы данных"): a database, its sensors in the dialog,
// then the marked values of the span read off the UI thread into a new file view.
//   N12                                      -> openChosen() (a configured server:
//   openConfigured()) after an archive was loaded into it      -> openConfigured()
class DatabaseView : public QObject
{
    Q_OBJECT

public:
    // Shows a text in the main window's status bar.
    using StatusSink = std::function<void(core::StatusKind kind, const QString& text)>;

    DatabaseView(recorders::ui::RecorderWindows& windows, const core::Lang& lang,
                 core::ui::MessageAsker& asker, DatabasePrompts& prompts,
                 core::RegionalFormat regional, StatusSink status, QObject* parent = nullptr);

    // A database chosen in a file dialog that starts in the database folder (`DirToBase`).
    void openChosen(QWidget* parent, const core::Settings& settings);
    // The settings' database, without a file dialog.
    void openConfigured(QWidget* parent, const core::Settings& settings);
    // The dialog over `location`, once its names table is read.
    void open(QWidget* parent, const DatabaseLocation& location);

signals:
    // A new file view has been asked for (its points follow as the fill runs).
    void viewOpened();

private:
    void showDialog(QWidget* parent, const DatabaseLocation& location,
                    std::vector<StoredSensor> sensors);
    void load(const DatabaseLocation& location, double from, double to, std::vector<ViewRow> rows);

    recorders::ui::RecorderWindows& m_windows;
    const core::Lang& m_lang;
    core::ui::MessageAsker& m_asker;
    DatabasePrompts& m_prompts;
    core::RegionalFormat m_regional;
    StatusSink m_status;
};

} // namespace vostrand::storage::ui
