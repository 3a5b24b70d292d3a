#pragma once

#include "archives/usb_copy.h"
#include "core/regional_format.h"
#include "core/text_table.h"

#include <optional>

#include <QString>
#include <QStringList>

namespace vostrand::core {
class HelperLibrary;
}

namespace vostrand::archives {

// A container folder of binary archive files (`TntToolButton6Click`): its own *.vsb files and
// those of its subfolders are gathered into ⟨data folder⟩/All_DI ("DI_5/A.vsb" becomes
// "DI_5 A.vsb"), with the container's "dev_info.vsi" (or that of its only device subfolder),
// converted there into one text archive and named "Ar_" + the first file's modification time.
class ContainerFolder
{
public:
    static constexpr const char* kWorkFolder = "All_DI";

    struct Collected
    {
        std::optional<QString> error; // the message that ends the command
        QString workFolder;
        int copied = 0;
        QStringList notCopied; // names kept out: the target name was taken, or the copy failed
    };

    // Empties (or makes) the work folder and copies the files into it; never overwrites a
    // name already copied. A subfolder that cannot be listed gives nothing.
    static Collected collect(const QString& folder, const QString& dataFolder,
                             const core::TextTable& texts);

    struct Converted
    {
        LoadedArchive loaded;
        QString archiveName; // "Ar_" + date time + ".vsa"
        QString keptFile;    // the combined text archive when kept
        QString warning;     // some files did not convert; the others are read
    };

    // `vsb2vsa_m` over the work folder into a folder of this run's own; the combined text
    // archive is kept in ⟨data folder⟩/Archives under the archive name when `keep`.
    static Converted convert(const core::HelperLibrary& library, const QString& workFolder,
                             const QString& dataFolder, bool keep,
                             const core::RegionalFormat& regional, const core::TextTable& texts);

    // "Ar_" + the modification time of the first *.vsb file by name (default format, ':'
    // and path separators as '_') + ".vsa"; "Ar_.vsa" without a file.
    static QString archiveName(const QString& workFolder, const core::RegionalFormat& regional);
};

} // namespace vostrand::archives
