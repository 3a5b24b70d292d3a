// The archive reader's merge: a text archive of 100,000 records of 16 channels (value,
// setpoint and power) read and merged into a data table file, against the reference of this
// machine: the same bytes written to the same disk in one piece. Rounds alternate which of the
// two goes first; prints the rates and the median ratio with its spread; asserts nothing.
#include "archives/archive_reader.h"
#include "archives/text_archive.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

namespace {

using Clock = std::chrono::steady_clock;
using namespace vostrand;

constexpr int kRecords = 100'000;
constexpr int kChannels = 16;
constexpr int kValues = 3;
constexpr int kRuns = 9;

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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A rate from the seconds of each round: median and spread.
void printFigure(const char* what, const std::vector<double>& secondsPerRound, double megabytes,
                 const char* target)
{
    std::vector<double> rates;
    for (const double s : secondsPerRound)
        rates.push_back(megabytes / s);
    std::sort(rates.begin(), rates.end());
    std::printf("  %s: median %.1f, spread %.1f..%.1f%s\n", what, median(rates), rates.front(),
                rates.back(), target);
}

} // namespace

int main()
{
    const QTemporaryDir folder;
    const QByteArray archiveText = makeArchive();
    archives::MergeSettings settings;
    settings.regional = core::RegionalFormat::russian();

    qint64 bytes = 0;
    QByteArray content;
    // One merge: the archive read and merged into its data file. Seconds, or a negative
    // number when the merge failed.
    const auto merge = [&](double& cpu) {
        const auto start = Clock::now();
        const std::clock_t cpuStart = std::clock();
        const archives::ArchiveReader reader(archives::TextArchive::parse(archiveText), "bench.vsa",
                                             {}, folder.path(), settings);
        archives::ReaderChoice choice = reader.initialChoice();
        choice.setMerge(true);
        const auto outcome = reader.merge(choice);
        const double elapsed = seconds(start);
        cpu = cpuSeconds(cpuStart);
        if (!outcome.file.ok || outcome.lines != kRecords) {
            std::printf("merge failed: %s\n", qPrintable(outcome.file.error));
            return -1.0;
        }
        if (content.isEmpty()) {
            QFile merged(outcome.file.fileName);
            merged.open(QIODevice::ReadOnly);
            content = merged.readAll();
            bytes = content.size();
        }
        return elapsed;
    };
    // The reference: the same bytes written plainly to the same disk in one piece.
    const auto plainWrite = [&] {
        const auto start = Clock::now();
        QFile copy(folder.filePath(QStringLiteral("copy.vst")));
        copy.open(QIODevice::WriteOnly);
        copy.write(content);
        copy.close();
        return seconds(start);
    };

    double cpu = 0.0;
    if (merge(cpu) < 0) // the first merge gives the bytes the reference writes
        return 1;
    std::vector<double> merges, cpus, plains, ratios;
    for (int round = 0; round < kRuns; ++round) {
        double merged = 0.0;
        double plain = 0.0;
        if (round % 2 == 0) {
            merged = merge(cpu);
            plain = plainWrite();
        } else {
            plain = plainWrite();
            merged = merge(cpu);
        }
        if (merged < 0)
            return 1;
        merges.push_back(merged);
        cpus.push_back(cpu);
        plains.push_back(plain);
        ratios.push_back(plain / merged);
    }

    const double megabytes = double(bytes) / 1e6;
    std::printf("archive merge: %d records x %d channels x %d values -> %.1f MB, %d rounds\n",
                kRecords, kChannels, kValues, megabytes, kRuns);
    printFigure("merge, MB/s", merges, megabytes, "");
    printFigure("merge on processor time, MB/s", cpus, megabytes, "");
    printFigure("plain write of the same bytes, MB/s", plains, megabytes, "");
    std::sort(ratios.begin(), ratios.end());
    std::printf("  merge rate / plain write rate: median %.3f, spread %.3f..%.3f (target >= 0.25)\n",
                median(ratios), ratios.front(), ratios.back());
    return 0;
}
