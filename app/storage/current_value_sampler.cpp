/*
 * Turns each stored sensor's current readings into value rows and latest-values entries, each at
 * that sensor's own storage period. The time since each sensor's last sample is counted per
 * myIndex across calls. sample is meant to be called once per polling tick, with the length of
 * that tick.
 */
#include "storage/current_value_sampler.h"

#include "storage/name_rows.h"

namespace vostrand::storage {

namespace {

constexpr qint64 kMillisecondsPerSecond = 1000;

} // namespace

void CurrentValueSampler::sample(const core::Station& station, qint64 intervalMs, bool start,
                                 const QDateTime& now, StorageBatch& batch)
{
    const core::SensorTable& sensors = station.sensors();
    for (int s = 0; s < sensors.SensCount(); ++s) {
        const core::SensorRecord& sensor = sensors.at(s);
        if (!sensor.AktivBase)
            continue;
        const NameRows::Key key = NameRows::keyOf(sensor);
        qint64& elapsed = m_elapsedMs[key.myIndex];
        // Samples when the elapsed time plus this tick reaches the period. With Period 5 s and
        // 2000 ms ticks, elapsed becomes 2000, then 4000, and the third tick reaches 6000 ≥ 5000,
        // samples and resets to 0, dropping the 1000 ms excess. A new sensor starts at 0, and
        // Period 0 samples on every tick.
        if (elapsed + intervalMs < qint64(sensor.Period) * kMillisecondsPerSecond) {
            elapsed += intervalMs;
            continue;
        }
        elapsed = 0;
        ValueRow row;
        row.time = NameRows::timeOf(station, s, now);
        row.adress = key.adress;
        row.canal = key.canal;
        row.result = NameRows::stored(sensor.T);
        row.setpoint = NameRows::stored(sensor.SP);
        row.power = NameRows::stored(sensor.Pw);
        batch.values.push_back(row);
        // Each sampled sensor adds one value row and one latest-values entry with the same time
        // and values.
        batch.latest.push_back({key.myIndex, start, row.time, row.result, row.setpoint, row.power});
    }
}

qint64 CurrentValueSampler::elapsedMs(int myIndex) const
{
    const auto found = m_elapsedMs.find(myIndex);
    // A myIndex that was never sampled reads as 0 without creating an entry, unlike operator[] in
    // sample.
    return found == m_elapsedMs.end() ? 0 : found->second;
}

} // namespace vostrand::storage
