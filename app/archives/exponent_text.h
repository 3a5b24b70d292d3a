#pragma once

namespace vostrand::archives {

// A value with 4 significant digits in exponent form, one exponent digit at least ("2.500E+1",
// "-1.234E-12"), taken from the value's 17-digit decimal expansion and rounded half away from
// zero, as the data files have always carried it. The merge writes millions of them: the
// digits come from a scaled product whose exact error is known, and only values too near a
// rounding edge to decide that way take the decimal expansion itself.
class ExponentText
{
public:
    // Room one text needs at most.
    static constexpr int kMaxLength = 16;

    // Writes the text at `out` and returns its end.
    static char* write(char* out, double value, char decimalSeparator);
    // The same through the decimal expansion: the reference `write` must equal.
    static char* writeExact(char* out, double value, char decimalSeparator);
};

} // namespace vostrand::archives
