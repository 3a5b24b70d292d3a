#include "archives/exponent_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace vostrand::archives {

namespace {

constexpr int kDigits = 4;
// Digits the decimal expansion is taken to before it is rounded, as the other value texts do.
constexpr int kExactDigits = 17;
// A scaled value x in [1e4, 1e5) holds the expansion's fifth digit in its units and the
// seventeenth in its 1e-12: a distance below half of that from an integer rounds up to it.
constexpr double kHalfLastDigit = 5e-13;
// Closer than this to that half the sums below cannot tell the side: the expansion decides.
constexpr double kUndecided = 1e-24;
// Farther than this from an integer the scaled product's own rounding cannot matter.
constexpr double kNearInteger = 1e-9;

// 10^0 .. 10^22: every one an exact double.
constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxPower = 22;
// Dividing by more than 10^11 could meet an exact half of the 17th digit; those go the long way.
constexpr int kMaxDivisor = 11;

// "d.dddE±x" from four digits and the exponent.
char* writeDigits(char* out, bool negative, int digits, int exponent, char separator)
{
    if (negative)
        *out++ = '-';
    out[4] = char('0' + digits % 10);
    out[3] = char('0' + digits / 10 % 10);
    out[2] = char('0' + digits / 100 % 10);
    out[1] = separator;
    out[0] = char('0' + digits / 1000);
    out += 5;
    *out++ = 'E';
    *out++ = exponent < 0 ? '-' : '+';
    return std::to_chars(out, out + 8, std::abs(exponent)).ptr;
}

// a * b - product exactly, product being a * b rounded (Dekker's product: plain multiplies
// where a call to fma would cost more than the rest of the text).
double productError(double a, double b, double product)
{
    const auto split = [](double v, double& high, double& low) {
        const double scaled = 134217729.0 * v; // 2^27 + 1
        high = scaled - (scaled - v);
        low = v - high;
    };
    double aHigh = 0.0, aLow = 0.0, bHigh = 0.0, bLow = 0.0;
    split(a, aHigh, aLow);
    split(b, bHigh, bLow);
    return ((aHigh * bHigh - product) + aHigh * bLow + aLow * bHigh) + aLow * bLow;
}

std::optional<int> checked(int five)
{
    if (five < 10000 || five > 100000)
        return std::nullopt;
    return five;
}

// The first five digits of `a`'s 17-digit expansion as an integer in [10000, 100000] when the
// scaled product decides them, with `exponent` the power of ten of the first.
std::optional<int> fiveDigits(double a, int& exponent)
{
    int binary = 0;
    std::frexp(a, &binary);
    exponent = int(std::floor((binary - 1) * 0.30102999566398120));
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int shift = kDigits - exponent;
        const bool multiply = shift >= 0 && shift <= kMaxPower;
        if (!multiply && !(shift < 0 && -shift <= kMaxDivisor))
            return std::nullopt;
        const double power = kPowers[multiply ? shift : -shift];
        const double x = multiply ? a * power : a / power;
        if (x >= 100001.0) {
            ++exponent;
            continue;
        }
        // x is within 2e-11 of the exact product: away from an integer its integer part is
        // the five digits, and the expansion's rounding cannot carry into them.
        const double whole = double(static_cast<long long>(x));
        const double fraction = x - whole;
        if (fraction > kNearInteger && fraction < 1.0 - kNearInteger)
            return checked(int(whole));
        // Near an integer the exact error of x decides the side: x + error is exact.
        const double error = multiply
                                 ? productError(a, power, x)
                                 : ((a - x * power) - productError(x, power, x * power)) / power;
        const double nearest = fraction < 0.5 ? whole : whole + 1.0;
        const double offset = (x - nearest) + error;
        int five = int(nearest);
        if (offset < 0.0) {
            const double below = -offset;
            if (std::abs(below - kHalfLastDigit) < kUndecided)
                return std::nullopt;
            if (below > kHalfLastDigit)
                --five;
        }
        return checked(five);
    }
    return std::nullopt;
}

} // namespace

char* ExponentText::write(char* out, double value, char decimalSeparator)
{
    if (value == 0.0 || !std::isfinite(value))
        return writeExact(out, value, decimalSeparator);
    int exponent = 0;
    const auto five = fiveDigits(std::abs(value), exponent);
    if (!five)
        return writeExact(out, value, decimalSeparator);
    int digits = *five / 10;
    if (*five % 10 >= 5)
        ++digits;
    if (digits >= 10000) { // 9999|5 and up, or an expansion of 1.0000 at the next power
        digits /= 10;
        ++exponent;
    }
    return writeDigits(out, value < 0.0, digits, exponent, decimalSeparator);
}

char* ExponentText::writeExact(char* out, double value, char decimalSeparator)
{
    int digits = 0;
    int exponent = 0;
    const bool negative = value < 0.0;
    if (value != 0.0 && std::isfinite(value)) {
        char buffer[48];
        const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::abs(value),
                                           std::chars_format::scientific, kExactDigits - 1);
        const char* e = std::find(buffer, written.ptr, 'e');
        std::from_chars(e + (e[1] == '+' ? 2 : 1), written.ptr, exponent);
        // buffer: "d.dddd...e±x"
        digits = buffer[0] - '0';
        for (int i = 1; i < kDigits; ++i)
            digits = digits * 10 + (buffer[i + 1] - '0');
        if (buffer[kDigits + 1] >= '5' && ++digits == 10000) {
            digits = 1000;
            ++exponent;
        }
    }
    return writeDigits(out, negative && value != 0.0, digits, exponent, decimalSeparator);
}

} // namespace vostrand::archives
