// A merged data file compared byte for byte with one the merge wrote before it was made faster:
// integer channels of every scale, 16-bit floats, powers, the service zone, undecodable words,
// midnight crossed, in two regional settings. With VOSTRAND_WRITE_FIXTURES set the files are
// written anew instead (only when the text is meant to change).
#include "archives/archive_merge.h"
#include "temp_folder.h"
#include "text_archive_fixture.h"

#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include <QFile>

namespace vostrand::archives {
namespace {

using testing::FragmentText;

const std::string kFixtures = VOSTRAND_TEST_SOURCE_DIR "/tests/fixtures/merge/";

// Words spread over the whole 16-bit range, with the edges and the service zone among them.
std::vector<std::uint16_t> words(int count, std::uint32_t seed)
{
    static const std::uint16_t kEdges[] = {
        0,   1,    0xFFFF, 0x7FFF, 0x8000, 31999,  32000,  0x8300, 9,      10,     99,     100,
        999, 1000, 9999,   10000,  0xFFF6, 0x0832, 0x8801, 0x3C00, 0x7BFF, 0x0400, 0x03FF, 0xFC00};
    std::vector<std::uint16_t> made;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        made.push_back(i % 5 == 0 ? kEdges[(seed >> 8) % std::size(kEdges)]
                                  : std::uint16_t(seed >> 16));
    }
    return made;
}

QByteArray archive()
{
    // Four channels: 1 decimal, 16-bit float, no decimals, 3 decimals; value, setpoint, power.
    FragmentText mixed;
    mixed.channels = "0004";
    mixed.recordSize = "000C";
    mixed.step = "0001";
    mixed.time = "1A0C0A173B00"; // 2026-12-10 23:59:00: midnight within the fragment
    mixed.descriptor = "00000001"
                       "00001000"
                       "00010000"
                       "00020003";
    mixed.words = words(12 * 150, 7);
    // Two channels of 2 and 4 decimals, value only, an hour apart; one word spoilt.
    FragmentText hourly;
    hourly.number = "0002";
    hourly.channels = "0002";
    hourly.recordSize = "0002";
    hourly.step = "0E10";
    hourly.time = "1A010100000F";
    hourly.descriptor = "00000002"
                        "00000004";
    hourly.words = words(2 * 60, 99);
    return testing::textArchive({mixed, hourly});
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(MergeFixture, mergedFileIsByteForByteWhatTheMergeWroteBefore)
{
    QByteArray text = archive();
    text.replace(text.lastIndexOf("\r\n[FILE]") - 8, 4, "00G0"); // a word that is no number
    const TextArchive parsed = TextArchive::parse(text);
    const struct
    {
        const char* fixture;
        core::RegionalFormat regional;
    } cases[] = {
        {"russian.vst", core::RegionalFormat::russian()},
        {"twelve_hours.vst", core::RegionalFormat(QLatin1Char('.'), QStringLiteral("yyyy-MM-dd"),
                                                  QStringLiteral("hh:mm:ss AP"))},
    };
    const testing::TempFolder folder;
    for (const auto& one : cases) {
        MergeSettings settings;
        settings.regional = one.regional;
        settings.writeLabels = false;
        const QString path = QString::fromStdString((folder / one.fixture).string());
        const auto outcome = ArchiveMerge(parsed, settings).write(path, {0, 1});
        ASSERT_TRUE(outcome.file.ok) << outcome.file.error.toStdString();
        const QString expected = QString::fromStdString(kFixtures + one.fixture);
        if (std::getenv("VOSTRAND_WRITE_FIXTURES")) {
            QFile::remove(expected);
            ASSERT_TRUE(QFile::copy(path, expected));
            continue;
        }
        EXPECT_EQ(readAll(path), readAll(expected)) << one.fixture;
    }
}

} // namespace
} // namespace vostrand::archives
