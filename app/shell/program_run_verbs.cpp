/*
 * Runs the command-line program-run verbs against one configured device. run() picks the verb that
 * was given and checks its address, channel and program options. It then finds the device in the
 * station loaded from the configuration file and drives a RunSession. The session owns a copy of
 * the device, a VerbBus and one run record per channel; refresh() must fill those records before
 * channel() or printOverview() read them. Start, stop, pause and resume are refused unless the
 * refreshed channel state allows them, and a command is followed by a second refresh and overview.
 * VerbAnswers takes the place of the panel's dialogs.
 */
#include "shell/program_run_verbs.h"

#include "core/lang.h"
#include "core/station.h"
#include "devices/device_table_edits.h"
#include "devices/device_uri.h"
#include "panel/program_read.h"
#include "panel/run_command.h"
#include "panel/run_control.h"
#include "panel/run_overview.h"
#include "panel/run_questions.h"
#include "panel/run_refresh.h"
#include "shell/exit_status.h"
#include "shell/program_setup.h"
#include "shell/verb_bus.h"

#include <QDateTime>

namespace vostrand::shell {

namespace {

// Every message bound for either stream passes through core::withLineFeeds before it is written.
QString console(const QString& text)
{
    return core::withLineFeeds(text);
}

// The command line's answers: the verb itself is the user's command.
class VerbAnswers : public panel::RunAnswers
{
public:
    explicit VerbAnswers(QTextStream& err)
        : m_err(err)
    {}
    // Returns the preset unchanged, so any text question the panel asks is answered with the value
    // it proposed; the question arguments are ignored.
    std::optional<QString> text(const QString&, const QString&, const QString& preset) override
    {
        return preset;
    }
    // Every confirmation counts as given, because invoking the verb is already the user's
    // decision.
    bool yes(const QString&) override { return true; }
    // Notices go to the error stream, leaving the output stream for the overview alone.
    void tell(const QString& message) override { m_err << console(message) << Qt::endl; }

private:
    QTextStream& m_err;
};

// One verb's run: the device, its Bus and the channel records the panel would keep.
class RunSession
{
public:
    RunSession(const core::Station& station, const core::DeviceRecord& device,
               const core::ConfigLocation& location, const core::RegionalFormat& regional,
               QTextStream& out, QTextStream& err)
        : m_device(device)
        , m_verbBus(station, location.iniFilePath())
        , m_regional(regional)
        , m_out(out)
        , m_err(err)
    {
        // One record per channel. A negative Canals count gives an empty vector instead of going
        // through the unsigned cast. With Canals 4 the records are indices 0 to 3, matching the
        // zero-based channel that run() passes.
        m_channels.resize(static_cast<std::size_t>(std::max<int>(0, device.Canals)));
    }

    // Reads the channels (one, or all); false with the message printed when the device has
    // no program control or does not answer.
    bool refresh(std::optional<int> only)
    {
        // The current records are passed in and only replaced when the device answered, so a
        // failed refresh keeps the previous state.
        panel::RunRefreshRequest request;
        request.device = m_device;
        request.channels = m_channels;
        request.only = only;
        request.probe = true;
        request.texts = m_lang.table();
        const panel::RunRefreshResult result = panel::RunRefresh(request).run(m_verbBus.bus());
        // The refresh's own messages are printed whether or not the device answered.
        for (const QString& message : result.messages)
            m_err << console(message) << Qt::endl;
        if (!result.answered) {
            m_err << console(result.message) << Qt::endl;
            return false;
        }
        m_channels = result.channels;
        return true;
    }

    void printOverview(std::optional<int> only)
    {
        const panel::RunOverview overview(m_lang.table(), m_regional);
        // Both the optional filter and a plain index are passed; with no channel the index is -1.
        // The time shown is the local clock at printing, formatted by the regional settings.
        m_out << console(overview.text(m_device.Name, m_regional.formatTime(QTime::currentTime()),
                                       m_channels, only, only.value_or(-1)));
        // Flushed at once so the overview is not left in the buffer while later steps write to the
        // error stream.
        m_out.flush();
    }

    const panel::ChannelRunStatus& channel(int index) const
    {
        // Unchecked access: index must be zero-based and below Canals, which run() ensures through
        // counted() and the decrement.
        return m_channels[std::size_t(index)];
    }

    // Writes the command; false with its message printed when it was not written whole.
    bool command(const panel::RunCommandRequest& request)
    {
        // The caller decides the exit status from the return value; the message is printed only
        // when the command was not written whole.
        const panel::RunCommandResult result = panel::RunCommand(request).run(m_verbBus.bus());
        if (!result.done)
            m_err << console(result.message) << Qt::endl;
        return result.done;
    }

