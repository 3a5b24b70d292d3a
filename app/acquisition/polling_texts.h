#pragma once

#include <QString>

namespace vostrand::core {
class Lang;
}

namespace vostrand::acquisition {

// The translatable texts of the polling cycle, copied from the language table by whoever
// owns the cycle (the table lives on another thread). Defaults are the built-in Russian
// texts, so a cycle nobody gave texts to (headless) never shows a constant's name.
struct PollingTexts
{
    static const QString kOverload;   // " Перегруз! Пропуск тика таймера"
    static const QString kUntilPause; // " до паузы попыток "

    QString loDat = QStringLiteral("Идет прием данных");               // `Lo_dat`
    QString loadCou = QStringLiteral("Загружено");                     // `Load_cou`
    QString cou = QStringLiteral("строк");                             // `Cou`
    QString totalRe = QStringLiteral("Всего");                         // `Total_Re`
    QString records = QStringLiteral("записей");                       // `Records`
    QString noOrObr = QStringLiteral("Не отвечают или обрыв каналов"); // `No_or_obr`
    QString device = QStringLiteral("Прибор");                         // `Device`

    static PollingTexts fromLang(const core::Lang& lang);
};

} // namespace vostrand::acquisition
