/*
 * Chooses between a windowed and a console application from the command line, turns the window
 * options into GuiOptions, and runs the main window. runGui builds its parts in a fixed order.
 * First comes the single-instance check, which may end the start at once. Then the station is
 * loaded from the demo plant or the configuration file, followed by the languages and Qt's
 * translations. Next come the database storage and live publishing, the acquisition thread they
 * both attach to, the data server and log, and last the window. After the event loop ends, the
 * server is closed and, if polling is still running, it is stopped with a bounded wait.
 */
#include "shell/ui/gui_program.h"

#include "acquisition/acquisition_thread.h"
#include "core/lang.h"
#include "core/log_file.h"
#include "core/single_instance.h"
#include "core/station.h"
#include "core/ui/icons.h"
#include "core/ui/message_asker.h"
#include "network/data_server.h"
#include "network/server_tick.h"
#include "publishing/live_publishing.h"
#include "shell/demo_plant.h"
#include "shell/exit_status.h"
#include "shell/headless_verbs.h"
#include "shell/main_window_rules.h"
#include "shell/program_setup.h"
#include "shell/qt_translations.h"
#include "shell/ui/hint_timing.h"
#include "shell/ui/main_window.h"
#include "shell/ui/screenshot_taker.h"
#include "storage/database_storage.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QTimer>

namespace vostrand::shell::ui {

namespace {

// Options that leave the choice of windows open; any other option is a console command.
const QSet<QString> kWindowOptionsWithValue = {
    QStringLiteral("config-dir"),       QStringLiteral("data-dir"),
    QStringLiteral("locale"),           QStringLiteral("screenshot"),
    QStringLiteral("screenshot-after"), QStringLiteral("screenshot-zoomed")};
const QString kDemo = QStringLiteral("demo");
// Beside `--demo` these change the demo's run, which keeps its window.
const QSet<QString> kDemoOptionsWithValue = {QStringLiteral("set")};

// The option's name without dashes and without an inline "=value".
QString optionName(const QString& argument, bool* inlineValue)
{
    // One leading dash or two are dropped. For example, "--data-dir=x" and "-data-dir=x" both give
    // "data-dir" with inlineValue true, and "--data-dir" gives "data-dir" with inlineValue false.
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    const qsizetype equals = name.indexOf(QLatin1Char('='));
    *inlineValue = equals >= 0;
    if (*inlineValue)
        name.truncate(equals);
    return name;
}

bool displayPresent()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // A non-empty value in any of these three variables counts as a display.
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
#else
    // On other platforms a display is always taken to be there.
    return true;
#endif
}

bool isOption(const QString& argument)
{
    // A lone "-" is not an option, so commandLineWantsWindows treats it like a file argument.
    return argument.startsWith(QLatin1Char('-')) && argument != QLatin1String("-");
}

void loadLanguages(core::Lang& lang)
{
    // Folders are loaded in the order given. The source tree's folder is appended last when
    // VOSTRAND_SOURCE_SHARE is defined.
    QStringList folders = core::Lang::searchFolders(QCoreApplication::applicationDirPath());
#ifdef VOSTRAND_SOURCE_SHARE
    // Run from the build tree: the languages of the source tree.
    folders << QStringLiteral(VOSTRAND_SOURCE_SHARE "/lang");
#endif
    for (const QString& folder : folders)
        lang.loadFolder(folder);
}

} // namespace

