#pragma once

#include "core/config_location.h"
#include "core/regional_format.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QTextStream>

namespace vostrand::shell {

// The control panel's program transfer without windows, for preparing programs for many
// furnaces from a script; the same jobs as the panel runs:
//   --read-program ADDRESS --number N [--out FILE.vpg]
//     prints the program's steps as the editor lists them (caption, tab, description);
//   --write-program FILE.vpg --device ADDRESS --number N [--all-channels] [--substitute]
//                   [--truncate]
//     writes the file's program into slot N, reads it back and prints the report. The
//     panel's questions are refusals here unless the option that answers them is given.
// Each run returns 0 only when the program was read, or written and read back the same.
class ProgramVerbs
{
public:
    ProgramVerbs();

    void addOptions(QCommandLineParser& parser) const;
    bool isRequested(const QCommandLineParser& parser) const;
    int run(const QCommandLineParser& parser, const core::ConfigLocation& location,
            const core::RegionalFormat& regional, QTextStream& out, QTextStream& err) const;

private:
    int readProgram(const QCommandLineParser& parser, const core::ConfigLocation& location,
                    const core::RegionalFormat& regional, QTextStream& out, QTextStream& err) const;
    int writeProgram(const QCommandLineParser& parser, const core::ConfigLocation& location,
                     const core::RegionalFormat& regional, QTextStream& out,
                     QTextStream& err) const;

    QCommandLineOption m_read;
    QCommandLineOption m_write;
    QCommandLineOption m_device;
    QCommandLineOption m_number;
    QCommandLineOption m_out;
    QCommandLineOption m_allChannels;
    QCommandLineOption m_substitute;
    QCommandLineOption m_truncate;
};

} // namespace vostrand::shell
