/*
 * Runs a macro file from the command line. It reads the file's lines, loads the station from the
 * configuration and builds a bus over serial and TCP transports. It then drives a command run step
 * by step until the run ends. Bus status texts and messages go to the error stream, and answer
 * lines go to the output stream. The exit code says whether the file was unreadable, and otherwise
 * whether every command got an answer.
 */
#include "shell/run_macro_verb.h"

#include "comm/bus.h"
#include "comm/bus_job.h"
#include "comm/exchange_timing.h"
#include "comm/serial_transport.h"
#include "comm/tcp_transport.h"
#include "core/lang.h"
#include "core/regional_format.h"
#include "network/command_run.h"
#include "network/macro_file.h"
#include "shell/program_setup.h"

#include <QDir>

namespace vostrand::shell {

namespace {

// Read values show the decimal separator of `--locale` when it is given.
QChar decimalSeparator(const QCommandLineParser& parser)
{
    // optionNames() lists only the options actually given. A run without --locale, or with a name
    // that fromLocaleName cannot resolve, falls back to the system's separator.
    if (parser.optionNames().contains(QStringLiteral("locale"))) {
        if (const auto pinned =
                core::RegionalFormat::fromLocaleName(parser.value(QStringLiteral("locale"))))
            return pinned->decimalSeparator();
    }
    return core::RegionalFormat::fromSystem().decimalSeparator();
}

} // namespace

RunMacroVerb::RunMacroVerb()
    : m_runMacro(QStringLiteral("run-macro"),
                 QStringLiteral("Run the command-line macro FILE (*.vma) against the configured "
                                "devices and print the answers."),
                 QStringLiteral("FILE"))
    , m_hex(QStringLiteral("hex"),
            QStringLiteral("With --run-macro: also show read registers in hexadecimal."))
{}

void RunMacroVerb::addOptions(QCommandLineParser& parser) const
{
    parser.addOption(m_runMacro);
    parser.addOption(m_hex);
}

bool RunMacroVerb::isRequested(const QCommandLineParser& parser) const
{
    return parser.isSet(m_runMacro);
}

int RunMacroVerb::run(const QCommandLineParser& parser, const core::ConfigLocation& location,
                      QTextStream& out, QTextStream& err) const
{
    const QString path = parser.value(m_runMacro);
    // An unreadable file stops here with kUnreadable, before the configuration is loaded or any
    // port is touched.
    const network::MacroRead macro = network::MacroFile::read(path);
    if (!macro.result.ok) {
        err << "vostrandnet: " << QDir::toNativeSeparators(path) << ": " << macro.result.error
            << Qt::endl;
        return kUnreadable;
    }
    // The station and the helper library come from the same configuration file. The library is
    // used below only if it actually loaded.
    auto station = ProgramSetup::loadStation(location.iniFilePath(), err);
    const auto library = ProgramSetup::bindHelperLibrary(location.iniFilePath());
    const core::Lang lang;

    network::CommandRunSetup setup;
    setup.lines = macro.lines;
    setup.devices = station->devices();
    setup.hex = parser.isSet(m_hex);
    setup.decimalSeparator = decimalSeparator(parser);
    setup.texts = lang.table();

    // The bus gets the station's timing and the language table before a port is selected. The
    // ASCII-to-TCP conversion is set only when the helper library is loaded.
    comm::Bus bus(std::make_unique<comm::SerialTransport>(),
                  std::make_unique<comm::TcpTransport>());
    bus.setTiming(comm::ExchangeTiming::fromSettings(station->settings()));
    bus.setTexts(lang.table());
    if (library->isLoaded())
        bus.setAsciiToTcp(ProgramSetup::asciiToTcp(*library));
    // The serial port the configuration names, for a maker's read of an unlisted address.
    if (const auto baud = station->settings().serialBaudRate())
        bus.selectPort({station->settings().serialPortName(), *baud});
    // Empty status texts are dropped, so clearing the status prints no blank line.
    QObject::connect(&bus, &comm::Bus::statusText, &bus,
                     [&err](core::StatusKind, const QString& text) {
                         if (!text.isEmpty())
                             err << text << Qt::endl;
                     });
    QObject::connect(&bus, &comm::Bus::message, &bus,
                     [&err](const QString& text) { err << text << Qt::endl; });
    QObject::connect(&bus, &comm::Bus::repeatingFailure, &bus,
                     [&err](const QString& text) { err << text << Qt::endl; });

    // The run is shared with the job made from it, and this function keeps its own pointer so it
    // can ask allAnswered() afterwards.
    auto run = std::make_shared<network::CommandRun>(std::move(setup));
    QObject::connect(run.get(), &network::CommandRun::answered, run.get(),
                     [&out](const QStringList& lines) {
                         for (const QString& line : lines)
                             out << line << Qt::endl;
                     });
    const auto job = network::CommandRun::makeJob(run);
    // The whole run is driven to its end inside this call: each runNextStep does one step, and
    // false means nothing is left.
    while (job->runNextStep(bus)) {
    }
    return run->allAnswered() ? kSuccess : kFailure;
}

} // namespace vostrand::shell
