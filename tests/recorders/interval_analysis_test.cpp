// The interval marks' statistics, the transform and the spectrum file: known answers.
#include "core/text_codec.h"
#include "recorders/fft.h"
#include "recorders/interval_report.h"
#include "recorders/interval_statistics.h"
#include "recorders/spectrum_file.h"
#include "temp_folder.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <numbers>
#include <random>

#include <QDir>
#include <QFile>

namespace vostrand::recorders {
namespace {

// Times are day numbers, so a step in seconds is divided by this to become a step in days.
constexpr double kDay = 86400.0;

// `count` points `stepSeconds` apart from day 46000, values from `value(i)`.
struct Curve
{
    std::vector<double> times;
    std::vector<double> values;

    // The value is any callable taking the point index. The times start at day 46000 and advance
    // by stepSeconds each.
    Curve(int count, double stepSeconds, auto value)
    {
        for (int i = 0; i < count; ++i) {
            times.push_back(46000.0 + i * stepSeconds / kDay);
            values.push_back(value(i));
        }
    }
    // Builds a mark from the point's own time and value plus its index, the way a mark placed
    // exactly on that point would look.
    IntervalMark mark(qint64 index) const
    {
        const auto at = static_cast<std::size_t>(index);
        return {times[at], values[at], index};
    }
};

// The exponent of the largest power of two not above the count. For example, 100 gives 6 because
// 64 ≤ 100 < 128, and both 0 and 1 give 0.
TEST(Fft, sizeIsTheLargestPowerOfTwoNotAboveTheCount)
{
    const std::pair<long long, int> cases[] = {{0, 0},   {1, 0},   {2, 1},   {3, 1},       {64, 6},
                                               {100, 6}, {127, 6}, {128, 7}, {1 << 20, 20}};
    for (const auto& [count, exponent] : cases)
        EXPECT_EQ(Fft::exponentFor(count), exponent) << count;
}

// The transform with sign -1 must equal the direct sum X[k] = Σ x[t]·e^(−2πi·k·t/n), bin for bin
// in natural order. A fixed seed makes the random input repeat on every run.
TEST(Fft, matchesTheDirectSumInNaturalOrder)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-5.0, 5.0);
    for (const std::size_t n : {2u, 8u, 64u}) {
        std::vector<double> re(n);
        std::vector<double> im(n);
        for (std::size_t i = 0; i < n; ++i) {
            re[i] = noise(random);
            im[i] = noise(random);
        }
        // Copies are taken first because transform overwrites re and im in place.
        const std::vector<double> xRe = re;
        const std::vector<double> xIm = im;
        ASSERT_TRUE(Fft::transform(re, im, -1));
        for (std::size_t k = 0; k < n; ++k) {
            std::complex<double> sum;
            for (std::size_t t = 0; t < n; ++t)
                sum += std::complex<double>(xRe[t], xIm[t]) *
                       std::polar(1.0, -2.0 * std::numbers::pi * double(k * t) / double(n));
            // π as 3.1415926 moves the twiddles by a few 1e-8 of a turn.
            const double tolerance = 1e-5 * static_cast<double>(n);
            EXPECT_NEAR(re[k], sum.real(), tolerance) << "n " << n << " bin " << k;
            EXPECT_NEAR(im[k], sum.imag(), tolerance) << "n " << n << " bin " << k;
        }
    }
}

// A length of 6 is refused and the data is left exactly as it was. Lengths of 8 and 4, which do
// not match each other, are refused as well.
TEST(Fft, refusesSizesThatAreNoPowerOfTwo)
{
    std::vector<double> re(6, 1.0);
    std::vector<double> im(6, 0.0);
    EXPECT_FALSE(Fft::transform(re, im, -1));
    EXPECT_EQ(re, std::vector<double>(6, 1.0));
    std::vector<double> shorter(4, 0.0);
    std::vector<double> four(8, 0.0);
    EXPECT_FALSE(Fft::transform(four, shorter, -1));
}

