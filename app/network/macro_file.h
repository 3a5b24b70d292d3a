#pragma once

#include "core/text_codec.h"
#include "core/text_table.h"

#include <QString>
#include <QStringList>

namespace vostrand::network {

// A macro read from disk, or why not.
struct MacroRead
{
    core::FileResult result;
    QStringList lines;
};

// A command list kept as a macro file ("*.vma"): its lines as text. Written in code page 1251
// with CR LF like every text file of the program; read as UTF-8 when it is that (a BOM, or
// text that decodes without error), else as 1251, so that a hand-edited macro opens too.
class MacroFile
{
public:
    static constexpr qint64 kMaxBytes = 16 * 1024 * 1024;
    static const QString kSuffix; // "vma"

    static MacroRead read(const QString& path, const core::TextTable& texts = {});
    static core::FileResult write(const QString& path, const QStringList& lines);
};

} // namespace vostrand::network
