#include "acquisition/polling_texts.h"
#include "core/lang.h"

#include <gtest/gtest.h>

namespace vostrand::acquisition {
namespace {

// A cycle nobody gave texts to (the headless program) shows what the built-in table says,
// never a constant's name.
TEST(PollingTexts, defaultsAreTheBuiltInRussianTexts)
{
    const PollingTexts defaults;
    const PollingTexts russian = PollingTexts::fromLang(core::Lang());
    const std::pair<QString, QString> texts[] = {
        {defaults.loDat, russian.loDat},     {defaults.loadCou, russian.loadCou},
        {defaults.cou, russian.cou},         {defaults.totalRe, russian.totalRe},
        {defaults.records, russian.records}, {defaults.noOrObr, russian.noOrObr},
        {defaults.device, russian.device},
    };
    for (const auto& [shown, builtIn] : texts)
        EXPECT_EQ(shown, builtIn);
}

} // namespace
} // namespace vostrand::acquisition
