#pragma once

#include "core/config_location.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QTextStream>

namespace vostrand::shell {

// `--run-macro FILE.vma [--hex]`: runs a macro file of the command line against the
// configured devices and prints the answer lines, for scripted commissioning.
class RunMacroVerb
{
public:
    static constexpr int kSuccess = 0;    // every command was answered
    static constexpr int kFailure = 1;    // some command was not (its line says why)
    static constexpr int kUnreadable = 2; // the file could not be read

    RunMacroVerb();

    void addOptions(QCommandLineParser& parser) const;
    bool isRequested(const QCommandLineParser& parser) const;
    int run(const QCommandLineParser& parser, const core::ConfigLocation& location,
            QTextStream& out, QTextStream& err) const;

private:
    QCommandLineOption m_runMacro;
    QCommandLineOption m_hex;
};

} // namespace vostrand::shell
