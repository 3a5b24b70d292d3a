#pragma once

#include "storage/stored_rows.h"
#include "storage/write_spool.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include <QString>

namespace vostrand::storage {

class BatchWriter;
class DatabaseConnection;

// The thread that writes into the database, fed by a queue that any thread fills without
// waiting for the database: a polling pass hands its batch over and goes on. Each batch is one
// transaction. While a database is away (locked, read-only, full, corrupt, a server down or
// restarting) its batches wait and are tried again every retry period, in order; past the
// bound of the queue the oldest value rows go to the spool file, and the spool is written first
// once the database answers again. Nothing is dropped unless the spool too is full or missing.
class DatabaseWriter
{
public:
    struct Options
    {
        QString spoolFolder; // empty: no spool file; past the bound rows are dropped
        qint64 maxQueuedRows = 1'000'000;
        std::chrono::milliseconds retry{1000};
        qint64 spoolChunkRows = 50'000; // rows per transaction while a spool is written
    };

    enum class Event
    {
        Failed,    // a write failed: the database is away (once per outage)
        Recovered, // it answers again; `rows` were written that had waited
        Spilled,   // `rows` went to the spool file
        Dropped,   // `rows` could be kept nowhere
    };

    struct Report
    {
        Event event = Event::Failed;
        DatabaseLocation location = DatabaseLocation::sqliteFile(QString());
        QString text; // the database's error, or the spool's
        qint64 rows = 0;
    };
    // Called on the writer's thread.
    using Reporter = std::function<void(const Report&)>;

    DatabaseWriter(Options options, Reporter reporter);
    // Stops with a grace of one retry period (see stop()).
    ~DatabaseWriter();
    DatabaseWriter(const DatabaseWriter&) = delete;
    DatabaseWriter& operator=(const DatabaseWriter&) = delete;

    // Any thread; returns at once.
    void enqueue(StorageBatch batch);
    // Any thread. Work that needs the database to itself (compaction): it runs on the writer's
    // thread after everything queued before it, with the writer's connection closed.
    void runAlone(std::function<void()> work);
    // Any thread. Waits until everything queued so far is written (true), or `timeout` passes.
    bool waitWritten(std::chrono::milliseconds timeout);
    // Ends the thread: waits at most `grace` for the queue, then spools what is left.
    void stop(std::chrono::milliseconds grace);

    qint64 queuedRows() const;
    bool isFailing() const;

private:
    struct Item
    {
        std::optional<StorageBatch> batch;
        std::function<void()> alone;
    };

    void run(std::stop_token stop);
    bool writeHead(Item& item);
    bool connect(const DatabaseLocation& location);
    bool writeSpooled(const DatabaseLocation& location);
    bool writePendingLatest(const DatabaseLocation& location);
    void closeConnection();
    void failed(const DatabaseLocation& location, const QString& error);
    void spillOver();
    void spillLocation(const DatabaseLocation& location);
    void spill(StorageBatch& batch);
    void popHead();
    void report(Event event, const DatabaseLocation& location, const QString& text, qint64 rows);

    const Options m_options;
    const Reporter m_reporter;
    WriteSpool m_spool;

    mutable std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::deque<Item> m_queue;
    qint64 m_queuedRows = 0;
    bool m_failing = false;
    bool m_stopping = false;

    // The writer's thread alone.
    std::unique_ptr<DatabaseConnection> m_connection;
    std::unique_ptr<BatchWriter> m_batchWriter;
    std::map<QString, std::map<int, LatestValues>> m_pendingLatest; // by location, by MyIndex
    std::map<QString, DatabaseLocation> m_spooledLocations;
    qint64 m_rowsSinceFailure = 0;
    std::jthread m_thread;
};

} // namespace vostrand::storage
