/*
 * Builds logarithmic axis tick labels with comm::ValueText::scientific, passing 2 digits, 2
 * exponent digits and the set separator, and ignores the library's locale and precision.
 */
#include "recorders/ui/log_value_ticker.h"

#include "comm/value_text.h"

namespace vostrand::recorders::ui {

namespace {

constexpr int kDigits = 2;
constexpr int kExponentDigits = 2;

} // namespace

QString LogValueTicker::getTickLabel(double tick, const QLocale&, QChar, int)
{
    return comm::ValueText::scientific(tick, kDigits, m_separator, kExponentDigits);
}

} // namespace vostrand::recorders::ui
