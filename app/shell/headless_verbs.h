#pragma once

#include "acquisition/headless_program.h"
#include "core/config_location.h"
#include "core/regional_format.h"
#include "shell/demo_plant.h"

#include <optional>

#include <QStringList>
#include <QTextStream>

class QCommandLineParser;

namespace vostrand::shell {

// `--headless` and `--demo` without windows: poll, print a table per pass, write the data
// files, and serve the data when `CheckBox33` is on, until SIGINT/SIGTERM or `--passes N`.
// `--set NAME=VALUE` beside them changes the settings of that run only.
class HeadlessVerbs
{
public:
    // `--passes N` and `--quiet`; null, with the reason on `err`, when N is no number above 0.
    static std::optional<acquisition::HeadlessOptions> options(const QCommandLineParser& parser,
                                                               QTextStream& err);
    // The configured station; `--data-dir DIR` moves its data folder for this run.
    static int runConfigured(const QCommandLineParser& parser, acquisition::HeadlessOptions options,
                             const core::RegionalFormat& regional,
                             const core::ConfigLocation& location, QTextStream& out,
                             QTextStream& err);
    // The `--set NAME=VALUE` texts on `station`'s settings for this run; false, with the
    // reason on `err`, at the first one refused.
    static bool applyRunSettings(const QStringList& settings, core::Station& station,
                                 QTextStream& err);
    // `--data-dir` and `--config-dir` beside `--demo`: the folders the demo keeps its files in.
    static DemoPlant::Folders demoFolders(const QCommandLineParser& parser);
    // The simulated plant in this process, with a fresh configuration of its own.
    static int runDemo(const QCommandLineParser& parser, acquisition::HeadlessOptions options,
                       const core::RegionalFormat& regional, QTextStream& out, QTextStream& err);
};

} // namespace vostrand::shell
