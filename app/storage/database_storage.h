#pragma once

#include "core/station.h"
#include "core/text_codec.h"
#include "core/text_table.h"
#include "storage/database_writer.h"

#include <chrono>
#include <memory>

#include <QObject>
#include <QString>

namespace vostrand::acquisition {
class AcquisitionThread;
}

namespace vostrand::storage {

// The database storage of a run, the window's and the headless program's alike: the writer
// thread, the polling cycle's side of it, and the names-table steps the windows ask for. Made
// on the thread that shows its status (the UI thread or the headless program's loop).
class DatabaseStorage : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kFinishGrace{10000};

    struct Options
    {
        QString spoolFolder; // beside the data files; empty keeps rows in memory alone
        std::chrono::milliseconds retry{1000};
        qint64 maxQueuedRows = 1'000'000;
        core::TextTable texts{}; // of the status and log lines
    };

    explicit DatabaseStorage(Options options, QObject* parent = nullptr);
    // Writes what it can within kFinishGrace; the rest goes to the spool file.
    ~DatabaseStorage() override;

    // From the acquisition thread's next pass on, values are stored while polling runs.
    void attach(acquisition::AcquisitionThread& acquisition);

    // Acquisition thread (or wherever the station lives). With storage on, the names table
    // takes the sensors it lacks and every row is brought up to date (after devices were added
    // or found); queued, never waited for. The result names the database.
    core::FileResult writeSensorNames(const core::Station& station);
    // With storage on: every names row deleted and made anew (a database just created).
    void rebuildNames(const core::Station& station);
    // With storage on: every names row brought up to date (`start`: polling runs).
    void updateNames(const core::Station& station, bool start);

    DatabaseWriter& writer() { return *m_writer; }
    // Waits at most `grace` for the queue, then spools what is left and ends the writer.
    void finish(std::chrono::milliseconds grace = kFinishGrace);

    // The status panel text and the status bar's hint of a report.
    QString statusText(const DatabaseWriter::Report& report) const;
    QString hintText(const DatabaseWriter::Report& report) const;
    // "Ошибка работы с базой ", which every error's status text begins with.
    QString errorText() const { return m_texts.text(u"DbError"); }

signals:
    // For status panel 0 with the status bar's hint; an empty text clears an earlier error.
    void statusChanged(const QString& text, const QString& hint);
    // One line for a log: what failed and why, what was caught up or spooled.
    void logLine(const QString& line);

private:
    void reported(const DatabaseWriter::Report& report);
    void enqueueNames(const core::Station& station, NamesWrite kind, bool start);

    core::TextTable m_texts;
    std::shared_ptr<DatabaseWriter> m_writer;
};

} // namespace vostrand::storage
