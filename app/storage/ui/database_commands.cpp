#include "storage/ui/database_commands.h"

#include "acquisition/acquisition_thread.h"
#include "core/command_queue.h"
#include "core/lang.h"
#include "core/log_file.h"
#include "core/regional_format.h"
#include "core/ui/message_asker.h"
#include "core/ui/ui_text.h"
#include "storage/database_maintenance.h"
#include "storage/database_queries.h"
#include "storage/database_storage.h"
#include "storage/ui/database_prompts.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

namespace vostrand::storage::ui {

namespace {

// The texts of the original break lines with CR.
QString forDisplay(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString withoutTrailingSeparator(QString folder)
{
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

QString DatabaseCommands::text(QStringView key, const QString& russian) const
{
    return core::ui::uiText(m_lang, key, russian);
}

void DatabaseCommands::log(const QString& line)
{
    if (m_log)
        m_log->append(line);
}

std::optional<QString> DatabaseCommands::create(QWidget* parent, const core::Settings& settings)
{
    const auto chosen = m_prompts.chooseFolder(
        parent, text(u"Dir_to_Base", QStringLiteral("Выберите папку для базы")),
        settings.dataFolder());
    if (!chosen)
        return std::nullopt;
    const QString folder = withoutTrailingSeparator(*chosen);
    m_acquisition.post([folder](core::Station& station, comm::Bus&) {
        station.settings().set(core::SettingKey::DatabaseFolder, folder);
    });
    QString file;
    for (;;) {
        const auto typed =
            m_prompts.askText(parent, text(u"Name_base", QStringLiteral("Имя базы данных")),
                              text(u"Cre_base", QStringLiteral("Создать базу в папке")) +
                                  QLatin1Char(' ') + QDir::toNativeSeparators(folder),
                              QLatin1String(DatabaseMaintenance::kDefaultName));
        if (!typed)
            return std::nullopt;
        const QString name = DatabaseMaintenance::baseName(*typed);
        if (name.isEmpty())
            continue;
        file = DatabaseMaintenance::newFilePath(folder, name);
        if (!QFileInfo::exists(file))
            break;
        m_asker.inform(
            parent, text(u"Information", QStringLiteral("Информация")),
            forDisplay(QLatin1Char(' ') +
                       text(u"Fil_base_n", QStringLiteral("Файл базы данных с именем")) +
                       QLatin1Char(' ') + QDir::toNativeSeparators(QDir(folder).filePath(name)) +
                       QLatin1Char(' ') + text(u"Fil_yes_b", QStringLiteral("уже сущестует."))));
    }
    const core::FileResult made = DatabaseMaintenance::create(file);
    if (!made.ok) {
        m_asker.inform(parent, text(u"Information", QStringLiteral("Информация")),
                       text(u"No_Fil_b", QStringLiteral("Не могу создать файл базы")) +
                           QStringLiteral("\n\n") + made.error);
        return std::nullopt;
    }
    DatabaseStorage* storage = &m_storage;
    m_acquisition.post([file, storage](core::Station& station, comm::Bus&) {
        station.settings().set(core::SettingKey::DatabaseFile, file);
        storage->rebuildNames(station);
    });
    const QString message = text(u"Cre_Fil_b", QStringLiteral("Создан новый файл базы"));
    m_asker.inform(
        parent, text(u"Information", QStringLiteral("Информация")),
        forDisplay(message + QStringLiteral("\n\r\n\r") + QDir::toNativeSeparators(file)));
    log(message + QLatin1Char(' ') + QDir::toNativeSeparators(file));
    emit created(file);
    return file;
}

bool DatabaseCommands::compact(QWidget* parent, const core::Settings& settings)
{
    const auto location = DatabaseLocation::parse(settings.databaseFile());
    if (!location) {
        m_asker.inform(
            parent, text(u"Warning", QStringLiteral("Внимание")),
            forDisplay(text(u"No_Base", QStringLiteral("Не выбрана или не создана база данных"))),
            QMessageBox::Warning);
        return false;
    }
    if (m_storage.writer().isFailing()) {
        m_asker.inform(parent, text(u"Warning", QStringLiteral("Внимание")),
                       DatabaseStorage::kErrorText + location->displayText(), QMessageBox::Warning);
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString dataBase = text(u"DataBase", QStringLiteral("База данных"));
    const QString press = text(u"Press", QStringLiteral("сжата на"));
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
        m_asker.inform(parent, text(u"Information", QStringLiteral("Информация")), message);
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
    const auto location = DatabaseLocation::parse(settings.databaseFile());
    if (!location) {
        emit describeReady({text(u"No_records", QStringLiteral("Нет записей"))});
        return;
    }
    auto done = core::deliverTo<QStringList>(
        this, [this](QStringList lines) { emit describeReady(lines); });
    const QString cannot =
        QLatin1Char(' ') + text(u"Er_to_base2", QStringLiteral("Не открывается база"));
    QThreadPool::globalInstance()->start(
        [location = *location, cannot, regional = m_regional, done = std::move(done)] {
            const auto described = DatabaseQueries::describe(location, regional);
            done(described.ok() ? *described.value : QStringList{cannot, described.error});
        });
}

void DatabaseCommands::writeNames()
{
    DatabaseStorage* storage = &m_storage;
    m_acquisition.post(
        [storage](core::Station& station, comm::Bus&) { storage->writeSensorNames(station); });
}

} // namespace vostrand::storage::ui
