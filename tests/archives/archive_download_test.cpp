/*
 * Drives whole archive downloads against simulated instruments over Modbus TCP and serial RTU,
 * then checks the saved text archive against the simulator's USB copy after the helper library
 * converts it. The fixture builds the simulated lines from instruments() and a bus with one serial
 * and one TCP transport. It also hooks the simulator's request log into m_requests, so a test can
 * inspect the frames one download sent. download() clears that log before each run, and requests()
 * decodes the Modbus TCP frames in it. The suite also covers loading into the database, request
 * sizes, interval edge cases, faulty and silent devices and abort, and ends with the pure skip
 * arithmetic and file naming.
 */
#include "archives/archive_database_load.h"
#include "archives/archive_download.h"
#include "archives/archive_download_files.h"
#include "comm/bus.h"
#include "comm/serial_transport.h"
#include "comm/tcp_transport.h"
#include "core/date_time.h"
#include "core/helper_library.h"
#include "core/text_codec.h"
#include "sim/archive_copy_writer.h"
#include "simulated_lines.h"
#include "storage/archive_rows_store.h"
#include "test_application.h"

#include <gtest/gtest.h>
#include <map>
#include <mutex>

#include <QDir>
#include <QTemporaryDir>

namespace vostrand::archives {
namespace {

using testing_support::SimulatedLines;

// Three files of 50 records with three values per channel; two channels make a record of 6 words.
constexpr int kAddress = 5;
// Five channels with two values each make a record of 10 words.
constexpr int kSize10 = 7;  // record size 10
constexpr int kSize127 = 8; // record size 127
// Both faults hit the first two of its three files, so only file number 3 survives a download.
constexpr int kFaulty = 9;  // bad tag in file 0, wrong data length in file 1
constexpr int kSilent = 10; // falls silent in the middle of the first file
const QDateTime kArchiveStart(QDate(2026, 3, 1), QTime(10, 0));

// Every channel gets one decimal, a sine shape and a setpoint and power that rise by one per
// channel; only channel index 1 is a float channel.
sim::InstrumentConfig instrument(int address, int channels, sim::ArchiveConfig archive)
{
    sim::InstrumentConfig config;
    config.address = address;
    config.model = QStringLiteral("ТК-%1").arg(address);
    for (int channel = 0; channel < channels; ++channel) {
        sim::ChannelConfig one;
        one.decimals = 1;
        one.dataType = channel == 1 ? 16 : 1; // one 16-bit float channel
        one.shape = sim::ValueShape(sim::ValueShape::Kind::Sine, 100 + channel, 20, 300);
        one.setpoint = 50 + channel;
        one.powerPercent = 25 + channel;
        config.channels.push_back(one);
    }
    config.descriptorSupport = 0xF001;
    // The start is forced here so that every instrument's first record is at kArchiveStart, which
    // each expected time in the tests counts from.
    archive.start = kArchiveStart;
    config.archive = archive;
    return config;
}

// The step is 10 s, and recordSize stays empty unless a test passes it, as kSize127 does.
sim::ArchiveConfig archive(int files, int records, int values = 1,
                           std::optional<int> recordSize = std::nullopt)
{
    sim::ArchiveConfig config;
    config.files = files;
    config.recordsPerFile = records;
    config.stepMs = 10000;
    config.valuesPerChannel = values;
    config.recordSize = recordSize;
    return config;
}

std::vector<sim::InstrumentConfig> instruments()
{
    sim::ArchiveConfig faulty = archive(3, 20);
    faulty.faults.badTagFile = 0;
    faulty.faults.wrongLengthFile = 1;
    // One file of 400 records at record size 6, far more than the three data reads let through
    // before the device falls silent.
    sim::ArchiveConfig silent = archive(1, 400, 3);
    silent.faults.silentAfterReads = 10; // seven for the blocks before the data, three data reads
    // Three values per channel (record size 6): 21 records a request, so a file's last read
    // overshoots its end and the surplus words must go.
    return {instrument(kAddress, 2, archive(3, 50, 3)), instrument(kSize10, 5, archive(1, 30, 2)),
            instrument(kSize127, 2, archive(1, 5, 1, 127)), instrument(kFaulty, 2, faulty),
            instrument(kSilent, 2, silent)};
}

// Records by their time, from every [FILE] section of a text archive.
std::map<QDateTime, QString> records(const QStringList& lines)
{
    std::map<QDateTime, QString> result;
    QDateTime start;
    int step = 0;
    int size = 0;
    // The time, step and record size carry over from section to section until a later key replaces
    // them; a record that appears twice under the same time keeps the last section's text.
    for (qsizetype at = 0; at < lines.size(); ++at) {
        const QString& line = lines[at];
        if (line.startsWith(QLatin1String("time="))) {
            const QString hex = line.mid(5);
            QList<int> f;
            for (int i = 0; i < 6; ++i)
                f << hex.mid(2 * i, 2).toInt(nullptr, 16);
            // Each pair of hex digits is one field, year counted from 2000; for example
            // time=1A0C0B000000 reads as 26, 12, 11, 0, 0, 0 and becomes 2026-12-11 00:00:00.
            start = QDateTime(QDate(2000 + f[0], f[1], f[2]), QTime(f[3], f[4], f[5]));
        }
        if (line.startsWith(QLatin1String("timestep=")))
            step = line.mid(9).toInt(nullptr, 16);
        if (line.startsWith(QLatin1String("recordsize=")))
            size = line.mid(11).toInt(nullptr, 16);
        // Without the size > 0 check, recordsize=0000 would make the loop condition 0 <=
        // data.size() true forever.
        if (line == QLatin1String("[DATA]") && at + 1 < lines.size() && size > 0) {
            const QString& data = lines[at + 1];
            // A record takes size × 4 hex characters; at recordsize=0006 that is 24, and a
            // trailing piece shorter than that is dropped.
            for (qsizetype record = 0; (record + 1) * size * 4 <= data.size(); ++record)
                result[start.addSecs(record * step)] = data.mid(record * size * 4, size * 4);
        }
    }
    return result;
}

// Both ends are inclusive, so a record lying exactly on "from" or "to" is kept.
std::map<QDateTime, QString> within(const std::map<QDateTime, QString>& all, const QDateTime& from,
                                    const QDateTime& to)
{
    std::map<QDateTime, QString> result;
    for (const auto& [time, record] : all) {
        if (time >= from && time <= to)
            result.emplace(time, record);
    }
    return result;
}

class ArchiveDownloadOnSimulator : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testing_support::ensureApplication(); }

