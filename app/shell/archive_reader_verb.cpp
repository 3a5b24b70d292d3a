/*
 * Reads an archive copy named on the command line and either lists its fragments or merges them
 * into the data folder, with no window. run() first loads the station configuration and settles
 * the data folder, because load() hands that folder to the container-folder steps. load() then
 * turns the path into a LoadedArchive, converting binary copies and folders through the helper
 * library. The loaded archive is moved into an ArchiveReader, which produces the listing or the
 * merge outcome. Every problem goes to err with a "vostrandnet: " prefix.
 */
#include "shell/archive_reader_verb.h"

#include "archives/archive_reader.h"
#include "archives/container_folder.h"
#include "archives/usb_copy.h"
#include "core/helper_library.h"
#include "shell/program_setup.h"

#include <QDir>
#include <QFileInfo>

namespace vostrand::shell {

namespace {

using archives::LoadedArchive;

// What load() hands back: the archive or the reason it could not be read, plus the name a
// container folder gives the archive. The name stays empty for single files.
struct Source
{
    LoadedArchive loaded;
    QString archiveName; // preset by a container folder
};

// A folder is collected into a work folder and converted. A file is chosen by its copy filter, and
// a path with no known filter counts as a table, so it ends in the "not an archive copy" error
// just like the table and reader CSV filters.
Source load(const QString& path, const core::Settings& settings,
            const core::RegionalFormat& regional, const QString& iniFilePath, QTextStream& err)
{
    const core::TextTable texts;
    const QFileInfo info(path);
    if (info.isDir()) {
        const auto collected =
            archives::ContainerFolder::collect(path, settings.dataFolder(), texts);
        if (collected.error)
            return {{std::nullopt, *collected.error}, {}};
        // Files left out of the work folder are only reported; the conversion still runs on what
        // was copied.
        for (const QString& name : collected.notCopied)
            err << "vostrandnet: not copied into " << archives::ContainerFolder::kWorkFolder << ": "
                << name << Qt::endl;
        // Only folders and binary archives bind the helper library; a text archive is loaded
        // without it.
        const auto library = ProgramSetup::bindHelperLibrary(iniFilePath);
        auto converted = archives::ContainerFolder::convert(
            *library, collected.workFolder, settings.dataFolder(), settings.keepMergedArchive(),
            regional, texts);
        if (!converted.warning.isEmpty())
            err << "vostrandnet: " << converted.warning << Qt::endl;
        return {std::move(converted.loaded), converted.archiveName};
    }
    switch (archives::UsbCopy::filterOf(path).value_or(archives::CopyFilter::Table)) {
    case archives::CopyFilter::TextArchive:
        return {archives::UsbCopy::loadTextArchive(path), {}};
    case archives::CopyFilter::BinaryArchive: {
        const auto library = ProgramSetup::bindHelperLibrary(iniFilePath);
        return {archives::UsbCopy::convertBinary(*library, path, texts), {}};
    }
    case archives::CopyFilter::Table:
    case archives::CopyFilter::ReaderCsv:
        break;
    }
    return {{std::nullopt, QDir::toNativeSeparators(path) +
                               QStringLiteral(": not an archive copy (.vsa, .vsb or a folder)")},
            {}};
}

// One line for the caption, then one line per fragment row with six tab-separated columns, in the
// order rows() returns them.
void list(const archives::ArchiveReader& reader, QTextStream& out)
{
    out << reader.caption() << Qt::endl;
    for (const auto& row : reader.rows())
        out << row.file << '\t' << row.start << '\t' << row.step << '\t' << row.fields << '\t'
            << row.records << '\t' << row.event << Qt::endl;
}

} // namespace

// --open-archive takes a value shown as FILE; --merge is a plain flag that only matters together
// with it.
ArchiveReaderVerb::ArchiveReaderVerb()
    : m_openArchive(QStringLiteral("open-archive"),
                    QStringLiteral("Read the archive copy FILE (.vsa, .vsb or a container folder) "
                                   "and list its fragments."),
                    QStringLiteral("FILE"))
    , m_merge(QStringLiteral("merge"),
              QStringLiteral("With --open-archive: merge every fragment into a data file in "
                             "the data folder's Archives."))
{}

void ArchiveReaderVerb::addOptions(QCommandLineParser& parser) const
{
    parser.addOptions({m_openArchive, m_merge});
}

bool ArchiveReaderVerb::isRequested(const QCommandLineParser& parser) const
{
    // Only --open-archive selects this verb; --merge given alone does not.
    return parser.isSet(m_openArchive);
}

int ArchiveReaderVerb::run(const QCommandLineParser& parser, const core::ConfigLocation& location,
                           const core::RegionalFormat& regional, QTextStream& out,
                           QTextStream& err) const
{
    const QString iniFilePath = location.iniFilePath();
    const auto station = ProgramSetup::loadStation(iniFilePath, err);
    core::Settings& settings = station->settings();
    // The data folder is settled before load(), since converting a container folder is handed
    // settings.dataFolder().
    settings.set(core::SettingKey::DataFolder, ProgramSetup::dataFolder(parser, settings));

    const QString path = parser.value(m_openArchive);
    Source source = load(path, settings, regional, iniFilePath, err);
    // Any load or conversion failure ends the run with kFailed before a reader is built.
    if (!source.loaded.archive) {
        err << "vostrandnet: " << source.loaded.error << Qt::endl;
        return kFailed;
    }
    archives::MergeSettings mergeSettings;
    mergeSettings.regional = regional;
    mergeSettings.serviceZone = settings.serviceZone();
    mergeSettings.writeLabels = settings.value(core::SettingKey::LabelsAndEvents).toBool();
    const archives::ArchiveReader reader(std::move(*source.loaded.archive), source.archiveName,
                                         path, settings.dataFolder(), mergeSettings);
    if (!parser.isSet(m_merge)) {
        list(reader, out);
        // Listing alone returns kMerged, the zero status.
        return kMerged;
    }
    // The reader's own initial choice, with merging switched on.
    archives::ReaderChoice choice = reader.initialChoice();
    choice.setMerge(true);
    const auto outcome = reader.merge(choice);
    // Skipped fragments and a failed labels file are reported but do not change the exit status;
    // only a failed data file does.
    for (const QString& message : outcome.skipped)
        err << "vostrandnet: " << message << Qt::endl;
    if (outcome.labels && !outcome.labels->ok)
        err << "vostrandnet: " << QDir::toNativeSeparators(outcome.labels->fileName) << ": "
            << outcome.labels->error << Qt::endl;
    if (!outcome.file.ok) {
        err << "vostrandnet: " << QDir::toNativeSeparators(outcome.file.fileName) << ": "
            << outcome.file.error << Qt::endl;
        return kFailed;
    }
    // The count is the archive's fragments minus the skipped messages: 10 fragments with 2 skipped
    // messages print "merged 8 of 10 fragments".
    const qsizetype fragments = qsizetype(reader.archive().fragments.size());
    out << "merged " << (fragments - outcome.skipped.size()) << " of " << fragments
        << " fragments, " << outcome.lines
        << " records: " << QDir::toNativeSeparators(outcome.file.fileName) << Qt::endl;
    return kMerged;
}

} // namespace vostrand::shell
