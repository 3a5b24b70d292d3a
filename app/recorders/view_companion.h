#pragma once

#include "core/ini_document.h"
#include "core/regional_format.h"
#include "recorders/recorder_model.h"

#include <optional>
#include <vector>

#include <QString>

namespace vostrand::recorders {

// The view companion ⟨name⟩.ini of a data file: how a window last showed it (window and list
// geometry, colours, caption, axes, options, sensor rows, series looks and point labels). The
// labels file ⟨name⟩.lab holds the same per-series label keys. Reading is forgiving: a missing
// or unreadable value takes its default, a stored value out of its sense (a negative size, a
// minimum above its maximum) ends the reading there and keeps what was taken before it.
class ViewCompanion
{
public:
    // More rows than any station polls (778 sensors, three values each) with room to spare;
    // a companion that asks for more is cut here.
    static constexpr int kMaxRows = 16384;
    // Labels read from one file at most.
    static constexpr qint64 kMaxLabels = 1'000'000;
    static constexpr int kLargestSide = 32767;

    struct Context
    {
        core::RegionalFormat regional = core::RegionalFormat::russian();
        double now = 0.0;       // the time axis without stored limits: now .. now + 1/6 day
        QString leftAxisTitle;  // the settings' "Надпись на левой оси"
        QString rightAxisTitle; // and "Надпись на правой оси"
    };

    // The window and its rows (as `ReadViewCompanion`): geometry, list, colours, caption,
    // axis titles and limits, legend, logarithmic flags, title, options, then the rows. The
    // caption stays as it is when the companion has none. Returns the rows (the series are
    // the caller's to make for them).
    static std::vector<RecorderRow> readView(const core::IniDocument& ini, RecorderView& view,
                                             const Context& context);
    // The looks of series made for those rows: active as the row is checked, width, marks
    // size, colour, title, line style and axis.
    static void readSeriesLooks(const core::IniDocument& ini, const std::vector<RecorderRow>& rows,
                                std::vector<SeriesStyle>& styles);
    // The point labels of every series 0..seriesCount-1 (companion or labels file).
    static std::vector<std::vector<PointLabel>> readLabels(const core::IniDocument& ini,
                                                           int seriesCount);

    // The companion of a window; `caption` is the data file's name (⟨name⟩.vst).
    static core::IniDocument make(const RecorderModel& model, const QString& caption,
                                  const core::RegionalFormat& regional);

    // Colours as stored: a value with the top byte 0xFF names a colour of the system's
    // scheme (0xFF000005 the window colour, 0xFF00000F the button face).
    static quint32 colourOf(qint64 stored);
    // The font height the companion keeps for a size in points, and back.
    static int heightOfPoints(int points);
    static int pointsOfHeight(int height);
};

} // namespace vostrand::recorders