// Marks at points 5 and 44 in either order give first 5, last 44 and count 44−5+1 = 40. The
// seconds are 39 steps × 10 s = 390. The intercept is the line's value at point 5, which is 50 s
// after the start.
TEST(IntervalStatistics, lineGivesItsTrendWhicheverMarkComesFirst)
{
    // y = 2 + 3·(days since the first point), 10 s apart.
    const Curve curve(50, 10.0, [](int i) { return 2.0 + 3.0 * (i * 10.0 / kDay); });
    // Marks passed in forward order.
    const auto forward =
        IntervalStatistics::compute(curve.times, curve.values, curve.mark(5), curve.mark(44));
    // The same marks passed in reverse order.
    const auto backward =
        IntervalStatistics::compute(curve.times, curve.values, curve.mark(44), curve.mark(5));
    for (const auto& result : {forward, backward}) {
        EXPECT_EQ(result.problem, IntervalStatistics::Problem::None);
        EXPECT_EQ(result.first, 5);
        EXPECT_EQ(result.last, 44);
        EXPECT_EQ(result.count, 40);
        ASSERT_TRUE(result.slopePerDay && result.intercept && result.correlation && result.speed);
        EXPECT_NEAR(*result.slopePerDay, 3.0, 1e-6);
        EXPECT_NEAR(*result.intercept, 2.0 + 3.0 * 50.0 / kDay, 1e-9);
        EXPECT_NEAR(*result.correlation, 1.0, 1e-9);
        EXPECT_NEAR(result.seconds, 390.0, 1e-6);
        // A slope of 3 per day expressed per second is 3/86400.
        EXPECT_NEAR(*result.speed, 3.0 / kDay, 1e-12);
    }
    EXPECT_DOUBLE_EQ(forward.mean, backward.mean);
    EXPECT_DOUBLE_EQ(forward.deviation, backward.deviation);
}

// The marks are passed as point 9 first, then point 0.
TEST(IntervalStatistics, meanDeviationAndSpeedInClickOrder)
{
    // 1, 3, 1, 3, …: mean 2, deviation 1.
    const Curve curve(10, 1.0, [](int i) { return i % 2 ? 3.0 : 1.0; });
    const auto result =
        IntervalStatistics::compute(curve.times, curve.values, curve.mark(9), curve.mark(0));
    // Five 1s and five 3s give a deviation of exactly 1 only when dividing by n. Dividing by n−1
    // would give √(10/9).
    EXPECT_DOUBLE_EQ(result.mean, 2.0);
    EXPECT_DOUBLE_EQ(result.deviation, 1.0);
    // From the point of 3 at 9 s back to the point of 1 at 0 s.
    ASSERT_TRUE(result.speed);
    // The speed is (1−3)/(0−9 s) = 2/9.
    EXPECT_NEAR(*result.speed, 2.0 / 9.0, 1e-7); // times are day numbers
}

// The same point twice gives SamePoint. An index of 5 on a five-point curve (indices 0 to 4) gives
// OutsidePoints.
TEST(IntervalStatistics, degenerateIntervalsGiveNoDivisionByZero)
{
    const Curve flat(5, 1.0, [](int) { return 7.0; });
    const auto onePoint =
        IntervalStatistics::compute(flat.times, flat.values, flat.mark(2), flat.mark(2));
    EXPECT_EQ(onePoint.problem, IntervalStatistics::Problem::SamePoint);
    const auto outside =
        IntervalStatistics::compute(flat.times, flat.values, flat.mark(0), {0.0, 0.0, 5});
    EXPECT_EQ(outside.problem, IntervalStatistics::Problem::OutsidePoints);

    const auto level =
        IntervalStatistics::compute(flat.times, flat.values, flat.mark(0), flat.mark(4));
    EXPECT_EQ(level.problem, IntervalStatistics::Problem::None);
    EXPECT_DOUBLE_EQ(level.mean, 7.0);
    EXPECT_DOUBLE_EQ(level.deviation, 0.0);
    // A flat line still has a slope, which is zero.
    EXPECT_TRUE(level.slopePerDay);
    EXPECT_FALSE(level.correlation) << "a constant has no correlation";

    // Points of one moment: no trend, no speed.
    const Curve sameTime(4, 0.0, [](int i) { return double(i); });
    const auto stacked = IntervalStatistics::compute(sameTime.times, sameTime.values,
                                                     sameTime.mark(0), sameTime.mark(3));
    EXPECT_FALSE(stacked.slopePerDay);
    EXPECT_FALSE(stacked.correlation);
    EXPECT_FALSE(stacked.speed);
}

TEST(IntervalStatistics, selectionSummary)
{
    // An empty selection has no summary at all, rather than a zero count.
    EXPECT_FALSE(IntervalStatistics::summary({}));
    const std::vector<double> values{2.0, 4.0, 4.0, 4.0, 5.0, 5.0, 7.0, 9.0};
    const auto summary = IntervalStatistics::summary(values);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->count, 8);
    EXPECT_DOUBLE_EQ(summary->mean, 5.0);
    // The squared deviations from 5 sum to 32. Dividing by 8 gives 4, whose square root is the 2
    // expected here.
    EXPECT_DOUBLE_EQ(summary->deviation, 2.0);
}

