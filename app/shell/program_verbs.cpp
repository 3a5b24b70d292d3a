/*
 * Implements the read-program and write-program verbs. run() rejects both at once and a missing
 * --number, then dispatches. Both paths find the device through VerbDevice and ask
 * ProgramTransferPlan for refusals and the program number. They run a panel job on a Bus that
 * runOnBus builds fresh from the station settings and the helper library. Reading prints each step
 * and can save a .vpg file. Writing loads the file first, turns the panel's questions into
 * failures unless --substitute or --truncate answers them, and prints the job's report.
 */
#include "shell/program_verbs.h"

#include "comm/bus.h"
#include "comm/exchange_timing.h"
#include "comm/serial_transport.h"
#include "comm/tcp_transport.h"
#include "core/lang.h"
#include "core/station.h"
#include "devices/device_table_edits.h"
#include "devices/device_uri.h"
#include "panel/program_file.h"
#include "panel/program_read.h"
#include "panel/program_texts.h"
#include "panel/program_transfer_plan.h"
#include "panel/program_write.h"
#include "shell/exit_status.h"
#include "shell/program_setup.h"
#include "shell/verb_device.h"

#include <QFileInfo>

namespace vostrand::shell {

namespace {

QString console(const QString& text)
{
    return core::withLineFeeds(text);
}

// Runs `job` on a Bus of this thread set up as the station's settings say.
template <typename Job>
auto runOnBus(Job& job, const core::Station& station, const core::DeviceRecord& device,
              const core::ConfigLocation& location)
{
    // Both transports are given; only a device without YesRJ45 selects a serial port, from its
    // Port and BaudRate.
    comm::Bus bus(std::make_unique<comm::SerialTransport>(),
                  std::make_unique<comm::TcpTransport>());
    bus.setTiming(comm::ExchangeTiming::fromSettings(station.settings()));
    // The library lives until this function returns, which outlasts job.run, as asciiToTcp
    // requires.
    const auto library = ProgramSetup::bindHelperLibrary(location.iniFilePath());
    bus.setAsciiToTcp(ProgramSetup::asciiToTcp(*library));
    if (!device.YesRJ45)
        bus.selectPort({device.Port, device.BaudRate.toInt()});
    return job.run(bus);
}

} // namespace

// --all-channels, --substitute and --truncate are plain flags that take no value.
ProgramVerbs::ProgramVerbs()
    : m_read(QStringLiteral("read-program"),
             QStringLiteral("Read program --number N of the program regulator at ADDRESS and "
                            "print its steps (with --out: also save them as a .vpg file)."),
             QStringLiteral("ADDRESS"))
    , m_write(QStringLiteral("write-program"),
              QStringLiteral("Write the program of FILE (.vpg) into program --number N of the "
                             "device at --device ADDRESS, read it back and print the report."),
              QStringLiteral("FILE"))
    , m_device(QStringLiteral("device"),
               QStringLiteral("With --write-program: the device's ADDRESS."),
               QStringLiteral("ADDRESS"))
    , m_number(QStringLiteral("number"),
               QStringLiteral("With --read-program or --write-program: the program number, "
                              "from 1."),
               QStringLiteral("N"))
    , m_out(QStringLiteral("out"), QStringLiteral("With --read-program: save the program here."),
            QStringLiteral("FILE"))
    , m_allChannels(QStringLiteral("all-channels"),
                    QStringLiteral("With --write-program: copy the setpoints, rates and own "
                                   "coefficients into every channel of the device."))
    , m_substitute(QStringLiteral("substitute"),
                   QStringLiteral("With --write-program: send step types the device lacks as "
                                  "the ones it has (heat for heat-or-cool, or the reverse)."))
    , m_truncate(QStringLiteral("truncate"),
                 QStringLiteral("With --write-program: write only the first 10 steps into a "
                                "device of 10-step programs."))
{}

void ProgramVerbs::addOptions(QCommandLineParser& parser) const
{
    parser.addOptions(
        {m_read, m_write, m_device, m_number, m_out, m_allChannels, m_substitute, m_truncate});
}

bool ProgramVerbs::isRequested(const QCommandLineParser& parser) const
{
    return parser.isSet(m_read) || parser.isSet(m_write);
}

int ProgramVerbs::run(const QCommandLineParser& parser, const core::ConfigLocation& location,
                      const core::RegionalFormat& regional, QTextStream& out,
                      QTextStream& err) const
{
    // Giving both verbs at once is a usage error rather than running one of them.
    if (parser.isSet(m_read) && parser.isSet(m_write)) {
        err << "vostrandnet: --read-program and --write-program are two runs" << Qt::endl;
        return ExitStatus::kUsage;
    }
    // --number is checked here for both verbs, before any file or device is touched.
    if (!parser.isSet(m_number)) {
        err << "vostrandnet: --number N is missing" << Qt::endl;
        return ExitStatus::kUsage;
    }
    return parser.isSet(m_read) ? readProgram(parser, location, regional, out, err)
                                : writeProgram(parser, location, regional, out, err);
}

int ProgramVerbs::readProgram(const QCommandLineParser& parser,
                              const core::ConfigLocation& location,
                              const core::RegionalFormat& regional, QTextStream& out,
                              QTextStream& err) const
{
    // find receives err for its own messages; this path adds none before exiting.
    const VerbDevice found = VerbDevice::find(parser.value(m_read), location, err);
    if (!found.device)
        return ExitStatus::kFailed;
    const core::DeviceRecord& device = *found.device;
    const core::Lang lang;
    const panel::ProgramTransferPlan plan(lang.table());
    // A device the plan will not read from fails before the number is parsed.
    if (const auto refused = plan.readRefusal(device)) {
        err << console(*refused) << Qt::endl;
        return ExitStatus::kFailed;
    }
    // The plan parses and checks the number for this device; an unacceptable value is a usage
    // error.
    const panel::ProgramNumberAnswer number = plan.readNumber(parser.value(m_number), device);
    if (!number.number) {
        err << console(number.error) << Qt::endl;
        return ExitStatus::kUsage;
    }
    panel::ProgramReadRequest request;
    request.device = device;
    request.number = *number.number;
    request.texts = lang.table();
    panel::ProgramRead read(request);
    const panel::ProgramReadResult& result = runOnBus(read, *found.station, device, location);
    for (const QString& message : result.messages)
        err << console(message) << Qt::endl;
    const panel::ProgramTexts texts(lang.table(), regional);
    const panel::SetpointProgram& program = result.program;
    // The title is trimmed of surrounding whitespace so it stays a single header line.
    out << console(result.title).trimmed() << Qt::endl;
    // One line per step: caption, a tab, then the description in the AfterDisplay layout.
    for (int index = 0; index < program.stepCount(); ++index)
        out << texts.caption(index, program.step(index)) << '\t'
            << texts.description(program, index, panel::DescriptionLayout::AfterDisplay)
            << Qt::endl;
    // The steps read so far are printed before this check, so an incomplete read still shows them
    // but exits 1 and saves no file.
    if (!result.completed())
        return ExitStatus::kFailed;
    if (parser.isSet(m_out)) {
        // Saved in the regional format; a failed save makes the whole run fail even though the
        // read succeeded.
        const core::FileResult saved =
            panel::ProgramFile::write(parser.value(m_out), program.steps(), regional);
        if (!saved.ok) {
            err << "vostrandnet: " << saved.fileName << ": " << saved.error << Qt::endl;
            return ExitStatus::kFailed;
        }
    }
    return ExitStatus::kOk;
}

int ProgramVerbs::writeProgram(const QCommandLineParser& parser,
                               const core::ConfigLocation& location,
                               const core::RegionalFormat& /*regional*/, QTextStream& out,
                               QTextStream& err) const
{
    // --device is checked first, before the file is opened.
    if (!parser.isSet(m_device)) {
        err << "vostrandnet: --write-program FILE --device ADDRESS --number N" << Qt::endl;
        return ExitStatus::kUsage;
    }
    const core::Lang lang;
    const panel::ProgramFileRead file = panel::ProgramFile::read(parser.value(m_write));
    if (!file.result.ok) {
        err << "vostrandnet: " << file.result.fileName << ": " << file.result.error << Qt::endl;
        return ExitStatus::kFailed;
    }
    // Truncation of the file is only reported; the steps that were kept still go on.
    if (file.truncated())
        err << console(file.truncationMessage(lang.table())) << Qt::endl;
    panel::SetpointProgram program;
    // The program is named after the file name without its folder, which also becomes the
    // request's title below.
    program.assign(file.steps, QFileInfo(file.result.fileName).fileName());
    // A file with no steps fails before the device is looked up.
    if (program.isEmpty()) {
        err << "vostrandnet: " << file.result.fileName << ": no steps" << Qt::endl;
        return ExitStatus::kFailed;
    }

    const VerbDevice found = VerbDevice::find(parser.value(m_device), location, err);
    if (!found.device)
        return ExitStatus::kFailed;
    const core::DeviceRecord& device = *found.device;
    const panel::ProgramTransferPlan plan(lang.table());
    if (const auto refused = plan.writeRefusal(device)) {
        err << console(*refused) << Qt::endl;
        return ExitStatus::kFailed;
    }
    // The panel's questions: a script answers none of them by default.
    const panel::ProgramNumberAnswer number = plan.writeNumber(parser.value(m_number), device);
    if (!number.number) {
        // An empty error means the plan asked a question instead: the question is printed and
        // counts as a refusal (exit 1), while a real error is a usage error (exit 2).
        err << console(number.error.isEmpty() ? number.question : number.error) << Qt::endl;
        return number.error.isEmpty() ? ExitStatus::kFailed : ExitStatus::kUsage;
    }
    const panel::CompatibilityCheck check = plan.compatibility(program, device);
    const bool substitute = parser.isSet(m_substitute);
    // Refused always fails. A Question fails unless --substitute answers it, and the check's
    // substitution then goes into the request.
    if (check.kind == panel::CompatibilityCheck::Kind::Refused ||
        (check.kind == panel::CompatibilityCheck::Kind::Question && !substitute)) {
        err << console(check.message) << Qt::endl;
        return ExitStatus::kFailed;
    }
    // A truncation question fails unless --truncate is given.
    if (const auto question = plan.truncationQuestion(program, device);
        question && !parser.isSet(m_truncate)) {
        err << console(*question) << Qt::endl;
        return ExitStatus::kFailed;
    }

    panel::ProgramWriteRequest request;
    request.device = device;
    request.program = program;
    request.title = program.fileName();
    request.number = *number.number;
    request.substitution = check.substitution;
    request.allChannels = parser.isSet(m_allChannels);
    request.texts = lang.table();
    panel::ProgramWrite write(request);
    const panel::ProgramWriteResult& result = runOnBus(write, *found.station, device, location);
    // The report is printed whatever the outcome; only result.ok() decides exit 0.
    out << console(result.report) << Qt::endl;
    return result.ok() ? ExitStatus::kOk : ExitStatus::kFailed;
}

} // namespace vostrand::shell
