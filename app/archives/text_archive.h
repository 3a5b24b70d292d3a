#pragma once

#include "archives/archive_fragment.h"
#include "core/text_codec.h"

#include <optional>
#include <vector>

#include <QByteArrayView>
#include <QString>

namespace vostrand::archives {

// A text archive (.vsa) as the reader sees it: the device section and one fragment per line
// that holds "FILE". Keys are found anywhere in their line, as the instruments' files have
// been seen to carry blanks and other prefixes; hex digits of either case are taken.
struct TextArchive
{
    // Larger files are refused before reading: a text archive of a full device memory is a
    // few tens of megabytes.
    static constexpr qint64 kMaxFileSize = qint64(1) << 30;
    static constexpr int kMaxNameLength = 60;

    std::optional<int> address; // "adress=", two hex digits
    QString deviceName;         // "name="
    std::vector<ArchiveFragment> fragments;

    static TextArchive parse(QByteArrayView bytes);

    struct Read;
    static Read read(const QString& fileName);

    // Groups of 4 hex digits, each a 16-bit value giving its low then its high byte when not
    // zero; "0000" ends the text; at most `maxDigits` digits are read.
    static QString decodeName(QByteArrayView hex, qsizetype maxDigits = -1);
};

struct TextArchive::Read
{
    core::FileResult result;
    std::optional<TextArchive> archive;
};

} // namespace vostrand::archives