    void SetUp() override
    {
        // Each check stops the test before any exchange: no temporary folder, a simulator that
        // failed to start or no helper library would make every later comparison meaningless.
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_FALSE(m_lines.error()) << m_lines.error()->toStdString();
        ASSERT_TRUE(m_lines.libraryLoaded());
        m_lines.configure(m_bus);
        // The log callback and requests() both touch m_requests, so each access is taken under
        // m_logMutex.
        m_lines.simulator().setRequestLog([this](sim::Framing, QByteArrayView request) {
            const std::lock_guard lock(m_logMutex);
            m_requests.push_back(request.toByteArray());
        });
    }

    // m_lines outlives m_logMutex and m_requests because it is declared before them, so the
    // callback that captures this is dropped before they go.
    void TearDown() override { m_lines.simulator().setRequestLog({}); }

    core::DeviceRecord device(int address, bool serial = false) const
    {
        core::DeviceRecord record;
        record.Name = QStringLiteral("ТК-%1").arg(address);
        // The address becomes two uppercase hex digits, for example 5 becomes "05" and 10 becomes
        // "0A"; Canals is 2 even for the five-channel instrument.
        record.NetAdress = QStringLiteral("%1").arg(address, 2, 16, QLatin1Char('0')).toUpper();
        record.Canals = 2;
        // Modbus 1 goes over the simulated serial line at 115200 baud; Modbus 2 with RJ45 goes to
        // the simulator's Modbus TCP port on localhost.
        if (serial) {
            record.Modbus = 1;
            record.Port = m_lines.linePath();
            record.BaudRate = QStringLiteral("115200");
        } else {
            record.Modbus = 2;
            record.YesRJ45 = true;
            record.IP = QStringLiteral("127.0.0.1");
            record.IPPort = QString::number(m_lines.port(SimulatedLines::TcpFraming::ModbusTcp));
        }
        return record;
    }

