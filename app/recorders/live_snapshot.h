#pragma once

#include "core/regional_format.h"
#include "core/text_codec.h"
#include "recorders/recorder_fill.h"
#include "recorders/recorder_row.h"

#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace vostrand::recorders {

// The data file a live recorder leaves of itself when it closes and at a data-file rollover:
// ⟨caption⟩ ⟨current data file's name⟩.vst beside the current data file, holding only the
// recorder's sensors. Its view companion has the same name with ".ini"; opening the file
// shows the recorder as it was.
class LiveSnapshot
{
public:
    // The folder and name without extension: the caption made safe for a file name, a blank,
    // and the data file's name without its extension, in the data file's folder.
    static QString basePath(const QString& caption, const QString& dataFile);
    // Each address once, in row order (a sensor's rows stand together).
    static std::vector<QByteArray> addresses(const std::vector<RecorderRow>& rows);

    explicit LiveSnapshot(const core::RegionalFormat& regional);

    // Line `number`: the number, the source line's date and time, then per address
    // " ^" + address + " " + T + " " + SP + " " + Pw, the values as the source line has them
    // (empty where it has none).
    QByteArray line(qint64 number, QByteArrayView source,
                    const std::vector<QByteArray>& addresses) const;
    // Every source line made into a snapshot line, written atomically to `fileName`.
    core::FileResult write(const QString& fileName, const DataLines& source,
                           const std::vector<QByteArray>& addresses) const;

private:
    int m_dateTimeTokens;
};

} // namespace vostrand::recorders
