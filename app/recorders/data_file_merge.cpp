/*
 * Gathers the lines of data files in the order they are added and writes them as one file beside
 * the first, with kPrefix before its name. add() keeps the first file's absolute path, and
 * mergedPath(), companionOf(), save() and rows() all derive their paths from it, so they have
 * something to work on only after one add() has succeeded.
 */
#include "recorders/data_file_merge.h"

#include "acquisition/data_line_list.h"
#include "recorders/data_file_rows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

namespace vostrand::recorders {

namespace {

constexpr qsizetype kExtensionLength = 4; // ".vst"

} // namespace

// A missing or unloadable file adds no lines and no name, so a failed add leaves the merge as it
// was.
core::FileResult DataFileMerge::add(const QString& dataFile)
{
    if (!QFileInfo::exists(dataFile))
        return core::FileResult::failure(dataFile, QStringLiteral("no such file"));
    acquisition::DataLineList list;
    const acquisition::DataLineLoad load = list.load(dataFile);
    if (!load.result.ok)
        return load.result;
    std::vector<QByteArray> lines = list.lines();
    m_lines.insert(m_lines.end(), std::make_move_iterator(lines.begin()),
                   std::make_move_iterator(lines.end()));
    // Only the first successful add sets the output's folder and name; later files never move it.
    if (m_names.isEmpty())
        m_firstPath = QFileInfo(dataFile).absoluteFilePath();
    m_names << QFileInfo(dataFile).fileName();
    return core::FileResult::success(dataFile);
}

QString DataFileMerge::mergedPath() const
{
    if (m_names.isEmpty())
        return QString();
    // For a first file ".../data/run.vst" this gives ".../data/Add_of_run.vst".
    return QFileInfo(m_firstPath).dir().filePath(QLatin1String(kPrefix) + m_names.first());
}

QString DataFileMerge::companionOf(const QString& suffix) const
{
    // Drops the last kExtensionLength characters of the first name and appends `suffix`: "run.vst"
    // with ".nm" becomes "run.nm". Needs at least one added file.
    const QString first = m_names.first();
    return first.left(first.size() - kExtensionLength) + suffix;
}

DataFileMerge::Saved DataFileMerge::save() const
{
    Saved saved;
    const QString path = mergedPath();
    if (path.isEmpty()) {
        saved.data = core::FileResult::failure(path, QStringLiteral("no file added"));
        return saved;
    }
    // QSaveFile replaces the target only on commit(), so a failed write leaves an earlier merged
    // file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        saved.data = core::FileResult::failure(path, file.errorString());
        return saved;
    }
    for (const QByteArray& line : m_lines) {
        // Every line, the last included, gets CR LF after it.
        file.write(line);
        file.write("\r\n", 2);
    }
    if (!file.commit()) {
        saved.data = core::FileResult::failure(path, file.errorString());
        return saved;
    }
    saved.data = core::FileResult::success(path);
    // A missing companion is skipped silently; a failed copy goes to failedCopies without changing
    // saved.data.
    const QDir folder = QFileInfo(m_firstPath).dir();
    for (const char* suffix : {".ini", ".nm"}) {
        const QString source = folder.filePath(companionOf(QLatin1String(suffix)));
        if (!QFileInfo::exists(source))
            continue;
        const QString target =
            folder.filePath(QLatin1String(kPrefix) + companionOf(QLatin1String(suffix)));
        // QFile::copy does not overwrite, so an earlier copy is removed first.
        QFile::remove(target);
        if (QFile::copy(source, target))
            saved.copies << target;
        else
            saved.failedCopies.push_back(
                core::FileResult::failure(target, QStringLiteral("cannot copy")));
    }
    return saved;
}

std::vector<RecorderRow> DataFileMerge::rows() const
{
    std::vector<RecorderRow> rows;
    if (m_names.isEmpty())
        return rows;
    const core::TextFileLines names = core::TextCodec::readLines(
        QFileInfo(m_firstPath).dir().filePath(companionOf(QStringLiteral(".nm"))));
    for (const QString& line : names.lines) {
        const std::optional<DataFileRows::NamesLine> split = DataFileRows::splitNamesLine(line);
        if (!split || split->address.trimmed().isEmpty())
            continue;
        RecorderRow row;
        row.address = split->address.trimmed();
        row.caption = split->name.trimmed();
        row.secondName = row.caption;
        rows.push_back(row);
    }
    if (!rows.empty() || m_lines.empty())
        return rows;
    QSet<QString> seen;
    // "^12 ^13 ^12" gives rows 12 and 13, the repeat skipped, each named by its bare address.
    for (const QByteArray& token : m_lines.front().split(' ')) {
        if (!token.startsWith('^'))
            continue;
        const QString address = QString::fromLatin1(token.mid(1));
        if (address.isEmpty() || seen.contains(address))
            continue;
        seen.insert(address);
        RecorderRow row;
        row.address = address;
        row.caption = address;
        row.secondName = address;
        rows.push_back(row);
    }
    return rows;
}

} // namespace vostrand::recorders
