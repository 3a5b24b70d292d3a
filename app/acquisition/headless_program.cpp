/*
 * Runs the configured station without windows, in one event loop. It first checks that something
 * can be polled, then hands the station to an acquisition thread. Handlers on that thread's
 * signals print a table for each new pass and log status lines and write failures. A pass limit or
 * a stop signal becomes one stop request. The loop ends when polling stops, which reports lost
 * lines or the file names, or when the start is refused; run() returns the exit status those
 * handlers set.
 */
#include "acquisition/headless_program.h"

#include "acquisition/acquisition_thread.h"
#include "acquisition/stop_signals.h"
#include "core/command_queue.h"
#include "core/sensor_address.h"

#include <QEventLoop>

namespace vostrand::acquisition {

namespace {

// Column widths of the pass table; cell() spends one place of each width as a gap, so an address
// shows at most 6 characters.
constexpr int kAddressWidth = 7;
constexpr int kNameWidth = 24;
constexpr int kValueWidth = 11;
constexpr int kUnitWidth = 7;

// Trims, cuts to width-1 characters and pads to width, so columns are always parted by at least
// one space: at width 7, "T12" becomes "T12" plus four spaces and a 9-character name keeps its
// first 6 characters.
QString cell(const QString& text, int width)
{
    return text.trimmed().left(width - 1).leftJustified(width);
}

// Blank status lines, and lines that hold the table's "Lo_dat" text, are left out of the headless
// log.
bool routinePanelText(const QString& text, const core::TextTable& texts)
{
    return text.trimmed().isEmpty() || text.contains(texts.text(u"Lo_dat"));
}

} // namespace

HeadlessProgram::HeadlessProgram(std::unique_ptr<core::Station> station, HeadlessOptions options,
                                 core::RegionalFormat regional, QTextStream& out, QTextStream& err)
    : m_station(std::move(station))
    , m_options(std::move(options))
    , m_regional(std::move(regional))
    , m_out(out)
    , m_err(err)
{}

// A math device reports "formula" whatever its status; a device with no status yet counts as no
// reply. The empty string after the switch is reached only by a status value outside the listed
// cases.
QString HeadlessProgram::deviceStatusText(const core::DeviceRecord& device)
{
    if (device.isMathDevice())
        return QStringLiteral("formula");
    switch (device.status().value_or(core::ExchangeStatus::NoReply)) {
    case core::ExchangeStatus::Good:
        return QStringLiteral("ok");
    case core::ExchangeStatus::NoReply:
        return QStringLiteral("no reply");
    case core::ExchangeStatus::ChecksumError:
        return QStringLiteral("check sum");
    case core::ExchangeStatus::Exception:
        return QStringLiteral("exception");
    case core::ExchangeStatus::PortUnavailable:
        return QStringLiteral("port");
    }
    return QString();
}

// A header with the pass number, time and duration, then a column line, then one line per sensor
// in table order; the duration is given in seconds, so 1500 ms is passed on as 1.5.
QString HeadlessProgram::passTable(const StationSnapshot& snapshot,
                                   const core::RegionalFormat& regional,
                                   const core::TextTable& texts)
{
    QString table =
        QStringLiteral("pass %1  %2  (%3 s)\n")
            .arg(snapshot.passCounter)
            .arg(regional.formatDateTime(snapshot.passTime),
                 regional.formatNumber(static_cast<double>(snapshot.passDurationMs) / 1000.0, 2));
    table += cell(texts.text(u"PassAdr"), kAddressWidth) + cell(texts.text(u"Sens"), kNameWidth) +
             cell(texts.text(u"Signal"), kValueWidth) + cell(QStringLiteral("SP"), kValueWidth) +
             cell(QStringLiteral("Pw,%"), kValueWidth) +
             cell(texts.text(u"PassUnits"), kUnitWidth) + texts.text(u"Device") + QLatin1Char('\n');
    const core::SensorTable& sensors = snapshot.sensors;
    for (int i = 0; i < sensors.SensCount(); ++i) {
        const core::SensorRecord& sensor = sensors.at(i);
        // A snapshot with fewer rows than sensors gives blank signal, SP and Pw cells for the
        // remaining sensors instead of reading past its end.
        const SensorRow row = static_cast<std::size_t>(i) < snapshot.rows.size()
                                  ? snapshot.rows[static_cast<std::size_t>(i)]
                                  : SensorRow{};
        const auto owner = sensors.ownerOf(i, snapshot.devices);
        // A switched-off sensor shows "off" even when its device answers; an active sensor whose
        // owning device cannot be found shows "no device".
        const QString status = !sensor.Aktiv ? QStringLiteral("off")
                               : owner       ? deviceStatusText(snapshot.devices.at(*owner))
                                             : QStringLiteral("no device");
        table += cell(core::SensorAddress::textOf(sensor), kAddressWidth) +
                 cell(sensor.Name, kNameWidth) + cell(row.signal, kValueWidth) +
                 cell(row.setpoint, kValueWidth) + cell(row.power, kValueWidth) +
                 cell(sensor.Dimension, kUnitWidth) + status + QLatin1Char('\n');
    }
    return table;
}

int HeadlessProgram::run()
{
    // With no device or no sensor there is nothing to poll, so the run ends with status 2 before
    // any thread is made.
    if (m_station->devices().Devcount() == 0 || m_station->sensors().SensCount() == 0) {
        m_err << "vostrandnet: nothing configured: no device or sensor to poll "
                 "(add one with --add-device URI)"
              << Qt::endl;
        return kExitNothingConfigured;
    }
    const bool hasActive =
        std::any_of(m_station->sensors().records().begin(), m_station->sensors().records().end(),
                    [](const core::SensorRecord& s) { return s.Aktiv; });
    // Only a warning: the run still starts and passes still go on, although no sensor is asked.
    if (!hasActive)
        m_err << "vostrandnet: every sensor is switched off; nothing will be asked" << Qt::endl;

    // Read before the station is moved into the setup below; after the move m_station is empty and
    // must not be used.
    const bool writesFiles = m_station->settings().writeDataFiles();
    AcquisitionThread::Setup setup;
    setup.station = std::move(m_station);
    setup.regional = m_regional;
    setup.asciiToTcp = m_options.asciiToTcp;
    setup.serverSource = m_options.serverSource;
    setup.texts = m_options.texts;
    AcquisitionThread acquisition(std::move(setup));
    StopSignals stopSignals;
    QEventLoop loop;
    int exitStatus = kExitOk;
    int passesSeen = 0;
    int lastCounter = 0;
    bool stopAsked = false;
    SnapshotPtr last;

    // The pass limit and a stop signal both come here; the flag makes stopPolling run once however
    // many requests arrive.
    const auto askStop = [&] {
        if (stopAsked)
            return;
        stopAsked = true;
        acquisition.stopPolling();
    };
    // Every snapshot is kept as `last` for the stop handler. A pass is counted and printed only
    // while polling or stopping and only when its counter differs from the last one counted, so
    // repeated snapshots of one pass print once. With passes = 3, the third new counter asks for
    // the stop.
    QObject::connect(&acquisition, &AcquisitionThread::snapshotPublished, &loop,
                     [&](const SnapshotPtr& snapshot) {
                         last = snapshot;
                         if (snapshot->state != PollingState::Polling &&
                             snapshot->state != PollingState::Stopping)
                             return;
                         if (snapshot->passCounter == lastCounter)
                             return;
                         lastCounter = snapshot->passCounter;
                         ++passesSeen;
                         if (!m_options.quiet)
                             m_out << passTable(*snapshot, m_regional, m_options.texts) << Qt::endl;
                         if (m_options.passes && passesSeen >= *m_options.passes)
                             askStop();
                     });
    // A status the cycle repeats every pass (" Идет прием по TCP/IP") is logged once.
    QString lastStatus;
    // Logs only activity lines, to err and not in quiet mode; routine panel texts and a repeat of
    // the line just logged are dropped.
    QObject::connect(&acquisition, &AcquisitionThread::statusChanged, &loop,
                     [&](core::StatusKind kind, const QString& text) {
                         if (m_options.quiet || kind != core::StatusKind::Activity ||
                             routinePanelText(text, m_options.texts) || text == lastStatus)
                             return;
                         lastStatus = text;
                         m_err << "status:" << text << Qt::endl;
                     });
    QObject::connect(&acquisition, &AcquisitionThread::writeFailed, &loop,
                     [&](const QString& message) {
                         m_err << "vostrandnet: cannot write " << message << Qt::endl;
                     });
    // The end of the run. Lost lines take precedence over the file report and set status 3.
    // Otherwise the data and names files are printed when files are written and a data file is
    // known. Quitting the loop lets run() return.
    QObject::connect(&acquisition, &AcquisitionThread::pollingStopped, &loop, [&] {
        if (last && last->unwrittenLines > 0) {
            // Nothing may pass for written: say what is lost and fail the run.
            m_err << "vostrandnet: " << last->unwrittenLines
                  << " recorded lines could not be written: " << last->lastWriteError << Qt::endl;
            exitStatus = kExitDataLost;
        } else if (writesFiles && last && !last->dataFile.isEmpty()) {
            m_out << "data file: " << last->dataFile << Qt::endl
                  << "names file: " << last->namesFile << Qt::endl;
        }
        loop.quit();
    });
    // A stop signal becomes the same single stop request as the pass limit.
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &loop, [&](int) {
        m_err << "vostrandnet: stopping" << Qt::endl;
        askStop();
    });
    if (m_options.onStarted)
        m_options.onStarted(acquisition);
    // A refused start sets status 1 and quits the loop. startPolling's callback calls this only
    // when it receives a refusal, so a start that goes ahead leaves the loop running.
    auto refused = core::deliverTo(&loop, [&loop, &exitStatus] {
        exitStatus = kExitFailed;
        loop.quit();
    });
    acquisition.startPolling(m_options.dataFile, [refused](std::optional<StartRefusal> refusal) {
        if (refusal)
            refused();
    });
    // A limit of zero or fewer passes asks for a stop right after polling is started, so the run
    // still ends through the pollingStopped handler.
    if (m_options.passes && *m_options.passes <= 0)
        askStop();
    // Returns once the stop handler or a refused start quits the loop; the handlers above capture
    // locals by reference, and these live until run() returns.
    loop.exec();
    return exitStatus;
}

} // namespace vostrand::acquisition
