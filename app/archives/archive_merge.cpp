/*
 * Turns the fragments of a text archive into merged lines: one line per record with its number,
 * its time and, for each channel, a group mark followed by the text of each of its values.
 * appendRecord writes one line in place and is shared by fragmentLines, which numbers a single
 * fragment's records, and by write, which streams the marked fragments through a BlockWriter into
 * a QSaveFile, can clip them to an interval, and collects one event label per fragment for a
 * labels file. The group marks are cached in a member that the const methods grow.
 */
#include "archives/archive_merge.h"

#include "archives/block_writer.h"
#include "archives/fragment_labels.h"
#include "core/ini_document.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace vostrand::archives {

namespace {

// The merged file is written in pieces of about this size.
constexpr qsizetype kChunk = 1 << 22;
// The line number and the blank after it.
constexpr qsizetype kNumberRoom = 21;
// A value's text, whole-array copy included, and the blank after it.
constexpr qsizetype kValueRoom = sizeof(WordTexts::Text::text) + 1;

} // namespace

// A missing address is written as 1, and the decimal separator is kept as a single Latin-1 byte
// for the value texts.
ArchiveMerge::ArchiveMerge(const TextArchive& archive, MergeSettings settings)
    : m_archive(archive)
    , m_settings(std::move(settings))
    , m_address(QByteArray::number(archive.address.value_or(1)))
    , m_decimalSeparator(m_settings.regional.decimalSeparator().toLatin1())
    , m_timeText(m_settings.regional)
    , m_wordTexts(m_settings.serviceZone, m_decimalSeparator)
{}

QString ArchiveMerge::addressText() const
{
    return QString::fromLatin1(m_address);
}

// Channels are numbered from 1 in the mark, so address 5, channel 0 gives "^5.1 ". appendRecord
// indexes the cache directly, so textsOf must have grown it first.
const QByteArray& ArchiveMerge::groupMark(int channel) const
{
    // "^" + address + "." + channel + " ", made once per channel: lines repeat them.
    while (qsizetype(m_groupMarks.size()) <= channel)
        m_groupMarks.push_back('^' + m_address + '.' +
                               QByteArray::number(qsizetype(m_groupMarks.size()) + 1) + ' ');
    return m_groupMarks[std::size_t(channel)];
}

std::vector<WordTexts::Table*> ArchiveMerge::textsOf(const ArchiveFragment& fragment) const
{
    const int channels = *fragment.channels;
    const int values = fragment.valuesPerChannel();
    // One slot per word of a record in the same kind-major order; a channel without a descriptor
    // keeps null, which appendRecord writes as "X".
    std::vector<WordTexts::Table*> texts(std::size_t(channels * values), nullptr);
    for (int kind = 0; kind < values; ++kind) {
        for (int channel = 0; channel < channels; ++channel) {
            // Called only to build the channel's mark before appendRecord needs it.
            groupMark(channel);
            if (channel < qsizetype(fragment.descriptors.size()))
                texts[std::size_t(kind * channels + channel)] =
                    &m_wordTexts.table(kind, fragment.descriptors[std::size_t(channel)]);
        }
    }
    return texts;
}

void ArchiveMerge::appendRecord(QByteArray& out, const ArchiveFragment& fragment,
                                const std::vector<WordTexts::Table*>& texts, qint64 record,
                                qint64 number, QByteArrayView lineEnd) const
{
    const int channels = *fragment.channels;
    const int values = fragment.valuesPerChannel();
    const QByteArrayView time =
        m_timeText.text(fragment.start->toSecsSinceEpoch() + record * *fragment.stepSeconds);
    // An upper bound on the line: up to 20 digits and a blank for the number, the time and its
    // blank, the line end, and per channel its mark plus a full text array and blank per value.
    qsizetype room = kNumberRoom + time.size() + 1 + lineEnd.size();
    for (int channel = 0; channel < channels; ++channel)
        room += m_groupMarks[std::size_t(channel)].size() + values * kValueRoom;
    // The line is written in place: the buffer holds its room already.
    const qsizetype used = out.size();
    // The buffer is grown to the bound and written through a raw pointer; the truncate at the end
    // trims it to the bytes written.
    out.resize(used + room);
    char* at = std::to_chars(out.data() + used, out.data() + out.size(), number).ptr;
    *at++ = ' ';
    at = std::copy(time.begin(), time.end(), at);
    *at++ = ' ';
    // Points at the first hex digit of the record; recordCount guarantees the whole record lies
    // inside the data.
    const char* words =
        fragment.data.constData() + record * *fragment.recordSize * ArchiveFragment::kHexPerWord;
    for (int channel = 0; channel < channels; ++channel) {
        const QByteArray& mark = m_groupMarks[std::size_t(channel)];
        at = std::copy(mark.begin(), mark.end(), at);
        for (int kind = 0; kind < values; ++kind) {
            const int index = kind * channels + channel;
            const auto word = ArchiveFragment::wordOf(words + index * ArchiveFragment::kHexPerWord);
            WordTexts::Table* table = texts[std::size_t(index)];
            // A word that is not hex, or a channel without a table, is written as "X".
            if (word && table) {
                const WordTexts::Text& text = table->text(*word);
                // The whole array is copied and only `length` bytes are kept; the rest is
                // overwritten by the next write or cut by the final truncate.
                std::memcpy(at, text.text, sizeof text.text);
                at += text.length;
            } else {
                *at++ = 'X';
            }
            *at++ = ' ';
        }
    }
    at = std::copy(lineEnd.begin(), lineEnd.end(), at);
    out.truncate(at - out.constData());
}