// Of 100 points, only the largest power of two, 64, is transformed. The sine has 8 periods in
// those 64 points, so its energy falls in bin 8.
TEST(SpectrumFile, sineOfHundredPointsTenSecondsApartPeaksInItsBin)
{
    // 8 periods over the first 64 points, plus an offset the mean removes.
    const Curve curve(100, 10.0, [](int i) {
        return 20.0 + 1.5 * std::sin(2.0 * std::numbers::pi * 8.0 * i / 64.0);
    });
    // Transforms from point 0 onwards.
    const auto spectrum = SpectrumFile::compute(curve.times, curve.values, 0, 100);
    ASSERT_EQ(spectrum.problem, SpectrumFile::Problem::None);
    EXPECT_EQ(spectrum.exponent, 6);
    EXPECT_EQ(spectrum.size, 64);
    EXPECT_EQ(spectrum.stepSeconds, 10);

    const QStringList lines = SpectrumFile::lines(spectrum, QStringLiteral("Самописец 1"),
                                                  core::RegionalFormat::russian());
    // A header line plus 32 lines, one for each bin in the lower half of the 64.
    ASSERT_EQ(lines.size(), 1 + 32);
    EXPECT_EQ(lines[0],
              QStringLiteral("БПФ, N = 64 из Самописец 1 Частота,Гц\tАмплитуда\tRe    \tIm"));
    // Bin k at k/(N·10) Hz; the amplitude of the sine in bin 8, nearly nothing elsewhere.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1 0,000E+00 ^1.1 "))) << lines[1].toStdString();
    // Bin k is on line k+1. Its frequency is k/(64·10 s), so bin 1 is 1/640 = 1.5625E-03 Hz,
    // printed rounded.
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("2 1,563E-03 ^1.1 "))) << lines[2].toStdString();
    // Bin 8 is at 8/640 = 0.0125 Hz, and its amplitude equals the sine's 1.5.
    EXPECT_TRUE(lines[9].startsWith(QStringLiteral("9 1,250E-02 ^1.1 1,500E+00 ^1.2 ")))
        << lines[9].toStdString();
    for (std::size_t k = 0; k < 32; ++k) {
        // Amplitude = 2·|X[k]|/N. This is the same scaling under which bin 8 shows 1.5.
        const double amplitude = 2.0 * std::hypot(spectrum.re[k], spectrum.im[k]) / 64.0;
        if (k != 8) {
            EXPECT_LT(amplitude, 1e-5) << k;
        }
    }
}

TEST(SpectrumFile, stepBelowASecondAndTooFewPointsAreRefused)
{
    // Points half a second apart are refused with ZeroStep.
    const Curve fast(10, 0.5, [](int i) { return double(i); });
    EXPECT_EQ(SpectrumFile::compute(fast.times, fast.values, 0, 10).problem,
              SpectrumFile::Problem::ZeroStep);
    const Curve slow(10, 1.0, [](int i) { return double(i); });
    // Starting at point 9 of 10 leaves one point, which is too few.
    EXPECT_EQ(SpectrumFile::compute(slow.times, slow.values, 9, 5).problem,
              SpectrumFile::Problem::TooFewPoints);
    // Starting at point 8 leaves two points, and the size is 2.
    EXPECT_EQ(SpectrumFile::compute(slow.times, slow.values, 8, 5).size, 2);
}

// In the data file name, '/' becomes a space, and a caption made only of dots and slashes becomes
// "unnamed". The companion name is built separately and is often shorter.
TEST(SpectrumFile, namesFromTheCaption)
{
    const std::tuple<QString, QString, QString> cases[] = {
        {"Самописец 1", "БПФ_Самописец 1", "БПФ_Самопис.ini"},
        {"Файл - 13_12_26.vst", "БПФ_Файл - 13_12_26.vst", "БПФ_Файл - 13_12_26.ini"},
        {"Печь 1/2", "БПФ_Печь 1 2", "БПФ_Печь.ini"},
        {"../..", "БПФ_unnamed", "БПФ_unn.ini"},
    };
    for (const auto& [caption, file, companion] : cases) {
        EXPECT_EQ(SpectrumFile::fileName(caption), file) << caption.toStdString();
        EXPECT_EQ(SpectrumFile::companionName(caption), companion) << caption.toStdString();
        // No file name keeps a '/', so the file cannot land outside the chosen folder.
        EXPECT_FALSE(SpectrumFile::fileName(caption).contains(QLatin1Char('/')));
    }
}

