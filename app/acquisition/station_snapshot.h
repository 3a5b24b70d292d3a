#pragma once

#include "acquisition/sensor_row.h"
#include "core/device_table.h"
#include "core/sensor_table.h"
#include "core/settings.h"
#include "core/text_codec.h"

#include <memory>
#include <vector>

#include <QDateTime>
#include <QMetaType>
#include <QString>

namespace vostrand::acquisition {

enum class PollingState
{
    Stopped,
    Polling,
    Stopping, // the pass in flight ends, then the last write
};

// What the main window's caption tells of recording: whether record lines go to a data
// file, and that file's base name.
struct FileCaption
{
    bool writing = false;
    QString baseName;

    bool operator==(const FileCaption&) const = default;
};

// The status bar's panels as the cycle last set them, and the caption's state.
struct StatusTexts
{
    QString messages;
    QString records;
    QString activity;
    FileCaption caption;

    bool operator==(const StatusTexts&) const = default;
};

// One consistent state of the station, published after every pass and every stop. Readers
// (window, headless table, data server) never see the tables while a pass changes them.
struct StationSnapshot
{
    core::DeviceTable devices;
    core::SensorTable sensors;
    core::Settings settings{QString()};
    std::vector<SensorRow> rows; // parallel to sensors
    QString lastRecordLine;      // empty until a pass has recorded
    bool passHadValue = false;
    QDateTime passTime;
    qint64 passDurationMs = 0;
    int passCounter = 0;
    int dataLineCount = 0;
    QString dataFile;  // the current ".vst", absolute
    QString namesFile; // its ".nm"
    QString lastWriteError;
    // The file and the reason while recorded lines cannot be written; ok once a write succeeds.
    core::FileResult writeFailure;
    int unwrittenLines = 0; // recorded lines not on disk yet
    PollingState state = PollingState::Stopped;
    int timerIntervalMs = 0; // of the polling timer; the period setting until it is armed
    StatusTexts status;
};

using SnapshotPtr = std::shared_ptr<const StationSnapshot>;

} // namespace vostrand::acquisition

Q_DECLARE_METATYPE(vostrand::acquisition::SnapshotPtr)
Q_DECLARE_METATYPE(vostrand::acquisition::FileCaption)