    ArchiveRequest request(int address, const QDateTime& from, const QDateTime& to,
                           bool serial = false) const
    {
        ArchiveRequest request;
        request.device = device(address, serial);
        request.from = from;
        request.to = to;
        // Listing and file listing are on, so result.listing carries the per-file messages that
        // some tests search for.
        request.listing = true;
        request.listFiles = true;
        request.archivesFolder = m_folder.filePath(QStringLiteral("Archives"));
        return request;
    }

    ArchiveDownloadResult download(const ArchiveRequest& request)
    {
        {
            // The log is cleared so that requests() afterwards sees only this download's frames.
            const std::lock_guard lock(m_logMutex);
            m_requests.clear();
        }
        ArchiveDownload download(request);
        return download.run(m_bus);
    }

    // Modbus TCP requests as (function, register, count or value).
    std::vector<std::array<int, 3>> requests()
    {
        const std::lock_guard lock(m_logMutex);
        std::vector<std::array<int, 3>> result;
        for (const QByteArray& frame : m_requests) {
            const auto byte = [&](int at) {
                return static_cast<quint8>(frame.at(at));
            };
            // A Modbus TCP frame has a 7-byte header, then the function at byte 7 and the
            // big-endian register and count at 8–9 and 10–11; for example, a read of 126 words at
            // the window becomes {3, kWindow, 126}. Shorter frames are skipped.
            if (frame.size() >= 12)
                result.push_back({byte(7), byte(8) << 8 | byte(9), byte(10) << 8 | byte(11)});
        }
        return result;
    }

    // The same archive through the USB reader's copy and the helper library.
    QStringList convertedCopy(int address)
    {
        // The simulator writes the same archive as .vsb files, and each one is converted to .vsa
        // by vsb2vsa with the device address; the lines of all converted files are joined so that
        // records() can read them as one archive.
        const auto config =
            std::find_if(m_instruments.begin(), m_instruments.end(),
                         [address](const auto& one) { return one.address == address; });
        const QString root = m_folder.filePath(QStringLiteral("usb"));
        EXPECT_FALSE(sim::ArchiveCopyWriter::write(*config, root));
        const QDir folder(sim::ArchiveCopyWriter::folderFor(root, address));
        const core::HelperLibrary library(QStringList{
            QDir(QStringLiteral(VOSTRAND_TEST_BIN_DIR)).filePath("libvostrand_lib.so")});
        QStringList lines;
        for (const QString& name : folder.entryList({QStringLiteral("*.vsb")}, QDir::Files)) {
            const QString target = m_folder.filePath(name + QStringLiteral(".vsa"));
            EXPECT_EQ(library.vsb2vsa(folder.filePath(name), target, address).result, 1);
            lines += core::TextCodec::readLines(target).lines;
        }
        return lines;
    }

    QTemporaryDir m_folder;
    // m_instruments is declared before m_lines, so it is already built when m_lines is constructed
    // from it.
    std::vector<sim::InstrumentConfig> m_instruments = instruments();
    SimulatedLines m_lines{m_instruments};
    comm::Bus m_bus{std::make_unique<comm::SerialTransport>(),
                    std::make_unique<comm::TcpTransport>()};
    std::mutex m_logMutex;
    std::vector<QByteArray> m_requests;
};

