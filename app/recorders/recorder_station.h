#pragma once

#include "core/setting_key.h"
#include "core/text_codec.h"
#include "recorders/recorder_fill.h"

#include <functional>
#include <memory>

#include <QString>
#include <QVariant>

namespace vostrand::recorders {

// What the recorder windows ask of the station besides the snapshots they are fed: the
// current data-line list for their fills, and the edits they make to the tables.
class RecorderStation
{
public:
    using LinesReady = std::function<void(std::shared_ptr<const DataLines> lines)>;

    virtual ~RecorderStation() = default;

    // The current data-line list, handed to `ready` later on the caller's thread.
    virtual void readDataLines(LinesReady ready) = 0;
    // Every sensor with this address takes the name, and the device list is stored.
    virtual void renameSensor(const QString& address, const QString& name) = 0;
    // The setting "Интервал оси времени новых окон (час)".
    virtual void setTimeAxisHours(int hours) = 0;
    // Any other setting the windows keep (the folder of the last opened data file).
    virtual void setSetting(core::SettingKey key, const QVariant& value)
    {
        Q_UNUSED(key);
        Q_UNUSED(value);
    }

    // Writes a file from the current data-line list where the list lives (a live recorder's
    // snapshot), between two passes; `done` gets the outcome on the caller's thread. By
    // default the lines are read first and the file is written on the caller's thread.
    using LinesWrite = std::function<core::FileResult(const DataLines& lines)>;
    using WriteDone = std::function<void(const core::FileResult& result)>;
    virtual void writeWithDataLines(LinesWrite write, WriteDone done)
    {
        readDataLines([write = std::move(write),
                       done = std::move(done)](std::shared_ptr<const DataLines> lines) {
            const core::FileResult result = write(lines ? *lines : DataLines());
            if (done)
                done(result);
        });
    }
};

} // namespace vostrand::recorders
