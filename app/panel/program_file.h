#pragma once

#include "core/ini_document.h"
#include "core/regional_format.h"
#include "core/text_codec.h"
#include "core/text_table.h"
#include "panel/setpoint_program.h"

#include <vector>

#include <QString>

namespace vostrand::panel {

// A program file read: the steps (at most 20) and, when the file declared more, how many.
struct ProgramFileRead
{
    core::FileResult result;
    std::vector<ProgramStep> steps;
    int declaredSteps = 0;

    bool truncated() const { return declaredSteps > static_cast<int>(steps.size()); }
    // "В файле … шагов: 25. Открыты первые 20" for a truncated file; empty otherwise.
    QString truncationMessage(const core::TextTable& texts) const;
};

// The ".vpg" program file: an INI text in the program's 8-bit code page, section "count"
// with "step_count", then one section per step named by its index from 0 with the step's
// keys in a fixed order. Durations and start times keep 15 significant digits of the stored
// 32-bit value and the regional decimal separator; they read with either separator.
class ProgramFile
{
public:
    static constexpr int kMissing = 3; // what a missing key reads as

    static core::IniDocument toDocument(const std::vector<ProgramStep>& steps,
                                        const core::RegionalFormat& regional);
    static ProgramFileRead fromDocument(const core::IniDocument& document, const QString& fileName);

    // Replaces the file whole, atomically.
    static core::FileResult write(const QString& fileName, const std::vector<ProgramStep>& steps,
                                  const core::RegionalFormat& regional);
    static ProgramFileRead read(const QString& fileName);

    // "4.80000019073486" for 4.8f, with the regional separator.
    static QString floatText(float value, QChar decimalSeparator);
};

} // namespace vostrand::panel