TEST_F(ArchiveDownloadOnSimulator, downloadedIntervalEqualsTheConvertedUsbCopy)
{
    // From the middle of the first file (not on a record) to the middle of the third.
    const QDateTime from = kArchiveStart.addSecs(95);
    // "to" is 1320 s after the start, which is 10:22:00.
    const QDateTime to = kArchiveStart.addSecs(2 * 560 + 200);
    // Both links must give the same records, so the download path does not depend on the framing.
    for (const bool serial : {false, true}) {
        const ArchiveDownloadResult result = download(request(kAddress, from, to, serial));
        ASSERT_EQ(result.end, ArchiveDownloadEnd::Completed)
            << result.listing.join('\n').toStdString();
        ASSERT_TRUE(result.saved());
        const QStringList saved = core::TextCodec::readLines(result.archivePath).lines;
        EXPECT_EQ(saved.mid(0, 5), (QStringList{"[ARCFILE]", "version=from vostrand loaded",
                                                "format=ASCII-HEX", "[DEVICE]", "adress=05"}));
        ASSERT_EQ(result.files.size(), 3u);
        // The first file starts one step before "от" at most: 95 s in, 10 s step, 9 skipped.
        EXPECT_EQ(result.files[0].start, kArchiveStart.addSecs(90));
        // Both maps are cut to the same interval: the download starts up to one step before
        // "from", and the converted copy holds the whole archive.
        const auto downloaded = within(records(saved), from, to);
        const auto copied = within(records(convertedCopy(kAddress)), from, to);
        // 40 records of the first file from 10:01:40, 50, and 23 of the third up to 10:22.
        EXPECT_EQ(downloaded.size(), 40u + 50u + 23u);
        EXPECT_TRUE(downloaded == copied) << (serial ? "serial RTU" : "Modbus TCP");
        // The files after the first come whole, trimmed of the surplus words.
        EXPECT_EQ(result.files[1].records(), 50);
        EXPECT_EQ(result.files[0].descriptor, QStringLiteral("0000010100001001"));
        EXPECT_TRUE(QFileInfo::exists(result.logPath));
    }
}

TEST_F(ArchiveDownloadOnSimulator, databaseLoadTakesWhatIsNewAndASecondRunTakesNothing)
{
    const auto base = storage::DatabaseLocation::sqliteFile(m_folder.filePath("base.db"));
    // The stored "loaded up to" time for address 5, as a day count, or empty when the database
    // holds nothing for it.
    const auto heldOf = [&]() -> std::optional<double> {
        const auto held = storage::ArchiveRowsStore::loadedUpTo(base, {kAddress});
        EXPECT_TRUE(held.ok()) << held.error.toStdString();
        const auto found = held.value->find(kAddress);
        return found == held.value->end() ? std::nullopt : std::optional(found->second);
    };
    const auto downloadAndLoad = [&](const QDateTime& from, std::optional<double> after) {
        // "to" one hour past now asks for everything from "from" to the archive's end.
        ArchiveRequest wanted = request(kAddress, from, QDateTime::currentDateTime().addSecs(3600));
        wanted.archivesFolder.clear(); // no data folder: nothing is written beside the database
        const ArchiveDownloadResult result = download(wanted);
        EXPECT_EQ(result.end, ArchiveDownloadEnd::Completed);
        EXPECT_FALSE(result.saved());
        ArchiveDatabaseLoad load(base, 32000);
        const ArchiveDatabaseLoadResult loaded = load.run(result, QStringLiteral("05"), after);
        EXPECT_TRUE(loaded.ok()) << loaded.error.toStdString();
        // Only the first load, with no stored time, must take every downloaded record.
        EXPECT_EQ(loaded.records, after ? loaded.records : result.records());
        return loaded;
    };
    EXPECT_FALSE(heldOf()); // "Нет подкачанных": the file is not even there
    const ArchiveDatabaseLoadResult first = downloadAndLoad(kArchiveStart.addSecs(95), {});
    // The first file from 10:01:30, then the other two whole, two channels each.
    EXPECT_EQ(first.records, 41 + 50 + 50);
    EXPECT_EQ(first.rows, 2 * first.records);
    ASSERT_TRUE(first.upTo);
    EXPECT_EQ(heldOf(), first.upTo);

    // The second run starts at the stored time and passes it in, so only records newer than it
    // could be taken, and none are.
    const ArchiveDatabaseLoadResult second =
        downloadAndLoad(core::DateTime::toDateTime(*first.upTo), heldOf());
    EXPECT_EQ(second.rows, 0);
    EXPECT_FALSE(second.upTo);
    const auto counted = storage::DatabaseQueries::count(base, 0.0, 1e6);
    ASSERT_TRUE(counted.ok());
    // The total still equals the first load's rows, so the second run added no duplicates.
    EXPECT_EQ(counted.value->total, first.rows);
}

