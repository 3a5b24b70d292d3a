#pragma once

#include <QString>

namespace vostrand::core {
class Lang;
}

namespace vostrand::comm {

// The translatable texts the Bus and its exchanges show, taken from the language table by
// whoever owns the Bus (the table lives on another thread). Defaults are the built-in
// Russian texts, so a Bus nobody gave texts to never shows a constant's name.
struct BusTexts
{
    QString errPort2 = QStringLiteral("Порт не открывается. Проверьте"); // `Err_Port2`
    QString errPort = QStringLiteral("Порт недоступен");                 // `Err_Port`
    QString noTime = QStringLiteral("Часы прибора не установлены");      // `No_time`

    static BusTexts fromLang(const core::Lang& lang);
};

} // namespace vostrand::comm
