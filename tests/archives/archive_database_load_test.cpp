// Decoding a downloaded archive into database rows: values as the reader decodes them, the
// service zone and missing values as 32767, only records newer than what the database holds.
#include "archives/archive_database_load.h"
#include "comm/channel_value.h"
#include "core/date_time.h"
#include "text_archive_fixture.h"

#include <gtest/gtest.h>

namespace vostrand::archives {
namespace {

using testing::FragmentText;

const double kFirst = core::DateTime::toDays(QDate(2026, 12, 10), QTime(9, 5));
constexpr double kStep = 60.0 / 86400.0;
constexpr int kZone = 32000;

FragmentText twoRecords()
{
    FragmentText fragment;
    // Channel 1 holds 16-bit floats, channel 2 integers with 2 decimals.
    fragment.descriptor = "00001001"
                          "00010002";
    // Per record: both measured values, both setpoints, both powers.
    fragment.words = {0x5640, 1234,   0x0000, 32000, 250, 0xFFFB, //
                      0xC000, 0x8300, 0x4900, 8,     9,   10};
    return fragment;
}

float fl16(std::uint16_t bits)
{
    return float(comm::ChannelValue::fl16ToFloat(bits));
}

TEST(ArchiveDatabaseLoad, recordsDecodeAsTheReaderDecodesThemAndMissingIs32767)
{
    const TextArchive archive = TextArchive::parse(testing::textArchive({twoRecords()}));
    const auto rows = ArchiveDatabaseLoad::rowsOf(archive, QStringLiteral("0A"), {}, kZone);
    ASSERT_EQ(rows.size(), 4u);
    struct Case
    {
        std::size_t row;
        storage::ValueRow expected;
    };
    const Case cases[] = {
        // A float word is its float, never 22080 × 0.1; a float setpoint of 0 is no value.
        {0, {kFirst, 10, 1, fl16(0x5640), 32767.0f, 25.0f}},
        // An integer setpoint at the service zone; a negative power.
        {1, {kFirst, 10, 2, 12.34f, 32767.0f, -0.5f}},
        // A negative float is no value either.
        {2, {kFirst + kStep, 10, 1, 32767.0f, fl16(0x4900), 0.9f}},
        // -32000 is beyond the zone as well.
        {3, {kFirst + kStep, 10, 2, 32767.0f, 0.08f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const storage::ValueRow& row = rows[c.row];
        EXPECT_NEAR(row.time, c.expected.time, 1e-9);
        EXPECT_EQ(row.adress, c.expected.adress);
        EXPECT_EQ(row.canal, c.expected.canal);
        EXPECT_FLOAT_EQ(row.result, c.expected.result);
        EXPECT_FLOAT_EQ(row.setpoint, c.expected.setpoint);
        EXPECT_FLOAT_EQ(row.power, c.expected.power);
    }
}

TEST(ArchiveDatabaseLoad, onlyRecordsNewerThanTheDatabaseTimeAreTaken)
{
    const TextArchive archive = TextArchive::parse(testing::textArchive({twoRecords()}));
    // The first record's time, as a server keeping milliseconds may give it back.
    const double stored = kFirst + 0.0004 / 86400.0;
    const auto rows = ArchiveDatabaseLoad::rowsOf(archive, QStringLiteral("0A"), stored, kZone);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NEAR(rows[0].time, kFirst + kStep, 1e-9);
    EXPECT_TRUE(
        ArchiveDatabaseLoad::rowsOf(archive, QStringLiteral("0A"), kFirst + kStep, kZone).empty());
}

TEST(ArchiveDatabaseLoad, oneValueAChannelLeavesSetpointAndPowerMissing)
{
    FragmentText fragment;
    fragment.recordSize = "0002";
    fragment.words = {215, 7};
    const TextArchive archive = TextArchive::parse(testing::textArchive({fragment}));
    // An address that does not read gives address and channel 0.
    const auto rows = ArchiveDatabaseLoad::rowsOf(archive, QStringLiteral("??"), {}, kZone);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (storage::ValueRow{kFirst, 0, 0, 21.5f, 32767.0f, 32767.0f}));
    EXPECT_EQ(rows[1].result, 7.0f);
}

TEST(ArchiveDatabaseLoad, fragmentsThatDoNotReadAreLeftOutAndProgressCountsEveryFile)
{
    FragmentText broken = twoRecords();
    broken.recordSize = "0000";
    const TextArchive archive = TextArchive::parse(testing::textArchive({broken, twoRecords()}));
    std::vector<ArchiveDatabaseLoadProgress> seen;
    const auto rows = ArchiveDatabaseLoad::rowsOf(
        archive, QStringLiteral("0A"), {}, kZone,
        [&](const ArchiveDatabaseLoadProgress& progress) { seen.push_back(progress); });
    EXPECT_EQ(rows.size(), 4u);
    ASSERT_EQ(seen.size(), 1u); // the broken file is passed over without a record
    EXPECT_EQ(seen[0].file, 2);
    EXPECT_EQ(seen[0].files, 2);
    EXPECT_EQ(ArchiveDatabaseLoad::label(
                  QStringLiteral("Заливка в базу. Файл %1 из %2 - Записей %3"), seen[0]),
              QStringLiteral("Заливка в базу. Файл 2 из 2 - Записей 2"));
}

} // namespace
} // namespace vostrand::archives
