#pragma once

#include <QString>

namespace vostrand::core {

// The one version the program shows, from the project's VERSION in the build.
QString programVersion();
// "VostrandNet 5.10": the window title, the archive listing's header and --version agree.
QString programTitle();

} // namespace vostrand::core
