#pragma once

#include "archives/archive_request.h"
#include "core/config_location.h"
#include "storage/database_location.h"

#include <optional>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDateTime>
#include <QTextStream>

namespace vostrand::shell {

// `--download-archive ADDRESS --from T [--to T] [--listing] [--into-database]`: reads the
// device's archive for the interval as the archive dialog does, saves the text archive in the
// data folder's "Archives" and prints one line saying what came. With --into-database it
// reads from the time the database holds of the device and adds what is newer to it.
class ArchiveDownloadVerb
{
public:
    ArchiveDownloadVerb();

    void addOptions(QCommandLineParser& parser) const;
    bool isRequested(const QCommandLineParser& parser) const;
    int run(const QCommandLineParser& parser, const core::ConfigLocation& location,
            QTextStream& out, QTextStream& err) const;

    // "2026-03-01T10:00[:ss]" or "2026-03-01 10:00[:ss]"; null when it is neither.
    static std::optional<QDateTime> parseTime(const QString& text);

private:
    static int loadIntoDatabase(const storage::DatabaseLocation& database,
                                const core::DeviceRecord& device,
                                const archives::ArchiveDownloadResult& result,
                                std::optional<double> held, int serviceZone, QTextStream& out,
                                QTextStream& err);

    QCommandLineOption m_download;
    QCommandLineOption m_from;
    QCommandLineOption m_to;
    QCommandLineOption m_listing;
    QCommandLineOption m_intoDatabase;
};

} // namespace vostrand::shell
