#pragma once

#include "acquisition/data_line_reader.h"
#include "core/regional_format.h"
#include "recorders/recorder_row.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace vostrand::recorders {

// Reads record lines (Windows-1251 bytes, as the data-line lists keep them) for a fixed set of
// recorder rows: one pass over a line finds every row's value, however many rows there are.
// The reading rules are those of the data-line reader: the group "^" + address, at most three
// values (T, SP, Pw) before the next "^", 'X' or anything not a regional number is no value,
// and so are 32767, infinities and tokens longer than 20 characters.
class RecordLineParser
{
public:
    struct Target
    {
        QString address;
        SignalKind kind = SignalKind::Measured;
    };

    // What one reading thread keeps from line to line: the day of the last date read, and
    // which address each group of the last line had (lines of a file mostly repeat both).
    struct Cursor
    {
        QByteArray dateText;
        double day = 0.0;
        bool dateKnown = false;
        std::vector<int> order; // address index of each group of the last line; -1 unknown
        std::vector<int> nextOrder;
        std::vector<quint32> seen; // per address: the line that had it last
        quint32 stamp = 0;
    };

    RecordLineParser(const std::vector<Target>& rows, core::RegionalFormat regional);

    int rowCount() const { return m_rowCount; }

    // The record time as a day number; null when it does not convert.
    std::optional<double> time(QByteArrayView line) const;
    std::optional<double> time(QByteArrayView line, Cursor& cursor) const;
    // A spectrum line's X: the number in the 9 characters after the first blank.
    std::optional<double> spectrumX(QByteArrayView line) const;
    // Each row's value into `out` (rowCount() entries): a number or SeriesColumn::noPoint().
    void values(QByteArrayView line, std::span<float> out) const;
    void values(QByteArrayView line, std::span<float> out, Cursor& cursor) const;
    // The text after "eventtext=", when the line carries one.
    static std::optional<QString> eventText(QByteArrayView line);
    // Whether a first line marks a spectrum file.
    static bool isSpectrumHeader(QByteArrayView line);

    // A value token as a number; null for 'X', no regional number, 32767 or not finite.
    std::optional<float> value(std::string_view token) const;

private:
    struct Slot
    {
        int row;
        int token; // 0 T, 1 SP, 2 Pw
    };

    // A value token from its first character to the next blank or the end of the line; the
    // usual "-123,4" is read by integer arithmetic (rounded as the full reading rounds).
    // Trivial, so that a line's tokens need no clearing: scanToken sets every field.
    struct ScannedToken
    {
        const char* data;
        std::size_t size;
        float number; // when simple and valid
        bool simple;  // of the usual form, read already
        bool valid;   // when simple: a value, not a marker

        std::string_view text() const { return {data, size}; }
        std::optional<float> value() const
        {
            return valid ? std::optional<float>(number) : std::nullopt;
        }
    };

    std::optional<double> slowTime(QByteArrayView line) const;
    void scanToken(const char* from, const char* end, ScannedToken& token) const;
    // The usual "d.m.yyyy h:mm:ss" without a look at the calendar; null when the line is not
    // of that simple form (the full reading decides then).
    std::optional<double> quickTime(QByteArrayView line, Cursor& cursor) const;
    int addressIndex(std::string_view address, std::size_t group, const Cursor& cursor) const;

    acquisition::DataLineReader m_reader;
    char m_decimalSeparator;
    char m_timeSeparator;
    bool m_quickTime;
    int m_rowCount;
    std::vector<std::string> m_addresses;   // each address once
    std::vector<std::vector<Slot>> m_slots; // by address index
    std::unordered_map<std::string_view, int> m_indexOf;
};

} // namespace vostrand::recorders
