/*
 * Computes a radix-2 discrete Fourier transform in place: transform() runs the butterfly stages
 * from the whole array down to pairs, leaving results in bit-reversed order, and bitReverse() then
 * restores natural order. No 1/N scaling is applied.
 */
#include "recorders/fft.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace vostrand::recorders {

namespace {

bool isPowerOfTwo(std::size_t n)
{
    return n >= 2 && (n & (n - 1)) == 0;
}

void bitReverse(std::vector<double>& re, std::vector<double>& im)
{
    const std::size_t n = re.size();
    std::size_t j = 0;
    // j runs as i with its bits reversed; each pair is swapped once, when i < j, and the last
    // index maps to itself. For n = 8, i = 1 pairs with j = 4.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
        std::size_t k = n / 2;
        while (k <= j) {
            j -= k;
            k /= 2;
        }
        j += k;
    }
}

} // namespace

int Fft::exponentFor(long long count)
{
    int exponent = 0;
    // e grows while 2^(e+1) still fits: for 1000, 512 fits and 1024 does not, giving 9.
    while (count >= (2LL << exponent))
        ++exponent;
    return count < 2 ? 0 : exponent;
}

bool Fft::transform(std::vector<double>& re, std::vector<double>& im, int sign)
{
    const std::size_t n = re.size();
    if (im.size() != n || !isPowerOfTwo(n))
        return false;
    const double direction = sign < 0 ? -1.0 : 1.0;
    std::vector<double> twiddleRe(n / 2);
    std::vector<double> twiddleIm(n / 2);
    // Each stage halves the block; its twiddles are e^(±iπj/half) for j below half, so arrays of
    // n/2 fit the first, largest stage.
    for (std::size_t block = n; block >= 2; block /= 2) {
        const std::size_t half = block / 2;
        // The twiddles of the stage by the same running product as always, made once, so that
        // the butterflies can sweep the arrays block by block.
        const double theta = kPi / static_cast<double>(half);
        const double stepRe = std::cos(theta);
        const double stepIm = direction * std::sin(theta);
        double wRe = 1.0;
        double wIm = 0.0;
        for (std::size_t j = 0; j < half; ++j) {
            twiddleRe[j] = wRe;
            twiddleIm[j] = wIm;
            const double nextRe = wRe * stepRe - wIm * stepIm;
            wIm = wRe * stepIm + wIm * stepRe;
            wRe = nextRe;
        }
        for (std::size_t start = 0; start < n; start += block) {
            double* aRe = re.data() + start;
            double* aIm = im.data() + start;
            double* bRe = aRe + half;
            double* bIm = aIm + half;
            for (std::size_t j = 0; j < half; ++j) {
                // The butterfly keeps a + b in the lower half and puts (a − b)·w in the upper
                // half.
                const double dRe = aRe[j] - bRe[j];
                const double dIm = aIm[j] - bIm[j];
                aRe[j] += bRe[j];
                aIm[j] += bIm[j];
                bRe[j] = dRe * twiddleRe[j] - dIm * twiddleIm[j];
                bIm[j] = dRe * twiddleIm[j] + dIm * twiddleRe[j];
            }
        }
    }
    bitReverse(re, im);
    return true;
}

} // namespace vostrand::recorders