std::vector<QByteArray> ArchiveMerge::fragmentLines(const ArchiveFragment& fragment) const
{
    std::vector<QByteArray> lines;
    // A fragment that cannot be read gives no lines at all.
    if (fragment.failedParameter())
        return lines;
    const qint64 records = fragment.recordCount().value_or(0);
    lines.reserve(std::size_t(records));
    const auto texts = textsOf(fragment);
    for (qint64 record = 0; record < records; ++record) {
        QByteArray line;
        // Lines are numbered from 1 within the fragment and carry no line end.
        appendRecord(line, fragment, texts, record, record + 1, {});
        lines.push_back(std::move(line));
    }
    return lines;
}

ArchiveMerge::Outcome ArchiveMerge::write(const QString& path, const std::vector<int>& marked,
                                          const std::optional<RecordInterval>& interval,
                                          const Progress& progress,
                                          const std::stop_token& stop) const
{
    Outcome outcome;
    // A folder that cannot be made shows up as the open failure below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        outcome.file = core::FileResult::failure(path, file.errorString());
        return outcome;
    }
    core::IniDocument labels;
    const QString series = QStringLiteral("Series0");
    qint64 totalRecords = 0;
    // The percent is taken over every record of the marked fragments.
    for (const int index : marked)
        totalRecords += m_archive.fragments[std::size_t(index)].recordCount().value_or(0);
    qint64 done = 0;
    int lastPercent = -1;
    QByteArray buffer;
    buffer.reserve(kChunk);
    BlockWriter writer(file);
    for (std::size_t k = 0; k < marked.size(); ++k) {
        const ArchiveFragment& fragment = m_archive.fragments[std::size_t(marked[k])];
        const QString labelIndex = QStringLiteral("LabelInd%1").arg(k);
        const QString labelText = QStringLiteral("LabelTxt%1").arg(k);
        // A skipped fragment gets a message, and its label slots are still written, cleared, so
        // that the numbering of LabelInd and LabelTxt keeps following `marked`.
        if (const auto failed = fragment.failedParameter()) {
            outcome.skipped << skipMessage(fragment, *failed, m_settings.texts);
            // A skipped fragment's event would stand on another fragment's record.
            labels.set(series, labelIndex, QStringLiteral("0"));
            labels.set(series, labelText, QString());
            continue;
        }
        const qint64 firstLine = outcome.lines;
        const qint64 records = fragment.recordCount().value_or(0);
        const auto texts = textsOf(fragment);
        for (qint64 record = 0; record < records; ++record) {
            // Checked before each record; cancelWriting drops the temporary file, so an existing
            // file at `path` stays as it was.
            if (stop.stop_requested()) {
                outcome.stopped = true;
                writer.finish();
                file.cancelWriting();
                outcome.file = core::FileResult::failure(path, QStringLiteral("stopped"));
                return outcome;
            }
            // Records outside the interval take no line number, so numbering runs without gaps
            // across fragments.
            if (interval && !interval->contains(fragment.recordTime(record)))
                continue;
            appendRecord(buffer, fragment, texts, record, ++outcome.lines, "\r\n");
            // The buffer is handed to the writer once it passes half of kChunk.
            if (buffer.size() >= kChunk / 2)
                writer.write(buffer);
            // The max with 1 guards against zero records, and progress is called only when the
            // whole percent changes, so at most about a hundred times.
            const int percent = int(++done * 100 / std::max<qint64>(totalRecords, 1));
            if (progress && percent != lastPercent) {
                lastPercent = percent;
                progress(percent);
            }
        }
        const QString label = eventLabel(fragment, m_settings.texts);
        // The label goes on the fragment's first written line, counted from 1; a fragment with no
        // line written or no label gets 0.
        const bool labelled = !label.isEmpty() && outcome.lines > firstLine;
        labels.set(series, labelIndex, QString::number(labelled ? 1 + firstLine : 0));
        labels.set(series, labelText, labelled ? label : QString());
    }
    writer.write(buffer);
    writer.finish();
    // If the commit fails, no labels are written and the failure is returned.
    if (!file.commit()) {
        outcome.file = core::FileResult::failure(path, file.errorString());
        return outcome;
    }
    outcome.file = core::FileResult::success(path);
    // LCount counts every marked fragment, skipped ones included, matching the slots written
    // above; the labels file is written only after a successful commit.
    if (m_settings.writeLabels) {
        labels.set(series, QStringLiteral("LCount"), QString::number(marked.size()));
        outcome.labels = labels.write(labelsPath(path));
    }
    return outcome;
}

QString ArchiveMerge::mergedPath(const QString& dataFolder, const QString& archiveName)
{
    // completeBaseName drops only the last suffix, so "Ar_adr_5_X 01.03.26 10_00.vsa" keeps its
    // dots and becomes "Archives/Ar_adr_5_X 01.03.26 10_00.vst".
    const QString base = QFileInfo(archiveName).completeBaseName();
    return QDir(dataFolder).filePath(QStringLiteral("Archives/") + base + QStringLiteral(".vst"));
}

QString ArchiveMerge::labelsPath(const QString& mergedPath)
{
    const QFileInfo info(mergedPath);
    // The labels file sits beside the merged file with the same base name and ".lab".
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".lab"));
}

} // namespace vostrand::archives
