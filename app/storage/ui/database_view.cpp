/*
 * Runs the database view command, from a chosen or configured location to a new file view. open
 * reads the stored sensor list on a background job. Back through deliverTo, it either warns or
 * runs the modal selection dialog. An accepted dialog hands its span and marked rows to load,
 * which extracts the values in the background and opens a recorder window with them. A wait cursor
 * is set before each background job and restored first thing in that job's delivery callback.
 */
#include "storage/ui/database_view.h"

#include "core/background_job.h"
#include "core/command_queue.h"
#include "core/lang.h"
#include "core/settings.h"
#include "core/ui/message_asker.h"
#include "recorders/recorder_row.h"
#include "recorders/ui/recorder_windows.h"
#include "storage/database_extract.h"
#include "storage/database_queries.h"
#include "storage/ui/database_prompts.h"
#include "storage/ui/database_view_dialog.h"

#include <QApplication>

namespace vostrand::storage::ui {

namespace {

// What a load hands back to the UI thread.
struct Loaded
{
    std::vector<QByteArray> lines;
    // Count of values found in the span; zero with no error makes load tell the user that nothing
    // was found.
    qint64 matched = 0;
    // Non-empty when the extract failed; load then writes to the status bar instead of giving the
    // none-found notice.
    QString error;
};

// Turns a marked dialog row into a recorder window row: caption and second name both take the
// sensor name, every row starts checked, and the icon number is narrowed to qint16.
recorders::RecorderRow recorderRow(const ViewRow& row)
{
    recorders::RecorderRow made;
    made.caption = row.name;
    made.address = row.address;
    made.secondName = row.name;
    made.checked = true;
    made.icon = static_cast<qint16>(row.icon());
    return made;
}

} // namespace

DatabaseView::DatabaseView(recorders::ui::RecorderWindows& windows, const core::Lang& lang,
                           core::ui::MessageAsker& asker, DatabasePrompts& prompts,
                           core::RegionalFormat regional, StatusSink status, QObject* parent)
    : QObject(parent)
    , m_windows(windows)
    , m_lang(lang)
    , m_asker(asker)
    , m_prompts(prompts)
    , m_regional(std::move(regional))
    , m_status(std::move(status))
{}

void DatabaseView::openChosen(QWidget* parent, const core::Settings& settings)
{
    // A server has no file to choose: its database opens as the settings name it.
    if (DatabaseLocation::isServerUrl(settings.databaseFile())) {
        openConfigured(parent, settings);
        return;
    }
    const QString dataBase = m_lang.text(u"DataBase");
    const auto file = m_prompts.openFile(
        parent, dataBase, settings.value(core::SettingKey::DatabaseFolder).toString(),
        dataBase + QStringLiteral(" SQLite (*.db *.sqlite);;* (*)"));
    if (!file)
        return;
    // The chosen path is wrapped as a local SQLite location and opened like any other.
    open(parent, DatabaseLocation::sqliteFile(*file));
}

void DatabaseView::openConfigured(QWidget* parent, const core::Settings& settings)
{
    // parse gives no value when the settings' database text cannot be read as a location; the user
    // is informed and nothing opens.
    const auto location = DatabaseLocation::parse(settings.databaseFile());
    if (!location) {
        m_asker.inform(parent, m_lang.text(u"Information"),
                       QLatin1Char(' ') + m_lang.text(u"Er_to_base2"));
        return;
    }
    open(parent, *location);
}

void DatabaseView::open(QWidget* parent, const DatabaseLocation& location)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The callback captures location and parent by value because it runs after open has already
    // returned.
    auto show = core::deliverTo<Fetched<std::vector<StoredSensor>>>(
        this, [this, parent, location](Fetched<std::vector<StoredSensor>> sensors) {
            QApplication::restoreOverrideCursor();
            if (!sensors.ok()) {
                // The names table does not read: the command ends before the dialog.
                m_asker.inform(parent, m_lang.text(u"DataBase"),
                               location.displayText() + QStringLiteral("\n\n") + sensors.error,
                               QMessageBox::Warning);
                return;
            }
            showDialog(parent, location, std::move(*sensors.value));
        });
    // The sensor query runs off the UI thread, and its result goes through show whether it
    // succeeded or not.
    core::startInBackground(
        [location, show = std::move(show)] { show(DatabaseQueries::sensors(location)); });
}

void DatabaseView::showDialog(QWidget* parent, const DatabaseLocation& location,
                              std::vector<StoredSensor> sensors)
{
    // exec runs a modal loop; only an accepted dialog goes on to load, so Cancel ends the command
    // with no view.
    DatabaseViewDialog dialog(location, std::move(sensors), m_lang, parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    load(location, dialog.from(), dialog.to(), dialog.chosenRows());
}

void DatabaseView::load(const DatabaseLocation& location, double from, double to,
                        std::vector<ViewRow> rows)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString caption =
        m_lang.text(u"FromDatabase") + QLatin1Char(' ') + location.displayText();
    // rows and caption are copied into the callback so that the window rows can be built once the
    // background read has finished.
    auto opened = core::deliverTo<Loaded>(this, [this, rows, caption, location](Loaded loaded) {
        QApplication::restoreOverrideCursor();
        std::vector<recorders::RecorderRow> windowRows;
        for (const ViewRow& row : rows)
            windowRows.push_back(recorderRow(row));
        // The window opens and viewOpened is emitted before the error is looked at, so both happen
        // on failure as well.
        m_windows.openFileView(std::move(windowRows), std::move(loaded.lines), caption,
                               recorders::LinesSource::Database);
        emit viewOpened();
        if (!loaded.error.isEmpty()) {
            // The window stays with its rows and no points.
            m_status(core::StatusKind::RecordCount, QLatin1Char(' ') + m_lang.text(u"Er_to_base2") +
                                                        QLatin1Char(' ') + location.displayText());
            return;
        }
        if (loaded.matched == 0)
            m_asker.inform(nullptr, m_lang.text(u"Information"),
                           m_lang.text(u"TOKRightDlg7.NoneFound"));
    });
    // The regional format and the rows are copied into the job, so the background read works only
    // on its own copies.
    core::startInBackground([location, from, to, rows, regional = m_regional,
                             opened = std::move(opened)] {
        DatabaseExtract::Extracted read = DatabaseExtract::read(location, from, to, rows, regional);
        Loaded loaded;
        loaded.matched = read.matched;
        loaded.lines = std::move(read.lines);
        loaded.error = std::move(read.error);
        opened(std::move(loaded));
    });
}

} // namespace vostrand::storage::ui
