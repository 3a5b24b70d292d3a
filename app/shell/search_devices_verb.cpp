/*
 * Parses a serial line description, probes that line for devices through a bus and prints each
 * answering device as a tab-separated row, followed by the totals. Unless a dry run was asked for,
 * it then takes the found devices into the station and saves the configuration. The device search
 * and the later acceptance are both bus jobs, driven to their end one after the other on the same
 * bus. Progress, skipped addresses and port errors go to the error stream; rows, totals and
 * results go to the output stream.
 */
#include "shell/search_devices_verb.h"

#include "comm/bus.h"
#include "comm/bus_job.h"
#include "comm/exchange_timing.h"
#include "comm/serial_transport.h"
#include "comm/tcp_transport.h"
#include "core/lang.h"
#include "core/text_table.h"
#include "devices/search_acceptance.h"
#include "devices/search_texts.h"
#include "shell/program_setup.h"

#include <QDir>

namespace vostrand::shell {

namespace {

// Steps the job until runNextStep reports nothing left, so each job here ends before the caller
// continues.
void runToEnd(comm::BusJob& job, comm::Bus& bus)
{
    while (job.runNextStep(bus)) {
    }
}

// The columns are tab-separated: name, address text, channel count, protocol text and register
// type text.
QString row(const devices::FoundDevice& device, const devices::SearchTexts& texts)
{
    using devices::SearchTexts;
    return device.record.Name + QLatin1Char('\t') + SearchTexts::addressText(device.address) +
           QLatin1Char('\t') + QString::number(device.record.Canals) + QLatin1Char('\t') +
           SearchTexts::protocolText(device.record.protocol()) + QLatin1Char('\t') +
           texts.typeText(device.record.Regtype);
}

// Takes what was found into the tables and saves them.
int accept(const std::vector<devices::FoundDevice>& found, core::Station& station, comm::Bus& bus,
           const devices::SearchTexts& texts, const core::ConfigLocation& location,
           QTextStream& out, QTextStream& err)
{
    // The acceptance first runs its own job on the bus, and only then does apply() change the
    // station's tables. The service zone comes from the settings.
    auto acceptance =
        std::make_shared<devices::SearchAcceptance>(found, station.settings().serviceZone());
    runToEnd(*devices::SearchAcceptance::makeJob(acceptance), bus);
    const devices::AcceptResult result = acceptance->apply(station, texts);
    // The limit text, unreadable files and files used are only reported. The exit code depends on
    // whether the save succeeds.
    if (result.limitText)
        err << result.limitText->trimmed() << Qt::endl;
    for (const core::FileResult& unreadable : result.unreadableFiles)
        err << QDir::toNativeSeparators(unreadable.fileName) << ": " << unreadable.error
            << Qt::endl;
    if (!result.filesUsed.isEmpty())
        out << core::withLineFeeds(texts.filesUsed(result.filesUsed)) << Qt::endl;
    out << "added " << result.devicesAdded << ", refreshed " << result.devicesRefreshed << ";"
        << result.sensorCountText << Qt::endl;
    // The scan field is set to 0 in the station before it is written, so the saved file holds 0.
    station.scan().Scan_COM_or_IP = 0;
    const core::FileResult saved = ProgramSetup::saveStation(location.iniFilePath(), station);
    if (saved.ok)
        return SearchDevicesVerb::kSuccess;
    err << "vostrandnet: " << QDir::toNativeSeparators(saved.fileName) << ": " << saved.error
        << Qt::endl;
    return SearchDevicesVerb::kFailure;
}

} // namespace

SearchDevicesVerb::SearchDevicesVerb()
    : m_search(QStringLiteral("search-devices"),
               QStringLiteral("Search the serial line LINE (serial:PORT@BAUD/ascii|rtu) for "
                              "instruments at addresses 1..255 and add or refresh them."),
               QStringLiteral("LINE"))
    , m_dryRun(QStringLiteral("dry-run"),
               QStringLiteral("With --search-devices: list what answers, change nothing."))
{}

void SearchDevicesVerb::addOptions(QCommandLineParser& parser) const
{
    parser.addOption(m_search);
    parser.addOption(m_dryRun);
}

bool SearchDevicesVerb::isRequested(const QCommandLineParser& parser) const
{
    return parser.isSet(m_search);
}

std::optional<devices::SearchRequest> SearchDevicesVerb::parseLine(QStringView text, QString& error)
{
    // Parsing works from the end of the text. The last '/' splits off the framing, and the last
    // '@' before it splits the port from the baud rate. A port path may therefore contain '/' or
    // an earlier '@'.
    const QString expected =
        QStringLiteral("expected serial:PORT@BAUD/ascii|rtu, not \"%1\"").arg(text.toString());
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'), slash);
    // The check at < 7 rejects an '@' that is missing (-1) or inside the 7-character "serial:"
    // prefix. The check at + 1 >= slash rejects an empty baud rate. For example,
    // "serial:COM3@9600/rtu" gives slash 16 and at 11, which yields port "COM3" and baud "9600".
    if (!text.startsWith(u"serial:", Qt::CaseInsensitive) || slash < 0 || at < 7 ||
        at + 1 >= slash) {
        error = expected;
        return std::nullopt;
    }
    devices::SearchRequest request;
    const QStringView framing = text.sliced(slash + 1);
    // The framing is matched case-insensitively. Anything other than ascii or rtu gets its own
    // message naming the framing.
    if (framing.compare(u"ascii", Qt::CaseInsensitive) == 0)
        request.protocol = core::LinkProtocol::ModbusAscii;
    else if (framing.compare(u"rtu", Qt::CaseInsensitive) == 0)
        request.protocol = core::LinkProtocol::ModbusRtu;
    else {
        error = QStringLiteral("the search speaks Modbus ascii or rtu, not \"%1\"")
                    .arg(framing.toString());
        return std::nullopt;
    }
    bool ok = false;
    // The baud text lies between '@' and '/'. toInt rejects non-digits, and the check below also
    // rejects zero or negative rates.
    const int baud = text.sliced(at + 1, slash - at - 1).toInt(&ok);
    if (!ok || baud <= 0) {
        error = expected;
        return std::nullopt;
    }
    // The port is everything after "serial:" up to the chosen '@'.
    request.serial = {text.sliced(7, at - 7).toString(), baud};
    return request;
}

int SearchDevicesVerb::run(const QCommandLineParser& parser, const core::ConfigLocation& location,
                           QTextStream& out, QTextStream& err) const
{
    QString error;
    auto request = parseLine(parser.value(m_search), error);
    if (!request) {
        err << "vostrandnet: --search-devices: " << error << Qt::endl;
        return kNothingFound;
    }
    const core::Lang lang;
    const devices::SearchTexts texts(lang.table());
    // The request carries the same text table that the rows and messages use.
    request->texts = texts.table();
    auto station = ProgramSetup::loadStation(location.iniFilePath(), err);

    comm::Bus bus(std::make_unique<comm::SerialTransport>(),
                  std::make_unique<comm::TcpTransport>());
    const comm::ExchangeTiming timing = comm::ExchangeTiming::fromSettings(station->settings());
    bus.setTiming(timing);
    // The handlers are connected before the job starts, so each found or skipped device is printed
    // as the search reaches it.
    auto search = std::make_shared<devices::DeviceSearch>(*request);
    QObject::connect(search.get(), &devices::DeviceSearch::deviceFound, search.get(),
                     [&out, &texts](const devices::FoundDevice& device) {
                         out << row(device, texts) << Qt::endl;
                     });
    QObject::connect(search.get(), &devices::DeviceSearch::deviceSkipped, search.get(),
                     [&err](int address, int channels) {
                         err << "skipped " << devices::SearchTexts::addressText(address)
                             << ": it reports " << channels << " channels" << Qt::endl;
                     });
    QObject::connect(search.get(), &devices::DeviceSearch::addressProbed, search.get(),
                     [&err](int address, bool) {
                         // Progress is printed only for addresses divisible by kProgressEvery
                         // (32). A sweep of 1..255 prints seven lines: 32, 64, and so on up to
                         // 224.
                         if (address % kProgressEvery == 0)
                             err << "address " << address << " of "
                                 << devices::DeviceSearch::kLastAddress << Qt::endl;
                     });
    err << "searching " << request->serial.portName << " at " << request->serial.baudRate << ", "
        << devices::SearchTexts::protocolText(request->protocol) << ", reply time-out "
        << timing.replyTimeout.count() << " ms" << Qt::endl;
    out << texts.table().text(u"SrchHeads") << Qt::endl;
    runToEnd(*devices::DeviceSearch::makeJob(search), bus);
    // A port that would not open ends with kFailure before any totals are printed. The message is
    // built from the port name and the error the search kept.
    if (search->end() == devices::SearchEnd::PortUnavailable) {
        err << core::withLineFeeds(
                   texts.portMessage(request->serial.portName, search->portError()).text)
            << Qt::endl;
        return kFailure;
    }
    const std::vector<devices::FoundDevice> found = search->found();
    out << texts.totals(static_cast<int>(found.size()), search->channelTotal()) << Qt::endl;
    // When nothing is found, the configuration is left untouched and kNothingFound is returned,
    // whether or not this is a dry run.
    if (found.empty()) {
        out << core::withLineFeeds(texts.result(false)) << Qt::endl;
        return kNothingFound;
    }
    // A dry run stops after listing, so the station loaded earlier is never saved.
    if (parser.isSet(m_dryRun))
        return kSuccess;
    return accept(found, *station, bus, texts, location, out, err);
}

} // namespace vostrand::shell
