#pragma once

#include "core/device_record.h"
#include "core/register_map.h"
#include "core/text_table.h"
#include "panel/channel_registers.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <QString>

namespace vostrand::comm {
class Bus;
class BusJob;
} // namespace vostrand::comm

namespace vostrand::panel {

// What the user told a channel's program to do. Only these write the run state: a refresh,
// a watch tick or the panel opening never do.
enum class RunCommandKind
{
    Start,
    Stop,
    Pause,
    Resume,
    Select, // "Выбор программы для этого канала": start and stop at once
};

// A command with every question already answered.
struct RunCommandRequest
{
    core::DeviceRecord device;
    RunCommandKind kind = RunCommandKind::Start;
    int channel = 0;
    int program = 0; // from 0; `FirstPr` is added when it is written
    int step = 1;    // from 1, start and stop only
    core::TextTable texts{};
};

struct RunCommandResult
{
    bool done = false;
    bool refused = false; // the broken-sensor refusal: nothing was written
    QString message;      // the message box's text when not done
    int exchanges = 0;
};

// Writes one command into a channel, one request a job step: the program number and start
// step, a pause, then the run state. A wait holds the job, not the Bus, so polling passes run
// during it. The first write that gets no reply or an exception ends the command: the run
// state is never written after a refused program number.
class RunCommand
{
public:
    static constexpr std::chrono::milliseconds kStartWait{1500};
    static constexpr std::chrono::milliseconds kPauseWait{1100};
    static constexpr std::chrono::milliseconds kSelectWait{100};

    explicit RunCommand(RunCommandRequest request);

    static std::shared_ptr<comm::BusJob> makeJob(std::shared_ptr<RunCommand> self);

    // Bus thread: the next request, or the start or end of a wait; false once the command has
    // finished. It never sleeps: during a wait, waitingUntil() says until when.
    bool step(comm::Bus& bus);
    std::optional<std::chrono::steady_clock::time_point> waitingUntil() const
    {
        return m_waitUntil;
    }
    // The whole command at once, its waits slept through: for a caller that has the line to
    // itself.
    const RunCommandResult& run(comm::Bus& bus);

    bool finished() const { return m_finished.load(); }
    const RunCommandResult& result() const { return m_result; }
    const RunCommandRequest& request() const { return m_request; }

private:
    struct Action
    {
        enum class Kind
        {
            CheckSensor,
            Write,
            Wait,
        };
        Kind kind = Kind::Write;
        core::RegisterMap::Entry entry = core::RegisterMap::MRun0180;
        quint16 value = 0;
        std::chrono::milliseconds wait{0};
    };

    static std::vector<Action> actionsOf(const RunCommandRequest& request);
    bool waitOver(const Action& action);
    void fail(bool refused, const QString& message);
    QString errorText() const;
    void finish();

    const RunCommandRequest m_request;
    const std::vector<Action> m_actions;
    ChannelRegisters m_link;
    std::size_t m_next = 0;
    std::optional<std::chrono::steady_clock::time_point> m_waitUntil;
    RunCommandResult m_result;
    std::atomic<bool> m_finished{false};
};

} // namespace vostrand::panel
