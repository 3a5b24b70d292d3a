// Any bytes as a file view's companion (or a labels file): the window, its rows, the series'
// looks and the point labels are read without a crash, within the sizes a window can take,
// and a window made of what was read writes a companion that reads back to the same rows.
#include "core/ini_document.h"
#include "fuzz_input.h"
#include "recorders/recorder_model.h"
#include "recorders/series_factory.h"
#include "recorders/view_companion.h"

namespace {

using namespace vostrand;
using recorders::ViewCompanion;

void checkFrame(const recorders::RecorderView& view)
{
    if (!view.frame)
        return;
    const recorders::WindowFrame& frame = *view.frame;
    FUZZ_CHECK(frame.width >= 1 && frame.width <= ViewCompanion::kLargestSide);
    FUZZ_CHECK(frame.height >= 1 && frame.height <= ViewCompanion::kLargestSide);
    FUZZ_CHECK(frame.left >= -ViewCompanion::kLargestSide &&
               frame.left <= ViewCompanion::kLargestSide);
    FUZZ_CHECK(frame.top >= -ViewCompanion::kLargestSide &&
               frame.top <= ViewCompanion::kLargestSide);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::FuzzInput input(data, size);
    const core::IniDocument ini = core::IniDocument::parse(input.rest());
    ViewCompanion::Context context;
    context.now = 46000.0;
    recorders::RecorderView view;
    const std::vector<recorders::RecorderRow> rows = ViewCompanion::readView(ini, view, context);
    FUZZ_CHECK(rows.size() <= static_cast<std::size_t>(ViewCompanion::kMaxRows));
    checkFrame(view);

    recorders::RecorderSettings settings;
    std::vector<recorders::SeriesStyle> styles =
        recorders::SeriesFactory::forRows(rows, false, false, settings);
    ViewCompanion::readSeriesLooks(ini, rows, styles);
    FUZZ_CHECK(styles.size() == rows.size());

    const auto labels = ViewCompanion::readLabels(ini, static_cast<int>(rows.size()));
    FUZZ_CHECK(labels.size() <= rows.size());
    qint64 total = 0;
    for (const auto& series : labels) {
        total += static_cast<qint64>(series.size());
        for (const recorders::PointLabel& label : series)
            FUZZ_CHECK(label.index >= 0);
    }
    FUZZ_CHECK(total <= ViewCompanion::kMaxLabels);

    // What was taken is written again as the window would on close, and reads back so.
    recorders::RecorderModel model;
    model.view() = view;
    model.setRows(rows, styles);
    const core::IniDocument written =
        ViewCompanion::make(model, QStringLiteral("a.vst"), context.regional);
    recorders::RecorderView again;
    const auto reread = ViewCompanion::readView(written, again, context);
    FUZZ_CHECK(reread.size() == rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        FUZZ_CHECK(reread[i].address == rows[i].address);
    return 0;
}
