/*
 * Builds the application object, declares every command-line option and hands control to exactly
 * one verb. The order of the checks decides precedence. The library check, device add and delete,
 * server list, search, archive download and macro run come first and need neither the headless
 * options nor the locale. Configuration commands run on their own only when neither --headless nor
 * --demo is set. After that the headless options and the locale are resolved, and the remaining
 * verbs, the demo, headless polling and the windows follow. With nothing asked for and no windows,
 * it prints the version and configuration path and runs the library check.
 */
#include "core/config_command_line.h"
#include "core/config_location.h"
#include "core/program_version.h"
#include "core/regional_format.h"
#include "shell/archive_download_verb.h"
#include "shell/archive_reader_verb.h"
#include "shell/device_verbs.h"
#include "shell/exit_status.h"
#include "shell/headless_verbs.h"
#include "shell/library_verb.h"
#include "shell/panel_verbs.h"
#include "shell/parameter_verbs.h"
#include "shell/program_run_verbs.h"
#include "shell/program_verbs.h"
#include "shell/server_list_verb.h"
#include "storage/password_file.h"
#ifdef VOSTRAND_HAVE_UI
#include "shell/ui/gui_program.h"
#endif
#include "shell/run_macro_verb.h"
#include "shell/search_devices_verb.h"

#include <memory>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QTextStream>

