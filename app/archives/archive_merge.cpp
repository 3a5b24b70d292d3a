#include "archives/archive_merge.h"

#include "archives/fragment_labels.h"
#include "core/ini_document.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace vostrand::archives {

namespace {

constexpr int kDigits = 4;
// Digits the decimal expansion is taken to before it is rounded, as the other value texts do.
constexpr int kExactDigits = 17;
// The merged file is written in pieces of about this size.
constexpr qsizetype kChunk = 1 << 20;

} // namespace

ArchiveMerge::ArchiveMerge(const TextArchive& archive, MergeSettings settings)
    : m_archive(archive)
    , m_settings(std::move(settings))
    , m_address(QByteArray::number(archive.address.value_or(1)))
    , m_decimalSeparator(m_settings.regional.decimalSeparator().toLatin1())
{}

QString ArchiveMerge::addressText() const
{
    return QString::fromLatin1(m_address);
}

void ArchiveMerge::appendValue(QByteArray& out, double value, char decimalSeparator)
{
    char digits[kDigits + 1] = {'0', '0', '0', '0', 0};
    int exponent = 0;
    const bool negative = value < 0.0;
    if (value != 0.0 && std::isfinite(value)) {
        char buffer[48];
        const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::abs(value),
                                           std::chars_format::scientific, kExactDigits - 1);
        const char* e = std::find(buffer, written.ptr, 'e');
        std::from_chars(e + (e[1] == '+' ? 2 : 1), written.ptr, exponent);
        // buffer: "d.dddd...e±x"
        digits[0] = buffer[0];
        for (int i = 1; i < kDigits; ++i)
            digits[i] = buffer[i + 1];
        if (buffer[kDigits + 1] >= '5') {
            int i = kDigits - 1;
            for (; i >= 0 && digits[i] == '9'; --i)
                digits[i] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                digits[0] = '1';
                ++exponent;
            }
        }
    }
    if (negative && value != 0.0)
        out += '-';
    out += digits[0];
    out += decimalSeparator;
    out.append(digits + 1, kDigits - 1);
    out += 'E';
    out += exponent < 0 ? '-' : '+';
    char text[8];
    const auto end = std::to_chars(text, text + sizeof text, std::abs(exponent)).ptr;
    out.append(text, end - text);
}

const QByteArray& ArchiveMerge::groupMark(int channel) const
{
    // "^" + address + "." + channel + " ", made once per channel: lines repeat them.
    while (qsizetype(m_groupMarks.size()) <= channel)
        m_groupMarks.push_back('^' + m_address + '.' +
                               QByteArray::number(qsizetype(m_groupMarks.size()) + 1) + ' ');
    return m_groupMarks[std::size_t(channel)];
}

QByteArray ArchiveMerge::timeText(const QDateTime& time) const
{
    const QDate date = time.date();
    if (date != m_cachedDate) {
        m_cachedDate = date;
        m_cachedDateText = core::TextCodec::encode(m_settings.regional.formatDate(date));
    }
    return m_cachedDateText + ' ' +
           core::TextCodec::encode(m_settings.regional.formatTime(time.time()));
}

void ArchiveMerge::appendRecord(QByteArray& out, const ArchiveFragment& fragment, qint64 record,
                                qint64 number) const
{
    out += QByteArray::number(number);
    out += ' ';
    out += timeText(fragment.recordTime(record));
    out += ' ';
    const int channels = *fragment.channels;
    const int values = fragment.valuesPerChannel();
    for (int channel = 0; channel < channels; ++channel) {
        out += groupMark(channel);
        for (int kind = 0; kind < values; ++kind) {
            const auto value = fragment.value(record, channel, kind, m_settings.serviceZone);
            if (value)
                appendValue(out, *value, m_decimalSeparator);
            else
                out += 'X';
            out += ' ';
        }
    }
}

std::vector<QByteArray> ArchiveMerge::fragmentLines(const ArchiveFragment& fragment) const
{
    std::vector<QByteArray> lines;
    if (fragment.failedParameter())
        return lines;
    const qint64 records = fragment.recordCount().value_or(0);
    lines.reserve(std::size_t(records));
    for (qint64 record = 0; record < records; ++record) {
        QByteArray line;
        appendRecord(line, fragment, record, record + 1);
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
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        outcome.file = core::FileResult::failure(path, file.errorString());
        return outcome;
    }
    core::IniDocument labels;
    const QString series = QStringLiteral("Series0");
    qint64 totalRecords = 0;
    for (const int index : marked)
        totalRecords += m_archive.fragments[std::size_t(index)].recordCount().value_or(0);
    qint64 done = 0;
    int lastPercent = -1;
    QByteArray buffer;
    buffer.reserve(kChunk + 4096);
    for (std::size_t k = 0; k < marked.size(); ++k) {
        const ArchiveFragment& fragment = m_archive.fragments[std::size_t(marked[k])];
        const QString labelIndex = QStringLiteral("LabelInd%1").arg(k);
        const QString labelText = QStringLiteral("LabelTxt%1").arg(k);
        if (const auto failed = fragment.failedParameter()) {
            outcome.skipped << skipMessage(fragment, *failed, m_settings.texts);
            // A skipped fragment's event would stand on another fragment's record.
            labels.set(series, labelIndex, QStringLiteral("0"));
            labels.set(series, labelText, QString());
            continue;
        }
        const qint64 firstLine = outcome.lines;
        const qint64 records = fragment.recordCount().value_or(0);
        for (qint64 record = 0; record < records; ++record) {
            if (stop.stop_requested()) {
                outcome.stopped = true;
                file.cancelWriting();
                outcome.file = core::FileResult::failure(path, QStringLiteral("stopped"));
                return outcome;
            }
            if (interval && !interval->contains(fragment.recordTime(record)))
                continue;
            appendRecord(buffer, fragment, record, ++outcome.lines);
            buffer += "\r\n";
            if (buffer.size() >= kChunk) {
                file.write(buffer);
                buffer.clear();
            }
            const int percent = int(++done * 100 / std::max<qint64>(totalRecords, 1));
            if (progress && percent != lastPercent) {
                lastPercent = percent;
                progress(percent);
            }
        }
        const QString label = eventLabel(fragment, m_settings.texts);
        const bool labelled = !label.isEmpty() && outcome.lines > firstLine;
        labels.set(series, labelIndex, QString::number(labelled ? 1 + firstLine : 0));
        labels.set(series, labelText, labelled ? label : QString());
    }
    file.write(buffer);
    if (!file.commit()) {
        outcome.file = core::FileResult::failure(path, file.errorString());
        return outcome;
    }
    outcome.file = core::FileResult::success(path);
    if (m_settings.writeLabels) {
        labels.set(series, QStringLiteral("LCount"), QString::number(marked.size()));
        outcome.labels = labels.write(labelsPath(path));
    }
    return outcome;
}

QString ArchiveMerge::mergedPath(const QString& dataFolder, const QString& archiveName)
{
    const QString base = QFileInfo(archiveName).completeBaseName();
    return QDir(dataFolder).filePath(QStringLiteral("Archives/") + base + QStringLiteral(".vst"));
}

QString ArchiveMerge::labelsPath(const QString& mergedPath)
{
    const QFileInfo info(mergedPath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".lab"));
}

} // namespace vostrand::archives