    // The steps of program `number` (from 1) as the channel would run them; null when the
    // read failed (its messages printed).
    std::optional<int> stepCount(int channel, int number)
    {
        panel::ProgramReadRequest request;
        request.device = m_device;
        request.number = number - 1; // written as a status block gives it
        request.texts = m_lang.table();
        // Asks for the program as this channel runs it; a user's program 3 arrives here as 2.
        request.runningProgram = true;
        request.channel = channel;
        panel::ProgramRead read(request);
        const panel::ProgramReadResult& result = read.run(m_verbBus.bus());
        for (const QString& message : result.messages)
            m_err << console(message) << Qt::endl;
        // A read that did not complete gives nullopt, and run() then exits with failure without
        // printing more.
        return result.completed() ? std::optional(result.program.stepCount()) : std::nullopt;
    }

    const core::Lang& lang() const { return m_lang; }
    const core::DeviceRecord& device() const { return m_device; }

private:
    // Held by value, so the session keeps its own copy of the device record after construction.
    const core::DeviceRecord m_device;
    const core::Lang m_lang;
    // Built from the station and the configuration file path; every read and command of this
    // session goes through it.
    VerbBus m_verbBus;
    const core::RegionalFormat m_regional;
    QTextStream& m_out;
    QTextStream& m_err;
    std::vector<panel::ChannelRunStatus> m_channels;
};

// Parses a one-based count and accepts it only within 1..last. With last 4, "3" gives 3, while
// "0", "5" and "x" give nullopt.
std::optional<int> counted(const QString& text, int last)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value >= 1 && value <= last ? std::optional(value) : std::nullopt;
}

} // namespace

// The five verbs take the device ADDRESS as their value; channel, program and step are modifiers
// that only run() reads.
ProgramRunVerbs::ProgramRunVerbs()
    : m_status(QStringLiteral("program-status"),
               QStringLiteral("Print the state of the programs on the channels of the program "
                              "regulator at ADDRESS (with --channel: of that channel only)."),
               QStringLiteral("ADDRESS"))
    , m_start(QStringLiteral("start-program"),
              QStringLiteral("Start --program N on --channel C of the device at ADDRESS, from "
                             "--step S (default 1)."),
              QStringLiteral("ADDRESS"))
    , m_stop(QStringLiteral("stop-program"),
             QStringLiteral("Stop the program on --channel C of the device at ADDRESS."),
             QStringLiteral("ADDRESS"))
    , m_pause(QStringLiteral("pause-program"),
              QStringLiteral("Pause the program running on --channel C of the device at "
                             "ADDRESS."),
              QStringLiteral("ADDRESS"))
    , m_resume(QStringLiteral("resume-program"),
               QStringLiteral("Resume the paused program on --channel C of the device at "
                              "ADDRESS."),
               QStringLiteral("ADDRESS"))
    , m_channel(QStringLiteral("channel"),
                QStringLiteral("With the program run commands: the channel, from 1."),
                QStringLiteral("C"))
    , m_program(QStringLiteral("program"),
                QStringLiteral("With --start-program: the program number, from 1."),
                QStringLiteral("N"))
    , m_step(QStringLiteral("step"),
             QStringLiteral("With --start-program: the step to start from, from 1."),
             QStringLiteral("S"))
{}

void ProgramRunVerbs::addOptions(QCommandLineParser& parser) const
{
    parser.addOptions({m_status, m_start, m_stop, m_pause, m_resume, m_channel, m_program, m_step});
}

const QCommandLineOption* ProgramRunVerbs::requested(const QCommandLineParser& parser) const
{
    // The order settles which verb wins when several are set: status before start, start before
    // stop, and so on. run() acts on that one only.
    for (const QCommandLineOption* option : {&m_status, &m_start, &m_stop, &m_pause, &m_resume}) {
        if (parser.isSet(*option))
            return option;
    }
    return nullptr;
}

bool ProgramRunVerbs::isRequested(const QCommandLineParser& parser) const
{
    return requested(parser) != nullptr;
}