namespace {

using vostrand::core::ConfigCommandLine;
using vostrand::core::ConfigLocation;
using vostrand::shell::DeviceVerbs;
using vostrand::shell::ExitStatus;
using vostrand::shell::HeadlessVerbs;
using vostrand::shell::LibraryVerb;
using vostrand::shell::ServerListVerb;
using vostrand::storage::PasswordFile;

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer the program itself skips the leak check at exit: now and then Qt
// still holds one queued event with its texts when the program ends, which is no leak of
// ours. The test suites, which run our code in-process, keep the check.
extern "C" const char* __asan_default_options()
{
    // Only leak detection is turned off; the other sanitizer checks keep their defaults.
    return "detect_leaks=0";
}
#endif

int main(int argc, char* argv[])
{
#ifdef VOSTRAND_HAVE_UI
    // With windows unless a console command is asked for or there is no display.
    const auto application = vostrand::shell::ui::makeApplication(argc, argv);
#else
    // Without the UI build there are no windows, so a plain core application serves every verb.
    const auto application = std::make_unique<QCoreApplication>(argc, argv);
#endif
    // Name and version are set before parsing because the --version output of the parser uses
    // them.
    QCoreApplication::setApplicationName(QStringLiteral("VostrandNet"));
    QCoreApplication::setApplicationVersion(vostrand::core::programVersion());

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Data acquisition from networks of Vostrand instruments."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption configDir(QStringLiteral("config-dir"),
                                       QStringLiteral("Read and write the configuration in DIR."),
                                       QStringLiteral("DIR"));
    const QCommandLineOption checkLibrary(
        QStringLiteral("check-library"),
        QStringLiteral("Bind the helper library, report what was found and exit."));
    const QCommandLineOption headless(
        QStringLiteral("headless"),
        QStringLiteral("Poll without windows, print a table per pass, write the data files; "
                       "stop with SIGINT or SIGTERM."));
    const QCommandLineOption passes(QStringLiteral("passes"),
                                    QStringLiteral("Stop after N polling passes."),
                                    QStringLiteral("N"));
    const QCommandLineOption quiet(QStringLiteral("quiet"),
                                   QStringLiteral("Print no table per pass."));
    const QCommandLineOption dataFile(
        QStringLiteral("data-file"),
        QStringLiteral("With --headless: record into FILE (.vst); its folder becomes the data "
                       "folder, as the file question of a per-start file period does."),
        QStringLiteral("FILE"));
    const QCommandLineOption demo(
        QStringLiteral("demo"),
        QStringLiteral("Poll simulated instruments with a fresh temporary configuration."));
    const QCommandLineOption addDeviceOption(
        QStringLiteral("add-device"),
        QStringLiteral("Identify the device at URI (serial:PORT@BAUD/PROTOCOL/ADDRESS, "
                       "tcp:HOST:PORT/PROTOCOL/ADDRESS, math:FORMULA;...) and add it."),
        QStringLiteral("URI"));
    const QCommandLineOption deleteDeviceOption(
        QStringLiteral("delete-device"),
        QStringLiteral("Delete the device at ADDRESS with its sensors."),
        QStringLiteral("ADDRESS"));
    const QCommandLineOption fetchServerListOption(
        QStringLiteral("fetch-server-list"),
        QStringLiteral("Take the device list of the data server at HOST:PORT and read the data "
                       "from that server from now on."),
        QStringLiteral("HOST:PORT"));
    const QCommandLineOption locale(
        QStringLiteral("locale"),
        QStringLiteral("Write numbers and dates as the locale NAME does (ru_RU, en_US, ...)."),
        QStringLiteral("NAME"));
    // The options declared here are registered together; the verb objects below add their own
    // options to the same parser, which has to happen before `process`.
    parser.addOptions({configDir, checkLibrary, headless, passes, quiet, dataFile, demo,
                       addDeviceOption, deleteDeviceOption, fetchServerListOption, locale});
    // The configuration commands get a hook that takes `PasswordFile` data from a `Settings`
    // object.
    const ConfigCommandLine configCommands(
        [](vostrand::core::Settings& settings) { return PasswordFile::takeFrom(settings); });
    configCommands.addOptions(parser);
    const vostrand::shell::SearchDevicesVerb searchDevices;
    searchDevices.addOptions(parser);
    const vostrand::shell::ArchiveDownloadVerb downloadArchive;
    downloadArchive.addOptions(parser);
    const vostrand::shell::RunMacroVerb runMacro;
    runMacro.addOptions(parser);
    const vostrand::shell::ArchiveReaderVerb archiveReader;
    archiveReader.addOptions(parser);
    const vostrand::shell::ProgramVerbs programVerbs;
    programVerbs.addOptions(parser);
    const vostrand::shell::PanelVerbs panelVerbs;
    panelVerbs.addOptions(parser);
    const vostrand::shell::ParameterVerbs parameterVerbs;
    parameterVerbs.addOptions(parser);
    const vostrand::shell::ProgramRunVerbs programRunVerbs;
    programRunVerbs.addOptions(parser);
#ifdef VOSTRAND_HAVE_UI
    vostrand::shell::ui::addGuiOptions(parser);
#endif
    // `process` handles --help and --version itself and exits on unknown options, so no verb code
    // runs in those cases.
    parser.process(*application);

    // The configuration folder comes from --config-dir when it is given; otherwise
    // `ConfigLocation::resolve` decides from the process environment.
    const auto location = ConfigLocation::resolve(
        parser.isSet(configDir) ? std::optional(parser.value(configDir)) : std::nullopt,
        QProcessEnvironment::systemEnvironment());

    QTextStream out(stdout);
    QTextStream err(stderr);
    // The verbs up to the configuration commands return before `HeadlessVerbs::options` and the
    // locale check, so a bad --passes or --locale cannot stop them.
    if (parser.isSet(checkLibrary))
        return LibraryVerb::run(location, out);
    if (parser.isSet(addDeviceOption))
        return DeviceVerbs::add(parser.value(addDeviceOption), location, out, err);
    if (parser.isSet(deleteDeviceOption))
        return DeviceVerbs::remove(parser.value(deleteDeviceOption), location, out, err);
    if (parser.isSet(fetchServerListOption))
        return ServerListVerb::run(parser.value(fetchServerListOption), parser, location, out, err);
    if (searchDevices.isRequested(parser))
        return searchDevices.run(parser, location, out, err);
    if (downloadArchive.isRequested(parser))
        return downloadArchive.run(parser, location, out, err);
    if (runMacro.isRequested(parser))
        return runMacro.run(parser, location, out, err);
    // With --headless or --demo, configuration options do not run as a configuration command;
    // control goes on to the polling branches.
    const bool runs = parser.isSet(headless) || parser.isSet(demo);
    if (configCommands.isRequested(parser) && !runs)
        return configCommands.run(parser, location, out, err);

