/*
 * Runs the database writer thread. enqueue and runAlone append items to a deque guarded by
 * m_mutex. run() writes the head item and pops it only after success, so items keep their order. A
 * failed head stays in place. spillOver moves rows to the WriteSpool when another database waits
 * behind the failed one or the row bound is passed, and the thread waits one retry period before
 * trying again. Rows spooled for a database, and latest values held back from spilled batches, are
 * written before that database's next batch.
 */
#include "storage/database_writer.h"

#include "storage/batch_writer.h"
#include "storage/database_connection.h"

namespace vostrand::storage {

namespace {

// Only value rows count toward the queue bound; latest values do not.
qint64 rowsOf(const StorageBatch& batch)
{
    return qint64(batch.values.size());
}

} // namespace

// m_thread is declared and built last, so the thread starts only after every other member exists.
DatabaseWriter::DatabaseWriter(Options options, Reporter reporter)
    : m_options(std::move(options))
    , m_reporter(std::move(reporter))
    , m_spool(m_options.spoolFolder)
    , m_thread([this](std::stop_token stop) { run(std::move(stop)); })
{}

DatabaseWriter::~DatabaseWriter()
{
    // stop() returns at once if the thread was already joined.
    stop(m_options.retry);
}

void DatabaseWriter::enqueue(StorageBatch batch)
{
    if (batch.isEmpty())
        return;
    {
        const std::lock_guard lock(m_mutex);
        // The count rises under the same lock as the push, so spillOver sees the two together.
        m_queuedRows += rowsOf(batch);
        m_queue.push_back({std::move(batch), {}});
    }
    m_changed.notify_all();
}

void DatabaseWriter::runAlone(std::function<void()> work)
{
    {
        const std::lock_guard lock(m_mutex);
        // Alone work adds no rows; its turn comes after everything queued before it.
        m_queue.push_back({std::nullopt, std::move(work)});
    }
    m_changed.notify_all();
}

bool DatabaseWriter::waitWritten(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // Items leave the queue only once written, run or spilled, so an empty queue means all
    // handed-in work is done.
    return m_changed.wait_for(lock, timeout, [this] { return m_queue.empty(); });
}

void DatabaseWriter::stop(std::chrono::milliseconds grace)
{
    if (!m_thread.joinable())
        return;
    // The order matters. Waiting first gives the thread its grace to drain the queue. The stop
    // request then wakes the stop_token wait in run(). Only after join does this thread touch the
    // spool and the pending maps.
    waitWritten(grace);
    m_thread.request_stop();
    m_changed.notify_all();
    m_thread.join();
    // The thread is gone: what it could not write is kept for the next run.
    std::deque<Item> left;
    {
        const std::lock_guard lock(m_mutex);
        left.swap(m_queue);
        m_queuedRows = 0;
    }
    // Alone work still queued is not run; each batch's values go to the spool and its latest
    // values to m_pendingLatest.
    for (Item& item : left) {
        if (item.batch)
            spill(*item.batch);
    }
}

qint64 DatabaseWriter::queuedRows() const
{
    const std::lock_guard lock(m_mutex);
    return m_queuedRows;
}

bool DatabaseWriter::isFailing() const
{
    const std::lock_guard lock(m_mutex);
    return m_failing;
}

void DatabaseWriter::run(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        Item* head = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, stop, [this] { return !m_queue.empty(); });
            // A stop with an empty queue ends the loop; a stop with items left still writes the
            // head once.
            if (m_queue.empty())
                break;
            head = &m_queue.front(); // later items are only appended: it stays where it is
        }
        // The connection is closed first so the work has the database to itself.
        if (head->alone) {
            closeConnection();
            head->alone();
            popHead();
            continue;
        }
        if (writeHead(*head)) {
            popHead();
            continue;
        }
        // The failed head is not popped; it is retried unless spillOver moved its rows out. The
        // wait's predicate is always false, so new enqueues do not cut it short: it ends only on
        // timeout or a stop.
        spillOver();
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, stop, m_options.retry, [] { return false; });
    }
    closeConnection();
}

