#pragma once

#include "core/station.h"
#include "storage/stored_rows.h"

#include <unordered_map>

#include <QDateTime>

namespace vostrand::storage {

// Which sensors a tick stores: every sensor with `AktivBase`, once `Period` seconds have
// gathered in its `DbElapsed` since its last row (every tick when `Period` is at most the
// polling period). The counters are kept here by the sensor's key, so that a sensor keeps its
// own when the table is edited between ticks.
class CurrentValueSampler
{
public:
    // Polling begins: every counter starts again from 0.
    void reset() { m_elapsedMs.clear(); }

    // One tick of `intervalMs`: the value rows due and the names-row values that go with them
    // (`start` as polling runs). `now` stands in for a poll time that was never set.
    void sample(const core::Station& station, qint64 intervalMs, bool start, const QDateTime& now,
                StorageBatch& batch);

    // The milliseconds gathered by the sensor of this key since its last row.
    qint64 elapsedMs(int myIndex) const;

private:
    std::unordered_map<int, qint64> m_elapsedMs; // `DbElapsed` by `MyIndex`
};

} // namespace vostrand::storage
