#pragma once

#include "core/device_record.h"
#include "core/text_table.h"
#include "panel/program_window_link.h"
#include "panel/setpoint_program.h"

#include <atomic>
#include <memory>
#include <optional>

#include <QString>
#include <QStringList>

namespace vostrand::comm {
class Bus;
class BusJob;
} // namespace vostrand::comm

namespace vostrand::panel {

// How a read from the program window ended.
enum class ProgramReadEnd
{
    Completed,       // a jump or stop step, or the last step a program holds
    NoReply,         // "Ошибка. Возможно нет связи"
    Exception,       // "Исключение. Нет программы или шага"
    PortUnavailable, // the serial port would not open: nothing was sent
    NoWindow,        // `MPrg0160` is absent: nothing was sent
    Aborted,
};

// What to read: program `number` (from 1, as the user counts them), or, for the programs
// tab, the program a channel runs (`number` written as the channel's status gave it).
struct ProgramReadRequest
{
    core::DeviceRecord device;
    int number = 1;
    core::TextTable texts{};
    // The programs tab: steps of channel `channel` (type, rate/time/power and setpoint
    // only), the number written as is, the first ramp starting from the channel's
    // temperature (null: 20.0 °C).
    bool runningProgram = false;
    int channel = 0;
    std::optional<double> temperature;
};

struct ProgramReadResult
{
    ProgramReadEnd end = ProgramReadEnd::Completed;
    // The steps read, with durations and start times; named " Программа N", not modified,
    // the last step current.
    SetpointProgram program;
    QString title;
    // In order, for message boxes: "бит ошибки2 при записи шага! 3", then the end's text.
    QStringList messages;
    int exchanges = 0;

    bool completed() const { return end == ProgramReadEnd::Completed; }
};

// Reads one program through the program window, one request a job step: the program
// number, then for each step its index and its fields, until a jump or stop step, the last
// step a program holds, no reply or an exception. A step the device refused to select is
// not taken into the program.
class ProgramRead
{
public:
    explicit ProgramRead(ProgramReadRequest request);

    // A Long Bus job stepping this read until it is done; the result is whole once the job
    // has finished.
    static std::shared_ptr<comm::BusJob> makeJob(std::shared_ptr<ProgramRead> self);

    // Bus thread: the next request; false once the read has finished.
    bool step(comm::Bus& bus);
    // Bus thread: every request at once (the headless verb, tests).
    const ProgramReadResult& run(comm::Bus& bus);

    void abort() { m_abort.store(true); }
    bool finished() const { return m_finished.load(); }
    const ProgramReadResult& result() const { return m_result; }
    const ProgramReadRequest& request() const { return m_request; }

private:
    enum class Phase
    {
        SelectProgram,
        SelectStep,
        ReadStep,
        ReadChannelFields, // the running program of a channel after the first: its copies
    };

    void selectProgram(comm::Bus& bus);
    void selectStep(comm::Bus& bus);
    void readStep(comm::Bus& bus);
    void readChannelFields(comm::Bus& bus);
    // After a step's fields came: keep it and go on, or end after a jump or stop step.
    void stepRead(ProgramStep step);
    bool failed(WindowReply reply);
    void computeTimes();
    void finish(ProgramReadEnd end);
    int stepsPerProgram() const;

    const ProgramReadRequest m_request;
    ProgramWindowLink m_link;
    Phase m_phase = Phase::SelectProgram;
    int m_index = 0;
    std::vector<ProgramStep> m_steps;
    ProgramReadResult m_result;
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_finished{false};
};

} // namespace vostrand::panel
