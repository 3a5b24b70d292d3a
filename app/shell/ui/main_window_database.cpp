// The database commands of the main window: the settings window's database buttons, the
// database view (`N12`) and the merge of data files (`dad1`); and the MQTT broker's news.

#include "acquisition/acquisition_thread.h"
#include "core/lang.h"
#include "core/log_file.h"
#include "core/ui/message_asker.h"
#include "publishing/live_publishing.h"
#include "recorders/ui/merge_dialog.h"
#include "recorders/ui/recorder_windows.h"
#include "shell/ui/main_window.h"
#include "shell/ui/settings_window.h"
#include "storage/database_storage.h"
#include "storage/ui/database_commands.h"
#include "storage/ui/database_prompts.h"
#include "storage/ui/database_view.h"

#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>

namespace vostrand::shell::ui {

// Prefers the prompts handed in by the setup; otherwise makes its own on first use and keeps them
// in `m_ownPrompts`, so every later call, the view and the commands share that one object.
storage::ui::DatabasePrompts& MainWindow::databasePrompts()
{
    if (m_setup.databasePrompts)
        return *m_setup.databasePrompts;
    if (!m_ownPrompts)
        m_ownPrompts = std::make_unique<storage::ui::DatabasePrompts>();
    return *m_ownPrompts;
}

void MainWindow::connectDatabase()
{
    // The view is built before the storage check, so it exists even when the run has no database
    // storage; `openDatabaseView` relies on this and needs `connectDatabase` to have run first.
    m_databaseView = new storage::ui::DatabaseView(
        *m_recorders, m_lang, asker(), databasePrompts(), m_setup.regional,
        [this](core::StatusKind kind, const QString& text) { showStatus(kind, text); }, this);
    storage::DatabaseStorage* database = m_setup.database;
    // Without storage `m_databaseCommands` stays null: `runDatabaseCommand` then reports the
    // commands as not built and `writeDatabaseNames` does nothing.
    if (!database)
        return;
    m_databaseCommands = new storage::ui::DatabaseCommands(m_acquisition, *database, m_lang,
                                                           asker(), databasePrompts(), this);
    m_databaseCommands->setLogFile(m_setup.log);
    m_databaseCommands->setRegionalFormat(m_setup.regional);
    // A description does not come back from `describe`; it arrives later through this signal and
    // is shown by the settings window held at the time of this connect.
    connect(m_databaseCommands, &storage::ui::DatabaseCommands::describeReady, m_settingsWindow,
            &SettingsWindow::showDatabaseInformation);
    connect(database, &storage::DatabaseStorage::statusChanged, this,
            [this, database](const QString& text, const QString& hint) {
                QLabel* panel = statusLabel(core::StatusKind::LinkMessage);
                // A database answering again clears only its own error.
                if (text.isEmpty() && !panel->text().startsWith(database->errorText()))
                    return;
                showStatus(core::StatusKind::LinkMessage, text);
                // The hint goes on both the panel and the whole status bar, so hovering anywhere
                // on the bar shows it.
                panel->setToolTip(hint);
                statusBar()->setToolTip(hint);
            });
    // Storage log lines are dropped when the run has no log file.
    connect(database, &storage::DatabaseStorage::logLine, this, [this](const QString& line) {
        if (m_setup.log)
            m_setup.log->append(line);
    });
}

void MainWindow::connectPublishing()
{
    publishing::LivePublishing* live = m_setup.publishing;
    if (!live)
        return;
    // The broker writes to the same link panel as the database, so whichever spoke last is the one
    // shown.
    connect(live, &publishing::LivePublishing::statusChanged, this,
            [this](const QString& text) { showStatus(core::StatusKind::LinkMessage, text); });
    connect(live, &publishing::LivePublishing::logLine, this, [this](const QString& line) {
        if (m_setup.log)
            m_setup.log->append(line);
    });
}

void MainWindow::runDatabaseCommand(int command)
{
    if (!m_databaseCommands) {
        notBuilt(m_lang.text(u"TForm1.Database.Name"));
        return;
    }
    // With the settings window open, its dialogs get that window as parent and the commands use
    // its settings, which may hold edits not yet applied; otherwise the main window and the
    // current settings are used.
    QWidget* parent = m_settingsWindow ? static_cast<QWidget*>(m_settingsWindow) : this;
    const core::Settings settings =
        m_settingsWindow ? m_settingsWindow->settings() : currentSettings();
    switch (static_cast<DatabaseCommand>(command)) {
    case DatabaseCommand::Create:
        // The new database's file goes into the settings window only when `create` returned one
        // and the window is still open.
        if (const auto file = m_databaseCommands->create(parent, settings);
            file && m_settingsWindow)
            m_settingsWindow->setDatabaseFile(*file);
        break;
    case DatabaseCommand::Compress:
        m_databaseCommands->compact(parent, settings);
        break;
    case DatabaseCommand::Describe:
        m_databaseCommands->describe(settings);
        break;
    }
}

void MainWindow::writeDatabaseNames()
{
    if (m_databaseCommands)
        m_databaseCommands->writeNames();
}

void MainWindow::openDatabaseView()
{
    m_databaseView->openChosen(this, currentSettings());
}

void MainWindow::mergeDataFiles()
{
    storage::ui::DatabasePrompts& prompts = databasePrompts();
    // The merge dialog opens its files through the same prompts as the database commands; the
    // captured reference stays valid because the dialog ends within this call.
    recorders::ui::MergeDialog dialog(
        m_lang, asker(), currentSettings().dataFolder(),
        [&prompts](QWidget* parent, const QString& title, const QString& start,
                   const QString& filter) {
            return prompts.openFile(parent, title, start, filter);
        },
        this);
    // A cancelled dialog, or a merge that was not saved, opens nothing.
    if (dialog.exec() != QDialog::Accepted || !dialog.isSaved())
        return;
    // The total opens in a file view, its rows from the first file's names file.
    const recorders::DataFileMerge& merge = dialog.merge();
    // The view's title is the merged file's name without its folder.
    m_recorders->openFileView(merge.rows(), merge.lines(),
                              QFileInfo(merge.mergedPath()).fileName());
}

} // namespace vostrand::shell::ui
