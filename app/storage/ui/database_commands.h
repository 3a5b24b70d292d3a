#pragma once

#include "core/regional_format.h"
#include "core/settings.h"
#include "storage/database_location.h"

#include <functional>
#include <optional>

#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

namespace vostrand::acquisition {
class AcquisitionThread;
}

namespace vostrand::core {
class Lang;
class LogFile;
} // namespace vostrand::core

namespace vostrand::core::ui {
class MessageAsker;
}

namespace vostrand::storage {
class DatabaseStorage;
}

namespace vostrand::storage::ui {

class DatabasePrompts;

// The settings window's database buttons: create ("Создать новый файл базы данных"), compact
// ("Сжать базу") and "Что в базе"; and the names steps the main window asks for when storage
// is switched on or the database changes. The work runs off the UI thread; the answers come
// back as messages, log lines and signals.
class DatabaseCommands : public QObject
{
    Q_OBJECT

public:
    DatabaseCommands(acquisition::AcquisitionThread& acquisition, DatabaseStorage& storage,
                     const core::Lang& lang, core::ui::MessageAsker& asker,
                     DatabasePrompts& prompts, QObject* parent = nullptr);

    // Where the commands' log lines go; may be null.
    void setLogFile(core::LogFile* log) { m_log = log; }
    // How "Что в базе" writes its times.
    void setRegionalFormat(core::RegionalFormat regional) { m_regional = std::move(regional); }

    // The folder and name questions (the dot rule, a name taken asks again), then the new
    // file with its tables; it becomes the database field (`Edit3`), and with storage on its
    // names table is made. The new file, null when cancelled or failed.
    std::optional<QString> create(QWidget* parent, const core::Settings& settings);
    // The settings' database compacted (after what waits to be written); the percentage
    // message and its log line follow. False when there is nothing to compact now.
    bool compact(QWidget* parent, const core::Settings& settings);
    // "Что в базе": the lines arrive by describeReady().
    void describe(const core::Settings& settings);

    // With storage on, the names table takes the sensors it lacks (storage switched on, the
    // database changed, devices added).
    void writeNames();

signals:
    void created(const QString& file);
    void compacted(const QString& message);
    void describeReady(const QStringList& lines);

private:
    void log(const QString& text);

    acquisition::AcquisitionThread& m_acquisition;
    DatabaseStorage& m_storage;
    const core::Lang& m_lang;
    core::ui::MessageAsker& m_asker;
    DatabasePrompts& m_prompts;
    core::LogFile* m_log = nullptr;
    core::RegionalFormat m_regional = core::RegionalFormat::fromSystem();
};

} // namespace vostrand::storage::ui
