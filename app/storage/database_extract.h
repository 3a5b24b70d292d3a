#pragma once

#include "core/regional_format.h"
#include "storage/database_location.h"
#include "storage/database_view_rows.h"

#include <unordered_map>
#include <vector>

#include <QByteArray>
#include <QDate>
#include <QString>

namespace vostrand::storage {

// The rows of a database span as the record lines a file view is filled from: one line per
// time (rows of the same time, one per sensor, make one line), "N date time ^12.3 T SP Pw "
// with the regional date-time and decimal separator. Only the chosen rows' sensors are
// written, and of each only the chosen values; a stored value whose whole part is 32767 or
// 32766, and a value not chosen, is written "X" and so adds no point.
class DatabaseExtract
{
public:
    // What a span's read left: the lines, or why there are none.
    struct Extracted
    {
        std::vector<QByteArray> lines;
        qint64 matched = 0;
        QString error;
    };

    DatabaseExtract(const std::vector<ViewRow>& chosen, core::RegionalFormat regional);

    // The lines of a span, read in `parts` spans of equal time at once, each on a connection of
    // its own (0: as many as there are cores, at most 4); the lines are those of one read.
    static Extracted read(const DatabaseLocation& location, double from, double to,
                          const std::vector<ViewRow>& chosen, const core::RegionalFormat& regional,
                          int parts = 0);

    // One value row, in time order (DatabaseQueries::RowSink).
    void add(double time, int adress, int canal, double result, double setpoint, double power);
    // The lines so far, the last one closed, numbered from `firstNumber`.
    std::vector<QByteArray> takeLines(qint64 firstNumber = 1);

    // The values that will draw a point.
    qint64 matched() const { return m_matched; }
    qint64 rowsRead() const { return m_rowsRead; }

    // A stored value that draws no point.
    static bool isNoValue(double value);

private:
    struct Wanted
    {
        QByteArray address;
        bool value = false;
        bool setpoint = false;
        bool power = false;
    };

    void closeLine();
    void appendValue(double value, bool wanted);
    // The regional date and time of a line; the date's text is made once a day.
    void appendTime(double time);

    core::RegionalFormat m_regional;
    char m_separator;
    std::unordered_map<qint64, Wanted> m_wanted; // by adress << 32 | canal
    std::vector<QByteArray> m_lines;             // without their numbers
    QDate m_day;
    QByteArray m_dayText;
    bool m_plainDay = false; // no change of the clock near the day: its times are as stored
    QByteArray m_line;
    qsizetype m_longestLine = 0;
    double m_lineTime = 0.0;
    bool m_open = false;
    qint64 m_matched = 0;
    qint64 m_rowsRead = 0;
};

} // namespace vostrand::storage
