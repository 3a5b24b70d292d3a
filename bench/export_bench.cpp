// Export and spectrum against references written elsewhere, in one run:
//  - a workbook of 86,400 rows x 16 series (date-time and value per series) written with our
//    writer against openpyxl in write-only mode writing the same cells, in rounds that
//    alternate which goes first: the median ratio and its spread (target: ratio >= 10);
//  - the transform of 2^20 samples against numpy.fft.fft on the same samples, and the largest
//    relative difference of the amplitudes (our pi is 3.1415926).
// The references run in a python3 that has openpyxl and numpy. Prints figures; asserts nothing.
#include "recorders/fft.h"
#include "recorders/table_export.h"
#include "recorders/workbook_writer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace vostrand::recorders;
using Clock = std::chrono::steady_clock;

constexpr int kSeries = 16;
constexpr int kRows = 86'400;
constexpr int kFftExponent = 20;
// With three rounds, ours goes first in rounds one and three and the reference goes first in round
// two.
constexpr int kRounds = 3;

double seconds(Clock::time_point since)
{
    // Wall seconds on the steady clock, so clock adjustments during a run do not skew the figures.
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Returns the first candidate that runs with openpyxl and numpy importable, its output discarded.
// An empty string tells both benchmarks to run without a reference.
std::string python()
{
    for (const char* candidate : {"/usr/bin/python3", "python3"}) {
        const std::string probe =
            std::string(candidate) + " -c 'import openpyxl, numpy' >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0)
            return candidate;
    }
    return {};
}

// The reference's output lines "key=value" as one string.
std::string run(const std::string& command)
{
    std::string output;
    // If popen fails, the output stays empty, and every valueOf on it gives NaN.
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        pclose(pipe);
    }
    return output;
}

// Parses the number right after the first "key=" in the output. For example, "seconds=1.25\n"
// gives 1.25, and a missing key gives NaN. The '=' keeps "max_relative" from matching
// "max_relative_to_peak".
double valueOf(const std::string& output, const std::string& key)
{
    const auto at = output.find(key + "=");
    return at == std::string::npos ? std::nan("") : std::atof(output.c_str() + at + key.size() + 1);
}

// Builds 16 series of 86,400 points each, one second apart as fractions of a day after `start`.
// The 100·s offset keeps series apart, the sine has a period of about 3,770 points, and p % 7 adds
// a small step pattern.
std::vector<TableExport::SeriesPoints> day()
{
    std::vector<TableExport::SeriesPoints> series(kSeries);
    const double start = 46369.0; // 13.12.2026
    for (int s = 0; s < kSeries; ++s) {
        series[s].title = QStringLiteral("series %1").arg(s + 1);
        series[s].times.reserve(kRows);
        series[s].values.reserve(kRows);
        for (int p = 0; p < kRows; ++p) {
            series[s].times.push_back(start + p / 86400.0);
            series[s].values.push_back(100.0 * s + 20.0 * std::sin(p / 600.0 + s) + 0.1 * (p % 7));
        }
    }
    return series;
}

