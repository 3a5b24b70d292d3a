#pragma once

#include "core/regional_format.h"
#include "core/text_codec.h"

#include <span>
#include <vector>

#include <QString>
#include <QStringList>

namespace vostrand::recorders {

// The spectrum of an interval of a curve and the data table file it is written to, with the
// view companion copied from the template "bpf.ini" of the data folder, so that the program
// opens the spectrum as a file view of amplitude, Re and Im against frequency.
class SpectrumFile
{
public:
    static constexpr QStringView kPrefix = u"БПФ_";
    static constexpr QStringView kTemplate = u"bpf.ini";

    enum class Problem
    {
        None,
        TooFewPoints, // fewer than two points from the first mark
        ZeroStep,     // the first two points less than a second apart
    };

    struct Spectrum
    {
        Problem problem = Problem::None;
        int exponent = 0; // N = 2^exponent
        qint64 size = 0;
        qint64 stepSeconds = 0;
        std::vector<double> re; // the bins 0..N−1 of the transform
        std::vector<double> im;
    };

    // N = 2^trunc(log2 count) points from `first`, less their mean, transformed with sign −1;
    // the step is the whole seconds between the first two points.
    static Spectrum compute(std::span<const double> times, std::span<const double> values,
                            qint64 first, qint64 count);

    // ⟨name⟩: the window caption with '/' made blanks, fit to be a file name.
    static QString windowName(const QString& caption);
    // "БПФ_" + ⟨name⟩ and "БПФ_" + ⟨name⟩ without its last 4 characters + ".ini".
    static QString fileName(const QString& caption);
    static QString companionName(const QString& caption);

    // The header line and one line per bin 0..N/2−1: number, frequency, amplitude, Re, Im.
    static QStringList lines(const Spectrum& spectrum, const QString& caption,
                             const core::RegionalFormat& regional);

    struct Written
    {
        core::FileResult spectrum;
        core::FileResult companion; // not tried when the spectrum failed
    };
    // Both files into `folder`; the companion fails with the template's name when the data
    // folder has no "bpf.ini".
    static Written write(const QString& folder, const Spectrum& spectrum, const QString& caption,
                         const core::RegionalFormat& regional);

private:
    static QString number(double value, QChar separator);
};

} // namespace vostrand::recorders
