#pragma once

#include "core/config_location.h"
#include "core/regional_format.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QTextStream>

namespace vostrand::shell {

// The control panel's clock and information box without windows, through the same jobs:
// `--sync-clock ADDRESS` reads the device clock, sets it to the computer's time when it is
// more than 1 s off and reads it back; `--device-info ADDRESS` prints the information
// message. Exit status 0 when the clock is right (or the device answered the information
// reads), 1 when it is not or the device did not answer, 2 for malformed options.
class PanelVerbs
{
public:
    PanelVerbs();

    void addOptions(QCommandLineParser& parser) const;
    bool isRequested(const QCommandLineParser& parser) const;
    int run(const QCommandLineParser& parser, const core::ConfigLocation& location,
            const core::RegionalFormat& regional, QTextStream& out, QTextStream& err) const;

private:
    QCommandLineOption m_syncClock;
    QCommandLineOption m_deviceInfo;
};

} // namespace vostrand::shell
