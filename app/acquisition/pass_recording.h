#pragma once

#include "acquisition/data_file_naming.h"
#include "acquisition/data_file_writer.h"
#include "acquisition/data_line_list.h"
#include "acquisition/formula_channels.h"
#include "acquisition/pass_outcome.h"
#include "acquisition/record_line.h"
#include "acquisition/sensor_list_rows.h"
#include "acquisition/station_snapshot.h"
#include "comm/bus.h"
#include "core/regional_format.h"
#include "core/station.h"
#include "core/text_table.h"

#include <functional>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QObject>
#include <QString>

namespace vostrand::acquisition {

class PassConsumer;

// The recording side of the cycle. After each pass it has the replies decoded into the
// sensor records and the formula channels evaluated, refreshes the rows and the program
// marks, makes the record line and hands it to the data file writer, and tells those that
// keep passes elsewhere (the database) of every recorded pass.
class PassRecording : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    static constexpr int kPassCounterWrap = 60480;

    struct Dependencies
    {
        core::Station& station;
        core::RegionalFormat regional;
        core::TextTable texts; // the language of the status texts
        Clock clock;
    };

    explicit PassRecording(Dependencies dependencies, QObject* parent = nullptr);
    ~PassRecording() override;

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

    const DataFileWriter& files() const { return m_files; }
    const DataLineList& dataLines() const { return m_files.dataLines(); }
    const SensorListRows& rows() const { return m_rows; }
    const DataFilePaths& currentPaths() const { return m_files.currentPaths(); }
    const QString& baseName() const { return m_files.baseName(); }
    const FileCaption& caption() const { return m_caption; }
    QDateTime fileBoundary() const { return m_files.fileBoundary(); }
    QDateTime recordTime() const { return m_recordTime; }
    QDateTime lastLineTime() const { return m_files.lastLineTime(); }
    int passCounter() const { return m_passCounter; }
    int writeCounter() const { return m_files.writeCounter(); }
    int noValueCounter() const { return m_noValueCounter; }
    const QString& lastRecordLine() const { return m_lastRecordLine; }
    bool passHadValue() const { return m_passHadValue; }
    const QString& lastWriteError() const { return m_files.lastWriteError(); }
    const core::FileResult& lastWriteFailure() const { return m_files.lastWriteFailure(); }
    int unwrittenLineCount() const { return m_files.unwrittenLineCount(); }

signals:
    void statusChanged(vostrand::core::StatusKind kind, const QString& text);
    void captionChanged(const vostrand::acquisition::FileCaption& caption);
    // A data file or names file could not be written; the lines stay for the next write.
    void writeFailed(const QString& message);

private:
    void recordSensor(int sensorIndex, RecordLine& line, bool& passHasValue);
    void noteValue(bool passHasValue, qint64 passDurationMs);
    void tellConsumers();

    void updateCaption();
    void showStatus(core::StatusKind kind, const QString& text);
    SensorListOptions rowOptions() const;
    RecordLineFormat lineFormat() const;

    core::Station& m_station;
    const core::RegionalFormat m_regional;
    const core::TextTable m_texts;

    DataFileWriter m_files;
    FormulaChannels m_formulas;
    QDateTime m_recordTime;
    int m_passCounter = 0;
    int m_passesThisRun = 0;
    int m_noValueCounter = 0;
    FileCaption m_caption;
    SensorListRows m_rows;
    QString m_lastRecordLine;
    bool m_passHadValue = false;
    std::vector<PassConsumer*> m_consumers;
};

} // namespace vostrand::acquisition
