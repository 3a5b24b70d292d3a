#pragma once

#include "core/text_table.h"

#include <optional>

#include <QChar>
#include <QString>

namespace vostrand::acquisition {

// Whether a formula reads as an expression at all, checked when it is entered: a formula that
// cannot parse would only ever give no value. Values are not looked at: every variable counts
// as bound, and a division by zero or a missing value is a matter of the pass.
class FormulaSyntax
{
public:
    // Null when `formula` parses; else what fails and where (positions count from 1), in the
    // language of `texts`.
    static std::optional<QString> error(const QString& formula, QChar decimalSeparator,
                                        const core::TextTable& texts);
    // The same, accepted when it parses with either decimal separator ("." or ","); the
    // message is the one for `preferredSeparator`.
    static std::optional<QString> errorWithAnySeparator(const QString& formula,
                                                        QChar preferredSeparator,
                                                        const core::TextTable& texts);

    // The position (from 1) of the first ")" without its "(", else of the first "(" never
    // closed; null when the brackets pair up.
    static std::optional<qsizetype> unbalancedBracket(const QString& formula);
};

} // namespace vostrand::acquisition
