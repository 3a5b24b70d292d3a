#pragma once

#include "core/device_record.h"
#include "core/text_table.h"
#include "panel/program_transfer_plan.h"
#include "panel/program_window_link.h"
#include "panel/setpoint_program.h"

#include <atomic>
#include <memory>
#include <vector>

#include <QString>

namespace vostrand::comm {
class Bus;
class BusJob;
} // namespace vostrand::comm

namespace vostrand::panel {

// What to write, with every question already answered.
struct ProgramWriteRequest
{
    core::DeviceRecord device;
    SetpointProgram program; // sent as it is: only what is sent is substituted or cut
    QString title;           // the program's title in the report
    int number = 1;          // the program slot, from 1, within the device's programs
    StepSubstitution substitution = StepSubstitution::None;
    bool allChannels = false; // "во все каналы"
    core::TextTable texts{};
};

enum class ProgramWriteEnd
{
    Written,         // every request got its reply and no exception
    NoLink,          // the program number got no reply: nothing was written
    Failed,          // an exception, or a request without a reply: "Ошибка записи"
    PortUnavailable, // the serial port would not open: nothing was sent
    NoWindow,        // `MPrg0160` is absent: nothing was sent
    Aborted,
};

// A field that did not read back as it was written.
struct FieldDifference
{
    int step = 0;    // from 0
    int channel = 0; // from 0
    QString field;   // the program file's key: "sp", "kp", ...
    int written = 0;
    int read = 0;

    bool operator==(const FieldDifference&) const = default;
};

struct ProgramWriteResult
{
    ProgramWriteEnd end = ProgramWriteEnd::Written;
    std::vector<int> writtenSteps; // from 0: every request of the step got its reply
    int notWritten = 0;            // steps beyond what the device holds
    bool verificationRan = false;
    std::vector<FieldDifference> differences;
    // Steps (and channels) whose read-back got no reply.
    std::vector<std::pair<int, int>> unread;
    QString report; // the message box's text, CR line ends
    int exchanges = 0;

    bool verified() const { return verificationRan && differences.empty() && unread.empty(); }
    // Written whole and read back the same.
    bool ok() const { return end == ProgramWriteEnd::Written && verified(); }
};

// Writes a program into a slot through the program window, one request a job step: the
// number, then for each step its index and its nine fields (with "во все каналы" each
// per-channel field also into every other channel right after it), then reads every
// written step back and compares it field by field. A request that gets no reply ends the
// write there; an exception ends it after the step. Only a write that got every reply is
// reported as written.
class ProgramWrite
{
public:
    explicit ProgramWrite(ProgramWriteRequest request);

    static std::shared_ptr<comm::BusJob> makeJob(std::shared_ptr<ProgramWrite> self);

    // Bus thread: the next request; false once the write has finished.
    bool step(comm::Bus& bus);
    const ProgramWriteResult& run(comm::Bus& bus);

    void abort() { m_abort.store(true); }
    bool finished() const { return m_finished.load(); }
    const ProgramWriteResult& result() const { return m_result; }
    const ProgramWriteRequest& request() const { return m_request; }

    // The number of requests a write takes without faults: the number, then per step the
    // index and nine fields plus six copies per further channel, then the read-back: per
    // step the index, one read, and two reads per further channel.
    static int plannedExchanges(const ProgramWriteRequest& request);
    // The file key of window field P + `field` (2..10).
    static QString fieldName(int field);

private:
    struct Request
    {
        enum class Kind
        {
            SelectProgram,
            SelectStep,
            Field,
            VerifySelect,
            VerifyRead,
        };
        Kind kind = Kind::Field;
        int step = -1;
        int field = 0;
        int channel = 0;
        quint16 value = 0;
        int count = 0; // reads
    };

    void runWriteRequest(comm::Bus& bus, const Request& request);
    void runVerifyRequest(comm::Bus& bus, const Request& request);
    void stepDone(int step);
    void startVerification();
    void compare(const Request& request, const std::vector<quint16>& values);
    void finish(ProgramWriteEnd end);
    QString report() const;
    int channelCopies() const;
    static quint16 fieldValue(const ProgramStep& step, int field);
    static int shown(int field, quint16 value);

    const ProgramWriteRequest m_request;
    const std::vector<ProgramStep> m_sent;
    ProgramWindowLink m_link;
    std::vector<Request> m_queue;
    std::size_t m_next = 0;
    bool m_verifying = false;
    bool m_stepReplied = true; // every request of the step in flight got its reply
    bool m_exception = false;
    bool m_stopAfterStep = false;
    int m_refusedStep = -1;
    QString m_numberMessage;
    ProgramWriteResult m_result;
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_finished{false};
};

} // namespace vostrand::panel
