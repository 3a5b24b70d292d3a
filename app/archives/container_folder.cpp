/*
 * Gathers the *.vsb files of a container folder and of its direct subfolders into a work folder
 * under the data folder. It then has the helper library convert that work folder into one combined
 * text archive and loads the result. collect() must run first: convert() reads whatever the work
 * folder holds, together with the device description copied beside the files. Failures are
 * returned as texts in the results, and the archive name comes from the first file's modification
 * time.
 */
#include "archives/container_folder.h"

#include "core/helper_library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace vostrand::archives {

namespace {

// Hidden and system files are included. Names come sorted, which decides which file archiveName()
// uses for the date.
const QStringList kBinaryPattern = {QStringLiteral("*.vsb")};
// The device's address and name, which the conversion reads beside the archive files.
const QString kDeviceInfo = QStringLiteral("dev_info.vsi");

QStringList binaryFiles(const QDir& dir)
{
    return dir.entryList(kBinaryPattern, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Compares resolved paths. A path that does not exist resolves to empty and never matches.
bool sameFolder(const QString& a, const QString& b)
{
    const QString x = QFileInfo(a).canonicalFilePath();
    return !x.isEmpty() && x == QFileInfo(b).canonicalFilePath();
}

} // namespace

ContainerFolder::Collected ContainerFolder::collect(const QString& folder,
                                                    const QString& dataFolder,
                                                    const core::TextTable& texts)
{
    Collected collected;
    const QDir source(folder);
    const QString shown = QDir::toNativeSeparators(folder);
    // A folder that cannot be read is reported the same way as one with no archive files.
    if (!source.exists() || !source.isReadable()) {
        collected.error = texts.text(u"Arch_InFolder") + shown + texts.text(u"Arch_NoVsb");
        return collected;
    }
    const QStringList subfolders =
        source.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    const QStringList ownFiles = binaryFiles(source);
    // Only a folder with neither subfolders nor its own *.vsb files is refused here. Subfolders
    // without archive files still pass, so the collection may end up copying nothing.
    if (subfolders.isEmpty() && ownFiles.isEmpty()) {
        collected.error = texts.text(u"Arch_InFolder") + shown + texts.text(u"Arch_NoVsbFolders");
        return collected;
    }
    collected.workFolder = QDir(dataFolder).filePath(QLatin1String(kWorkFolder));
    // The work folder is emptied first: chosen as the container, it would lose its files.
    if (sameFolder(folder, collected.workFolder)) {
        collected.error = texts.text(u"Arch_InFolder") + shown + texts.text(u"Arch_NoVsbFolders");
        return collected;
    }
    QDir work(collected.workFolder);
    // A work folder that cannot be created is reported by its path alone.
    if (!work.mkpath(QStringLiteral("."))) {
        collected.error = QDir::toNativeSeparators(collected.workFolder);
        return collected;
    }
    // Files left from an earlier collection are removed so they are not converted again;
    // subfolders of the work folder are left in place.
    for (const QString& name : work.entryList(QDir::Files | QDir::Hidden | QDir::System))
        work.remove(name);

    // A name already present in the work folder is listed as not copied rather than overwritten.
    // For example, a top-level "A x.vsb" and "x.vsb" in subfolder "A" both map to "A x.vsb", and
    // the second one is listed in notCopied.
    const auto copy = [&](const QString& from, const QString& name) {
        const QString target = work.filePath(name);
        if (QFileInfo::exists(target) || !QFile::copy(from, target))
            collected.notCopied << name;
        else
            ++collected.copied;
    };
    for (const QString& name : ownFiles)
        copy(source.filePath(name), name);
    QStringList deviceFolders; // subfolders that gave archive files
    for (const QString& subfolder : subfolders) {
        const QDir dir(source.filePath(subfolder));
        // The work folder may sit inside the container; its files are not collected a second time.
        if (sameFolder(dir.path(), collected.workFolder))
            continue;
        const QStringList names = binaryFiles(dir);
        // Subfolder files get the subfolder name as a prefix, so same-named files from several
        // devices do not collide.
        for (const QString& name : names)
            copy(dir.filePath(name), subfolder + QLatin1Char(' ') + name);
        if (!names.isEmpty())
            deviceFolders << dir.path();
    }
    // The container's device description, or that of its only device subfolder: without it
    // the archive would be taken for the device at address 1.
    QString deviceInfo = source.filePath(kDeviceInfo);
    if (!QFileInfo::exists(deviceInfo) && deviceFolders.size() == 1)
        deviceInfo = QDir(deviceFolders.front()).filePath(kDeviceInfo);
    // A failed copy of the description is recorded in notCopied, but the collection still
    // succeeds.
    if (QFileInfo::exists(deviceInfo) && !QFile::copy(deviceInfo, work.filePath(kDeviceInfo)))
        collected.notCopied << kDeviceInfo;
    return collected;
}

QString ContainerFolder::archiveName(const QString& workFolder,
                                     const core::RegionalFormat& regional)
{
    // The first *.vsb by name dates the archive. Colons and slashes in the formatted time become
    // underscores so the result can serve as a file name. An empty folder gives "Ar_.vsa".
    const QStringList files = binaryFiles(QDir(workFolder));
    QString time;
    if (!files.isEmpty()) {
        const QFileInfo first(QDir(workFolder).filePath(files.front()));
        time = regional.formatDateTime(first.lastModified());
        for (const QChar c : {QLatin1Char(':'), QLatin1Char('/'), QLatin1Char('\\')})
            time.replace(c, QLatin1Char('_'));
    }
    return QStringLiteral("Ar_") + time + QStringLiteral(".vsa");
}

ContainerFolder::Converted ContainerFolder::convert(const core::HelperLibrary& library,
                                                    const QString& workFolder,
                                                    const QString& dataFolder, bool keep,
                                                    const core::RegionalFormat& regional,
                                                    const core::TextTable& texts)
{
    Converted converted;
    converted.archiveName = archiveName(workFolder, regional);
    // The conversion writes into a temporary folder that is removed when `temporary` goes out of
    // scope, so its output is loaded or copied before returning.
    const QTemporaryDir temporary;
    if (!temporary.isValid()) {
        converted.loaded.error =
            texts.text(u"Arch_ConvErr") + QStringLiteral(" (") + temporary.errorString() + u')';
        return converted;
    }
    const QString target = temporary.filePath(QStringLiteral("combined.vsa"));
    const core::LibraryCall call = library.vsb2vsa_m(workFolder, target);
    // An unbound library function yields its own binding error text.
    if (!call.bound()) {
        converted.loaded.error = call.bindingError(texts);
        return converted;
    }
    // No output file at all means the conversion failed outright.
    if (!QFileInfo::exists(target)) {
        converted.loaded.error = texts.text(u"Arch_ConvErr");
        return converted;
    }
    converted.loaded = UsbCopy::loadTextArchive(target);
    // One bad file leaves the others in the combined archive: they are read, and the user
    // is told that not everything converted.
    if (*call.result == 0) {
        // With that result, an archive that loaded no fragments is an error, and whatever was
        // loaded is dropped.
        if (!converted.loaded.archive || converted.loaded.archive->fragments.empty()) {
            converted.loaded = {std::nullopt, texts.text(u"Arch_ConvErr")};
            return converted;
        }
        converted.warning = texts.text(u"Arch_ConvErr");
    }
    // Keeping copies the combined file into ⟨data folder⟩/Archives under archiveName, replacing
    // any file of that name. A failed copy leaves the loaded archive usable and replaces `warning`
    // with the target path.
    if (keep && converted.loaded.archive) {
        const QString archives = QDir(dataFolder).filePath(QStringLiteral("Archives"));
        QDir().mkpath(archives);
        const QString kept = QDir(archives).filePath(converted.archiveName);
        QFile::remove(kept);
        if (QFile::copy(target, kept))
            converted.keptFile = kept;
        else
            converted.warning = QDir::toNativeSeparators(kept);
    }
    return converted;
}

} // namespace vostrand::archives