    // Headless options that cannot be used end the program with the usage exit status.
    auto options = HeadlessVerbs::options(parser, err);
    if (!options)
        return ExitStatus::kUsage;
    // The system's regional format applies unless --locale names one; a name that `fromLocaleName`
    // does not know is reported on `err` and gives `kUsage`.
    auto regional = vostrand::core::RegionalFormat::fromSystem();
    if (parser.isSet(locale)) {
        const auto pinned = vostrand::core::RegionalFormat::fromLocaleName(parser.value(locale));
        if (!pinned) {
            err << "vostrandnet: unknown locale " << parser.value(locale) << Qt::endl;
            return ExitStatus::kUsage;
        }
        regional = *pinned;
    }
    // These verbs come after the locale is settled because they take the regional format;
    // `parameterVerbs` is the one among them that does not.
    if (archiveReader.isRequested(parser))
        return archiveReader.run(parser, location, regional, out, err);
    if (programVerbs.isRequested(parser))
        return programVerbs.run(parser, location, regional, out, err);
    if (panelVerbs.isRequested(parser))
        return panelVerbs.run(parser, location, regional, out, err);
    if (parameterVerbs.isRequested(parser))
        return parameterVerbs.run(parser, location, out, err);
    if (programRunVerbs.isRequested(parser))
        return programRunVerbs.run(parser, location, regional, out, err);
    if (parser.isSet(demo)) {
        // A system locale may write dates with blanks, which the record lines cannot carry;
        // the demo pins a known format unless one is asked for.
        const auto demoRegional =
            parser.isSet(locale) ? regional : vostrand::core::RegionalFormat::dotDecimal();
#ifdef VOSTRAND_HAVE_UI
        // The demo prefers windows when the UI is built, --headless is not given and a display
        // exists; `guiOptions` gets `true` here and `false` for the normal run.
        if (!parser.isSet(headless) && vostrand::shell::ui::windowsAvailable()) {
            const auto gui = vostrand::shell::ui::guiOptions(parser, true, err);
            return gui ? vostrand::shell::ui::runGui(*gui, location, demoRegional, out, err)
                       : ExitStatus::kUsage;
        }
#endif
        // When the demo is asked for without --headless but no display exists (or the UI is not
        // built), the user is told before it falls back to headless.
        if (!parser.isSet(headless))
            err << "vostrandnet: no display; the demo runs headless" << Qt::endl;
        return HeadlessVerbs::runDemo(parser, std::move(*options), demoRegional, out, err);
    }
    // Headless polling of the saved configuration uses the regional format as chosen, not the
    // demo's pinned one.
    if (parser.isSet(headless))
        return HeadlessVerbs::runConfigured(parser, std::move(*options), regional, location, out,
                                            err);

#ifdef VOSTRAND_HAVE_UI
    // Default run: windows when they are available, otherwise the version banner below.
    if (vostrand::shell::ui::windowsAvailable()) {
        const auto gui = vostrand::shell::ui::guiOptions(parser, false, err);
        return gui ? vostrand::shell::ui::runGui(*gui, location, regional, out, err)
                   : ExitStatus::kUsage;
    }
#endif
    // Without windows and with no verb asked for, this prints the version and the configuration
    // file, then reports the library binding as --check-library does.
    out << "VostrandNet " << QCoreApplication::applicationVersion() << Qt::endl
        << "configuration: " << location.iniFilePath() << Qt::endl;
    return LibraryVerb::run(location, out);
}
