#pragma once

#include "core/regional_format.h"
#include "core/text_table.h"

#include <optional>

#include <QString>

namespace vostrand::recorders {

// The mouse readout under a recorder's chart (`Label2`), in its three forms.
class ReadoutText
{
public:
    struct Format
    {
        core::RegionalFormat regional = core::RegionalFormat::russian();
        int significantDigits = 5;
        int decimals = 1;
        core::TextTable texts{};
    };

    // Time on the X axis: "  y ; t  " + value + " ; " + date-time.
    static QString absolute(double y, double x, const Format& format);
    // Window option 7: offsets from the axes' minimum, the time as whole days "/" time of day.
    static QString offsets(double y, double x, double leftMinimum, double timeMinimum,
                           const Format& format);
    // A spectrum: the point under the pointer, or the hint to move to the line.
    struct SpectrumPoint
    {
        qint64 index = 0;
        double amplitude = 0.0; // Y
        double frequency = 0.0; // X
    };
    static QString spectrum(std::optional<SpectrumPoint> point, const Format& format);
};

} // namespace vostrand::recorders
