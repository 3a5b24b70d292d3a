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

    RecordLineParser(const std::vector<Target>& rows, core::RegionalFormat regional);

    int rowCount() const { return m_rowCount; }

    // The record time as a day number; null when it does not convert.
    std::optional<double> time(QByteArrayView line) const;
    // A spectrum line's X: the number in the 9 characters after the first blank.
    std::optional<double> spectrumX(QByteArrayView line) const;
    // Each row's value into `out` (rowCount() entries): a number or SeriesColumn::noPoint().
    void values(QByteArrayView line, std::span<float> out) const;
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

    acquisition::DataLineReader m_reader;
    char m_decimalSeparator;
    int m_rowCount;
    std::vector<std::string> m_addresses;
    std::unordered_map<std::string_view, std::vector<Slot>> m_slots;
};

} // namespace vostrand::recorders
