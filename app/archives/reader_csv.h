#pragma once

#include "core/text_codec.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace vostrand::archives {

// The hardware reader's own CSV table turned into a data table file: each line
// "date;time;v1;v2;..." becomes "⟨n⟩ date time ^1.1 v1 ^1.2 v2 ... " (device address 1),
// values copied as they are. The file's lines are its own, so what would break a record line
// is mended: a byte-order mark and empty lines are dropped, quotes around a field go (a
// quoted field may hold ';'), blanks and '^' inside a field become '_', and a line without
// a date, a time and one value is left out and counted.
class ReaderCsv
{
public:
    struct Converted
    {
        QStringList lines;
        int leftOut = 0; // lines with fewer than three fields
    };

    static Converted convert(QByteArrayView bytes);
    // ⟨file without extension⟩.vst beside the CSV file.
    static QString dataFilePath(const QString& csvPath);
    // Splits at ';' outside double quotes; quotes are removed, fields trimmed.
    static QStringList fields(QStringView line);
};

} // namespace vostrand::archives
