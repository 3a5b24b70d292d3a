/*
 * Drives the simulated instrument's archive registers through Modbus requests and compares what it
 * streams with ArchiveImage's binary copy of the same archive. A reader selects a file, starts a
 * stream, then pulls words through a fixed window register. Position, skip, next-file and
 * find-first registers move through the archive, while status and surplus registers report where
 * the stream ended. Configured faults must damage only the streamed words, never the binary copy,
 * which ends in a CRC-32 of its contents. The command-line parser for archive options is checked
 * last.
 */
#include "sim/archive_image.h"
#include "sim/archive_memory.h"
#include "sim/instrument_model.h"
#include "sim/sim_command_line.h"
#include "sim_requests.h"

#include <gtest/gtest.h>

namespace vostrand::sim {
namespace {

using testing::pdu;
using testing::words;

constexpr quint16 kWindow = ArchiveMemory::kWindow;

// Two files of 7 records each, one record every 10 s from 10:00:00 on 1 March 2026, so the first
// file's records run from 10:00:00 to 10:01:00.
InstrumentConfig archived(const ArchiveFaults& faults = {})
{
    InstrumentConfig config = testing::instrument(4, 2);
    config.descriptorSupport = 0xF001;
    ArchiveConfig archive;
    archive.start = QDateTime(QDate(2026, 3, 1), QTime(10, 0));
    archive.files = 2;
    archive.recordsPerFile = 7;
    archive.stepMs = 10000;
    archive.faults = faults;
    config.archive = archive;
    return config;
}

// Null when the instrument refused the read with an exception; empty when it said nothing.
std::optional<std::vector<quint16>> read(InstrumentModel& model, quint16 start, quint16 count)
{
    // A normal reply is the function byte, a byte count, then 2 bytes per word, so a 5-word read
    // gives 12 bytes.
    const QByteArray reply = model.handlePdu(pdu(0x03, {start, count}), 0.0);
    if (reply.size() == 2 + 2 * count && reply[0] == 0x03)
        return words(QByteArrayView(reply).sliced(2));
    if (reply.isEmpty())
        return std::vector<quint16>{};
    return std::nullopt;
}

// True only when the reply keeps function 06; an exception reply sets the high bit of the function
// byte.
bool write(InstrumentModel& model, quint16 reg, quint16 value)
{
    return model.handlePdu(pdu(0x06, {reg, value}), 0.0).at(0) == 0x06;
}

void setInterval(InstrumentModel& model, const QDateTime& from)
{
    const QDate d = from.date();
    const QTime t = from.time();
    // Function 10 writes six registers from kIntervalStart with a byte count of 12. The pdu built
    // with function 0 only serves to encode the date words, and slicing off its first byte keeps
    // just their bytes. The year is stored as years after 2000.
    const QByteArray request =
        pdu(0x10, {ArchiveMemory::kIntervalStart, 6}) + QByteArray(1, 12) +
        pdu(0, {quint16(d.year() - 2000), quint16(d.month()), quint16(d.day()), quint16(t.hour()),
                quint16(t.minute()), quint16(t.second())})
            .sliced(1);
    ASSERT_EQ(model.handlePdu(request, 0.0).at(0), 0x10);
}

// Reads the current file's whole stream in 5-word reads, as far as the window answers.
std::vector<quint16> drain(InstrumentModel& model)
{
    std::vector<quint16> all;
    // Stops on an exception as well as on silence. Five-word reads can run past the end of the
    // stream, which is what the surplus register accounts for.
    while (const auto chunk = read(model, kWindow, 5)) {
        if (chunk->empty())
            break;
        all.insert(all.end(), chunk->begin(), chunk->end());
    }
    return all;
}

std::vector<quint16> streamOf(const InstrumentConfig& config, std::size_t file)
{
    const QByteArray copy = ArchiveImage(*config.archive, config).binaryCopy(file);
    // Without the time block (4 + 12 bytes) and the check value.
    return words(QByteArrayView(copy).sliced(16, copy.size() - 20));
}

TEST(ArchiveMemory, streamsEachFileAsItsBinaryCopyThenReportsSurplusAndEnd)
{
    const InstrumentConfig config = archived();
    InstrumentModel model(config);
    ASSERT_TRUE(write(model, ArchiveMemory::kFirstFile, 0xFFFF));
    // File start reads as years after 2000, month, day, hour, minute and second. The size pair is
    // expected to hold 8 + 7 × 2 = 22 in its first word and 0 in its second.
    EXPECT_EQ(read(model, ArchiveMemory::kFileStart, 6),
              (std::vector<quint16>{26, 3, 1, 10, 0, 0}));
    EXPECT_EQ(read(model, ArchiveMemory::kFileSize, 2), (std::vector<quint16>{8 + 7 * 2, 0}));
    ASSERT_TRUE(write(model, ArchiveMemory::kStartStream, 1));

    const std::vector<quint16> expected = streamOf(config, 0);
    std::vector<quint16> streamed = drain(model);
    // Surplus counts the words streamed beyond the file's end, so dropping them from the 5-word
    // reads must leave exactly the copy's stream.
    const auto surplus = read(model, ArchiveMemory::kSurplus, 1)->at(0);
    EXPECT_EQ(streamed.size() - surplus, expected.size());
    streamed.resize(expected.size());
    EXPECT_EQ(streamed, expected);
    EXPECT_EQ(read(model, ArchiveMemory::kStatus, 1)->at(0), ArchiveMemory::kEndOfFile);

    // The second file starts a gap after the first one's last record and is the last.
    ASSERT_TRUE(write(model, ArchiveMemory::kNextFile, 1));
    // Seven records 10 s apart end the first file at 10:01:00, and the second file starts a minute
    // later, at 10:02:00.
    EXPECT_EQ(read(model, ArchiveMemory::kFileStart, 6),
              (std::vector<quint16>{26, 3, 1, 10, 2, 0}));
    ASSERT_TRUE(write(model, ArchiveMemory::kStartStream, 1));
    drain(model);
    EXPECT_EQ(read(model, ArchiveMemory::kStatus, 1)->at(0), ArchiveMemory::kEndOfArchive);
    // Asking for a next file after the last one is refused.
    EXPECT_FALSE(write(model, ArchiveMemory::kNextFile, 1));
}

TEST(ArchiveMemory, positionAndSkipMoveTheWindow)
{
    const InstrumentConfig config = archived();
    InstrumentModel model(config);
    ASSERT_TRUE(write(model, ArchiveMemory::kStartStream, 1));
    const std::vector<quint16> expected = streamOf(config, 0);
    ASSERT_TRUE(write(model, ArchiveMemory::kSkip, 3));
    // Skipping 3 words puts the window at word 3, and the 2-word read then leaves the position at
    // 5: low word 5, high word 0.
    EXPECT_EQ(read(model, kWindow, 2), (std::vector<quint16>{expected[3], expected[4]}));
    EXPECT_EQ(read(model, ArchiveMemory::kPositionLow, 2), (std::vector<quint16>{5, 0}));
    // Writing the position's low word and then its high word moves the window back to word 1.
    ASSERT_TRUE(write(model, ArchiveMemory::kPositionLow, 1));
    ASSERT_TRUE(write(model, ArchiveMemory::kPositionHigh, 0));
    EXPECT_EQ(read(model, kWindow, 1), (std::vector<quint16>{expected[1]}));
}

TEST(ArchiveMemory, findFirstRecordSelectsTheFileHoldingTheIntervalStart)
{
    InstrumentModel model(archived());
    struct Case
    {
        QTime from;
        std::optional<quint16> fileMinute; // null: refused
    } const cases[] = {
        {QTime(9, 0), 0},      {QTime(10, 0, 55), 0},           {QTime(10, 1, 1), 2},
        {QTime(10, 2, 30), 2}, {QTime(10, 3, 1), std::nullopt},
    };
    // The files cover 10:00:00–10:01:00 and 10:02:00–10:03:00. A start before the archive or
    // inside the first file picks file 0 (minute 0). 10:01:01 falls in the gap and picks the next
    // file (minute 2). 10:03:01 is after the last record, so the search is refused and status
    // reports no record in the interval.
    for (const Case& c : cases) {
        setInterval(model, QDateTime(QDate(2026, 3, 1), c.from));
        const bool found = write(model, ArchiveMemory::kFindFirst, 1);
        EXPECT_EQ(found, c.fileMinute.has_value()) << c.from.toString().toStdString();
        // Register kFileStart + 4 is the minute of the selected file's start.
        if (found)
            EXPECT_EQ(read(model, ArchiveMemory::kFileStart + 4, 1)->at(0), *c.fileMinute);
        else
            EXPECT_EQ(read(model, ArchiveMemory::kStatus, 1)->at(0),
                      ArchiveMemory::kNoRecordInInterval);
    }
}

TEST(ArchiveMemory, faultsDamageTheStreamButNotTheCopy)
{
    ArchiveFaults faults;
    faults.badTagFile = 0;
    faults.wrongLengthFile = 1;
    faults.silentAfterReads = 3;
    const InstrumentConfig config = archived(faults);
    InstrumentModel model(config);
    const ArchiveImage image(*config.archive, config);
    ASSERT_TRUE(write(model, ArchiveMemory::kStartStream, 1));
    // Offsets in the image are in bytes, so they are halved here into stream words for the skip.
    const auto descriptorWord = static_cast<quint16>(image.files()[0].descriptorOffset / 2);
    ASSERT_TRUE(write(model, ArchiveMemory::kSkip, descriptorWord));
    // The bad-tag fault on file 0 changes the descriptor word in the stream, while the copy still
    // holds 2 in that byte, as checked at the end after its 16-byte time block.
    EXPECT_EQ(read(model, kWindow, 1)->at(0), 0x0109);
    ASSERT_TRUE(write(model, ArchiveMemory::kNextFile, 1));
    ASSERT_TRUE(write(model, ArchiveMemory::kStartStream, 1));
    const auto dataWord = static_cast<quint16>(image.files()[1].dataOffset / 2);
    ASSERT_TRUE(write(model, ArchiveMemory::kSkip, dataWord));
    // Under the wrong-length fault, the second word read at file 1's data offset must differ from
    // 0xFFFF.
    EXPECT_NE(read(model, kWindow, 2)->at(1), 0xFFFF);
    EXPECT_FALSE(read(model, kWindow, 1)->empty());
    // Counting the descriptor read from file 0, this is the fourth window read, so the silence set
    // to begin after three reads is in force. From then on, other registers such as status get no
    // reply either.
    EXPECT_TRUE(read(model, kWindow, 1)->empty()) << "silent after three window reads";
    EXPECT_TRUE(read(model, ArchiveMemory::kStatus, 1)->empty());
    EXPECT_EQ(image.binaryCopy(0).at(16 + image.files()[0].descriptorOffset + 1), 2);
}

TEST(ArchiveMemory, binaryCopyEndsWithTheCrcOfEverythingBefore)
{
    const InstrumentConfig config = archived();
    const QByteArray copy = ArchiveImage(*config.archive, config).binaryCopy(0);
    // The last 4 bytes hold the CRC of all bytes before them, lowest byte first.
    const quint32 check = ArchiveImage::crc32(QByteArrayView(copy).chopped(4));
    for (int index = 0; index < 4; ++index)
        EXPECT_EQ(static_cast<quint8>(copy[copy.size() - 4 + index]),
                  (check >> (8 * index)) & 0xFF);
    // 0xCBF43926 is the standard CRC-32 check value for "123456789". The expected result is its
    // complement, so crc32 returns the value without the final inversion.
    EXPECT_EQ(ArchiveImage::crc32("123456789"), 0xFFFFFFFFu ^ 0xCBF43926u);
}

TEST(ArchiveMemory, commandLineDescribesArchives)
{
    QString error;
    const auto config = SimCommandLine::parseDevice(
        "5:2:archive=3/100/1500/2/10,archive-start=2026-03-01T10:00:00,archive-fault=silent@4/"
        "badtag@1",
        error);
    ASSERT_TRUE(config) << error.toStdString();
    ASSERT_TRUE(config->archive);
    // Describing an archive also sets the descriptor support word to 0xF001, the value the other
    // tests set by hand.
    EXPECT_EQ(config->descriptorSupport, 0xF001);
    EXPECT_EQ(config->archive->files, 3);
    EXPECT_EQ(config->archive->stepMs, 1500);
    EXPECT_EQ(config->archive->valuesPerChannel, 2);
    EXPECT_EQ(config->archive->recordSize, 10);
    EXPECT_EQ(config->archive->faults.silentAfterReads, 4);
    EXPECT_EQ(config->archive->faults.badTagFile, 1);
    // Refused: too few archive fields, a four-field form, an unknown fault name, and a start that
    // is not a date-time.
    for (const char* bad :
         {"5:2:archive=3/100", "5:2:archive=1/1/1/4", "5:2:archive=1/1/1,archive-fault=x@1",
          "5:2:archive=1/1/1,archive-start=yesterday"})
        EXPECT_FALSE(SimCommandLine::parseDevice(bad, error)) << bad;
}

} // namespace
} // namespace vostrand::sim