int ProgramRunVerbs::run(const QCommandLineParser& parser, const core::ConfigLocation& location,
                         const core::RegionalFormat& regional, QTextStream& out,
                         QTextStream& err) const
{
    // Precondition: isRequested() returned true, so requested() found a verb.
    const QCommandLineOption& verb = *requested(parser);
    // The verb's first name prefixes its usage messages, e.g. "--stop-program".
    const QString verbName = QStringLiteral("--") + verb.names().constFirst();
    QString error;
    // A malformed address is a usage error, before the configuration is even loaded.
    const auto address = devices::DeviceUri::parseAddress(parser.value(verb), &error);
    if (!address) {
        err << "vostrandnet: " << verbName << " ADDRESS: " << error << Qt::endl;
        return ExitStatus::kUsage;
    }
    // Lines of the configuration that could not be taken are reported by loadStation but do not
    // stop the verb.
    auto station = ProgramSetup::loadStation(location.iniFilePath(), err);
    const auto index = devices::DeviceTableEdits::findByAddress(station->devices(), *address);
    // An address with no configured device is a failure (exit 1), not a usage error.
    if (!index) {
        err << "vostrandnet: no device at address " << *address << Qt::endl;
        return ExitStatus::kFailed;
    }
    const core::DeviceRecord device = station->devices().at(*index);
    std::optional<int> channel;
    if (parser.isSet(m_channel)) {
        // The user counts from 1: with Canals 8, "8" is accepted and becomes 7 after the decrement
        // below.
        channel = counted(parser.value(m_channel), device.Canals);
        if (!channel) {
            err << "vostrandnet: --channel C: from 1 to " << device.Canals << Qt::endl;
            return ExitStatus::kUsage;
        }
        --*channel;
    }
    // Only program-status may omit --channel; it then reports every channel.
    if (&verb != &m_status && !channel) {
        err << "vostrandnet: " << verbName << " ADDRESS --channel C" << Qt::endl;
        return ExitStatus::kUsage;
    }
    std::optional<int> program;
    if (&verb == &m_start) {
        // The upper bound is at least 1, so program 1 passes this check even when Prcount is 0.
        program = counted(parser.value(m_program), std::max<int>(1, device.Prcount));
        if (!program) {
            err << "vostrandnet: --start-program needs --program N, from 1 to " << device.Prcount
                << Qt::endl;
            return ExitStatus::kUsage;
        }
    }

    // Built only after all option checks, so a usage error never reaches the device.
    RunSession session(*station, device, location, regional, out, err);
    // Reads the chosen channel, or all of them for a status without --channel; if the device does
    // not answer, no command is attempted.
    if (!session.refresh(channel))
        return ExitStatus::kFailed;
    if (&verb == &m_status) {
        session.printOverview(channel);
        return ExitStatus::kOk;
    }

    // channel is set here, since every verb but status required it above.
    const panel::ChannelRunStatus& status = session.channel(*channel);
    const auto state = status.runState();
    const panel::RunControl control(device, session.lang().table(), device.Name);
    VerbAnswers answers(err);
    std::optional<panel::RunCommandRequest> request;
    QString refusal;
    if (&verb == &m_start) {
        // Starting is refused unless the channel is stopped, and the program is then not read at
        // all.
        if (state != panel::RunState::Stopped) {
            refusal = QStringLiteral("the channel's program is not stopped: stop it first");
        } else if (const auto steps = session.stepCount(*channel, *program)) {
            const panel::RunNumberAnswer step =
                panel::RunQuestions(session.lang().table())
                    .startStep(parser.isSet(m_step) ? parser.value(m_step) : QStringLiteral("1"),
                               *steps);
            if (!step.number) {
                err << console(step.error) << Qt::endl;
                return ExitStatus::kFailed;
            }
            // program is one-based here and zero-based in the request; the checked step is then
            // set on it.
            request = control.request(panel::RunCommandKind::Start, *channel, *program - 1);
            request->step = *step.number;
        } else {
            return ExitStatus::kFailed;
        }
    } else if (&verb == &m_stop) {
        if (state == panel::RunState::Running || state == panel::RunState::Paused) {
            // Stop names the program the channel reports, or 0 when it reports none.
            request = control.request(panel::RunCommandKind::Stop, *channel,
                                      status.programNumber().value_or(0));
        } else {
            refusal = QStringLiteral("the channel's program is not running");
        }
    } else {
        // Pause and resume share one path: pause needs Running, resume needs Paused, and
        // pauseResume builds the request from the status, with VerbAnswers answering its
        // questions.
        const bool pause = &verb == &m_pause;
        if (state == (pause ? panel::RunState::Running : panel::RunState::Paused))
            request = control.pauseResume(*channel, status, answers);
        else
            refusal = pause ? QStringLiteral("the channel's program is not running")
                            : QStringLiteral("the channel's program is not paused");
    }
    if (!request) {
        // The channel is shown one-based again in the refusal.
        err << "vostrandnet: channel " << *channel + 1 << ": " << refusal << Qt::endl;
        return ExitStatus::kFailed;
    }
    // The overview is printed after the command whether or not it was written, so the user sees
    // the state it left. A failed refresh only skips the overview; the exit status depends on the
    // write alone.
    const bool written = session.command(*request);
    if (session.refresh(channel))
        session.printOverview(channel);
    return written ? ExitStatus::kOk : ExitStatus::kFailed;
}

} // namespace vostrand::shell
