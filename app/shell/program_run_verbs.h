#pragma once

#include "core/config_location.h"
#include "core/regional_format.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QTextStream>

namespace vostrand::shell {

// The programs tab's run monitoring without windows, on the panel's own jobs:
//   --program-status ADDRESS [--channel C]   prints the overview of every channel (or one);
//   --start-program ADDRESS --channel C --program N [--step S]
//   --stop-program | --pause-program | --resume-program ADDRESS --channel C
// Channels, programs and steps count from 1. A command is the user's answer to the panel's
// question, so none is asked; after it the channel's overview is printed. Exit status 0 when
// the device answered (and the command was written whole), 1 when it did not or the channel's
// state does not allow the command, 2 for malformed options.
class ProgramRunVerbs
{
public:
    ProgramRunVerbs();

    void addOptions(QCommandLineParser& parser) const;
    bool isRequested(const QCommandLineParser& parser) const;
    int run(const QCommandLineParser& parser, const core::ConfigLocation& location,
            const core::RegionalFormat& regional, QTextStream& out, QTextStream& err) const;

private:
    const QCommandLineOption* requested(const QCommandLineParser& parser) const;

    QCommandLineOption m_status;
    QCommandLineOption m_start;
    QCommandLineOption m_stop;
    QCommandLineOption m_pause;
    QCommandLineOption m_resume;
    QCommandLineOption m_channel;
    QCommandLineOption m_program;
    QCommandLineOption m_step;
};

} // namespace vostrand::shell
