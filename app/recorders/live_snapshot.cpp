/*
 * Writes the snapshot data file of a live recorder. Each source data line is rewritten to keep
 * only a new number, the date and time, and the groups of the recorder's own addresses. groupsOf
 * splits a line at its '^' marks into an address and up to three value tokens, and line rebuilds
 * the output per address in the given order. write runs line over every source line into a
 * QSaveFile, so the file appears whole or not at all. The number of date-time tokens is fixed at
 * construction from the data line reader for the regional format.
 */
#include "recorders/live_snapshot.h"

#include "acquisition/data_line_reader.h"
#include "core/file_name_sanitizer.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace vostrand::recorders {

namespace {

constexpr char kBlank = ' ';
constexpr char kGroupMark = '^';
// A value token longer than this is written as "X".
constexpr std::size_t kMaxValueLength = 20;

// The view shares the bytes it is given and stays valid only while they do.
std::string_view viewOf(QByteArrayView bytes)
{
    return {bytes.data(), static_cast<std::size_t>(bytes.size())};
}

using Values = std::array<std::string_view, 3>;

// Each group's value texts by address; the first group of an address counts.
std::unordered_map<std::string_view, Values> groupsOf(std::string_view line)
{
    // Example: "... ^10.2 21.5 20.0 35 ^10.3 19.0" gives 10.2 → (21.5, 20.0, 35) and 10.3 → (19.0,
    // empty, empty); keys and values point into `line`.
    std::unordered_map<std::string_view, Values> groups;
    std::size_t at = line.find(kGroupMark);
    while (at != std::string_view::npos) {
        const std::size_t next = line.find(kGroupMark, at + 1);
        const std::string_view group =
            line.substr(at + 1, (next == std::string_view::npos ? line.size() : next) - at - 1);
        std::size_t position = 0;
        // The address is the group's text up to its first blank; a group with no blank is all
        // address and no values.
        std::size_t addressEnd = group.find(kBlank);
        if (addressEnd == std::string_view::npos)
            addressEnd = group.size();
        Values values;
        position = addressEnd;
        for (std::size_t v = 0; v < values.size(); ++v) {
            // Runs of blanks between tokens are skipped; tokens that are missing stay empty views.
            position = group.find_first_not_of(kBlank, position);
            if (position == std::string_view::npos)
                break;
            std::size_t end = group.find(kBlank, position);
            if (end == std::string_view::npos)
                end = group.size();
            const std::string_view token = group.substr(position, end - position);
            values[v] = token.size() > kMaxValueLength ? std::string_view("X") : token;
            position = end;
        }
        // try_emplace keeps the first group of an address that appears more than once.
        groups.try_emplace(group.substr(0, addressEnd), values);
        at = next;
    }
    return groups;
}

} // namespace

QString LiveSnapshot::basePath(const QString& caption, const QString& dataFile)
{
    const QFileInfo info(dataFile);
    return QDir(info.path())
        .filePath(core::FileNameSanitizer::sanitize(caption) + QLatin1Char(' ') +
                  info.completeBaseName());
}

std::vector<QByteArray> LiveSnapshot::addresses(const std::vector<RecorderRow>& rows)
{
    std::vector<QByteArray> found;
    for (const RecorderRow& row : rows) {
        // A linear search keeps each address's first-seen order.
        const QByteArray address = core::TextCodec::encode(row.address);
        if (std::find(found.begin(), found.end(), address) == found.end())
            found.push_back(address);
    }
    return found;
}

LiveSnapshot::LiveSnapshot(const core::RegionalFormat& regional)
    : m_dateTimeTokens(acquisition::DataLineReader(regional).dateTimeTokenCount())
{}

QByteArray LiveSnapshot::line(qint64 number, QByteArrayView source,
                              const std::vector<QByteArray>& addresses) const
{
    const std::string_view text = viewOf(source);
    // The date and time: the tokens after the first blank.
    std::string_view dateTime;
    // The first token is skipped, and the next m_dateTimeTokens tokens are taken: with 2, "17 D T
    // ^10.2 ..." gives "D T". A line with fewer tokens runs to its end.
    if (const std::size_t first = text.find(kBlank); first != std::string_view::npos) {
        std::size_t end = first;
        for (int t = 0; t < m_dateTimeTokens && end != std::string_view::npos; ++t)
            end = text.find(kBlank, end + 1);
        const std::size_t stop = end == std::string_view::npos ? text.size() : end;
        dateTime = text.substr(first + 1, stop - first - 1);
        // When the groups begin before the expected tokens end, the date-time is cut at the first
        // '^'.
        if (const std::size_t mark = dateTime.find(kGroupMark); mark != std::string_view::npos)
            dateTime = dateTime.substr(0, mark);
    }
    const auto groups = groupsOf(text);
    // The output starts with the new line number, not the source's first token.
    QByteArray made = QByteArray::number(number);
    made += kBlank;
    made.append(dateTime.data(), static_cast<qsizetype>(dateTime.size()));
    for (const QByteArray& address : addresses) {
        made += " ^";
        made += address;
        const auto found = groups.find(viewOf(address));
        // Every address gets exactly three blank-led slots, empty when the source line lacks that
        // address, so an absent sensor still writes "^10.3" followed by three blanks.
        for (std::size_t v = 0; v < 3; ++v) {
            made += kBlank;
            if (found != groups.end())
                made.append(found->second[v].data(),
                            static_cast<qsizetype>(found->second[v].size()));
        }
    }
    return made;
}

core::FileResult LiveSnapshot::write(const QString& fileName, const DataLines& source,
                                     const std::vector<QByteArray>& addresses) const
{
    QSaveFile file(fileName);
    // On any failure the QSaveFile is dropped without committing, so an existing file of that name
    // is left as it was.
    if (!file.open(QIODevice::WriteOnly))
        return core::FileResult::failure(fileName, file.errorString());
    // Lines are numbered from 1 in source order.
    qint64 number = 0;
    for (const QByteArray& sourceLine : source) {
        QByteArray made = line(++number, sourceLine, addresses);
        // Each line ends in CR LF.
        made += "\r\n";
        if (file.write(made) != made.size()) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return core::FileResult::failure(fileName, reason);
        }
    }
    if (!file.commit())
        return core::FileResult::failure(fileName, file.errorString());
    return core::FileResult::success(fileName);
}

} // namespace vostrand::recorders