TEST_F(ArchiveDownloadOnSimulator, requestsCarryWholeRecordsUpTo127Words)
{
    struct Case
    {
        int address;
        int words;
    } const cases[] = {{kSize10, 120}, {kSize127, 127}, {kAddress, 126}};
    for (const Case& c : cases) {
        const ArchiveDownloadResult result =
            download(request(c.address, kArchiveStart, kArchiveStart.addDays(1)));
        ASSERT_EQ(result.end, ArchiveDownloadEnd::Completed);
        std::set<int> dataReads;
        for (const auto& [function, reg, count] : requests()) {
            // Only reads of the archive window count as data reads; register writes and two-word
            // reads are left out.
            if (function == 0x03 && reg == ArchiveDownload::kWindow && count > 2)
                dataReads.insert(count);
        }
        // Parameters and descriptors (10 words at most here) aside, every data read has the
        // same size.
        std::erase_if(dataReads, [](int count) { return count <= 10; });
        EXPECT_EQ(dataReads, std::set<int>{c.words}) << c.address;
    }
    // A record size of 0 or over 127 gives no request size; 64 gives 64, since two records would
    // already be 128 words.
    EXPECT_EQ(ArchiveDownload::requestWords(0), 0);
    EXPECT_EQ(ArchiveDownload::requestWords(128), 0);
    EXPECT_EQ(ArchiveDownload::requestWords(64), 64);
}

TEST_F(ArchiveDownloadOnSimulator,
       intervalBeforeTheArchiveMovesToItsStartAndAnEmptyOneWritesNothing)
{
    // An interval that begins three days before the archive is moved to the archive's start, and
    // the file name takes the moved start, 01.03.26 10_00.
    const ArchiveDownloadResult moved =
        download(request(kSize10, kArchiveStart.addDays(-3), kArchiveStart.addDays(1)));
    ASSERT_EQ(moved.end, ArchiveDownloadEnd::Completed);
    EXPECT_EQ(moved.from, kArchiveStart);
    EXPECT_TRUE(moved.archivePath.endsWith("Ar_adr_7_ТК-7 01.03.26 10_00.vsa"))
        << moved.archivePath.toStdString();
    ASSERT_EQ(moved.files.size(), 1u);
    EXPECT_EQ(moved.files[0].records(), 30);

    // With "from" equal to "to" the download ends before any exchange and writes nothing.
    const ArchiveDownloadResult empty = download(request(kSize10, kArchiveStart, kArchiveStart));
    EXPECT_EQ(empty.end, ArchiveDownloadEnd::IntervalEmpty);
    EXPECT_EQ(empty.messages, QStringList{core::TextTable().text(u"ArcFromTo")});
    EXPECT_TRUE(requests().empty());
    EXPECT_FALSE(empty.saved());

    // After the archive's end: the device refuses the search for a first record.
    const ArchiveDownloadResult after =
        download(request(kSize10, kArchiveStart.addDays(2), kArchiveStart.addDays(3)));
    EXPECT_EQ(after.end, ArchiveDownloadEnd::NoFirstRecord);
    EXPECT_EQ(after.messages.value(0), "Ошибка 3 поиска первой записи в файле");
}

TEST_F(ArchiveDownloadOnSimulator, blockErrorsEndTheirFileButNotTheDownload)
{
    const ArchiveDownloadResult result =
        download(request(kFaulty, kArchiveStart, kArchiveStart.addDays(1)));
    ASSERT_EQ(result.end, ArchiveDownloadEnd::Completed);
    ASSERT_EQ(result.files.size(), 1u);
    // Files 1 and 2 end on their block errors, one listing line each, and file 3 still comes
    // whole.
    EXPECT_EQ(result.files[0].number, 3);
    EXPECT_EQ(result.files[0].records(), 20);
    EXPECT_TRUE(result.listing.filter("Неизвестный блок").size() == 1);
    EXPECT_TRUE(result.listing.filter("не FFFF").size() == 1);
    const auto copied = records(convertedCopy(kFaulty));
    const auto downloaded = records(core::TextCodec::readLines(result.archivePath).lines);
    // at() throws on a time the copy lacks, so a downloaded record at a time the device never held
    // fails the test.
    for (const auto& [time, record] : downloaded)
        EXPECT_EQ(copied.at(time), record);
}

