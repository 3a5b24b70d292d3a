/*
 * Checks that the helper library named by the configuration loads and has the three exports the
 * program calls. At the first failure it prints the message a run would show and returns kFailed.
 */
#include "shell/library_verb.h"

#include "shell/exit_status.h"
#include "shell/program_setup.h"

namespace vostrand::shell {

int LibraryVerb::run(const core::ConfigLocation& location, QTextStream& out)
{
    const auto library = ProgramSetup::bindHelperLibrary(location.iniFilePath());
    const core::TextTable texts;
    if (!library->isLoaded()) {
        out << library->loadError(texts) << Qt::endl;
        return ExitStatus::kFailed;
    }
    out << "helper library: " << library->fileName() << Qt::endl;
    // The loop stops at the first missing export, so later names go unchecked.
    for (const char* name : {"vsb2vsa", "vsb2vsa_m", "convert_MODBUS_ASCII_to_TCP"}) {
        if (!library->resolve(name)) {
            out << core::HelperLibrary::functionMissing(name, texts) << Qt::endl;
            return ExitStatus::kFailed;
        }
    }
    return ExitStatus::kOk;
}

} // namespace vostrand::shell
