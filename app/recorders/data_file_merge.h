#pragma once

#include "core/text_codec.h"
#include "recorders/recorder_fill.h"
#include "recorders/recorder_row.h"

#include <vector>

#include <QString>
#include <QStringList>

namespace vostrand::recorders {

// The accumulator of the merge ("Объединить *.vst-файлы в один"): data files appended one
// after another, every line unchanged (neither sorted nor renumbered), saved as "Add_of_" +
// the first file's name beside the first file, with copies of its view companion (".ini") and
// names file (".nm") named likewise.
class DataFileMerge
{
public:
    static constexpr const char* kPrefix = "Add_of_";

    // Appends every line of `dataFile`; nothing is added when it cannot be read.
    core::FileResult add(const QString& dataFile);

    int fileCount() const { return int(m_names.size()); }
    qsizetype lineCount() const { return qsizetype(m_lines.size()); }
    // The names of the files added, without their folders, in order.
    const QStringList& names() const { return m_names; }
    const DataLines& lines() const { return m_lines; }

    // Where the merged file goes: beside the first file.
    QString mergedPath() const;
    struct Saved
    {
        core::FileResult data;
        QStringList copies; // the companion files copied
        std::vector<core::FileResult> failedCopies;
    };
    Saved save() const;

    // The rows of a file view of the merged lines: every sensor of the first file's names file
    // ("address/name/unit"), else every address of the first line; measured values.
    std::vector<RecorderRow> rows() const;

private:
    QString companionOf(const QString& suffix) const;

    QString m_firstPath;
    QStringList m_names;
    DataLines m_lines;
};

} // namespace vostrand::recorders
