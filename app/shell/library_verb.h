#pragma once

#include "core/config_location.h"

#include <QTextStream>

namespace vostrand::shell {

// `--check-library`: binds the helper library as a run would and tells where it was found.
class LibraryVerb
{
public:
    // 0 when the library and the exports the program calls are there; else 1, with the
    // message a run would show.
    static int run(const core::ConfigLocation& location, QTextStream& out);
};

} // namespace vostrand::shell