TEST(SpectrumFile, writesTheFileAndCopiesTheTemplateBesideIt)
{
    const testing::TempFolder folder;
    const QString dir = QString::fromStdString(folder.path().string());
    const Curve curve(8, 1.0, [](int i) { return double(i % 2); });
    const auto spectrum = SpectrumFile::compute(curve.times, curve.values, 0, 8);
    const QString caption = QStringLiteral("Самописец 1");

    // Without bpf.ini in the folder, the spectrum is still written. The companion fails, and its
    // fileName reports the template path it looked for.
    const auto missing =
        SpectrumFile::write(dir, spectrum, caption, core::RegionalFormat::russian());
    EXPECT_TRUE(missing.spectrum.ok);
    EXPECT_FALSE(missing.companion.ok);
    EXPECT_TRUE(missing.companion.fileName.endsWith(QStringLiteral("/bpf.ini")));

    // Once bpf.ini exists, its bytes are copied unchanged under the companion name.
    testing::writeFileBytes(folder / "bpf.ini", "[View]\r\nA=1\r\n");
    const auto written =
        SpectrumFile::write(dir, spectrum, caption, core::RegionalFormat::russian());
    ASSERT_TRUE(written.spectrum.ok && written.companion.ok)
        << written.companion.error.toStdString();
    EXPECT_EQ(
        testing::readFileBytes(folder.path() / QStringLiteral("БПФ_Самопис.ini").toStdString()),
        "[View]\r\nA=1\r\n");
    const auto lines =
        core::TextCodec::readLines(QDir(dir).filePath(QStringLiteral("БПФ_Самописец 1")));
    ASSERT_TRUE(lines.result.ok);
    // Eight points give N = 8, so a header plus 4 bin lines.
    EXPECT_EQ(lines.lines.size(), 1 + 4);
}

// The marks are placed at point 99 and then point 0, 990 s apart. The values rise by 0.01 per 10
// s, which is 1e-3 per second.
TEST(IntervalReport, hundredPointsGiveTheMeanOfAllAndTheSpectrumOfSixtyFour)
{
    const Curve curve(100, 10.0, [](int i) { return 20.0 + 0.01 * i; });
    const IntervalMark first = curve.mark(99);
    const IntervalMark second = curve.mark(0);
    IntervalReport::Input input;
    input.first = first;
    input.second = second;
    input.statistics = IntervalStatistics::compute(curve.times, curve.values, first, second);
    const auto spectrum =
        SpectrumFile::compute(curve.times, curve.values, input.statistics.first, 100);
    input.spectrum = &spectrum;
    input.caption = QStringLiteral("Самописец 1");
    input.axisMinimum = curve.times.front();
    // A window of 1000 s, which the report prints as "Все окно 1000 c".
    input.axisWidth = 1000.0 / kDay;
    // This prefix appears only at the start of the first line.
    input.begin = QStringLiteral("_");
    // The report's lines are separated by '\r'.
    const QStringList lines = IntervalReport::text(input).split(QLatin1Char('\r'));
    ASSERT_EQ(lines.size(), 20);
    EXPECT_EQ(lines[0], QStringLiteral("_Время между метками dt = 990 c"));
    EXPECT_EQ(lines[1], QStringLiteral("Скорость (T2-T1)/dt = 1,00E-03 °C/c"));
    EXPECT_EQ(lines[2], QStringLiteral("T1 = 20,99 °C   ( 990 c )"));
    EXPECT_EQ(lines[3], QStringLiteral("T2 = 20,00 °C   ( 0 c )"));
    EXPECT_EQ(lines[4], QStringLiteral("Все окно 1000 c "));
    // The mean of 20.00 to 20.99 is 20.495, printed as 2,05E+01.
    EXPECT_EQ(lines[6], QStringLiteral("Среднее T = 2,05E+01 °C, по 100 точкам"));
    EXPECT_EQ(lines[10], QStringLiteral("a = 1,00E-03 °C/c"));
    EXPECT_EQ(lines[12], QStringLiteral("R = 1,0000 коэфф. корреляции"));
    EXPECT_EQ(lines[15], QStringLiteral("БПФ_Самописец 1"));
    EXPECT_EQ(lines[16], QStringLiteral(" N = 2^6 = 64, шаг по t = 10 c, колонки содержат:"));
    EXPECT_EQ(lines[19], QStringLiteral("Откроем файл со спектром БПФ_Самописец 1 ?"));
}

TEST(IntervalReport, speedSwitchesToFixedAboveAHundredth)
{
    // Exactly 0.01 still uses exponent form. A magnitude above it, such as 0.25, switches to fixed
    // form with four decimals.
    EXPECT_EQ(IntervalReport::speedText(0.01, u','), QStringLiteral("1,00E-02"));
    EXPECT_EQ(IntervalReport::speedText(-0.25, u','), QStringLiteral("-0,2500"));
}

} // namespace
} // namespace vostrand::recorders