bool DatabaseWriter::writeHead(Item& item)
{
    StorageBatch& batch = *item.batch;
    // Older spooled rows and held-back latest values go first, keeping queue order. Any failure
    // leaves the head for the next retry.
    if (!connect(batch.target) || !writeSpooled(batch.target) || !writePendingLatest(batch.target))
        return false;
    if (const auto error = m_batchWriter->write(batch)) {
        failed(batch.target, *error);
        return false;
    }
    bool recovered = false;
    qint64 caughtUp = 0;
    {
        const std::lock_guard lock(m_mutex);
        // Recovered is reported once, on the first success after a failure. Its count is the rows
        // still queued, this batch included, plus the spooled rows written since the failure: 3000
        // spooled and 500 queued give 3500.
        recovered = m_failing;
        m_failing = false;
        caughtUp = m_queuedRows + m_rowsSinceFailure;
    }
    if (recovered)
        report(Event::Recovered, batch.target, QString(), caughtUp);
    return true;
}

bool DatabaseWriter::connect(const DatabaseLocation& location)
{
    // The connection is kept while batches target the same database; a new target closes it, so at
    // most one connection is open.
    if (m_connection && m_connection->location() == location)
        return true;
    closeConnection();
    DatabaseConnection::Opened opened = DatabaseConnection::open(location);
    if (!opened.connection) {
        failed(location, opened.error);
        return false;
    }
    if (const auto error = opened.connection->ensureSchema()) {
        failed(location, *error);
        return false;
    }
    m_connection = std::move(opened.connection);
    m_batchWriter = std::make_unique<BatchWriter>(*m_connection);
    // Rows already in the spool for this database are found here, when it is connected.
    if (m_spool.pendingRows(location) > 0)
        m_spooledLocations.insert_or_assign(location.displayText(), location);
    return true;
}

bool DatabaseWriter::writeSpooled(const DatabaseLocation& location)
{
    const QString key = location.displayText();
    if (!m_spooledLocations.contains(key))
        return true;
    for (;;) {
        // One chunk per transaction: with 120000 rows and the default 50000, the chunks are 50000,
        // 50000 and 20000.
        const std::vector<ValueRow> rows = m_spool.front(location, m_options.spoolChunkRows);
        if (rows.empty())
            break;
        if (const auto error = m_batchWriter->writeValues(rows)) {
            failed(location, *error);
            return false;
        }
        m_rowsSinceFailure += qint64(rows.size());
        const core::FileResult dropped = m_spool.dropFront(location, qint64(rows.size()));
        if (!dropped.ok) {
            // The rows are in the database; the spool must not give them again.
            report(Event::Dropped, location,
                   dropped.fileName + QStringLiteral(": ") + dropped.error, 0);
            break;
        }
    }
    // Erased even after a failed drop, so this connection does not write those rows again.
    m_spooledLocations.erase(key);
    return true;
}

bool DatabaseWriter::writePendingLatest(const DatabaseLocation& location)
{
    const auto found = m_pendingLatest.find(location.displayText());
    if (found == m_pendingLatest.end())
        return true;
    StorageBatch batch;
    batch.target = location;
    // spill() replaced older values per MyIndex, so each sensor's newest one is written.
    for (const auto& [index, latest] : found->second)
        batch.latest.push_back(latest);
    if (const auto error = m_batchWriter->write(batch)) {
        failed(location, *error);
        return false;
    }
    m_pendingLatest.erase(found);
    return true;
}

void DatabaseWriter::closeConnection()
{
    m_batchWriter.reset();
    m_connection.reset();
}

void DatabaseWriter::failed(const DatabaseLocation& location, const QString& error)
{
    // Any failure drops the connection, so the next try opens a fresh one.
    closeConnection();
    bool first = false;
    {
        const std::lock_guard lock(m_mutex);
        first = !m_failing;
        m_failing = true;
    }
    // Only the first failure of an outage reports and resets the spooled-row count; writeHead
    // clears m_failing on the next success.
    if (!first)
        return;
    m_rowsSinceFailure = 0;
    report(Event::Failed, location, error, 0);
}

