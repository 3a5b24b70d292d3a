/*
 * Handles the settings window's database buttons and the names steps. Station settings and names
 * writes are posted to the acquisition thread. Compaction runs alone on the writer, and "Что в
 * базе" runs on a background job. Results return through deliverTo callbacks as messages, log
 * lines and signals.
 */
#include "storage/ui/database_commands.h"

#include "acquisition/acquisition_thread.h"
#include "core/background_job.h"
#include "core/command_queue.h"
#include "core/lang.h"
#include "core/log_file.h"
#include "core/regional_format.h"
#include "core/text_table.h"
#include "core/ui/message_asker.h"
#include "storage/database_maintenance.h"
#include "storage/database_queries.h"
#include "storage/database_storage.h"
#include "storage/ui/database_prompts.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace vostrand::storage::ui {

namespace {

QString withoutTrailingSeparator(QString folder)
{
    // Trailing slashes or backslashes are stripped but a lone character is kept: "C:/data//"
    // becomes "C:/data" and "/" stays "/".
    while (folder.size() > 1 &&
           (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
        folder.chop(1);
    return folder;
}

} // namespace

DatabaseCommands::DatabaseCommands(acquisition::AcquisitionThread& acquisition,
                                   DatabaseStorage& storage, const core::Lang& lang,
                                   core::ui::MessageAsker& asker, DatabasePrompts& prompts,
                                   QObject* parent)
    : QObject(parent)
    , m_acquisition(acquisition)
    , m_storage(storage)
    , m_lang(lang)
    , m_asker(asker)
    , m_prompts(prompts)
{}

void DatabaseCommands::log(const QString& line)
{
    if (m_log)
        m_log->append(line);
}

std::optional<QString> DatabaseCommands::create(QWidget* parent, const core::Settings& settings)
{
    const auto chosen =
        m_prompts.chooseFolder(parent, m_lang.text(u"Dir_to_Base"), settings.dataFolder());
    if (!chosen)
        return std::nullopt;
    const QString folder = withoutTrailingSeparator(*chosen);
    // The station and its settings live on the acquisition thread, so the folder setting is
    // changed there.
    m_acquisition.post([folder](core::Station& station, comm::Bus&) {
        station.settings().set(core::SettingKey::DatabaseFolder, folder);
    });
    QString file;
    // This asks again for a blank name or one whose file already exists, and stops only on a free
    // name or a cancel.
    for (;;) {
        const auto typed = m_prompts.askText(parent, m_lang.text(u"Name_base"),
                                             m_lang.text(u"Cre_base") + QLatin1Char(' ') +
                                                 QDir::toNativeSeparators(folder),
                                             QLatin1String(DatabaseMaintenance::kDefaultName));
        if (!typed)
            return std::nullopt;
        const QString name = DatabaseMaintenance::baseName(*typed);
        if (name.isEmpty())
            continue;
        file = DatabaseMaintenance::newFilePath(folder, name);
        if (!QFileInfo::exists(file))
            break;
        m_asker.inform(parent, m_lang.text(u"Information"),
                       core::withLineFeeds(QLatin1Char(' ') + m_lang.text(u"Fil_base_n") +
                                           QLatin1Char(' ') +
                                           QDir::toNativeSeparators(QDir(folder).filePath(name)) +
                                           QLatin1Char(' ') + m_lang.text(u"Fil_yes_b")));
    }
    // If creating the file fails, the database setting is left untouched.
    const core::FileResult made = DatabaseMaintenance::create(file);
    if (!made.ok) {
        m_asker.inform(parent, m_lang.text(u"Information"),
                       m_lang.text(u"No_Fil_b") + QStringLiteral("\n\n") + made.error);
        return std::nullopt;
    }
    DatabaseStorage* storage = &m_storage;
    // The setting is changed first, in the same posted step, so the names rebuild runs against
    // settings that already hold the new file.
    m_acquisition.post([file, storage](core::Station& station, comm::Bus&) {
        station.settings().set(core::SettingKey::DatabaseFile, file);
        storage->rebuildNames(station);
    });
    const QString message = m_lang.text(u"Cre_Fil_b");
    m_asker.inform(
        parent, m_lang.text(u"Information"),
        core::withLineFeeds(message + QStringLiteral("\n\r\n\r") + QDir::toNativeSeparators(file)));
    log(message + QLatin1Char(' ') + QDir::toNativeSeparators(file));
    emit created(file);
    return file;
}

bool DatabaseCommands::compact(QWidget* parent, const core::Settings& settings)
{
    const auto location = DatabaseLocation::parse(settings.databaseFile());
    if (!location) {
        m_asker.inform(parent, m_lang.text(u"Warning"),
                       core::withLineFeeds(m_lang.text(u"No_Base")), QMessageBox::Warning);
        return false;
    }
    // No compaction is started while the writer is failing; the error text is shown instead.
    if (m_storage.writer().isFailing()) {
        m_asker.inform(parent, m_lang.text(u"Warning"),
                       m_storage.errorText() + location->displayText(), QMessageBox::Warning);
        return false;
    }
    // The wait cursor stays until the delivered result comes back, whether the compaction
    // succeeded or failed.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString dataBase = m_lang.text(u"DataBase");
    const QString press = m_lang.text(u"Press");
    const QString name = location->displayText();
    auto done = core::deliverTo<Compaction>(this, [=, this](Compaction compaction) {
        QApplication::restoreOverrideCursor();
        if (!compaction.ok) {
            m_asker.inform(parent, dataBase, name + QStringLiteral("\n\n") + compaction.error,
                           QMessageBox::Warning);
            return;
        }
        const QString message =
            DatabaseMaintenance::compactionMessage(dataBase, name, press, compaction);
        m_asker.inform(parent, m_lang.text(u"Information"), message);
        log(message);
        emit compacted(message);
    });
    // Through the writer: nothing is written into the file while it is replaced.
    m_storage.writer().runAlone([location = *location, done = std::move(done)] {
        done(DatabaseMaintenance::compact(location));
    });
    return true;
}

void DatabaseCommands::describe(const core::Settings& settings)
{
    // An unreadable database setting answers at once with a single "No_records" line.
    const auto location = DatabaseLocation::parse(settings.databaseFile());
    if (!location) {
        emit describeReady({m_lang.text(u"No_records")});
        return;
    }
    auto done = core::deliverTo<QStringList>(
        this, [this](QStringList lines) { emit describeReady(lines); });
    const QString cannot = QLatin1Char(' ') + m_lang.text(u"Er_to_base2");
    // The regional format and text table are copied into the job, so the background thread reads
    // none of this object's members; a failure yields the "cannot" text and the error.
    core::startInBackground([location = *location, cannot, regional = m_regional,
                             texts = m_lang.table(), done = std::move(done)] {
        const auto described = DatabaseQueries::describe(location, regional, texts);
        done(described.ok() ? *described.value : QStringList{cannot, described.error});
    });
}

void DatabaseCommands::writeNames()
{
    DatabaseStorage* storage = &m_storage;
    // The names write runs on the acquisition thread, where the station lives.
    m_acquisition.post(
        [storage](core::Station& station, comm::Bus&) { storage->writeSensorNames(station); });
}

} // namespace vostrand::storage::ui
