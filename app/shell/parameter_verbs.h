#pragma once

#include "core/config_location.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QTextStream>

namespace vostrand::shell {

// The control panel's parameter pages without windows, through the same jobs:
//   --read-parameters ADDRESS --page inputs|regulation|alarm|timers [--out FILE.ini]
//     reads the page from the device and writes its profile file (printed without --out);
//   --write-parameters FILE.ini --device ADDRESS --page ...
//     writes the profile to the device as the page's "Записать" does, reads every written
//     register back and prints the report and what differs.
// Exit status 0 only when the page was read, or every register was written and read back
// the same; 1 when not; 2 for malformed options.
class ParameterVerbs
{
public:
    ParameterVerbs();

    void addOptions(QCommandLineParser& parser) const;
    bool isRequested(const QCommandLineParser& parser) const;
    int run(const QCommandLineParser& parser, const core::ConfigLocation& location,
            QTextStream& out, QTextStream& err) const;

private:
    int read(const QCommandLineParser& parser, const core::ConfigLocation& location,
             QTextStream& out, QTextStream& err) const;
    int write(const QCommandLineParser& parser, const core::ConfigLocation& location,
              QTextStream& out, QTextStream& err) const;

    QCommandLineOption m_read;
    QCommandLineOption m_write;
    QCommandLineOption m_page;
};

} // namespace vostrand::shell
