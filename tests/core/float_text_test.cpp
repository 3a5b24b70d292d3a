/*
 * Tests that FloatText::shortest gives the shortest decimal that reads back as the same float,
 * with an optional decimal separator, and that FloatText::decimal gives the double of that text.
 * NaN gives empty text and a NaN double.
 */
#include "core/float_text.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace vostrand::core {
namespace {

TEST(FloatText, theShortestDecimalThatReadsBackAsTheSameFloat)
{
    const struct
    {
        float value;
        const char* text;
        double decimal;
    } cases[] = {
        {120.6f, "120.6", 120.6},     {250.4f, "250.4", 250.4},     {-0.001f, "-0.001", -0.001},
        {32767.0f, "32767", 32767.0}, {1.5e-7f, "1.5e-07", 1.5e-7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FloatText::shortest(c.value), QString::fromLatin1(c.text)) << c.text;
        // 120.6f as a double is not 120.6, so this shows decimal() goes through the short text
        // rather than widening the float.
        EXPECT_EQ(FloatText::decimal(c.value), c.decimal) << c.text;
        EXPECT_EQ(static_cast<float>(FloatText::decimal(c.value)), c.value) << c.text;
    }
    EXPECT_EQ(FloatText::shortest(120.6f, QLatin1Char(',')), QStringLiteral("120,6"));
    EXPECT_TRUE(FloatText::shortest(std::numeric_limits<float>::quiet_NaN()).isEmpty());
    EXPECT_TRUE(std::isnan(FloatText::decimal(std::numeric_limits<float>::quiet_NaN())));
}

} // namespace
} // namespace vostrand::core
