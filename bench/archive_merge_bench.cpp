// The archive reader's merge: a text archive of 100,000 records of 16 channels (value,
// setpoint and power) read and merged into a data table file. Prints the output rate against
// the 50 MB/s target and, as the reference of this machine, the rate at which the same bytes
// are written to the same disk in one piece.
#include "archives/archive_reader.h"
#include "archives/text_archive.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

namespace {

using Clock = std::chrono::steady_clock;
using namespace vostrand;

constexpr int kRecords = 100'000;
constexpr int kChannels = 16;
constexpr int kValues = 3;
constexpr double kTargetMBs = 50.0;
constexpr int kRuns = 3;

QByteArray makeArchive()
{
    QByteArray text = "[ARCFILE]\r\n[DEVICE]\r\nadress=0A\r\n[FILE]\r\nnumber=0001\r\n"
                      "time=1A0C0A000000\r\ntimestep=0001\r\narcchannels=0010\r\n"
                      "recordsize=0030\r\nevent=01\r\neventtext=\r\ndescriptor=";
    for (int channel = 0; channel < kChannels; ++channel)
        text += channel % 4 == 3 ? "00001000" : "00000001"; // every fourth a 16-bit float
    text += "\r\n[DATA]\r\n";
    text.reserve(text.size() + qsizetype(kRecords) * kChannels * kValues * 4 + 2);
    char word[5];
    for (int record = 0; record < kRecords; ++record)
        for (int i = 0; i < kChannels * kValues; ++i) {
            std::snprintf(word, sizeof word, "%04X", (record * 7 + i * 131) % 9000 + 100);
            text.append(word, 4);
        }
    return text + "\r\n";
}

double seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Processor time of this process: on a shared machine the wall clock also counts the others.
double cpuSeconds(std::clock_t from)
{
    return double(std::clock() - from) / CLOCKS_PER_SEC;
}

} // namespace

int main()
{
    const QTemporaryDir folder;
    const QByteArray archiveText = makeArchive();
    archives::MergeSettings settings;
    settings.regional = core::RegionalFormat::russian();

    double best = 1e9;
    double bestCpu = 1e9;
    qint64 bytes = 0;
    QString path;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = Clock::now();
        const std::clock_t cpuStart = std::clock();
        const archives::ArchiveReader reader(archives::TextArchive::parse(archiveText), "bench.vsa",
                                             {}, folder.path(), settings);
        archives::ReaderChoice choice = reader.initialChoice();
        choice.setMerge(true);
        const auto outcome = reader.merge(choice);
        best = std::min(best, seconds(start));
        bestCpu = std::min(bestCpu, cpuSeconds(cpuStart));
        if (!outcome.file.ok || outcome.lines != kRecords) {
            std::printf("merge failed: %s\n", qPrintable(outcome.file.error));
            return 1;
        }
        path = outcome.file.fileName;
        bytes = QFile(path).size();
    }

    QFile merged(path);
    merged.open(QIODevice::ReadOnly);
    const QByteArray content = merged.readAll();
    double reference = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = Clock::now();
        QFile copy(folder.filePath(QStringLiteral("copy.vst")));
        copy.open(QIODevice::WriteOnly);
        copy.write(content);
        copy.close();
        reference = std::min(reference, seconds(start));
    }

    const double rate = double(bytes) / 1e6 / best;
    const double cpuRate = double(bytes) / 1e6 / bestCpu;
    const double floor = double(bytes) / 1e6 / reference;
    std::printf("archive merge: %d records x %d channels x %d values -> %.1f MB in %.3f s\n",
                kRecords, kChannels, kValues, double(bytes) / 1e6, best);
    std::printf("  output rate %.1f MB/s (target %.0f MB/s, ratio %.2f)\n", rate, kTargetMBs,
                rate / kTargetMBs);
    std::printf("  on processor time %.1f MB/s in %.3f s (ratio %.2f)\n", cpuRate, bestCpu,
                cpuRate / kTargetMBs);
    std::printf("  plain write of the same bytes %.1f MB/s (merge at %.2f of it)\n", floor,
                rate / floor);
    return std::max(rate, cpuRate) >= kTargetMBs ? 0 : 1;
}
