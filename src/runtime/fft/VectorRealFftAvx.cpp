// The 256-bit stages of VectorRealFft. Built with -mavx alone: without FMA every element goes
// through the same operations as in the 128-bit stages, so both give the same bits.
#if defined(__AVX__)
#include "runtime/fft/VectorRealFftSimd.h"

#include <immintrin.h>
#include <xsimd/xsimd.hpp>

namespace vezu::vectorfft::avx
{
namespace
{

using Vec = xsimd::batch<float, xsimd::avx>;
constexpr int lanes = static_cast<int> (Vec::size);

inline Vec load (const float* p) noexcept
{
    return Vec::load_unaligned (p);
}

inline void store (float* p, Vec v) noexcept
{
    v.store_unaligned (p);
}

// The twiddle of butterfly p in the low half, of p + 1 in the high half.
inline Vec twoTwiddles (const float* w, int p) noexcept
{
    return Vec (_mm256_set_m128 (_mm_set1_ps (w[p + 1]), _mm_set1_ps (w[p])));
}

// Outputs 0 ... 3 of two butterflies that hold four elements each: those of the first go to
// y[0 ... 15], those of the second to y[16 ... 31].
inline void storeTwo (float* y, Vec y0, Vec y1, Vec y2, Vec y3) noexcept
{
    store (y, Vec (_mm256_permute2f128_ps (y0, y1, 0x20)));
    store (y + lanes, Vec (_mm256_permute2f128_ps (y2, y3, 0x20)));
    store (y + 2 * lanes, Vec (_mm256_permute2f128_ps (y0, y1, 0x31)));
    store (y + 3 * lanes, Vec (_mm256_permute2f128_ps (y2, y3, 0x31)));
}

inline Vec reversed (Vec v) noexcept
{
    return Vec (_mm256_permute_ps (_mm256_permute2f128_ps (v, v, 0x01), 0x1B));
}

} // namespace

int separateSpectra (const float* zr, const float* zi, const float* wr, const float* wi, float* re, float* im,
                     int m) noexcept
{
    return separateVectors<Vec> (zr, zi, wr, wi, re, im, m, 1, [] (Vec v) noexcept { return reversed (v); });
}

int joinSpectra (const float* re, const float* im, const float* wr, const float* wi, float* ar, float* ai,
                 int m) noexcept
{
    return joinVectors<Vec> (re, im, wr, wi, ar, ai, m, 1, [] (Vec v) noexcept { return reversed (v); });
}

bool radix4Stage (const float* xr, const float* xi, float* yr, float* yi, int n, int s, const float* tw) noexcept
{
    const int m = n / 4, ms = m * s;

    if (s % lanes == 0)
    {
        stridedRadix4<Vec> (xr, xi, yr, yi, m, s, tw);
        return true;
    }

    // Four elements per butterfly: two butterflies per vector, their inputs side by side.
    if (s == 4 && m % 2 == 0)
    {
        for (int p = 0; p < m; p += 2)
        {
            const int i0 = 4 * p;
            const Butterfly4<Vec> b (load (xr + i0), load (xi + i0), load (xr + i0 + ms), load (xi + i0 + ms),
                                     load (xr + i0 + 2 * ms), load (xi + i0 + 2 * ms), load (xr + i0 + 3 * ms),
                                     load (xi + i0 + 3 * ms), twoTwiddles (tw, p), twoTwiddles (tw + m, p),
                                     twoTwiddles (tw + 2 * m, p), twoTwiddles (tw + 3 * m, p),
                                     twoTwiddles (tw + 4 * m, p), twoTwiddles (tw + 5 * m, p));
            storeTwo (yr + 16 * p, b.y0r, b.y1r, b.y2r, b.y3r);
            storeTwo (yi + 16 * p, b.y0i, b.y1i, b.y2i, b.y3i);
        }
        return true;
    }

    // The first stage, across eight butterflies: output k of butterfly p goes to 4p + k. The
    // in-lane unpacks transpose p ... p + 3 in the low halves and p + 4 ... p + 7 in the high.
    if (s == 1 && m % lanes == 0)
    {
        const auto transposeStore = [] (float* y, Vec y0, Vec y1, Vec y2, Vec y3) noexcept
        {
            const __m256 t0 = _mm256_unpacklo_ps (y0, y2), t1 = _mm256_unpackhi_ps (y0, y2);
            const __m256 t2 = _mm256_unpacklo_ps (y1, y3), t3 = _mm256_unpackhi_ps (y1, y3);
            storeTwo (y, Vec (_mm256_unpacklo_ps (t0, t2)), Vec (_mm256_unpackhi_ps (t0, t2)),
                      Vec (_mm256_unpacklo_ps (t1, t3)), Vec (_mm256_unpackhi_ps (t1, t3)));
        };

        firstRadix4Vectors<Vec> (xr, xi, yr, yi, m, tw, transposeStore);
        return true;
    }

    return false;
}

bool radix2Stage (const float* xr, const float* xi, float* yr, float* yi, int s) noexcept
{
    if (s % lanes != 0)
        return false;

    radix2Vectors<Vec> (xr, xi, yr, yi, s);
    return true;
}

} // namespace vezu::vectorfft::avx
#endif
