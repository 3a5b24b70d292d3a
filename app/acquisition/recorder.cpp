/*
 * Records each pass the poller delivers. It decodes every active sensor from its device's replies,
 * evaluates formula sensors, builds one record line, and updates rows and program marks; when the
 * pass had a value, it also appends the line to the current data file's list. Files are written
 * once the disk write period's worth of passes is reached or a file period ends, which also begins
 * a new file. Lines that fail to write are kept per file in m_unwritten and retried before each
 * write. begin() must come before record(); finish() writes a last time, and consumers are told of
 * start, each pass and stop.
 */
#include "acquisition/recorder.h"

#include "acquisition/pass_consumer.h"
#include "acquisition/program_status.h"
#include "acquisition/tolerance_zone.h"
#include "comm/channel_value.h"
#include "core/no_value.h"
#include "core/sensor_address.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>

namespace vostrand::acquisition {

using comm::StatusPanel;
using core::DeviceRecord;
using core::NO_VALUE;
using core::SensorRecord;

namespace {

constexpr int kMillisecondsPerSecond = 1000;

// Compares absolute, cleaned paths, so a relative name and the same file's absolute name, or
// "a/./b.txt" and "a/b.txt", count as one file.
bool sameFile(const QString& one, const QString& other)
{
    return QDir::cleanPath(QFileInfo(one).absoluteFilePath()) ==
           QDir::cleanPath(QFileInfo(other).absoluteFilePath());
}

comm::ChannelParameters channelOf(const SensorRecord& sensor, const DeviceRecord& device)
{
    return {sensor.CanType, static_cast<double>(sensor.Mas), sensor.Sluj, device.Lumirex};
}

} // namespace

Recorder::Recorder(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_station(dependencies.station)
    , m_regional(std::move(dependencies.regional))
    , m_texts(std::move(dependencies.texts))
    , m_clock(std::move(dependencies.clock))
{}

Recorder::~Recorder() = default;

// ---- start and end of polling ---------------------------------------------------------------

void Recorder::begin(const std::optional<ChosenDataFile>& chosen)
{
    // Lines an earlier run could not write are kept, whatever happens to this run.
    const bool unwrittenLines = holdsLinesToWrite();
    // Resetting first makes filePeriod() and newFileStartTime() read the settings; the values
    // stored next then stay fixed for this run even if the settings change.
    m_runPeriod.reset();
    m_runStartTime.reset();
    m_runPeriod = filePeriod();
    m_runStartTime = newFileStartTime();
    // This comes after the run's period is fixed, because the base name depends on that period.
    prepareFile(chosen, unwrittenLines);
    showStatus(StatusPanel::Activity, QLatin1Char(' ') + m_texts.loDat + QStringLiteral(".."));
    showStatus(StatusPanel::Records, QLatin1Char(' ') + m_texts.loadCou + QLatin1Char(' ') +
                                         QString::number(m_lines.count()) + QLatin1Char(' ') +
                                         m_texts.cou);
    // Continues from the last line of a loaded file; a list with no line takes the current time.
    m_lastLineTime = m_lines.lastLineTime(m_regional).value_or(now());
    // This is the boundary writeWhenDue compares against to detect that a new file is due.
    m_boundary = DataFileNaming::periodBegin(filePeriod(), now(), newFileStartTime());
    m_passCounter = 0;
    m_passesThisRun = 0;
    m_noValueCounter = 0;
    m_writeCounter = 0;
    m_rows.resize(m_station.sensors().SensCount());
    // The loop runs over a copy, so a consumer may add or remove consumers while it is being told.
    for (PassConsumer* consumer : std::vector<PassConsumer*>(m_consumers))
        consumer->pollingStarted(m_station);
}

void Recorder::prepareFile(const std::optional<ChosenDataFile>& chosen, bool unwrittenLines)
{
    core::Settings& settings = m_station.settings();
    // Kept so the new paths can be compared with the old ones, and so unwritten lines are written
    // under their old name.
    const DataFilePaths previous = m_paths;
    if (chosen) {
        // A chosen file also changes the data folder setting itself.
        settings.set(core::SettingKey::DataFolder, chosen->dataFolder);
        m_baseName = chosen->baseName;
    } else {
        m_baseName = DataFileNaming::baseName(filePeriod(), now(), newFileStartTime(), m_regional);
    }
    updateCaption();
    // The file the user picked is the file written, without a month folder of its own.
    m_paths = chosen ? DataFilePaths{chosen->dataFolder, m_baseName} : pathsFor(m_baseName);
    const DataFilePaths& paths = m_paths;
    // Example: unwritten lines of yesterday's daily file meet today's name; the old list moves to
    // m_unwritten under its previous paths, and a fresh list loads today's file.
    if (unwrittenLines && sameFile(previous.dataFile(), paths.dataFile()))
        return; // the list still is that file, with lines the disk has not had yet
    if (unwrittenLines)
        m_unwritten.push_back({std::move(m_lines), previous});
    m_lines = DataLineList();
    m_linesRecorded = false;
    QDir().mkpath(paths.folder);
    if (QFileInfo::exists(paths.dataFile())) {
        const DataLineLoad load = m_lines.load(paths.dataFile());
        // A failed load is reported, but the run still starts with the list as the load left it.
        if (!load.result.ok)
            emit writeFailed(load.result.fileName + QStringLiteral(": ") + load.result.error);
    }
}

void Recorder::finish()
{
    // A final write retries the kept files and writes the current one; lines that still fail
    // remain for writeAgain.
    writeFiles();
    m_rows.clear();
    m_runPeriod.reset();
    m_runStartTime.reset();
    for (PassConsumer* consumer : std::vector<PassConsumer*>(m_consumers))
        consumer->pollingStopped(m_station);
}

int Recorder::writeAgain(const std::optional<QString>& folder)
{
    // Only the folder changes and the base names stay, so each file keeps its name in the new
    // folder.
    if (folder) {
        // Into the other folder, after anything a file of the same name holds there.
        m_paths.folder = *folder;
        if (m_lines.hasUnwrittenLines())
            m_lines.redirectTo(m_paths.dataFile());
        for (UnwrittenFile& file : m_unwritten) {
            file.paths.folder = *folder;
            file.lines.redirectTo(file.paths.dataFile());
        }
    }
    writeFiles();
    // The return value is what is still unwritten, so 0 means every line reached the disk.
    return unwrittenLineCount();
}

int Recorder::unwrittenLineCount() const
{
    // The current list's lines count only when they are due for writing, as holdsLinesToWrite
    // decides.
    int count = holdsLinesToWrite() ? m_lines.unwrittenLineCount() : 0;
    for (const UnwrittenFile& file : m_unwritten)
        count += file.lines.unwrittenLineCount();
    return count;
}

void Recorder::addConsumer(PassConsumer& consumer)
{
    // Duplicates are not checked: a consumer added twice is told twice, and removeConsumer removes
    // every entry of it.
    m_consumers.push_back(&consumer);
}

void Recorder::removeConsumer(PassConsumer& consumer)
{
    std::erase(m_consumers, &consumer);
}

// ---- the recording step ---------------------------------------------------------------------

void Recorder::record(const PassOutcome& pass)
{
    m_recordTime = pass.recordTime;
    showStatus(StatusPanel::Activity, QLatin1Char(' ') + m_texts.loDat + QStringLiteral(".."));
    // The counter wraps to 0 once it passes kPassCounterWrap and then counts up from 1 again.
    ++m_passCounter;
    if (m_passCounter > kPassCounterWrap)
        m_passCounter = 0;
    ++m_passesThisRun;

    m_formulas.reset(); // constants may have changed since the last pass
    // The line takes the current list's next number before any file change that writeWhenDue may
    // make below.
    RecordLine line(m_lines.nextNumber(), m_recordTime, lineFormat());
    // Rows follow the sensor count in case the table changed between passes.
    m_rows.resize(m_station.sensors().SensCount());
    bool passHasValue = false;
    for (int s = 0; s < m_station.sensors().SensCount(); ++s) {
        // Inactive sensors keep their last values and add nothing to the line.
        if (m_station.sensors().at(s).Aktiv)
            recordSensor(s, line, passHasValue);
    }
    m_passHadValue = passHasValue;
    // A pass without any value leaves the last line, its time and the list untouched.
    if (passHasValue) {
        m_lastRecordLine = line.text();
        m_lastLineTime = m_recordTime;
        // With data files turned off, the line is shown but not kept.
        if (m_station.settings().writeDataFiles()) {
            m_lines.append(line.text());
            m_linesRecorded = true;
        }
    }
    noteValue(passHasValue, pass.durationMs);
    if (passHasValue)
        m_rows.refreshWithValues(m_station.devices(), m_station.sensors(), rowOptions());
    else if (m_passesThisRun > 1)
        m_rows.refreshWithoutValues(m_station.sensors(), rowOptions());
    // The write and any file change happen before consumers are told, so consumers see the state
    // after the write.
    writeWhenDue();
    tellConsumers();
}

void Recorder::recordSensor(int sensorIndex, RecordLine& line, bool& passHasValue)
{
    core::SensorTable& sensors = m_station.sensors();
    core::DeviceTable& devices = m_station.devices();
    // A sensor without an owner device decodes to no value and is still added to the line.
    const auto owner = sensors.ownerOf(sensorIndex, devices);
    const DeviceRecord* device = owner ? &devices.at(*owner) : nullptr;

    // Decoding works on a copy, and only T, SP and Pw are copied back, so decoding changes no
    // other field of the record.
    SensorRecord updated = sensors.at(sensorIndex);
    decodeSensor(updated, device);
    // For a formula sensor, T is set from evaluateFormula instead of from the device.
    if (updated.isFormula())
        updated.T = evaluateFormula(sensorIndex);
    sensors.edit(sensorIndex, [&updated](SensorRecord& sensor) {
        sensor.T = updated.T;
        sensor.SP = updated.SP;
        sensor.Pw = updated.Pw;
    });
    // The device's poll time becomes the pass's record time, set once for each active sensor it
    // owns.
    if (owner)
        devices.edit(*owner, [this](DeviceRecord& d) { d.PollTime = m_recordTime; });

    const SensorRecord& sensor = sensors.at(sensorIndex);
    const RecordSensorValues values{sensor.T, sensor.SP, sensor.Pw, sensor.CanType,
                                    device ? device->Lumirex : 0};
    line.addSensor(core::SensorAddress::textOf(sensor), values);
    // A pass counts as having a value when any active sensor has any of these three fields set.
    passHasValue = passHasValue || core::hasValue(sensor.T) || core::hasValue(sensor.SP) ||
                   core::hasValue(sensor.Pw);

    m_rows.at(sensorIndex).icon = ToleranceZone::icon(sensor);
    if (owner)
        updateProgramState(sensorIndex, devices.at(*owner));
}

void Recorder::decodeSensor(SensorRecord& sensor, const DeviceRecord* device) const
{
    // All three fields start as NO_VALUE, so a missing device, a math device or a missing channel
    // records no value.
    sensor.T = NO_VALUE;
    sensor.SP = NO_VALUE;
    sensor.Pw = NO_VALUE;
    if (!device || device->isMathDevice() || !sensor.Can)
        return;
    const int can = *sensor.Can;
    // A non-Modbus device fills only the first two fields, and Pw stays NO_VALUE.
    if (!device->isModbus()) {
        sensor.T = comm::ChannelValue::makerValue(device->TReply, can);
        sensor.SP = comm::ChannelValue::makerValue(device->SpReply, can);
        return;
    }
    const comm::ChannelParameters channel = channelOf(sensor, *device);
    sensor.T = comm::ChannelValue::signal(device->TReply, can, channel);
    sensor.SP = comm::ChannelValue::setpoint(device->SpReply, can, channel);
    sensor.Pw = comm::ChannelValue::power(device->PwReply, can, sensor.Sluj);
}

float Recorder::evaluateFormula(int sensorIndex)
{
    // Sensors before this one already hold this pass's values, those after it the last ones.
    if (!m_formulas)
        m_formulas.emplace(m_station.mathConstants(), m_regional.decimalSeparator());
    // Only the first pass of a run marks later sensors as not read yet; from the second pass on,
    // they hold the previous pass's values.
    const auto later = m_passesThisRun > 1 ? FormulaBinding::LaterSensors::PreviousPass
                                           : FormulaBinding::LaterSensors::NotReadYet;
    return m_formulas->signalValue(m_station.sensors().records(), sensorIndex, later);
}

void Recorder::updateProgramState(int sensorIndex, const DeviceRecord& device)
{
    core::SensorTable& sensors = m_station.sensors();
    const SensorRecord& sensor = sensors.at(sensorIndex);
    const SensorListOptions options = rowOptions();
    // Program status is shown only when the option is on, the device is a program regulator and
    // the sensor has a channel.
    const bool monitored =
        options.monitorPrograms && device.Regtype == DeviceRecord::kProgramRegulator && sensor.Can;
    QString setpointText = SensorListRows::setpointText(sensor, device.Err == 0, options);
    SensorRow& row = m_rows.at(sensorIndex);
    if (!monitored) {
        row.programIcon.reset();
        sensors.edit(sensorIndex,
                     [&setpointText](SensorRecord& s) { s.StatusText = setpointText; });
        return;
    }
    const int can = *sensor.Can;
    const ProgramWords words = ProgramWords::ofChannel(device, can);
    const double mas = sensor.Mas;
    // When setpoints are not polled, the setpoint part comes from the computed S5 word.
    if (!options.readSetpoint)
        setpointText =
            ProgramStatus::computedSetpointText(words, mas, sensor.CanType, options.format);
    const QString status = ProgramStatus::text(words, mas, setpointText);
    sensors.edit(sensorIndex, [&status](SensorRecord& s) { s.StatusText = status; });
    if (const auto icon = ProgramStatus::icon(words)) {
        row.programIcon = *icon;
        // A channel beyond the device's arrays keeps only the row icon.
        if (static_cast<std::size_t>(can) < DeviceRecord::kMaxChannels) {
            const int owner = *sensor.Ind;
            m_station.devices().edit(owner, [can, icon](DeviceRecord& d) {
                d.ProgramIcon[static_cast<std::size_t>(can)] = *icon;
            });
        }
    }
}

void Recorder::noteValue(bool passHasValue, qint64 passDurationMs)
{
    if (passHasValue) {
        // With files turned off, the count shown is the pass counter instead of the file's line
        // count.
        const int count = m_station.settings().writeDataFiles() ? m_lines.count() : m_passCounter;
        // Example: a 1234 ms pass shows as 1.23 seconds, using two decimals and the regional
        // separator.
        const QString seconds = m_regional.formatNumber(
            static_cast<double>(passDurationMs) / kMillisecondsPerSecond, 2);
        showStatus(StatusPanel::Records, QLatin1Char(' ') + m_texts.totalRe + QLatin1Char(' ') +
                                             QString::number(count) + QLatin1Char(' ') +
                                             m_texts.records + QStringLiteral(" ( ") + seconds +
                                             QStringLiteral(" s)"));
        m_noValueCounter = 0;
        return;
    }
    // Example: consecutive passes without a value show nothing, then 2, then 3, because the first
    // empty pass only starts the count.
    if (m_noValueCounter > 0)
        showStatus(StatusPanel::Records, QLatin1Char(' ') + m_texts.noOrObr + QLatin1Char(' ') +
                                             QString::number(m_noValueCounter + 1));
    ++m_noValueCounter;
    // With a limit of 3, the fourth empty pass shows 4 and resets the count to 0, so the fifth
    // shows nothing again.
    if (m_noValueCounter > m_station.settings().failedPollLimit())
        m_noValueCounter = 0;
}

void Recorder::writeWhenDue()
{
    const core::Settings& settings = m_station.settings();
    // The new-file check uses the boundary set at begin or at the last file change.
    const bool newFile = DataFileNaming::startsNewFile(filePeriod(), m_boundary, now());
    ++m_writeCounter;
    // Example: a 60 s write period and a 5 s polling period give 12, so the files are written on
    // every 13th pass; a polling period of 0 counts as 1 s.
    const int writeEvery = settings.diskWritePeriodS() / std::max(settings.pollingPeriodS(), 1);
    if (m_writeCounter <= writeEvery && !newFile)
        return;
    writeFiles();
    // The period moves on with or without writing, or every pass would start a new file.
    if (newFile)
        beginNewFile();
    else
        updateCaption();
    m_writeCounter = 0;
}

void Recorder::beginNewFile()
{
    const QDateTime moment = now();
    // Name and boundary use the same moment, so both agree on the period.
    m_baseName = DataFileNaming::baseName(filePeriod(), moment, newFileStartTime(), m_regional);
    m_boundary = DataFileNaming::periodBegin(filePeriod(), moment, newFileStartTime());
    updateCaption();
    // The old file's lines are kept until they are on disk: a file change loses nothing.
    if (holdsLinesToWrite())
        m_unwritten.push_back({std::move(m_lines), m_paths});
    m_lines = DataLineList();
    m_linesRecorded = false;
    // Paths are built under the month folder of now when month subfolders are turned on.
    m_paths = pathsFor(m_baseName);
}

void Recorder::writeFiles()
{
    // Kept files are retried before the current one on every write.
    retryUnwrittenFiles();
    // The current file is written when data files are on or it still holds recorded lines; the
    // last error is cleared only when no kept file is left.
    if (m_station.settings().writeDataFiles() || holdsLinesToWrite())
        writeCurrentFile();
    else if (m_unwritten.empty())
        m_lastWriteError.clear();
}

bool Recorder::holdsLinesToWrite() const
{
    if (!m_lines.hasUnwrittenLines())
        return false;
    // Lines count if this run recorded some, so lines recorded before data files were turned off
    // are still written.
    return m_linesRecorded || m_station.settings().writeDataFiles();
}

bool Recorder::writeCurrentFile()
{
    const DataLineWrite written =
        m_lines.write(m_paths, DataLineList::namesLines(m_station.sensors()));
    if (!written.ok()) {
        reportWriteFailure(written);
        return false;
    }
    // The error stays while kept files have still failed to write.
    if (m_unwritten.empty())
        m_lastWriteError.clear();
    return true;
}

void Recorder::retryUnwrittenFiles()
{
    const QStringList names = DataLineList::namesLines(m_station.sensors());
    // Each kept file that writes successfully is dropped; one that fails stays for the next write,
    // and its error is reported.
    std::erase_if(m_unwritten, [&](UnwrittenFile& file) {
        const DataLineWrite written = file.lines.write(file.paths, names);
        if (!written.ok())
            reportWriteFailure(written);
        return written.ok();
    });
}

void Recorder::reportWriteFailure(const DataLineWrite& written)
{
    // The data file's error wins; the names file's error is reported only when the data file
    // itself was written.
    const core::FileResult& failed = !written.data.ok ? written.data : *written.names;
    m_lastWriteError = failed.fileName + QStringLiteral(": ") + failed.error;
    emit writeFailed(m_lastWriteError);
}

DataFilePaths Recorder::pathsFor(const QString& baseName) const
{
    const core::Settings& settings = m_station.settings();
    return DataFileNaming::paths(settings.dataFolder(), settings.monthSubfolders(), now(),
                                 baseName);
}

void Recorder::updateCaption()
{
    const QString caption = m_station.settings().writeDataFiles()
                                ? PollingTexts::kProgramTitle + QStringLiteral(" - ") +
                                      m_texts.saF + QStringLiteral(" : ") + m_baseName
                                : PollingTexts::kProgramTitle + PollingTexts::kNoFileCaption;
    // The signal is emitted only on a change, so a write without a file change sends no caption.
    if (caption == m_caption)
        return;
    m_caption = caption;
    emit captionChanged(caption);
}

SensorListOptions Recorder::rowOptions() const
{
    const core::Settings& settings = m_station.settings();
    SensorListOptions options;
    options.format = lineFormat().valueTextFormat();
    options.readSetpoint = settings.readSetpoint();
    options.readPower = settings.readPower();
    options.monitorPrograms = settings.readProgramState();
    return options;
}

RecordLineFormat Recorder::lineFormat() const
{
    const core::Settings& settings = m_station.settings();
    RecordLineFormat format;
    format.regional = m_regional;
    format.decimals = settings.decimals();
    format.significantDigits = settings.significantDigits();
    format.readSetpoint = settings.readSetpoint();
    return format;
}

FilePeriod Recorder::filePeriod() const
{
    // During a run the period fixed at begin applies; otherwise the setting applies, and an
    // unknown index falls back to daily.
    if (m_runPeriod)
        return *m_runPeriod;
    return DataFileNaming::filePeriod(m_station.settings().filePeriodIndex())
        .value_or(FilePeriod::Daily);
}

QTime Recorder::newFileStartTime() const
{
    // During a run the start time fixed at begin applies; otherwise the current setting does.
    return m_runStartTime.value_or(m_station.settings().newFileStartTime());
}

void Recorder::tellConsumers()
{
    if (m_consumers.empty())
        return;
    // A pass without a value sends an empty line rather than the last line of an earlier pass.
    const RecordedPass recorded{m_station, m_recordTime, m_passHadValue,
                                m_passHadValue ? m_lastRecordLine : QString()};
    // A copy: a consumer may remove itself while it is told.
    const std::vector<PassConsumer*> consumers = m_consumers;
    for (PassConsumer* consumer : consumers)
        consumer->passRecorded(recorded);
}

void Recorder::showStatus(StatusPanel panel, const QString& text)
{
    emit statusChanged(panel, text);
}

} // namespace vostrand::acquisition