void addGuiOptions(QCommandLineParser& parser)
{
    parser.addOption({QStringLiteral("screenshot"),
                      QStringLiteral("With the window: save a picture of it to FILE (PNG) after "
                                     "some polling passes, then exit."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("screenshot-after"),
                      QStringLiteral("The passes --screenshot waits for (default 3)."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("screenshot-zoomed"),
                      QStringLiteral("With --screenshot: then zoom the active recorder with the "
                                     "mouse and save a second picture to FILE a few passes "
                                     "later."),
                      QStringLiteral("FILE")});
    // Only the first positional argument is read by guiOptions; any further ones are ignored.
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("A data file (.vst) or archive copy (.vsa, .vsb) "
                                                "to open; a running window takes it over."),
                                 QStringLiteral("[file]"));
}

std::optional<GuiOptions> guiOptions(const QCommandLineParser& parser, bool demo, QTextStream& err)
{
    GuiOptions options;
    options.demo = demo;
    if (demo) {
        // The demo folders and the --set values are read only for a demo; otherwise they stay
        // empty.
        options.demoFolders = HeadlessVerbs::demoFolders(parser);
        options.runSettings = parser.values(QStringLiteral("set"));
    }
    // Absolute at once: the window changes the current folder, and a running window that
    // takes the file over has a current folder of its own.
    const QString file = parser.positionalArguments().value(0);
    if (!file.isEmpty())
        options.fileArgument = QFileInfo(file).absoluteFilePath();
    // The screenshot paths are made absolute too, for the same reason as the file.
    if (parser.isSet(QStringLiteral("screenshot")))
        options.screenshot =
            QFileInfo(parser.value(QStringLiteral("screenshot"))).absoluteFilePath();
    if (parser.isSet(QStringLiteral("screenshot-zoomed")))
        options.zoomedScreenshot =
            QFileInfo(parser.value(QStringLiteral("screenshot-zoomed"))).absoluteFilePath();
    if (parser.isSet(QStringLiteral("screenshot-after"))) {
        bool ok = false;
        options.screenshotAfterPasses = parser.value(QStringLiteral("screenshot-after")).toInt(&ok);
        // toInt fails on an empty value or on text like "3x". Zero and negative numbers are
        // refused as well, so the smallest accepted count is 1.
        if (!ok || options.screenshotAfterPasses < 1) {
            err << "vostrandnet: --screenshot-after takes a number above 0" << Qt::endl;
            return std::nullopt;
        }
    }
    return options;
}

bool commandLineWantsWindows(const QStringList& arguments)
{
    // A first pass finds --demo anywhere on the line, so a --set placed before --demo is still
    // accepted as a demo option.
    bool demo = false;
    for (const QString& argument : arguments) {
        bool inlineValue = false;
        demo = demo || (isOption(argument) && optionName(argument, &inlineValue) == kDemo);
    }
    // In the second pass, every option must be a window option, or --set with a demo. A single
    // other option makes the whole line a console one. An option without "=value" takes the next
    // argument as its value, and that argument is skipped even if it looks like a file. Example:
    // "--demo --set a=1 x.vst" skips "a=1" and takes x.vst as a file, so the result is true.
    // "--set a=1" alone is false.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (!isOption(arguments.at(i)))
            continue; // a file to open
        bool inlineValue = false;
        const QString name = optionName(arguments.at(i), &inlineValue);
        // --demo takes no value, so the argument after it is not skipped.
        if (name == kDemo)
            continue;
        if (!kWindowOptionsWithValue.contains(name) &&
            !(demo && kDemoOptionsWithValue.contains(name)))
            return false;
        if (!inlineValue)
            ++i;
    }
    return true;
}

std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv)
{
    // argv[0], the program's name, is left out; the rest are decoded with the local 8-bit
    // encoding.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Either a console option or a missing display gives a console application. argc is passed by
    // reference, as Qt's application constructors require.
    if (commandLineWantsWindows(arguments) && displayPresent())
        return std::make_unique<QApplication>(argc, argv);
    return std::make_unique<QCoreApplication>(argc, argv);
}

