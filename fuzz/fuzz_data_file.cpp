// Any bytes as a data table file opened in a file view: split into lines, summarised, rows
// made from the reference line and filled, every doubled-gap question answered from the
// input. The fill always finishes, with no more points than lines and one series per row.
#include "fuzz_input.h"
#include "recorders/data_file_loader.h"
#include "recorders/data_file_rows.h"
#include "recorders/recorder_fill.h"

#include <memory>

namespace {

using namespace vostrand;
using namespace vostrand::recorders;

// Enough series for any pattern of groups, few enough to keep a run small.
constexpr std::size_t kMostRows = 48;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::FuzzInput input(data, size);
    const bool answerYes = input.flag();
    const bool dotDecimal = input.flag();
    const QByteArray bytes = input.rest();
    auto lines = std::make_shared<const DataLines>(DataFileLoader::splitLines(bytes));
    const DataFileSummary summary = DataFileLoader::summarise(*lines);
    FUZZ_CHECK(summary.lines == static_cast<qint64>(lines->size()));
    FUZZ_CHECK(summary.highestKind >= 1 && summary.highestKind <= 3);
    if (summary.referenceLine < 0)
        return 0;
    FUZZ_CHECK(summary.referenceLine < summary.lines);

    std::vector<RecorderRow> rows =
        DataFileRows::fromReferenceLine((*lines)[static_cast<std::size_t>(summary.referenceLine)],
                                        summary.highestKind, QStringLiteral("Датчик"));
    if (rows.size() > kMostRows)
        rows.resize(kMostRows);
    FillRequest request;
    request.rows = RecorderFill::targetsOf(rows);
    request.fileView = true;
    request.gapMinutes = 1;
    if (dotDecimal)
        request.regional = core::RegionalFormat::dotDecimal();
    RecorderFill fill(std::move(request), lines);
    RecorderFill::Step step = fill.run();
    for (qint64 asked = 0; step == RecorderFill::Step::Question; ++asked) {
        FUZZ_CHECK(asked < summary.lines * static_cast<qint64>(rows.size()) + 1);
        fill.answer(answerYes);
        step = fill.run();
    }
    FUZZ_CHECK(step == RecorderFill::Step::Finished);
    const FillResult result = fill.takeResult();
    FUZZ_CHECK(result.store.rows() <= summary.lines);
    FUZZ_CHECK(result.store.seriesCount() == static_cast<int>(rows.size()));
    for (int series = 0; series < result.store.seriesCount(); ++series)
        FUZZ_CHECK(result.store.column(series).pointCount() <= result.store.rows());
    return 0;
}
