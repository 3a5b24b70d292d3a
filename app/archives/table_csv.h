#pragma once

#include "core/regional_format.h"
#include "core/text_codec.h"
#include "core/text_table.h"
#include "recorders/recorder_fill.h"
#include "recorders/recorder_row.h"

#include <optional>
#include <stop_token>
#include <vector>

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace vostrand::archives {

// What the settings say about "Таблица" CSV files.
struct TableCsvOptions
{
    bool writeDataFile = false;          // "из csv создавать vst файл"
    QString year = QStringLiteral("11"); // "год в csv файлах": for dates written without one
    int serviceZone = 32000;             // values at or above it are "X" in the data file
};

// A "Таблица" CSV file read for a file view: "time;v1;v2;..." per line. The device address is
// the last two characters of the file's folder name, or characters 2..3 of a first line that
// starts with '>' (a header). The field count is taken from the third line; only lines with
// that many fields and a time that converts give records, and records whose time is less
// than 0.1 s after the previous one are spread 0.1 s apart. Values accept '.' and ',' as the
// decimal separator; a value that does not convert is no value.
class TableCsv
{
public:
    // More value fields than this are not a table anybody reads: the file is refused.
    static constexpr int kMaxFields = 256;

    struct Table
    {
        QString address;      // "05", or "A?" when the folder's name does not end in a number
        int fields = 0;       // value fields per line (s - 1)
        qint64 dataLines = 0; // lines after the header, empty ones not counted
        qint64 records = 0;   // lines that gave a record
        double firstTime = 0; // of the first record, a day number; 0 without records
        // Record lines for the file view: "⟨n⟩ ⟨date⟩ ⟨time with tenths⟩ ^⟨address⟩.⟨p⟩ ⟨value⟩".
        recorders::DataLines lines;
        // The data file to save beside the CSV file when asked for; its first line is the
        // header.
        QStringList dataFileLines;
    };

    // A file read for its view, and the data file written beside it when asked for.
    struct Opened
    {
        std::optional<Table> table;
        QString error; // not empty: no view, the user is told this
        std::optional<core::FileResult> dataFile;
    };

    // Reads and parses `path`; a file that is no such table gives the message
    // "Ошибочный формат файла ⟨file⟩" with the hint to choose the hardware reader's type.
    static Opened open(const QString& path, const TableCsvOptions& options,
                       const core::RegionalFormat& regional, const core::TextTable& texts,
                       const std::stop_token& stop = {});
    // Null when the bytes are not such a table (or `stop` was requested).
    static std::optional<Table> read(QByteArrayView bytes, const QString& folderName,
                                     const TableCsvOptions& options,
                                     const core::RegionalFormat& regional,
                                     const std::stop_token& stop = {});

    // Rows of the view: "Датчик p" per value field, address ⟨address⟩.⟨p⟩, checked.
    static std::vector<recorders::RecorderRow> rows(const Table& table, const QString& sensorWord);
    // Characters 3..5 of the CSV file's name + ".vst", in the CSV file's folder (the whole
    // name when it is shorter).
    static QString dataFilePath(const QString& csvPath);
    // A CSV date-time: "d.m[.y] h:m[:s]" in either order; a date without a year takes `year`
    // (two digits mean 20yy). Null when it does not convert.
    static std::optional<double> parseTime(QStringView field, const QString& year);
    // '.' or ',' as the decimal separator; null when it does not convert to a finite number.
    static std::optional<double> parseValue(QStringView field);
};

} // namespace vostrand::archives
