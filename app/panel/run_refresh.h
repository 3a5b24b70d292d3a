#pragma once

#include "core/device_record.h"
#include "core/text_table.h"
#include "panel/channel_registers.h"
#include "panel/channel_run_status.h"
#include "panel/program_read.h"

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

namespace vostrand::comm {
class Bus;
class BusJob;
} // namespace vostrand::comm

namespace vostrand::panel {

// What to refresh: the channel records the panel keeps, all channels or one.
struct RunRefreshRequest
{
    core::DeviceRecord device;
    std::vector<ChannelRunStatus> channels; // one per channel of the device
    std::optional<int> only;
    double minutesSince = 0.0; // since the previous refresh, for the hold countdown
    // First read `MPrN017B` on channel 0: a device that does not answer it has no program
    // control (entering the tab, ticking the watch, the headless verb).
    bool probe = false;
    core::TextTable texts{};
};

struct RunRefreshResult
{
    bool answered = true; // false: the probe failed, nothing else was read
    QString message;      // the probe's refusal
    std::vector<ChannelRunStatus> channels;
    QStringList messages; // of the program reads
    int exchanges = 0;
};

// One refresh (a watch tick, a click, entering the tab) as one Bus job, one request a step:
// per channel the run state, then, for a channel that answered it, the status block, the
// temperature and the power; then the running program of each channel whose status names a
// program other than the one read for it. It reads only: it never writes a run state.
class RunRefresh
{
public:
    explicit RunRefresh(RunRefreshRequest request);

    static std::shared_ptr<comm::BusJob> makeJob(std::shared_ptr<RunRefresh> self);

    bool step(comm::Bus& bus);
    const RunRefreshResult& run(comm::Bus& bus);

    void abort() { m_abort.store(true); }
    bool finished() const { return m_finished.load(); }
    const RunRefreshResult& result() const { return m_result; }

private:
    enum class Phase
    {
        Probe,
        Run,
        Status,
        Temperature,
        Power,
        Program,
    };

    void probe(comm::Bus& bus);
    void readRun(comm::Bus& bus);
    void readStatus(comm::Bus& bus);
    qint16 readOne(comm::Bus& bus, core::RegisterMap::Entry entry);
    void nextChannel();
    void stepProgram(comm::Bus& bus);
    void startProgramRead();
    void finish();
    ChannelRunStatus& record() { return m_result.channels[std::size_t(m_channel)]; }

    const RunRefreshRequest m_request;
    ChannelRegisters m_link;
    Phase m_phase = Phase::Run;
    int m_channel = 0;
    int m_last = 0;
    std::optional<quint16> m_run;
    std::unique_ptr<ProgramRead> m_programRead;
    int m_programExchanges = 0;
    RunRefreshResult m_result;
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_finished{false};
};

} // namespace vostrand::panel
