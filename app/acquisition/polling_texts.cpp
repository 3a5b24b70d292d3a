/*
 * Provides the fixed texts of the polling cycle and copies its translatable texts from a language
 * table into a plain value.
 */
#include "acquisition/polling_texts.h"

#include "core/lang.h"

namespace vostrand::acquisition {

// These two texts are not looked up in the table, so they read the same in every language.
const QString PollingTexts::kOverload = QStringLiteral(" Перегруз! Пропуск тика таймера");
const QString PollingTexts::kUntilPause = QStringLiteral(" до паузы попыток ");

PollingTexts PollingTexts::fromLang(const core::Lang& lang)
{
    PollingTexts texts;
    texts.loDat = lang.text(u"Lo_dat");
    texts.loadCou = lang.text(u"Load_cou");
    texts.cou = lang.text(u"Cou");
    texts.totalRe = lang.text(u"Total_Re");
    texts.records = lang.text(u"Records");
    texts.noOrObr = lang.text(u"No_or_obr");
    texts.device = lang.text(u"Device");
    return texts;
}

} // namespace vostrand::acquisition
