#pragma once

#include "core/text_table.h"

#include <QString>

namespace vostrand::core {

// The operating system's and the links' own reasons, which come in English, told in the
// window's language: a known phrase becomes its text from the table, the rest (a port or
// host name after it) stays. A reason the table does not know is shown as it came.
class SystemErrorText
{
public:
    static QString translated(const QString& reason, const TextTable& texts);
};

} // namespace vostrand::core
