#pragma once

#include "archives/record_time_text.h"
#include "archives/text_archive.h"
#include "archives/word_texts.h"
#include "core/regional_format.h"
#include "core/text_codec.h"
#include "core/text_table.h"

#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vostrand::archives {

// What the settings decide about a merge.
struct MergeSettings
{
    core::RegionalFormat regional = core::RegionalFormat::russian();
    int serviceZone = 32000; // `SpinEdit2.Value`
    bool writeLabels = true; // `even_vst_saved`
    core::TextTable texts{};
};

// Records of a download are merged only inside the interval chosen for their device; both
// ends belong to it. Times are the device's clock as the fragments keep it (UTC).
struct RecordInterval
{
    QDateTime from;
    QDateTime to;

    bool contains(const QDateTime& time) const { return time >= from && time <= to; }
};

// Merges fragments of a text archive into one data table file: a record line per record,
// "⟨n⟩ ⟨date time⟩ ^⟨address⟩.⟨channel⟩ ⟨value⟩ ... " with every value in exponent form with
// 4 significant digits ("2.500E+1") or "X"; and beside it the labels file of the fragments'
// events. The file is written through a temporary file: a failed or stopped merge leaves the
// old one.
class ArchiveMerge
{
public:
    ArchiveMerge(const TextArchive& archive, MergeSettings settings);

    struct Outcome
    {
        core::FileResult file;
        qint64 lines = 0;
        QStringList skipped; // one message per fragment left out
        std::optional<core::FileResult> labels;
        bool stopped = false;
    };

    using Progress = std::function<void(int percent)>;

    // Merges the fragments at `marked` (indices into the archive's fragments, in order).
    Outcome write(const QString& path, const std::vector<int>& marked,
                  const std::optional<RecordInterval>& interval = std::nullopt,
                  const Progress& progress = {}, const std::stop_token& stop = {}) const;

    // The record lines of one fragment, numbered from 1: a separate file view's lines.
    std::vector<QByteArray> fragmentLines(const ArchiveFragment& fragment) const;

    // ⟨data folder⟩/Archives/⟨archive name without extension⟩.vst
    static QString mergedPath(const QString& dataFolder, const QString& archiveName);
    static QString labelsPath(const QString& mergedPath);
    // The device address as the record lines carry it (decimal; 1 when the archive has none).
    QString addressText() const;

private:
    // Record `record` of `fragment` as line `number` and `lineEnd`, written at the end of
    // `out`.
    void appendRecord(QByteArray& out, const ArchiveFragment& fragment,
                      const std::vector<WordTexts::Table*>& texts, qint64 record, qint64 number,
                      QByteArrayView lineEnd) const;
    // The text tables of a fragment's words, by their place in a record (null: no descriptor).
    std::vector<WordTexts::Table*> textsOf(const ArchiveFragment& fragment) const;
    const QByteArray& groupMark(int channel) const;

    const TextArchive& m_archive;
    MergeSettings m_settings;
    QByteArray m_address;
    char m_decimalSeparator;
    mutable RecordTimeText m_timeText;
    mutable WordTexts m_wordTexts;
    mutable std::vector<QByteArray> m_groupMarks;
};

} // namespace vostrand::archives
