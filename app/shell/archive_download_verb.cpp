/*
 * Carries out --download-archive. It parses the address and times, loads the station, finds the
 * device, rejects virtual and non-Modbus devices, asks the device over the bus whether it has a
 * file archive, and then runs ArchiveDownload. Without --into-database the result is a text
 * archive in the data folder. With it, the start becomes the time the database already holds for
 * the device, and loadIntoDatabase adds the newer records. Every failure is written to err and
 * returns an ExitStatus code; success prints a single summary line to out.
 */
#include "shell/archive_download_verb.h"

#include "archives/archive_database_load.h"
#include "archives/archive_download.h"
#include "comm/bus.h"
#include "comm/modbus_exchanges.h"
#include "core/date_time.h"
#include "core/lang.h"
#include "core/program_version.h"
#include "core/station.h"
#include "devices/device_table_edits.h"
#include "devices/device_uri.h"
#include "shell/exit_status.h"
#include "shell/program_setup.h"
#include "shell/verb_bus.h"
#include "storage/archive_rows_store.h"

#include <QDir>

namespace vostrand::shell {

namespace {

// For example, "a\r\nb" becomes "a b", so a multi-line message prints as one console line.
QString console(QString text)
{
    return text.replace(QLatin1Char('\r'), QLatin1Char(' ')).simplified();
}

// Why the device has no archive to read, or nothing when it may have one.
std::optional<QString> refusal(const core::DeviceRecord& device, const core::Lang& lang)
{
    // A math device is refused before the protocol is checked, so it gets the Virtual text even
    // though it is not Modbus either.
    if (device.isMathDevice())
        return lang.text(u"TOKRightDlg1.Virtual");
    if (!device.isModbus())
        return lang.text(u"TOKRightDlg1.OwnProtocol");
    return std::nullopt;
}

// A download that ended where it should: everything up to "до" or the archive's end, or
// nothing to read because the database already holds the interval.
bool endsSoundly(archives::ArchiveDownloadEnd end)
{
    using End = archives::ArchiveDownloadEnd;
    // Only these four ends let the database load go ahead; any other end makes the verb fail.
    return end == End::Completed || end == End::IntervalEmpty || end == End::NoArchivesFolder ||
           end == End::SaveFailed;
}

} // namespace

ArchiveDownloadVerb::ArchiveDownloadVerb()
    : m_download(QStringLiteral("download-archive"),
                 QStringLiteral("Read the archive of the device at ADDRESS for the interval "
                                "--from .. --to into a text archive in the data folder's "
                                "Archives."),
                 QStringLiteral("ADDRESS"))
    , m_from(QStringLiteral("from"),
             QStringLiteral("With --download-archive: the interval start, YYYY-MM-DDTHH:MM."),
             QStringLiteral("TIME"))
    , m_to(QStringLiteral("to"),
           QStringLiteral("With --download-archive: the interval end (default: now)."),
           QStringLiteral("TIME"))
    , m_listing(QStringLiteral("listing"),
                QStringLiteral("With --download-archive: write the listing as its log file."))
    , m_intoDatabase(QStringLiteral("into-database"),
                     QStringLiteral("With --download-archive: add the records newer than the "
                                    "database holds to the database, from the time it holds "
                                    "(--from when it holds nothing) to --to (default: an hour "
                                    "from now)."))
{}

void ArchiveDownloadVerb::addOptions(QCommandLineParser& parser) const
{
    parser.addOptions({m_download, m_from, m_to, m_listing, m_intoDatabase});
}

bool ArchiveDownloadVerb::isRequested(const QCommandLineParser& parser) const
{
    return parser.isSet(m_download);
}

std::optional<QDateTime> ArchiveDownloadVerb::parseTime(const QString& text)
{
    // A space between date and time becomes 'T', so "2026-03-01 10:00" parses the same way as the
    // ISO form.
    QString normal = text.trimmed();
    normal.replace(QLatin1Char(' '), QLatin1Char('T'));
    QDateTime time = QDateTime::fromString(normal, Qt::ISODate);
    if (!time.isValid())
        return std::nullopt;
    // The date and time are kept as written and labelled as local time; any zone given in the text
    // is dropped without converting the clock reading.
    time.setTimeSpec(Qt::LocalTime);
    return time;
}

int ArchiveDownloadVerb::run(const QCommandLineParser& parser, const core::ConfigLocation& location,
                             QTextStream& out, QTextStream& err) const
{
    const bool intoDatabase = parser.isSet(m_intoDatabase);
    QString error;
    const auto address = devices::DeviceUri::parseAddress(parser.value(m_download), &error);
    // This is not const because database mode replaces it with the time the database already
    // holds.
    auto from = parseTime(parser.value(m_from));
    // The database load reads everything up to an hour past now, as its dialog does.
    const QDateTime defaultTo = QDateTime::currentDateTime().addSecs(
        intoDatabase ? archives::ArchiveDownload::kDatabaseReachSeconds : 0);
    // An explicit --to that does not parse gives null here and leads to the usage message; it does
    // not fall back to the default.
    const auto to = parser.isSet(m_to) ? parseTime(parser.value(m_to)) : std::optional(defaultTo);
    // If any of the three is missing, the usage line is printed, followed by the address parser's
    // own error when it gave one.
    if (!address || !from || !to) {
        err << "vostrandnet: --download-archive ADDRESS --from YYYY-MM-DDTHH:MM "
               "[--to YYYY-MM-DDTHH:MM] [--into-database]"
            << (error.isEmpty() ? QString() : QStringLiteral(": ") + error) << Qt::endl;
        return ExitStatus::kUsage;
    }
    auto station = ProgramSetup::loadStation(location.iniFilePath(), err);
    const QString dataFolder = ProgramSetup::dataFolder(parser, station->settings());
    const auto index = devices::DeviceTableEdits::findByAddress(station->devices(), *address);
    if (!index) {
        err << "vostrandnet: no device at address " << *address << Qt::endl;
        return ExitStatus::kFailed;
    }
    const core::DeviceRecord& device = station->devices().at(*index);
    const core::Lang lang;
    if (const auto refused = refusal(device, lang)) {
        err << device.Name << ": " << *refused << Qt::endl;
        return ExitStatus::kFailed;
    }
    std::optional<storage::DatabaseLocation> database;
    // Database mode needs a parsable database setting but no data folder; plain mode needs the
    // data folder, since the archive is written there.
    if (intoDatabase) {
        database = storage::DatabaseLocation::parse(station->settings().databaseFile());
        if (!database) {
            err << "vostrandnet: " << console(lang.text(u"ArcNoBase")) << Qt::endl;
            return ExitStatus::kFailed;
        }
    } else if (dataFolder.isEmpty()) {
        err << "vostrandnet: " << console(lang.text(u"TOKRightDlg1.NoFolder")) << Qt::endl;
        return ExitStatus::kFailed;
    }

    VerbBus verbBus(*station, location.iniFilePath());
    comm::Bus& bus = verbBus.bus();
    // A device that is not on RJ45 needs its serial port and baud rate selected before any
    // exchange.
    if (!device.YesRJ45)
        bus.selectPort({device.Port, device.BaudRate.toInt()});
    // This is the first exchange with the device; only a file archive allows the download to go
    // on.
    if (archives::ArchiveDownload::archiveType(bus, device) !=
        archives::ArchiveDownload::kFileArchive) {
        err << device.Name << lang.text(u"TOKRightDlg1.NoArchive") << Qt::endl;
        return ExitStatus::kFailed;
    }
    std::optional<double> held;
    if (database) {
        // When the database holds a time for this address, that time becomes both `held` and the
        // new start; otherwise --from stays and `held` stays null.
        const auto loaded = storage::ArchiveRowsStore::loadedUpTo(*database, {*address});
        if (!loaded.ok()) {
            err << "vostrandnet: " << database->displayText() << ": " << loaded.error << Qt::endl;
            return ExitStatus::kFailed;
        }
        if (const auto found = loaded.value->find(*address); found != loaded.value->end()) {
            held = found->second;
            from = core::DateTime::toDateTime(found->second);
        }
    }

    archives::ArchiveRequest request;
    request.device = device;
    request.deviceIndex = *index;
    request.from = *from;
    request.to = *to;
    request.listing = parser.isSet(m_listing);
    request.listFiles = request.listing;
    // In database mode the data folder may be empty, and the request then has no archives folder.
    if (!dataFolder.isEmpty())
        request.archivesFolder = QDir(dataFolder).filePath(QStringLiteral("Archives"));
    request.programTitle = core::programTitle();
    archives::ArchiveDownload download(request, lang.table());
    const archives::ArchiveDownloadResult& result = download.run(bus);
    for (const QString& message : result.messages)
        err << console(message) << Qt::endl;
    // Database mode returns the load's status whether or not a text archive was saved.
    if (database)
        return loadIntoDatabase(*database, device, result, held, station->settings().serviceZone(),
                                out, err);
    if (!result.saved()) {
        err << "vostrandnet: nothing saved from " << device.Name << Qt::endl;
        return ExitStatus::kFailed;
    }
    out << "downloaded " << result.records() << " records in " << result.files.size()
        << " files from " << device.Name << " (" << *address << "), "
        << result.from.toString(Qt::ISODate) << " .. " << result.to.toString(Qt::ISODate)
        << ", into " << QDir::toNativeSeparators(result.archivePath) << Qt::endl;
    return ExitStatus::kOk;
}

int ArchiveDownloadVerb::loadIntoDatabase(const storage::DatabaseLocation& database,
                                          const core::DeviceRecord& device,
                                          const archives::ArchiveDownloadResult& result,
                                          std::optional<double> held, int serviceZone,
                                          QTextStream& out, QTextStream& err)
{
    // NetAdress is read as hexadecimal, so "1A" prints as 26; text that is not hex gives 0.
    const int address = device.NetAdress.toInt(nullptr, 16);
    // A device that never answered is reported before the kind of end is looked at.
    if (!result.answered) {
        err << device.Name << " (" << address << "): " << core::TextTable().text(u"ArcNoAnswer")
            << Qt::endl;
        return ExitStatus::kFailed;
    }
    if (!endsSoundly(result.end)) {
        err << "vostrandnet: the download from " << device.Name << " failed" << Qt::endl;
        return ExitStatus::kFailed;
    }
    archives::ArchiveDatabaseLoad load(database, serviceZone);
    // The load receives the held time so that it can keep only records newer than it.
    const archives::ArchiveDatabaseLoadResult loaded = load.run(result, device.NetAdress, held);
    if (!loaded.ok()) {
        err << "vostrandnet: " << database.displayText() << ": " << loaded.error << Qt::endl;
        return ExitStatus::kFailed;
    }
    // A missing time prints as "nothing", as for a device the database did not yet hold.
    const auto timeText = [](std::optional<double> days) {
        return days ? core::DateTime::toDateTime(*days).toString(Qt::ISODate)
                    : QStringLiteral("nothing");
    };
    // The "up to" time falls back to the held time when the load reports no new end.
    out << "inserted " << loaded.rows << " rows (" << loaded.records << " records newer than "
        << timeText(held) << ") from " << device.Name << " (" << address << ") into "
        << database.displayText() << ", up to " << timeText(loaded.upTo ? loaded.upTo : held)
        << "; downloaded " << result.records() << " records in " << result.files.size() << " files"
        << Qt::endl;
    return ExitStatus::kOk;
}

} // namespace vostrand::shell
