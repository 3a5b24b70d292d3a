#pragma once

#include "core/text_table.h"

#include <QString>

namespace vostrand::core {

// The operating system's and the links' own reasons, which come in English, told in the
// window's language. A reason the tables do not know is shown as it came.
class SystemErrorText
{
public:
    // A link's reason: a known phrase becomes its text, the rest (a port or host name
    // around it) stays.
    static QString translated(const QString& reason, const TextTable& texts);
    // A file's reason: the message around it names the file already, so a known reason
    // becomes its text whole.
    static QString fileReason(const QString& reason, const TextTable& texts);
};

} // namespace vostrand::core
