#pragma once

#include "archives/text_archive.h"
#include "core/text_table.h"

#include <optional>

#include <QString>

namespace vostrand::core {
class HelperLibrary;
}

namespace vostrand::archives {

// The four kinds of file the copy command opens, in the order of its dialog's filters
// (`USB_index` counts from 1).
enum class CopyFilter
{
    TextArchive = 1, // *.vsa
    BinaryArchive,   // *.vsb, converted through the helper library
    Table,           // *.csv, "Таблица"
    ReaderCsv,       // *.csv of the hardware reader, converted into a data file
};

// A text archive taken from a copy, or why there is none (the text to show).
struct LoadedArchive
{
    std::optional<TextArchive> archive;
    QString error;
};

// Opening one file of a USB reader's copy as a text archive.
class UsbCopy
{
public:
    // By extension, for a file named on the command line or handed over: .vsa, .vsb, .csv
    // (as a table); null for anything else.
    static std::optional<CopyFilter> filterOf(const QString& path);
    static std::optional<CopyFilter> filterOfIndex(int index);

    static LoadedArchive loadTextArchive(const QString& path);
    // `vsb2vsa` into a folder of this run's own, read back and removed: two runs, or a file
    // named "tmp.vsa" where the program happens to stand, never meet.
    static LoadedArchive convertBinary(const core::HelperLibrary& library, const QString& path,
                                       const core::TextTable& texts);
};

} // namespace vostrand::archives
