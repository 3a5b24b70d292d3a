/*
 * Carries out a user's program command on one channel as a fixed list of actions built up front by
 * actionsOf(): register writes, an optional sensor check and timed waits. step() performs one
 * action per call. It is driven either by the job from makeJob(), which holds the job until a wait
 * ends, or by run(), which sleeps through waits itself. m_next indexes the list and m_waitUntil
 * holds a pending wait's end. The first failure, or the end of the list, fills m_result and sets
 * m_finished; after that step() only returns false.
 */
#include "panel/run_command.h"

#include "comm/bus.h"
#include "comm/bus_job.h"
#include "panel/channel_run_status.h"
#include "panel/run_questions.h"

#include <thread>

namespace vostrand::panel {

namespace {

using Entry = core::RegisterMap::Entry;

} // namespace

RunCommand::RunCommand(RunCommandRequest request)
    : m_request(std::move(request))
    , m_actions(actionsOf(m_request))
    , m_link(m_request.device)
{}

std::vector<RunCommand::Action> RunCommand::actionsOf(const RunCommandRequest& request)
{
    using Kind = Action::Kind;
    // The number written is the device's FirstPr plus the zero-based program: with FirstPr 1 and
    // program 2 it writes 3.
    const auto number = static_cast<quint16>(request.device.FirstPr + request.program);
    const auto write = [](Entry entry, int value) {
        return Action{Kind::Write, entry, static_cast<quint16>(value), {}};
    };
    const auto wait = [](std::chrono::milliseconds ms) {
        // step() never reaches the link for a Wait, so this entry and value go unused.
        return Action{Kind::Wait, core::RegisterMap::MRun0180, 0, ms};
    };
    const Action programNumber = write(core::RegisterMap::MPrN017B, number);
    // Start and Stop write the program number and then the zero-based start step (typed step 3
    // becomes 2). They wait kStartWait, then write run state 1 for Start or 0 for Stop.
    switch (request.kind) {
    case RunCommandKind::Start:
    case RunCommandKind::Stop:
        return {programNumber, write(core::RegisterMap::MPrS017C, request.step - 1),
                wait(kStartWait),
                write(core::RegisterMap::MRun0180, request.kind == RunCommandKind::Start ? 1 : 0)};
    // Pause and Resume write step 0, wait kPauseWait, then write run state 2 for Pause or 1 for
    // Resume.
    case RunCommandKind::Pause:
    case RunCommandKind::Resume:
        return {programNumber, write(core::RegisterMap::MPrS017C, 0), wait(kPauseWait),
                write(core::RegisterMap::MRun0180, request.kind == RunCommandKind::Pause ? 2 : 1)};
    // Select checks the sensor before anything else, so a refusal writes nothing. It then starts
    // the program and stops it again after kSelectWait.
    case RunCommandKind::Select:
        return {Action{Kind::CheckSensor, core::RegisterMap::MTrz0170, 0, {}},
                programNumber,
                write(core::RegisterMap::MPrS017C, 0),
                write(core::RegisterMap::MRun0180, 1),
                wait(kSelectWait),
                write(core::RegisterMap::MRun0180, 0)};
    }
    // An empty list makes the first step() finish the command as done.
    return {};
}

std::shared_ptr<comm::BusJob> RunCommand::makeJob(std::shared_ptr<RunCommand> self)
{
    auto job =
        std::make_shared<comm::BusJob>(comm::BusJob::Kind::Long, QStringLiteral("program run"));
    // The loop holds the job only as a raw pointer, so the job does not own itself through its own
    // loop.
    job->addLoop([self, held = job.get()](comm::Bus& bus) {
        const bool more = self->step(bus);
        if (const auto until = self->waitingUntil())
            held->holdUntil(*until);
        return more;
    });
    return job;
}

const RunCommandResult& RunCommand::run(comm::Bus& bus)
{
    // step() returns true on a wait that is starting or not yet over. Sleeping until m_waitUntil
    // lets the next call end that wait.
    while (step(bus)) {
        if (m_waitUntil)
            std::this_thread::sleep_until(*m_waitUntil);
    }
    return m_result;
}

bool RunCommand::step(comm::Bus& bus)
{
    // Once finished, including after a failure, no further request is sent.
    if (m_finished.load())
        return false;
    if (m_next >= m_actions.size()) {
        m_result.done = true;
        finish();
        return false;
    }
    const Action& action = m_actions[m_next];
    if (action.kind == Action::Kind::Wait) {
        // A wait takes at least two calls: the first sets its end, and a later one past that end
        // moves on.
        if (waitOver(action))
            ++m_next;
        return true;
    }
    // This is checked before each request. A port that will not open ends the command with the
    // no-link text and refused left false.
    if (!m_link.portReady(bus)) {
        fail(false, m_request.texts.text(u"PrgNoLink"));
        return false;
    }
    if (action.kind == Action::Kind::CheckSensor) {
        // A failed read is passed on as no value, so it faces the same availability test as a real
        // reading.
        const auto read = m_link.read(bus, action.entry, m_request.channel);
        const qint16 temperature =
            ChannelRunStatus::word(read ? std::optional((*read)[0]) : std::nullopt);
        // No signal (or no reading at all): a program cannot be chosen for the channel.
        if (!ChannelRunStatus::available(temperature) ||
            temperature >= ChannelRunStatus::kBrokenSensor) {
            fail(true, RunQuestions(m_request.texts).brokenSensor(m_request.channel));
            return false;
        }
    } else if (m_link.write(bus, action.entry, m_request.channel, action.value) !=
               WindowReply::Good) {
        // Any reply but Good ends the command, so later writes, the run state included, are never
        // sent.
        fail(false, errorText());
        return false;
    }
    ++m_next;
    m_result.exchanges = m_link.exchanges();
    return true;
}

bool RunCommand::waitOver(const Action& action)
{
    const auto now = std::chrono::steady_clock::now();
    if (!m_waitUntil) {
        // The first call starts the wait from now.
        m_waitUntil = now + action.wait;
        return false;
    }
    if (now < *m_waitUntil)
        return false;
    // Resetting lets the next Wait start afresh and makes waitingUntil() report no wait.
    m_waitUntil.reset();
    return true;
}

QString RunCommand::errorText() const
{
    switch (m_request.kind) {
    case RunCommandKind::Pause:
    case RunCommandKind::Resume:
        return m_request.texts.text(u"PnlRunPauseError");
    case RunCommandKind::Select:
        return m_request.texts.text(u"PnlRunSelectError");
    default:
        return m_request.texts.text(u"PnlRunError");
    }
}

void RunCommand::fail(bool refused, const QString& message)
{
    m_result.refused = refused;
    m_result.message = message;
    finish();
}

// The exchange count is stored before the finished flag is set.
void RunCommand::finish()
{
    m_result.exchanges = m_link.exchanges();
    m_finished.store(true);
}

} // namespace vostrand::panel