void DatabaseWriter::spillOver()
{
    std::optional<DatabaseLocation> stuck;
    bool others = false;
    bool over = false;
    {
        const std::lock_guard lock(m_mutex);
        if (m_queue.empty() || !m_queue.front().batch)
            return;
        stuck = m_queue.front().batch->target;
        for (const Item& item : m_queue)
            others = others || (item.batch && !(item.batch->target == *stuck));
        // others is true if any queued batch targets a different database.
        over = m_queuedRows > m_options.maxQueuedRows;
    }
    // Another database waits behind one that is away: the away one's rows step aside.
    if (others) {
        spillLocation(*stuck);
        return;
    }
    // With a single database queued, rows leave only past the bound.
    if (!over)
        return;
    std::vector<StorageBatch> taken;
    {
        const std::lock_guard lock(m_mutex);
        for (Item& item : m_queue) {
            // Takes value rows from the oldest batches until the count reaches half the bound or
            // less. With the default 1000000, a queue of 1000100 rows sheds whole batches down to
            // 500000 or below. Latest values travel with the rows, and batches left empty are
            // removed.
            if (m_queuedRows <= m_options.maxQueuedRows / 2)
                break;
            if (!item.batch || item.batch->values.empty())
                continue;
            StorageBatch part;
            part.target = item.batch->target;
            part.values.swap(item.batch->values);
            part.latest.swap(item.batch->latest);
            m_queuedRows -= rowsOf(part);
            taken.push_back(std::move(part));
        }
        std::erase_if(m_queue,
                      [](const Item& item) { return item.batch && item.batch->isEmpty(); });
    }
    for (StorageBatch& part : taken)
        spill(part);
}

void DatabaseWriter::spillLocation(const DatabaseLocation& location)
{
    std::vector<StorageBatch> taken;
    {
        const std::lock_guard lock(m_mutex);
        for (Item& item : m_queue) {
            if (item.batch && item.batch->target == location) {
                m_queuedRows -= rowsOf(*item.batch);
                taken.push_back(std::move(*item.batch));
                item.batch.reset();
            }
        }
        // Items whose batch was taken are removed; alone work stays queued.
        std::erase_if(m_queue, [](const Item& item) { return !item.batch && !item.alone; });
    }
    for (StorageBatch& batch : taken)
        spill(batch);
}

void DatabaseWriter::spill(StorageBatch& batch)
{
    const QString key = batch.target.displayText();
    // Latest values wait in memory by location and MyIndex, newest kept, until writePendingLatest
    // writes them.
    for (const LatestValues& latest : batch.latest)
        m_pendingLatest[key].insert_or_assign(latest.myIndex, latest);
    if (batch.values.empty())
        return;
    const qint64 rows = rowsOf(batch);
    const core::FileResult kept = m_spool.append(batch.target, batch.values);
    if (!kept.ok) {
        report(Event::Dropped, batch.target, kept.fileName + QStringLiteral(": ") + kept.error,
               rows);
        return;
    }
    // Marks the database so writeSpooled empties its spool before its next batch.
    m_spooledLocations.insert_or_assign(key, batch.target);
    report(Event::Spilled, batch.target, kept.fileName, rows);
}

void DatabaseWriter::popHead()
{
    {
        const std::lock_guard lock(m_mutex);
        // Only a batch lowers the row count; the notify wakes waitWritten.
        if (m_queue.front().batch)
            m_queuedRows -= rowsOf(*m_queue.front().batch);
        m_queue.pop_front();
    }
    m_changed.notify_all();
}

void DatabaseWriter::report(Event event, const DatabaseLocation& location, const QString& text,
                            qint64 rows)
{
    if (m_reporter)
        m_reporter({event, location, text, rows});
}

} // namespace vostrand::storage
