#pragma once

#include "core/config_location.h"
#include "devices/device_search.h"

#include <optional>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringView>
#include <QTextStream>

namespace vostrand::shell {

// `--search-devices serial:PORT@BAUD/ascii|rtu [--dry-run]`: searches a serial line as the
// search window does, prints each device as it answers and the totals, then takes the found
// devices into the configuration (not with --dry-run).
class SearchDevicesVerb
{
public:
    static constexpr int kSuccess = 0;
    static constexpr int kFailure = 1;      // the port would not open, the file not be written
    static constexpr int kNothingFound = 2; // also a malformed line
    static constexpr int kProgressEvery = 32;

    SearchDevicesVerb();

    void addOptions(QCommandLineParser& parser) const;
    bool isRequested(const QCommandLineParser& parser) const;
    int run(const QCommandLineParser& parser, const core::ConfigLocation& location,
            QTextStream& out, QTextStream& err) const;

    // "serial:PORT@BAUD/ascii|rtu"; PORT may be a device path. Null with `error` set.
    static std::optional<devices::SearchRequest> parseLine(QStringView text, QString& error);

private:
    QCommandLineOption m_search;
    QCommandLineOption m_dryRun;
};

} // namespace vostrand::shell
