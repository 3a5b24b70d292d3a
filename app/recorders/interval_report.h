#pragma once

#include "core/text_table.h"
#include "recorders/interval_statistics.h"
#include "recorders/spectrum_file.h"

#include <QString>

namespace vostrand::recorders {

// The text of the result box of two interval marks: the time between them and the speed, the
// two values, the mean, the deviation, the trend, the correlation and where the spectrum went.
class IntervalReport
{
public:
    struct Input
    {
        IntervalMark first; // in click order
        IntervalMark second;
        IntervalStatistics::Result statistics;
        const SpectrumFile::Spectrum* spectrum = nullptr; // none: `noSpectrum` says why
        QString noSpectrum;
        QString caption;          // the window's
        double axisMinimum = 0.0; // the time axis, day numbers
        double axisWidth = 0.0;   // days
        QString begin;            // constant `Beg`
        core::TextTable texts{};
        QChar separator = u',';
    };

    // The lines joined by CR, the last one the question whether to open the spectrum (when
    // there is one).
    static QString text(const Input& input);
    // The speed as the box writes it: exponent form up to 0.01, else 4 decimals.
    static QString speedText(double speed, QChar separator);
};

} // namespace vostrand::recorders
