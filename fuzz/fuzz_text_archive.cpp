// Any bytes as a text archive (.vsa): the device section, the fragments and their record
// lines as the merge writes them. A fragment that passes the checks gives one line per whole
// record, numbered from 1, whose value tokens are "X" or numbers in exponent form; nothing is
// read beyond the data line.
#include "archives/archive_merge.h"
#include "archives/archive_reader.h"
#include "archives/text_archive.h"
#include "fuzz_input.h"

namespace {

using namespace vostrand;

// Records written per fragment at most, so that a long data line does not slow the run.
constexpr qint64 kMaxRecords = 64;

void checkLines(const archives::ArchiveMerge& merge, const archives::ArchiveFragment& fragment,
                const core::RegionalFormat& regional)
{
    const auto records = fragment.recordCount();
    FUZZ_CHECK(records.has_value());
    FUZZ_CHECK(*records * 4 * *fragment.recordSize <= fragment.data.size());
    if (*records > kMaxRecords)
        return;
    const auto lines = merge.fragmentLines(fragment);
    FUZZ_CHECK(qint64(lines.size()) == *records);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QList<QByteArray> tokens = lines[i].split(' ');
        FUZZ_CHECK(tokens.front() == QByteArray::number(qulonglong(i + 1)));
        for (const QByteArray& token : tokens.mid(3)) {
            if (token.isEmpty() || token.startsWith('^') || token == "X")
                continue;
            FUZZ_CHECK(token.contains('E'));
            FUZZ_CHECK(regional.parseNumber(QString::fromLatin1(token)).has_value());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::FuzzInput in(data, size);
    archives::MergeSettings settings;
    settings.regional =
        in.choice(2) == 0 ? core::RegionalFormat::russian() : core::RegionalFormat::dotDecimal();
    settings.serviceZone = 32000 + in.choice(768);
    const QByteArray bytes = in.rest();
    const archives::ArchiveReader reader(archives::TextArchive::parse(bytes), {}, "f.vsa", {},
                                         settings);
    FUZZ_CHECK(reader.rows().size() == reader.archive().fragments.size());
    FUZZ_CHECK(reader.archive().deviceName.size() <= archives::TextArchive::kMaxNameLength);
    const archives::ArchiveMerge merge(reader.archive(), settings);
    for (const auto& fragment : reader.archive().fragments)
        if (!fragment.failedParameter())
            checkLines(merge, fragment, settings.regional);
    return 0;
}
