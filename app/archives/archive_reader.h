#pragma once

#include "archives/archive_merge.h"
#include "archives/text_archive.h"
#include "recorders/recorder_row.h"

#include <functional>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

namespace vostrand::archives {

// "Отмечать": which rows a click on one row marks with it.
enum class MarkingMode
{
    File,  // the clicked row only
    Day,   // every row of the same start date
    Month, // every row of the same month number
    Year,  // every row of the same year
};

// One row of the fragment dialog; "?" for what does not decode.
struct FragmentRow
{
    QString file;
    QString start;
    QString step;
    QString fields; // channel count and "  Sig", "  Sig,SP" or "  Sig,SP,Pw"
    QString records;
    QString event;
};

// What the fragment dialog holds: the marked rows and the three actions.
struct ReaderChoice
{
    std::vector<bool> marked;
    bool merge = false; // "объединить отмеченные в один файл формата *.vst"
    bool openMerged = false; // "и сразу открыть файл с уточненным интервалом *.vst "
    bool separate = true; // "показать каждый отмеченный файл в отдельном окне"

    int markedCount() const;
    std::vector<int> markedIndices() const;
    bool acceptable() const { return markedCount() > 0 && (merge || openMerged || separate); }
    // Merge on also switches opening on and separate windows off; the reverse likewise.
    void setMerge(bool on);
    void setSeparate(bool on);
};

// A fragment shown in a window of its own: rows per channel and value kind, its record lines.
struct FragmentView
{
    QString caption;
    std::vector<recorders::RecorderRow> rows;
    std::vector<QByteArray> lines;
    QString unitsText; // the left axis title: the first channel's unit
    QString skipped;   // not empty: the fragment was left out with this message
};

// The archive reader (`ReadTextArchive`) without its window: the fragments of a text archive
// as the dialog lists them, the marking rules, the merge into ⟨data folder⟩/Archives and the
// separate views. The window and the headless verb both drive it.
class ArchiveReader
{
public:
    // More fragments than this start with merging and opening on, separate windows off.
    static constexpr int kSeparateWindowsLimit = 10;

    // `archiveName`: the preset name of the caller, or empty to take `openedFile`'s name.
    ArchiveReader(TextArchive archive, QString archiveName, QString openedFile, QString dataFolder,
                  MergeSettings settings);

    const TextArchive& archive() const { return m_archive; }
    // " Из архива " + archive name, or ⟨opened file name⟩ + " - копия архива из " + device.
    QString caption() const;
    std::vector<FragmentRow> rows() const;
    ReaderChoice initialChoice() const;
    // Gives `row` the state `checked` and, by `mode`, every row of its date, month or year.
    void mark(ReaderChoice& choice, int row, bool checked, MarkingMode mode) const;

    QString archiveName() const { return m_archiveName; }
    QString mergedPath() const;
    // The unit of the first channel of the first fragment with descriptors; the left axis
    // title while the merged file is shown.
    QString unitsText() const;

    ArchiveMerge::Outcome merge(const ReaderChoice& choice,
                                const std::optional<RecordInterval>& interval = std::nullopt,
                                const ArchiveMerge::Progress& progress = {},
                                const std::stop_token& stop = {}) const;

    // The name of the sensor at an address in the main sensor list, or empty.
    using SensorName = std::function<QString(const QString& address)>;
    FragmentView view(int fragment, const SensorName& sensorName = {}) const;

    // Record lines with "X" for no value; "2.500E+1" for a power word of 250.
    const MergeSettings& settings() const { return m_settings; }

private:
    QString startText(const ArchiveFragment& fragment) const;

    TextArchive m_archive;
    QString m_archiveName;
    QString m_openedFile;
    QString m_dataFolder;
    MergeSettings m_settings;
};

} // namespace vostrand::archives
