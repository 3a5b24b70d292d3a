#pragma once

#include "core/config_location.h"
#include "core/regional_format.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QTextStream>

namespace vostrand::shell {

// `--open-archive FILE [--merge]`: an archive copy read without windows, for unattended
// stations. FILE is a text archive (.vsa), a binary archive (.vsb, converted through the
// helper library) or a container folder of them. Without `--merge` the fragments are listed;
// with it every fragment is merged into ⟨data folder⟩/Archives as the reader's dialog does,
// and one summary line is printed. `--data-dir DIR` moves the data folder for this run.
class ArchiveReaderVerb
{
public:
    static constexpr int kMerged = 0;
    static constexpr int kFailed = 1; // nothing could be read, converted or written

    ArchiveReaderVerb();

    void addOptions(QCommandLineParser& parser) const;
    bool isRequested(const QCommandLineParser& parser) const;
    int run(const QCommandLineParser& parser, const core::ConfigLocation& location,
            const core::RegionalFormat& regional, QTextStream& out, QTextStream& err) const;

private:
    QCommandLineOption m_openArchive;
    QCommandLineOption m_merge;
};

} // namespace vostrand::shell
