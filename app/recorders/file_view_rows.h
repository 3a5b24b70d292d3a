#pragma once

#include "core/ini_document.h"
#include "recorders/data_file_loader.h"
#include "recorders/recorder_fill.h"
#include "recorders/recorder_model.h"
#include "recorders/view_companion.h"

#include <optional>
#include <vector>

#include <QString>

namespace vostrand::recorders {

// The sensor rows a file view of a data file starts with, from its side files: the view
// companion ⟨name⟩.ini when it can be read, else the names file ⟨name⟩.nm when it has lines,
// else the file's reference line; never more than a companion can hold.
class FileViewRows
{
public:
    enum class Source
    {
        Companion,
        NamesFile,
        ReferenceLine,
        None, // no side file and no line with groups
    };

    struct Result
    {
        Source source = Source::None;
        std::vector<RecorderRow> rows;
        // The companion the rows came from; its series looks and labels are read later.
        std::optional<core::IniDocument> companion;
    };

    // Fills `view` from the companion (which then keeps its time range rather than fitting the
    // points), or its left axis title from the units of a names file.
    static Result read(const QString& dataFile, const DataFileSummary& summary,
                       const DataLines& lines, const QString& sensorWord,
                       const ViewCompanion::Context& context, RecorderView& view);
};

} // namespace vostrand::recorders