TEST_F(ArchiveDownloadOnSimulator, silentDeviceMidStreamKeepsWhatCameAndEnds)
{
    const ArchiveDownloadResult result =
        download(request(kSilent, kArchiveStart, kArchiveStart.addDays(1)));
    ASSERT_EQ(result.end, ArchiveDownloadEnd::Completed);
    ASSERT_EQ(result.files.size(), 1u);
    // Three data reads of 21 records (record size 6) came before the silence.
    const auto copied = records(convertedCopy(kSilent));
    const auto downloaded = records(core::TextCodec::readLines(result.archivePath).lines);
    EXPECT_EQ(downloaded.size(), 63u);
    for (const auto& [time, record] : downloaded)
        EXPECT_EQ(copied.at(time), record);
}

TEST_F(ArchiveDownloadOnSimulator, abortStopsAfterTheExchangeInFlightAndKeepsWholeRecords)
{
    ArchiveDownload download(request(kAddress, kArchiveStart, kArchiveStart.addDays(1)));
    int steps = 0;
    // Steps run one at a time until the first file is complete, so the abort falls between
    // exchanges.
    while (download.step(m_bus) && download.result().files.size() < 1)
        ++steps;
    const std::size_t before = requests().size();
    download.abort();
    // After the abort, no step may send anything, and the records already taken stay saved.
    EXPECT_FALSE(download.step(m_bus));
    EXPECT_EQ(requests().size(), before) << "no exchange after the abort";
    const ArchiveDownloadResult& result = download.result();
    EXPECT_EQ(result.end, ArchiveDownloadEnd::Aborted);
    ASSERT_TRUE(result.saved());
    EXPECT_EQ(result.files.size(), 1u);
    EXPECT_EQ(result.files[0].records(), 50);
}

TEST(ArchiveDownloadArithmetic, skipLeavesTheFirstFileAtMostOneStepBeforeFrom)
{
    const QDateTime start(QDate(2026, 3, 1), QTime(10, 0));
    struct Case
    {
        int secondsBefore;
        int step;
        qint64 skipped;
    } const cases[] = {{95, 10, 9}, {90, 10, 9}, {5, 10, 0}, {-30, 10, 0}, {95, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ArchiveDownload::recordsToSkip(start, start.addSecs(c.secondsBefore), c.step),
                  c.skipped)
            << c.secondsBefore << " " << c.step;
}

TEST(ArchiveDownloadFiles, namesFollowTheDeviceAndInterval)
{
    core::DeviceRecord device;
    device.Name = QStringLiteral("ТК/08");
    device.NetAdress = QStringLiteral("1F");
    device.Modbus = 1;
    // The slash in the name becomes "_", the hex address 1F becomes 31, and the start is written
    // as dd.MM.yy HH_mm.
    EXPECT_EQ(ArchiveDownloadFiles::archiveName(device, QDateTime(QDate(2026, 3, 1), QTime(9, 5)),
                                                core::RegionalFormat::russian()),
              QStringLiteral("Ar_adr_31_ТК_08 01.03.26 09_05.vsa"));
    EXPECT_EQ(ArchiveDownloadFiles::logName(device), QStringLiteral("LogArc ТК_08 31 COM RTU.txt"));
    // The link kind depends on both flags: Modbus 1 without RJ45 is "COM RTU", with RJ45 it is "IP
    // RTU", and Modbus 2 is "TCP".
    device.YesRJ45 = true;
    EXPECT_EQ(ArchiveDownloadFiles::linkKind(device), QStringLiteral("IP RTU"));
    device.Modbus = 2;
    EXPECT_EQ(ArchiveDownloadFiles::linkKind(device), QStringLiteral("TCP"));
}

} // namespace
} // namespace vostrand::archives
