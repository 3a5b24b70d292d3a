/*
 * Turns each finished polling pass into a record. Each active sensor's device replies are decoded
 * into its record and formula channels are evaluated. The record line goes to the data file writer
 * only when at least one sensor has a value; then the display rows are refreshed and the
 * registered consumers are told. begin() must run before record(), since it loads the file,
 * restarts the counters and sizes the rows; finish() writes a last time and clears the rows.
 * Consumers are held as raw pointers and walked over copies of the list, so one may unregister
 * during its callback.
 */
#include "acquisition/pass_recording.h"

#include "acquisition/pass_consumer.h"
#include "acquisition/program_run_marks.h"
#include "acquisition/reply_decoder.h"
#include "acquisition/tolerance_zone.h"
#include "core/no_value.h"
#include "core/sensor_address.h"

namespace vostrand::acquisition {

using core::DeviceRecord;
using core::SensorRecord;
using core::StatusKind;

namespace {

constexpr int kMillisecondsPerSecond = 1000;

} // namespace

// m_files takes the m_texts member, which already holds the moved texts, so m_texts must stay
// declared before m_files. The failure callback captures this; that holds because the writer is a
// member and cannot outlive this object.
PassRecording::PassRecording(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_station(dependencies.station)
    , m_regional(dependencies.regional)
    , m_texts(std::move(dependencies.texts))
    , m_files(
          dependencies.station, dependencies.regional, std::move(dependencies.clock),
          [this](const QString& message) { emit writeFailed(message); }, m_texts)
    , m_formulas(dependencies.regional.decimalSeparator())
{}

PassRecording::~PassRecording() = default;

// ---- start and end of polling ---------------------------------------------------------------

void PassRecording::begin(const std::optional<ChosenDataFile>& chosen)
{
    // The file is loaded first, so the count shown just below includes the lines of the file being
    // continued.
    m_files.begin(chosen);
    updateCaption();
    showStatus(core::StatusKind::Activity,
               QLatin1Char(' ') + m_texts.text(u"Lo_dat") + QStringLiteral(".."));
    showStatus(core::StatusKind::RecordCount, QLatin1Char(' ') + m_texts.text(u"Load_cou") +
                                                  QLatin1Char(' ') +
                                                  QString::number(m_files.dataLines().count()) +
                                                  QLatin1Char(' ') + m_texts.text(u"Cou"));
    // With m_passesThisRun back at 0, the first record() of the run sees 1; formulas and the row
    // refresh treat that pass specially.
    m_passCounter = 0;
    m_passesThisRun = 0;
    m_noValueCounter = 0;
    m_rows.resize(m_station.sensors().SensCount());
    for (PassConsumer* consumer : std::vector<PassConsumer*>(m_consumers))
        consumer->pollingStarted(m_station);
}

void PassRecording::finish()
{
    // Order matters: the last write comes before the consumers are told, and consumers get
    // pollingStopped only after it.
    m_files.finish();
    m_rows.clear();
    for (PassConsumer* consumer : std::vector<PassConsumer*>(m_consumers))
        consumer->pollingStopped(m_station);
}

int PassRecording::writeAgain(const std::optional<QString>& folder)
{
    return m_files.writeAgain(folder);
}

void PassRecording::addConsumer(PassConsumer& consumer)
{
    // There is no duplicate check: a consumer added twice is told twice. removeConsumer's
    // std::erase drops every copy.
    m_consumers.push_back(&consumer);
}

void PassRecording::removeConsumer(PassConsumer& consumer)
{
    std::erase(m_consumers, &consumer);
}

// ---- the recording step ---------------------------------------------------------------------

void PassRecording::record(const PassOutcome& pass)
{
    // Stored first, because recordSensor stamps each owner's PollTime with it and tellConsumers
    // reports it.
    m_recordTime = pass.recordTime;
    showStatus(core::StatusKind::Activity,
               QLatin1Char(' ') + m_texts.text(u"Lo_dat") + QStringLiteral(".."));
    ++m_passCounter;
    // The counter runs 0..kPassCounterWrap; one more increment puts it back to 0. m_passesThisRun
    // never wraps.
    if (m_passCounter > kPassCounterWrap)
        m_passCounter = 0;
    ++m_passesThisRun;

    m_formulas.beginPass();
    RecordLine line(m_files.dataLines().nextNumber(), m_recordTime, lineFormat());
    // Resized each pass to the current sensor count, so m_rows.at(s) in recordSensor stays in
    // range even if the count differs from begin().
    m_rows.resize(m_station.sensors().SensCount());
    bool passHasValue = false;
    for (int s = 0; s < m_station.sensors().SensCount(); ++s) {
        // Inactive sensors get no decode, no line entry and no row update.
        if (m_station.sensors().at(s).Aktiv)
            recordSensor(s, line, passHasValue);
    }
    m_passHadValue = passHasValue;
    // A pass without values adds no line and leaves m_lastRecordLine holding the previous line;
    // tellConsumers sends an empty line instead.
    if (passHasValue) {
        m_lastRecordLine = line.text();
        m_files.addLine(m_lastRecordLine, m_recordTime);
    }
    noteValue(passHasValue, pass.durationMs);
    // A first pass without values leaves the rows as begin() sized them; later empty passes
    // refresh them without values.
    if (passHasValue)
        m_rows.refreshWithValues(m_station.devices(), m_station.sensors(), rowOptions());
    else if (m_passesThisRun > 1)
        m_rows.refreshWithoutValues(m_station.sensors(), rowOptions());
    // The caption is rechecked only when writeWhenDue() returns true; updateCaption emits only on
    // a real change.
    if (m_files.writeWhenDue())
        updateCaption();
    tellConsumers();
}

void PassRecording::recordSensor(int sensorIndex, RecordLine& line, bool& passHasValue)
{
    core::SensorTable& sensors = m_station.sensors();
    core::DeviceTable& devices = m_station.devices();
    const auto owner = sensors.ownerOf(sensorIndex, devices);
    const DeviceRecord* device = owner ? &devices.at(*owner) : nullptr;

    // Decoding works on a copy; only T, SP and Pw are written back, so other fields the decoder
    // may touch are discarded.
    SensorRecord updated = sensors.at(sensorIndex);
    ReplyDecoder::decode(updated, device);
    if (updated.isFormula())
        updated.T = m_formulas.signalValue(m_station, sensorIndex, m_passesThisRun <= 1);
    sensors.edit(sensorIndex, [&updated](SensorRecord& sensor) {
        sensor.T = updated.T;
        sensor.SP = updated.SP;
        sensor.Pw = updated.Pw;
    });
    if (owner)
        devices.edit(*owner, [this](DeviceRecord& d) { d.PollTime = m_recordTime; });

    // Read again after the edit, so the line and the row see the stored values; a sensor without
    // an owner records Lumirex 0.
    const SensorRecord& sensor = sensors.at(sensorIndex);
    const RecordSensorValues values{sensor.T, sensor.SP, sensor.Pw, sensor.CanType,
                                    device ? device->Lumirex : 0};
    line.addSensor(core::SensorAddress::textOf(sensor), values);
    // One value among T, SP or Pw of any active sensor is enough to make the pass count as having
    // values.
    passHasValue = passHasValue || core::hasValue(sensor.T) || core::hasValue(sensor.SP) ||
                   core::hasValue(sensor.Pw);

    SensorRow& row = m_rows.at(sensorIndex);
    row.icon = ToleranceZone::icon(sensor);
    if (owner)
        ProgramRunMarks::apply(m_station, sensorIndex, devices.at(*owner), rowOptions(), row);
}

void PassRecording::noteValue(bool passHasValue, qint64 passDurationMs)
{
    if (passHasValue) {
        // The shown count is the data line count when data files are written, otherwise the
        // wrapping pass counter.
        const int count =
            m_station.settings().writeDataFiles() ? m_files.dataLines().count() : m_passCounter;
        // For example, 1234 ms gives 1.234 s, formatted with 2 decimals in the regional style.
        const QString seconds = m_regional.formatNumber(
            static_cast<double>(passDurationMs) / kMillisecondsPerSecond, 2);
        showStatus(core::StatusKind::RecordCount,
                   QLatin1Char(' ') + m_texts.text(u"Total_Re") + QLatin1Char(' ') +
                       QString::number(count) + QLatin1Char(' ') + m_texts.text(u"Records") +
                       QStringLiteral(" ( ") + seconds + QStringLiteral(" s)"));
        m_noValueCounter = 0;
        return;
    }
    // The first empty pass shows nothing. With the counter at 1, the next one shows 2. Once the
    // counter exceeds failedPollLimit (limit 3: 1, 2, 3, 4 becomes 0), the next empty pass is
    // silent again.
    if (m_noValueCounter > 0)
        showStatus(core::StatusKind::RecordCount, QLatin1Char(' ') + m_texts.text(u"No_or_obr") +
                                                      QLatin1Char(' ') +
                                                      QString::number(m_noValueCounter + 1));
    ++m_noValueCounter;
    if (m_noValueCounter > m_station.settings().failedPollLimit())
        m_noValueCounter = 0;
}

void PassRecording::updateCaption()
{
    const FileCaption caption{m_station.settings().writeDataFiles(), m_files.baseName()};
    if (caption == m_caption)
        return;
    m_caption = caption;
    emit captionChanged(caption);
}

SensorListOptions PassRecording::rowOptions() const
{
    // Built anew on each call from the current settings, so a setting changed mid-run takes effect
    // on the next pass; the same holds for lineFormat().
    const core::Settings& settings = m_station.settings();
    SensorListOptions options;
    options.format = lineFormat().valueTextFormat();
    options.readSetpoint = settings.readSetpoint();
    options.readPower = settings.readPower();
    options.monitorPrograms = settings.readProgramState();
    return options;
}

RecordLineFormat PassRecording::lineFormat() const
{
    const core::Settings& settings = m_station.settings();
    RecordLineFormat format;
    format.regional = m_regional;
    format.decimals = settings.decimals();
    format.significantDigits = settings.significantDigits();
    format.readSetpoint = settings.readSetpoint();
    return format;
}

void PassRecording::tellConsumers()
{
    if (m_consumers.empty())
        return;
    // The station goes by reference; consumers must not keep it.
    const RecordedPass recorded{m_station, m_recordTime, m_passHadValue,
                                m_passHadValue ? m_lastRecordLine : QString()};
    // A copy: a consumer may remove itself while it is told.
    const std::vector<PassConsumer*> consumers = m_consumers;
    for (PassConsumer* consumer : consumers)
        consumer->passRecorded(recorded);
}

void PassRecording::showStatus(core::StatusKind kind, const QString& text)
{
    emit statusChanged(kind, text);
}

} // namespace vostrand::acquisition