// Takes a copy, so the caller's order is kept. It picks the upper middle for even sizes and needs
// a non-empty vector.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void workbook(const std::filesystem::path& folder, const std::string& reference)
{
    const auto series = day();
    // The reference reads this file: two int32 counts, then for each series its times and then its
    // values, as raw doubles in this machine's byte order.
    std::ofstream data(folder / "day.bin", std::ios::binary);
    const std::int32_t header[2] = {kSeries, kRows};
    data.write(reinterpret_cast<const char*>(header), sizeof header);
    for (const auto& one : series) {
        data.write(reinterpret_cast<const char*>(one.times.data()), kRows * sizeof(double));
        data.write(reinterpret_cast<const char*>(one.values.data()), kRows * sizeof(double));
    }
    data.close();

    bool ok = true;
    const auto ours = [&] {
        const auto started = Clock::now();
        WorkbookWriter writer(QString::fromStdString((folder / "ours.xlsx").string()));
        TableExport::writeSeries(series, writer);
        // `ok` stays false once any round's close fails.
        ok = writer.close().ok() && ok;
        return seconds(started);
    };
    const auto theirs = [&] {
        const std::string output = run(reference + " xlsx '" + (folder / "day.bin").string() +
                                       "' '" + (folder / "theirs.xlsx").string() + "'");
        // Uses the seconds the child reports, not the wall time of the pipe here.
        return valueOf(output, "seconds");
    };
    std::vector<double> oursSeconds, theirSeconds, ratios;
    for (int round = 0; round < (reference.empty() ? 1 : kRounds); ++round) {
        double mine = 0.0;
        double other = std::nan("");
        // Even rounds run ours first and odd rounds run the reference first, so that drift in
        // machine load falls on both. Without a reference, `other` stays NaN and so does the
        // ratio, which is then never printed.
        if (round % 2 == 0) {
            mine = ours();
            if (!reference.empty())
                other = theirs();
        } else {
            other = theirs();
            mine = ours();
        }
        oursSeconds.push_back(mine);
        theirSeconds.push_back(other);
        ratios.push_back(other / mine);
    }
    std::printf("workbook %d rows x %d series, %zu rounds: ours median %.3f s (%s, %.1f MB)\n",
                kRows, kSeries, oursSeconds.size(), median(oursSeconds),
                ok ? "written" : "FAILED",
                static_cast<double>(std::filesystem::file_size(folder / "ours.xlsx")) / 1e6);
    if (reference.empty()) {
        std::printf("  openpyxl: no python3 with openpyxl and numpy, no reference\n");
        return;
    }
    // Sorting lets front and back give the lowest and highest ratio, shown as the spread.
    std::sort(ratios.begin(), ratios.end());
    std::printf("  openpyxl write-only median %.3f s (%.1f MB)\n", median(theirSeconds),
                static_cast<double>(std::filesystem::file_size(folder / "theirs.xlsx")) / 1e6);
    std::printf("  ratio openpyxl/ours: median %.1fx, spread %.1f..%.1f (target >= 10)\n",
                median(ratios), ratios.front(), ratios.back());
}

void spectrum(const std::filesystem::path& folder, const std::string& reference)
{
    // n = 2^20 = 1,048,576 samples.
    const std::size_t n = std::size_t{1} << kFftExponent;
    // The fixed seed gives the same samples on every run, so the figures can be compared across
    // runs.
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, 0.5);
    std::vector<double> samples(n);
    for (std::size_t i = 0; i < n; ++i)
        samples[i] = 20.0 +
                     3.0 * std::sin(2.0 * std::numbers::pi * 1000.0 * double(i) / double(n)) +
                     noise(random);
    std::vector<double> re = samples;
    std::vector<double> im(n, 0.0);
    const auto started = Clock::now();
    // Transforms re and im in place with direction -1, the result compared against numpy.fft.fft.
    Fft::transform(re, im, -1);
    const double ours = seconds(started);

    std::vector<double> amplitudes(n / 2);
    // Single-sided amplitude 2|X|/n over the first n/2 bins. Bin 1000 comes out near 3, and bin 0
    // comes out near 40, twice the offset, since the doubling is not undone there.
    for (std::size_t k = 0; k < n / 2; ++k)
        amplitudes[k] = 2.0 * std::hypot(re[k], im[k]) / double(n);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // reference reads it.
    std::ofstream(folder / "input.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), std::streamsize(n * sizeof(double)));
    std::ofstream(folder / "ours.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(amplitudes.data()),
               std::streamsize(amplitudes.size() * sizeof(double)));
    std::printf("transform of 2^%d samples: ours %.4f s\n", kFftExponent, ours);
    if (reference.empty())
        return;
    const std::string output = run(reference + " fft '" + (folder / "input.bin").string() + "' '" +
                                   (folder / "ours.bin").string() + "'");
    // A ratio above 1 means ours is slower than numpy.
    std::printf("  numpy.fft.fft %.4f s; ours/numpy %.1fx\n", valueOf(output, "seconds"),
                ours / valueOf(output, "seconds"));
    std::printf("  amplitudes: largest relative difference %.3e (bins above 1e-6 of the peak), "
                "largest difference / peak %.3e\n",
                valueOf(output, "max_relative"), valueOf(output, "max_relative_to_peak"));
}

} // namespace

int main()
{
    // The process id in the name keeps runs started at the same time out of each other's folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("vostrand_export_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string interpreter = python();
    // VOSTRAND_BENCH_SOURCE_DIR is joined to the literal at compile time. The script path is
    // single-quoted for the shell.
    const std::string reference =
        interpreter.empty() ? std::string()
                            : interpreter + " '" VOSTRAND_BENCH_SOURCE_DIR "/export_reference.py'";
    workbook(folder, reference);
    spectrum(folder, reference);
    // Removes the data files and both workbooks once both benchmarks have printed.
    std::filesystem::remove_all(folder);
    return 0;
}
