/*
 * Runs the acquisition program without windows, either on the saved configuration or on the demo
 * plant. options() turns command-line switches into HeadlessOptions. runConfigured() and runDemo()
 * prepare a station and apply --set, and both end in runServing(). runServing() sets up the data
 * server, database storage and MQTT publishing, and attaches them to the acquisition thread once
 * it starts. It then runs the program, flushes storage and publishing, and returns the program's
 * status.
 */
#include "shell/headless_verbs.h"

#include "core/helper_library.h"
#include "network/headless_server.h"
#include "network/server_tick.h"
#include "publishing/live_publishing.h"
#include "shell/demo_plant.h"
#include "shell/exit_status.h"
#include "shell/program_setup.h"
#include "storage/database_storage.h"
#include "storage/storage_names.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

namespace vostrand::shell {

namespace {

using acquisition::HeadlessOptions;
using acquisition::HeadlessProgram;

// Where the live values go, when they are published; never the password.
void tellPublishing(const core::Settings& settings, QTextStream& out, QTextStream& err)
{
    const auto config = publishing::PublishConfig::from(settings);
    // Nothing is printed when publishing is off. With a broker, its display text and topic prefix
    // go to out; otherwise the URL error goes to err.
    if (!config.on)
        return;
    if (config.broker)
        out << "publishing: " << config.broker->displayText() << " as " << config.prefix << "/..."
            << Qt::endl;
    else
        err << "vostrandnet: MqttUrl: " << config.urlError << Qt::endl;
}

// Runs the program with the data server beside it when `CheckBox33` is on, and with the
// helper library of the configuration `iniFilePath` for its Modbus TCP frames.
int runServing(std::unique_ptr<core::Station> station, HeadlessOptions options,
               const core::RegionalFormat& regional, const QString& iniFilePath, QTextStream& out,
               QTextStream& err)
{
    const auto library = ProgramSetup::bindHelperLibrary(iniFilePath);
    // A helper library that fails to load is only reported. The run continues, and asciiToTcp is
    // still taken from it.
    if (!library->isLoaded())
        err << library->loadError(options.texts) << Qt::endl;
    options.asciiToTcp = ProgramSetup::asciiToTcp(*library);
    network::HeadlessServer server(*station, regional, out, err);
    // The database, as the window stores it: the switches are the persisted settings.
    storage::DatabaseStorage database({station->settings().dataFolder()});
    // A named target is shown. Database storage switched on with no name only gets a warning.
    if (const auto target = storage::StorageNames::storedIn(station->settings())) {
        out << "database: " << target->displayText() << Qt::endl;
        if (!station->settings().databaseAddCurrent())
            err << "vostrandnet: TntCheckBox2 (" << options.texts.text(u"TF1.DatabaseCurrent")
                << ") is off: the database keeps the names table only" << Qt::endl;
    } else if (station->settings().databaseOn())
        err << "vostrandnet: database storage is on, but no database is named (Edit3.Text)"
            << Qt::endl;
    // The database itself is the connection's context, so the connection ends when the database is
    // destroyed at the end of this function.
    QObject::connect(&database, &storage::DatabaseStorage::logLine, &database,
                     [&err](const QString& line) { err << "database: " << line << Qt::endl; });
    // Live values to an MQTT broker while `MqttOn` is on; the broker's news go to the log.
    publishing::LivePublishing::Options publishingOptions;
    // The password file is looked up beside the configuration's ini file.
    publishingOptions.publisher.passwordFile =
        publishing::LivePublishing::passwordFileBeside(iniFilePath);
    publishingOptions.texts = options.texts;
    publishing::LivePublishing liveValues(publishingOptions);
    tellPublishing(station->settings(), out, err);
    QObject::connect(&liveValues, &publishing::LivePublishing::logLine, &liveValues,
                     [&err](const QString& line) { err << "mqtt: " << line << Qt::endl; });
    // Called with the acquisition thread once the program starts. The captured server, database
    // and publisher are locals of this function and outlive program.run().
    options.onStarted = [&server, &database,
                         &liveValues](acquisition::AcquisitionThread& acquisition) {
        server.attach(acquisition);
        database.attach(acquisition);
        liveValues.attach(acquisition);
    };
    HeadlessProgram program(std::move(station), std::move(options), regional, out, err);
    // Blocks until the program ends.
    const int status = program.run();
    // The last rows are written (or spooled) before the program ends.
    database.finish();
    liveValues.finish();
    // Lets events still queued be handled before the status is returned.
    QCoreApplication::processEvents();
    return status;
}

} // namespace

bool HeadlessVerbs::applyRunSettings(const QStringList& settings, core::Station& station,
                                     QTextStream& err)
{
    for (const QString& text : settings) {
        // The first '=' splits name from value: "A=b=c" sets A to "b=c". A missing '=' (-1) or one
        // at the start (0) is rejected.
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            err << "--set expects NAME=VALUE, not \"" << text << "\"" << Qt::endl;
            return false;
        }
        const auto change =
            station.settings().setFromTextByName(text.left(equals).trimmed(), text.mid(equals + 1));
        // Stops at the first rejected setting, and the ones before it are already changed on the
        // station.
        if (!change.accepted) {
            err << change.message << Qt::endl;
            return false;
        }
    }
    return true;
}

