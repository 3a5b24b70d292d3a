/*
 * Turns an interval of a curve into a spectrum and writes it as a data table beside a copied view
 * companion. compute takes a power-of-two block of points from `first`, removes its mean and runs
 * Fft::transform in place. lines formats the lower half of the bins, one line each. write writes
 * the data file first and copies the template only when that succeeded; both file names come from
 * the window caption through windowName.
 */
#include "recorders/spectrum_file.h"

#include "comm/value_text.h"
#include "core/file_name_sanitizer.h"
#include "recorders/fft.h"
#include "recorders/interval_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <QDir>
#include <QFile>

namespace vostrand::recorders {

namespace {

constexpr int kSignificant = 4;
constexpr int kExponentDigits = 2;
// Without it a step of exactly n seconds stored as days could truncate to n − 1.
constexpr double kStepRounding = 0.01;
// The number of trailing characters companionName drops from the window name before adding ".ini".
constexpr qsizetype kExtensionLength = 4;

} // namespace

SpectrumFile::Spectrum SpectrumFile::compute(std::span<const double> times,
                                             std::span<const double> values, qint64 first,
                                             qint64 count)
{
    Spectrum spectrum;
    // Only as many points as the shorter span holds can be used.
    const auto size = static_cast<qint64>(std::min(times.size(), values.size()));
    // count is cut to the points left after first: size 10, first 7, count 100 gives 3.
    count = std::min(count, size - first);
    if (first < 0 || count < 2) {
        spectrum.problem = Problem::TooFewPoints;
        return spectrum;
    }
    const auto start = static_cast<std::size_t>(first);
    // The step comes from the first two points only; truncation makes any step under a second, or
    // a falling time, 0 or less.
    spectrum.stepSeconds = static_cast<qint64>(
        (times[start + 1] - times[start]) * IntervalStatistics::kSecondsPerDay + kStepRounding);
    if (spectrum.stepSeconds <= 0) {
        spectrum.problem = Problem::ZeroStep;
        return spectrum;
    }
    // The block copied next reads size values from start, so it relies on 2^exponent not exceeding
    // count.
    spectrum.exponent = Fft::exponentFor(count);
    spectrum.size = qint64{1} << spectrum.exponent;
    const auto n = static_cast<std::size_t>(spectrum.size);
    spectrum.re.assign(values.begin() + static_cast<std::ptrdiff_t>(start),
                       values.begin() + static_cast<std::ptrdiff_t>(start + n));
    // Taking the mean out keeps a constant offset from filling bin 0.
    double mean = 0.0;
    for (const double value : spectrum.re)
        mean += value;
    mean /= static_cast<double>(n);
    for (double& value : spectrum.re)
        value -= mean;
    spectrum.im.assign(n, 0.0);
    // re and im are replaced in place by the transformed bins.
    Fft::transform(spectrum.re, spectrum.im, -1);
    return spectrum;
}

QString SpectrumFile::windowName(const QString& caption)
{
    QString name = caption;
    name.replace(QLatin1Char('/'), QLatin1Char(' '));
    return core::FileNameSanitizer::sanitize(name);
}

QString SpectrumFile::fileName(const QString& caption)
{
    return kPrefix.toString() + windowName(caption);
}

QString SpectrumFile::companionName(const QString& caption)
{
    const QString name = windowName(caption);
    // A name of four characters or fewer leaves only the prefix and ".ini".
    return kPrefix.toString() + name.left(std::max<qsizetype>(name.size() - kExtensionLength, 0)) +
           QStringLiteral(".ini");
}

QString SpectrumFile::number(double value, QChar separator)
{
    return comm::ValueText::scientific(value, kSignificant, separator, kExponentDigits);
}

QStringList SpectrumFile::lines(const Spectrum& spectrum, const QString& caption,
                                const core::RegionalFormat& regional)
{
    const QChar separator = regional.decimalSeparator();
    QStringList made;
    made.reserve(static_cast<qsizetype>(spectrum.size / 2 + 1));
    made << QStringLiteral("БПФ, N = ") + QString::number(spectrum.size) + QStringLiteral(" из ") +
                windowName(caption) + QStringLiteral(" Частота,Гц\tАмплитуда\tRe    \tIm");
    const auto n = static_cast<double>(spectrum.size);
    // Only bins below N/2 are listed. Frequency is k/(N·step) Hz: N 8, step 2 s, k 1 give 0.0625
    // Hz; amplitude is 2·|X|/N.
    for (qint64 k = 0; k < spectrum.size / 2; ++k) {
        const double re = spectrum.re[static_cast<std::size_t>(k)];
        const double im = spectrum.im[static_cast<std::size_t>(k)];
        const double frequency =
            static_cast<double>(k) / n / static_cast<double>(spectrum.stepSeconds);
        const double amplitude = 2.0 * std::sqrt(re * re + im * im) / n;
        // The line number counts from 1 while the bin counts from 0.
        made << QString::number(k + 1) + QLatin1Char(' ') + number(frequency, separator) +
                    QStringLiteral(" ^1.1 ") + number(amplitude, separator) +
                    QStringLiteral(" ^1.2 ") + number(re, separator) + QStringLiteral(" ^1.3 ") +
                    number(im, separator);
    }
    return made;
}

SpectrumFile::Written SpectrumFile::write(const QString& folder, const Spectrum& spectrum,
                                          const QString& caption,
                                          const core::RegionalFormat& regional)
{
    const QDir dir(folder);
    Written written;
    written.spectrum = core::TextCodec::writeLines(dir.filePath(fileName(caption)),
                                                   lines(spectrum, caption, regional));
    // When the data file fails, companion keeps its default and no copy is tried.
    if (!written.spectrum.ok)
        return written;
    const QString templatePath = dir.filePath(kTemplate.toString());
    QFile source(templatePath);
    // A missing template gives a failure that names the template's path, not the companion's.
    if (!source.open(QIODevice::ReadOnly)) {
        written.companion = core::FileResult::failure(templatePath, source.errorString());
        return written;
    }
    written.companion =
        core::TextCodec::writeBytes(dir.filePath(companionName(caption)), source.readAll());
    return written;
}

} // namespace vostrand::recorders
