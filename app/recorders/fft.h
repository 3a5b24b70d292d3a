#pragma once

#include <vector>

namespace vostrand::recorders {

// The in-place fast Fourier transform of the spectrum: decimation in frequency, then the
// bit-reversal permutation, so that X(k) = Σ x(t)·e^(sign·2πi·k·t/N) comes out in natural
// order. π is taken as 3.1415926, as the spectra written so far were computed with it.
class Fft
{
public:
    static constexpr double kPi = 3.1415926;

    // The exponent e of the largest power of two not above `count` (N = 2^e); 0 for a count
    // below 2, where no spectrum can be had.
    static int exponentFor(long long count);

    // `re` and `im` hold N = 2^m values each (equal sizes, a power of two, N ≥ 2); false and
    // nothing changed otherwise.
    static bool transform(std::vector<double>& re, std::vector<double>& im, int sign);
};

} // namespace vostrand::recorders
