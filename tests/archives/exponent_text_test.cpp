// The merge's exponent texts: the direct digits against the decimal expansion they replace,
// over every value an archive word can decode to and over values at the rounding edges; and
// the expansion against the program's other exponent texts.
#include "archives/archive_fragment.h"
#include "archives/exponent_text.h"
#include "comm/value_text.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>

namespace vostrand::archives {
namespace {

// write fills the buffer and returns the length it used, so the string is built from exactly those
// characters.
std::string fast(double value, char separator = '.')
{
    char text[ExponentText::kMaxLength];
    return std::string(text, ExponentText::write(text, value, separator));
}

// writeExact is the reference every fast text is held against.
std::string exact(double value, char separator = '.')
{
    char text[ExponentText::kMaxLength];
    return std::string(text, ExponentText::writeExact(text, value, separator));
}

TEST(ExponentText, edgeCasesMatchTheProgramsExponentForm)
{
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double values[] = {25.0,       0.0,       -1.0,          12345.0,
                             99995.0,    99994.999, 0.00012345,    1e-20,
                             9.87e29,    -0.05,     3276.7,        1.0005,
                             123.45,     9.9995,    9.99949999999, 1.2345e-7,
                             1e22,       1e23,      1.0e-300,      tiny,
                             -tiny,      1.7e308,   0.1,           0.7000000000000001,
                             1.00005e15, 99999.5,   -99999.4999,   0.30000000000000004};
    for (const double value : values) {
        // With a comma as separator the fast and exact texts agree, and the exact one matches the
        // program's ValueText::scientific for the same value.
        EXPECT_EQ(fast(value, ','), exact(value, ','));
        EXPECT_EQ(QString::fromStdString(exact(value, ',')),
                  comm::ValueText::scientific(value, 4, QLatin1Char(','), 1))
            << value;
    }
    // What the merge has always written where a value is no number.
    EXPECT_EQ(fast(std::nan("")), "0.000E+0");
    EXPECT_EQ(fast(-std::numeric_limits<double>::infinity()), "-0.000E+0");
    EXPECT_EQ(fast(-0.0), "0.000E+0");
}

TEST(ExponentText, everyDecodedArchiveWordMatchesTheExpansion)
{
    ChannelDescriptor floats;
    floats.valueType = ChannelDescriptor::kFloat16Type;
    // All 65536 bit patterns, each decoded with 0 to 11 decimals, as a power, and as a 16-bit
    // float.
    for (int bits = 0; bits <= 0xFFFF; ++bits) {
        const auto word = static_cast<std::int16_t>(static_cast<std::uint16_t>(bits));
        std::vector<double> values;
        for (int decimals = 0; decimals <= 11; ++decimals) {
            ChannelDescriptor scaled;
            scaled.decimals = decimals;
            values.push_back(*ArchiveFragment::decode(word, ValueKind::Measured, scaled, 1 << 20));
        }
        values.push_back(*ArchiveFragment::decode(word, ValueKind::Power, {}, 1 << 20));
        // Only words that decode as a float are added; a word that does not decode is skipped.
        if (const auto value = ArchiveFragment::decode(word, ValueKind::Measured, floats, 1 << 20))
            values.push_back(*value);
        for (const double value : values)
            ASSERT_EQ(fast(value), exact(value)) << "word " << bits << " value " << value;
    }
}

TEST(ExponentText, valuesAtTheRoundingEdgesMatchTheExpansion)
{
    // A fixed seed makes every run try the same 300,000 values.
    std::mt19937_64 random(27);
    std::uniform_int_distribution<int> five(10000, 99999);
    std::uniform_int_distribution<int> power(-40, 40);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    for (int i = 0; i < 300'000; ++i) {
        // A five-digit decimal, the halfway point beside it, and their neighbours.
        const std::string decimal =
            std::to_string(five(random)) + "e" + std::to_string(power(random));
        // A five-digit decimal such as "67891e2" gives the value 6789100, which lies where
        // four-digit rounding changes.
        const double edge = std::stod(decimal);
        // Replacing the fifth digit with 5 gives the halfway point: "67891e2" becomes "67895e2",
        // midway between 6.789E+6 and 6.790E+6, where rounding ties are decided.
        const double halfway = std::stod(decimal.substr(0, 4) + "5" + decimal.substr(5));
        const double anywhere = mantissa(random) * std::pow(10.0, power(random));
        for (const double value : {edge, halfway, anywhere}) {
            for (const double near :
                 {value, std::nextafter(value, 0.0), std::nextafter(value, HUGE_VAL), -value}) {
                ASSERT_EQ(fast(near), exact(near)) << decimal << " " << near;
            }
        }
    }
}

} // namespace
} // namespace vostrand::archives