bool windowsAvailable()
{
    // True only when the instance made is a QApplication.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

int runGui(const GuiOptions& options, const core::ConfigLocation& location,
           const core::RegionalFormat& regional, QTextStream& out, QTextStream& err)
{
    QGuiApplication::setDesktopFileName(QStringLiteral("vostrandnet"));
    QApplication::setWindowIcon(core::ui::Icons::icon(core::ui::Icons::Program));

    std::unique_ptr<shell::DemoPlant> plant;
    std::unique_ptr<core::SingleInstance> instance;
    std::unique_ptr<core::Station> station;
    QString configFile;
    bool firstStart = false;
    if (options.demo) {
        // A demo on folders of its own is one program there, as a normal start is: a second
        // start hands over before the configuration is written again.
        if (options.demoFolders.config) {
            instance = std::make_unique<core::SingleInstance>(
                core::SingleInstance::serverNameFor(*options.demoFolders.config));
            // Without a config folder for the demo no single-instance check is made, and instance
            // stays null.
            if (instance->start(options.fileArgument) == core::SingleInstance::Role::HandedOver)
                return 0;
        }
        plant = std::make_unique<shell::DemoPlant>(options.demoFolders);
        // start gives an error text or nothing. With an error, the program ends with 1 before any
        // window is built.
        if (const auto error = plant->start()) {
            err << "vostrandnet: demo: " << *error << Qt::endl;
            return 1;
        }
        out << "demo configuration: " << QDir::toNativeSeparators(plant->configFolder()) << Qt::endl
            << "demo data folder: " << QDir::toNativeSeparators(plant->dataFolder()) << Qt::endl;
        station = plant->station();
        // A rejected --set ends with the usage status rather than 1.
        if (!HeadlessVerbs::applyRunSettings(options.runSettings, *station, err))
            return ExitStatus::kUsage;
        configFile = core::ConfigLocation(plant->configFolder()).iniFilePath();
    } else {
        instance = std::make_unique<core::SingleInstance>(
            core::SingleInstance::serverNameFor(location.folder()));
        const core::SingleInstance::Role role = instance->start(options.fileArgument);
        if (role == core::SingleInstance::Role::HandedOver)
            return 0;
        // With Role::Alone the window still starts; the only sign of the problem is the warning.
        if (role == core::SingleInstance::Role::Alone)
            err << "vostrandnet: files from later starts will not reach this window: "
                << instance->errorString() << Qt::endl;
        configFile = location.iniFilePath();
        firstStart = isFirstStart(configFile);
        station = ProgramSetup::loadStation(configFile, err);
    }

    core::Lang lang;
    loadLanguages(lang);
    // The languages must be loaded before this, because the index from the settings selects among
    // them.
    lang.setCurrentIndex(station->settings().languageIndex());
    // Qt's own buttons and dialogs speak the chosen language too, and follow the language menu.
    shell::QtTranslations qtTexts(
        shell::QtTranslations::defaultFolders(QCoreApplication::applicationDirPath()));
    // Missing Qt translations only produce a warning; the start goes on.
    if (!qtTexts.apply(lang.currentId()))
        err << "vostrandnet: Qt's own translations for this language are not installed "
               "(qt6-translations-l10n); standard buttons stay English"
            << Qt::endl;
    qtTexts.follow(lang);
    const HintTiming hintTiming;

    // The library is used twice below: once for its load error text and once for the acquisition
    // thread's asciiToTcp.
    const auto library = ProgramSetup::bindHelperLibrary(configFile);

    core::ui::MessageAsker boxes;
    MainWindowSetup setup;
    setup.asker = &boxes;
    setup.configFile = configFile;
    setup.programFolder = QCoreApplication::applicationDirPath();
    setup.helperLibraryError = library->loadError(lang.table());
    setup.regional = regional;
    setup.firstStart = firstStart;
    setup.layout = station->windowLayout();
    setup.settings = station->settings();
    setup.fileArgument = options.fileArgument;
    setup.startPolling = options.demo;
    setup.openFirstRecorder = options.demo;
    // A demo starts polling and opens its first recorder. Only a demo without a screenshot gets
    // the 300 ms startup delay.
    if (options.demo && !options.screenshot)
        setup.startupDelayMs = 300;

    // Made before the acquisition thread, so that it outlives it: the last rows of a stop are
    // written (or spooled) when the program ends.
    storage::DatabaseStorage::Options databaseOptions;
    databaseOptions.spoolFolder = station->settings().dataFolder();
    databaseOptions.texts = lang.table();
    storage::DatabaseStorage database(databaseOptions);
    setup.database = &database;
    publishing::LivePublishing::Options publishingOptions;
    publishingOptions.publisher.passwordFile =
        publishing::LivePublishing::passwordFileBeside(configFile);
    publishingOptions.texts = lang.table();
    publishing::LivePublishing liveValues(publishingOptions);
    setup.publishing = &liveValues;

    acquisition::AcquisitionThread::Setup threadSetup;
    // The station moves into the thread setup and is empty from here on. That is why its layout
    // and settings were copied into setup above.
    threadSetup.station = std::move(station);
    threadSetup.regional = regional;
    threadSetup.texts = lang.table();
    threadSetup.asciiToTcp = ProgramSetup::asciiToTcp(*library);
    threadSetup.serverSource = network::ServerTick::pollingSource(lang.table());
    acquisition::AcquisitionThread acquisition(std::move(threadSetup));
    // attach needs the thread, so both calls come after it has been constructed.
    database.attach(acquisition);
    liveValues.attach(acquisition);

    // The server and log are made after the acquisition thread, so they are destroyed before it.
    network::DataServer server(regional);
    server.setTexts(lang.table());
    core::LogFile log(regional);
    setup.server = &server;
    setup.log = &log;

    MainWindow window(acquisition, lang, std::move(setup));
    // Hand-overs are connected only when an instance exists, that is, for a normal start or a demo
    // with its own config folder.
    if (instance)
        QObject::connect(instance.get(), &core::SingleInstance::handedOver, &window,
                         &MainWindow::handOver);
    std::unique_ptr<ScreenshotTaker> screenshot;
    if (options.screenshot)
        screenshot = std::make_unique<ScreenshotTaker>(window, acquisition, *options.screenshot,
                                                       options.zoomedScreenshot,
                                                       options.screenshotAfterPasses, out, err);
    // With a screenshot, the window is fitted to the primary screen's available area before show.
    // Without a primary screen it keeps its own size.
    if (options.screenshot) {
        // The picture shows the whole screen's worth of window.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            window.setGeometry(screen->availableGeometry());
    }
    window.show();
    const int status = QApplication::exec();
    // The data server is closed as soon as the event loop returns, before the polling check.
    server.close();
    // With no snapshot yet, or polling already stopped, nothing is waited for.
    if (acquisition.lastSnapshot() &&
        acquisition.lastSnapshot()->state != acquisition::PollingState::Stopped) {
        // Closed without the orderly stop (a failed screenshot run): end with the last write.
        QEventLoop wait;
        QObject::connect(&acquisition, &acquisition::AcquisitionThread::pollingStopped, &wait,
                         &QEventLoop::quit);
        // The wait ends on pollingStopped or after 10000 ms, whichever comes first, so a stop that
        // never reports cannot hold up the exit.
        QTimer::singleShot(10000, &wait, &QEventLoop::quit);
        acquisition.stopPolling();
        wait.exec();
    }
    // A failed screenshot gives 1 even when the event loop returned 0.
    if (screenshot && screenshot->failed())
        return 1;
    return status;
}

} // namespace vostrand::shell::ui