DemoPlant::Folders HeadlessVerbs::demoFolders(const QCommandLineParser& parser)
{
    DemoPlant::Folders folders;
    // A folder is set only when its option was given; the other stays null and lies in the
    // temporary folder.
    if (parser.isSet(QStringLiteral("data-dir")))
        folders.data = parser.value(QStringLiteral("data-dir"));
    if (parser.isSet(QStringLiteral("config-dir")))
        folders.config = parser.value(QStringLiteral("config-dir"));
    return folders;
}

std::optional<HeadlessOptions> HeadlessVerbs::options(const QCommandLineParser& parser,
                                                      QTextStream& err)
{
    HeadlessOptions options;
    // Used while the data source is a data server.
    options.serverSource = network::ServerTick::pollingSource();
    options.quiet = parser.isSet(QStringLiteral("quiet"));
    if (parser.isSet(QStringLiteral("data-file"))) {
        const QString file = parser.value(QStringLiteral("data-file")).trimmed();
        // A name of only spaces is refused like an empty one, because of the trim above.
        if (file.isEmpty()) {
            err << "vostrandnet: --data-file takes a file name" << Qt::endl;
            return std::nullopt;
        }
        options.dataFile = acquisition::DataFileNaming::fromChosenFile(file);
    }
    if (parser.isSet(QStringLiteral("passes"))) {
        bool ok = false;
        const int passes = parser.value(QStringLiteral("passes")).toInt(&ok);
        // A non-number and any value of 0 or less are both refused, such as "--passes 0" or
        // "--passes x".
        if (!ok || passes <= 0) {
            err << "vostrandnet: --passes takes a number above 0" << Qt::endl;
            return std::nullopt;
        }
        options.passes = passes;
    }
    return options;
}

int HeadlessVerbs::runConfigured(const QCommandLineParser& parser, HeadlessOptions options,
                                 const core::RegionalFormat& regional,
                                 const core::ConfigLocation& location, QTextStream& out,
                                 QTextStream& err)
{
    const QString iniFilePath = location.iniFilePath();
    auto station = ProgramSetup::loadStation(iniFilePath, err);
    // The data folder is overridden before --set is applied, so the --set values come last.
    station->settings().set(core::SettingKey::DataFolder,
                            ProgramSetup::dataFolder(parser, station->settings()));
    if (!applyRunSettings(parser.values(QStringLiteral("set")), *station, err))
        return ExitStatus::kUsage;
    return runServing(std::move(station), std::move(options), regional, iniFilePath, out, err);
}

int HeadlessVerbs::runDemo(const QCommandLineParser& parser, HeadlessOptions options,
                           const core::RegionalFormat& regional, QTextStream& out, QTextStream& err)
{
    // The plant lives until this function returns, so its simulated instruments keep serving for
    // the whole run.
    DemoPlant plant(demoFolders(parser));
    if (const auto error = plant.start()) {
        err << "vostrandnet: demo: " << *error << Qt::endl;
        return ExitStatus::kFailed;
    }
    out << "demo instruments:" << Qt::endl;
    for (const QString& endpoint : plant.endpoints())
        out << "  " << endpoint << Qt::endl;
    out << "configuration: " << QDir::toNativeSeparators(plant.configFolder()) << Qt::endl
        << "data folder: " << QDir::toNativeSeparators(plant.dataFolder()) << Qt::endl;
    // A fresh station built like the one start() saved; --set then changes this station.
    auto station = plant.station();
    if (!applyRunSettings(parser.values(QStringLiteral("set")), *station, err))
        return ExitStatus::kUsage;
    // The ini path of the demo's configuration, so the helper library and the password file are
    // looked up beside it.
    return runServing(std::move(station), std::move(options), regional,
                      core::ConfigLocation(plant.configFolder()).iniFilePath(), out, err);
}

} // namespace vostrand::shell
