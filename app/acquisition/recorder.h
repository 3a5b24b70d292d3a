#pragma once

#include "acquisition/data_file_naming.h"
#include "acquisition/data_line_list.h"
#include "acquisition/formula_binding.h"
#include "acquisition/pass_outcome.h"
#include "acquisition/polling_texts.h"
#include "acquisition/record_line.h"
#include "acquisition/sensor_list_rows.h"
#include "comm/bus.h"
#include "core/regional_format.h"
#include "core/station.h"

#include <functional>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTime>

namespace vostrand::acquisition {

class PassConsumer;

// The recording side of the cycle: after each pass it decodes the replies into the sensor
// records, evaluates formula channels, refreshes the rows, appends one record line to the
// current data-line list and writes the data table file from time to time, beginning a new
// file when the file period ends. A file whose write failed keeps its lines and is written
// again at every later write. Those that keep passes elsewhere (the database) are told of
// every recorded pass.
class Recorder : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    static constexpr int kPassCounterWrap = 60480;

    struct Dependencies
    {
        core::Station& station;
        core::RegionalFormat regional;
        PollingTexts texts;
        Clock clock;
    };

    explicit Recorder(Dependencies dependencies, QObject* parent = nullptr);
    ~Recorder() override;

    // Polling begins: the file of this period (or `chosen`, the file the user picked for a
    // per-start period) is loaded so that recording continues it, and the counters start
    // again.
    void begin(const std::optional<ChosenDataFile>& chosen);
    // The recording step of one pass.
    void record(const PassOutcome& pass);
    // Polling ended: the file is written a last time and the rows are cleared. Lines that
    // stay unwritten are kept for writeAgain().
    void finish();
    // After a stop whose last write failed: writes what is still unwritten again, into
    // `folder` instead of each file's own folder when given. The lines still unwritten after.
    int writeAgain(const std::optional<QString>& folder);

    // Told of every recorded pass until removed; not owned.
    void addConsumer(PassConsumer& consumer);
    void removeConsumer(PassConsumer& consumer);

    const DataLineList& dataLines() const { return m_lines; }
    const SensorListRows& rows() const { return m_rows; }
    const DataFilePaths& currentPaths() const { return m_paths; }
    const QString& baseName() const { return m_baseName; }
    const QString& caption() const { return m_caption; }
    QDateTime fileBoundary() const { return m_boundary; }
    QDateTime recordTime() const { return m_recordTime; }
    // The time of the current file's last line: what the file held at the start, then the
    // last pass with a value.
    QDateTime lastLineTime() const { return m_lastLineTime; }
    int passCounter() const { return m_passCounter; }
    int writeCounter() const { return m_writeCounter; }
    int noValueCounter() const { return m_noValueCounter; }
    const QString& lastRecordLine() const { return m_lastRecordLine; }
    bool passHadValue() const { return m_passHadValue; }
    const QString& lastWriteError() const { return m_lastWriteError; }
    // Recorded lines not on disk yet, in the current file and in earlier ones.
    int unwrittenLineCount() const;

signals:
    void statusChanged(vostrand::comm::StatusPanel panel, const QString& text);
    void captionChanged(const QString& caption);
    // A data file or names file could not be written; the lines stay for the next write.
    void writeFailed(const QString& message);

private:
    void prepareFile(const std::optional<ChosenDataFile>& chosen, bool unwrittenLines);
    void recordSensor(int sensorIndex, RecordLine& line, bool& passHasValue);
    void decodeSensor(core::SensorRecord& sensor, const core::DeviceRecord* device) const;
    float evaluateFormula(int sensorIndex);
    void updateProgramState(int sensorIndex, const core::DeviceRecord& device);
    void noteValue(bool passHasValue, qint64 passDurationMs);
    void writeWhenDue();
    void beginNewFile();
    // Writes the files that hold lines to keep: earlier failed ones, and the current one while
    // files are written or once it holds lines recorded while they were.
    void writeFiles();
    bool holdsLinesToWrite() const;
    bool writeCurrentFile();
    void retryUnwrittenFiles();
    void reportWriteFailure(const DataLineWrite& written);
    void tellConsumers();

    DataFilePaths pathsFor(const QString& baseName) const;
    void updateCaption();
    void showStatus(comm::StatusPanel panel, const QString& text);
    SensorListOptions rowOptions() const;
    RecordLineFormat lineFormat() const;
    FilePeriod filePeriod() const;
    QDateTime now() const { return m_clock(); }
    QTime newFileStartTime() const;

    core::Station& m_station;
    const core::RegionalFormat m_regional;
    const PollingTexts m_texts;
    const Clock m_clock;

    QDateTime m_recordTime;
    int m_passCounter = 0;
    int m_passesThisRun = 0;
    int m_noValueCounter = 0;
    int m_writeCounter = 0;
    QDateTime m_boundary;
    // The rollover rule is that of the start: a change while polling waits for the next one.
    std::optional<FilePeriod> m_runPeriod;
    std::optional<QTime> m_runStartTime;
    // A line went into the current list in this run, so the list must reach the disk even
    // when writing is switched off meanwhile.
    bool m_linesRecorded = false;
    QString m_baseName;
    QString m_caption;
    // Fixed when the file begins, so a file stays in one month folder to its last write.
    DataFilePaths m_paths;
    QDateTime m_lastLineTime;
    DataLineList m_lines;
    // Earlier files whose last write failed: retried at every write until they are on disk.
    struct UnwrittenFile
    {
        DataLineList lines;
        DataFilePaths paths;
    };
    std::vector<UnwrittenFile> m_unwritten;
    SensorListRows m_rows;
    std::optional<FormulaBinding> m_formulas;
    QString m_lastRecordLine;
    bool m_passHadValue = false;
    QString m_lastWriteError;
    std::vector<PassConsumer*> m_consumers;
};

} // namespace vostrand::acquisition
