// The 256-bit variant with fused multiply-add. Built with -mavx2 -mfma and without contraction,
// so that only the multiply-adds written as such fuse; only called when the processor has both.
//
// Its tanh takes a cheaper method than the other variants for the same correctly rounded bits.
// With 2a = k ln2 + 2y, |y| <= ln2/4, e^(2a) = 2^k N / M, N = ev + od and M = ev - od, where
// od / ev is a rational of degree 3 over 4 in y fitted to tanh(y); then tanh(a) = (2^k N - M) /
// (2^k N + M), within 2^-43.6 of tanh (relative): one division per lane and no table, as the
// lookups of the 16-lane form (a two-register permute) have no cheap 256-bit equivalent, a
// cross-lane permute costs two multiply-adds here and a gather more. That decides the float
// rounding of every lane not within 2^-40 of a midpoint; a vector with such a lane (about one in
// four thousand) goes through the accurate evaluation of RoundedTanh.h. The exhaustive check
// (bench/tanh-check) proves every float and must be run again after any change here.
#if defined(__AVX2__) && defined(__FMA__)
#include <immintrin.h>

#include <cstdint>

#include "runtime/math/FloatKernelsSimd.h"
#include "runtime/math/FloatKernelsVariants.h"

VEZU_DEFINE_FLOAT_KERNEL_VARIANT_BUT_TANH (avx2fma, xsimd::fma3<xsimd::avx2>)

namespace vezu::floatkernels::avx2fma
{
namespace
{

// od / ev = y (1 + p y^2) / (1 + q1 y^2 + q2 y^4), the minimax fit to tanh(y) on [0, ln2/4], each
// part divided by q2 (the quotients do not change) so that ev starts with an addition.
constexpr double fitP = 0.095211946015323530312, fitQ1 = 0.4285452792988841498, fitQ2 = 0.0095151032019532795273;

struct Constants
{
    __m256 sign = _mm256_set1_ps (-0.0f), clampAt = _mm256_set1_ps (roundedtanh::clampAt),
           tinyBelow = _mm256_set1_ps (roundedtanh::tinyBelow);
    // The shifter rounds to k + 1023 in the low bits, the exponent field of 2^k.
    __m256d twoOverLn2 = _mm256_set1_pd (0x1.71547652b82fep+1), shifter = _mm256_set1_pd (0x1.8p52 + 1023.0),
            minusHalfLn2 = _mm256_set1_pd (-0x1.62e42fefa39efp-2), evY2 = _mm256_set1_pd (fitQ1 / fitQ2),
            evOne = _mm256_set1_pd (1.0 / fitQ2), odY2 = _mm256_set1_pd (fitP / fitQ2);
    // The window test on the low 32 bits of each double: the 29 bits below a float's mantissa lie
    // within 2^13 of their midpoint pattern 2^28.
    __m256i nearMidpoint = _mm256_set1_epi32 ((1 << 13) - (1 << 28)),
            window = _mm256_set1_epi32 ((1 << 29) - (1 << 14));
};

// Out of line: the quick path needs it for about one vector in four thousand, and keeps its
// registers.
[[gnu::noinline]] __m256 accurateTanhOf (__m256 x) noexcept
{
    return simd::tanhOf<xsimd::fma3<xsimd::avx2>, true> (xsimd::batch<float, xsimd::fma3<xsimd::avx2>> (x));
}

// The work on 8 lanes in three steps (reduce, start, finish), which the loop runs on three vectors
// at once, each a step further on: the long chain of one vector then waits less in the scheduler.
struct Reduced
{
    __m256 x;
    __m256d yLo, yHi, shiftedLo, shiftedHi; // shifted: k + 1023 + 1.5 * 2^52
};

inline Reduced reduce (__m256 x, const Constants& c) noexcept
{
    // |x| clamped; NaN gives the bound (the second operand), and is found on x at the end.
    const __m256 a = _mm256_min_ps (_mm256_andnot_ps (c.sign, x), c.clampAt);
    const __m256d lo = _mm256_cvtps_pd (_mm256_castps256_ps128 (a)),
                  hi = _mm256_cvtps_pd (_mm256_extractf128_ps (a, 1));
    const __m256d shiftedLo = _mm256_fmadd_pd (lo, c.twoOverLn2, c.shifter);
    const __m256d shiftedHi = _mm256_fmadd_pd (hi, c.twoOverLn2, c.shifter);
    // y = a - k ln2 / 2; k <= 28, so k ln2/2 rounded to one double is within 2^-50 of it.
    const __m256d yLo = _mm256_fmadd_pd (_mm256_sub_pd (shiftedLo, c.shifter), c.minusHalfLn2, lo);
    const __m256d yHi = _mm256_fmadd_pd (_mm256_sub_pd (shiftedHi, c.shifter), c.minusHalfLn2, hi);
    return { x, yLo, yHi, shiftedLo, shiftedHi };
}

struct Started
{
    __m256 x;
    __m256d numeratorLo, denominatorLo, numeratorHi, denominatorHi;
};

inline void quotientOf (__m256d y, __m256d shifted, const Constants& c, __m256d& numerator,
                        __m256d& denominator) noexcept
{
    const __m256d y2 = _mm256_mul_pd (y, y);
    const __m256d ev = _mm256_fmadd_pd (y2, _mm256_add_pd (y2, c.evY2), c.evOne);
    const __m256d od = _mm256_mul_pd (y, _mm256_fmadd_pd (y2, c.odY2, c.evOne));
    const __m256d n = _mm256_add_pd (ev, od), m = _mm256_sub_pd (ev, od);
    const __m256d powerOfTwo = _mm256_castsi256_pd (_mm256_slli_epi64 (_mm256_castpd_si256 (shifted), 52));
    numerator = _mm256_fmsub_pd (powerOfTwo, n, m);
    denominator = _mm256_fmadd_pd (powerOfTwo, n, m);
}

inline Started start (const Reduced& r, const Constants& c) noexcept
{
    Started s;
    s.x = r.x;
    quotientOf (r.yLo, r.shiftedLo, c, s.numeratorLo, s.denominatorLo);
    quotientOf (r.yHi, r.shiftedHi, c, s.numeratorHi, s.denominatorHi);
    return s;
}

inline __m256 finish (const Started& s, const Constants& c) noexcept
{
    const __m256d lo = _mm256_div_pd (s.numeratorLo, s.denominatorLo);
    const __m256d hi = _mm256_div_pd (s.numeratorHi, s.denominatorHi);

    // Tiny lanes, zeros and NaN may fail the window test too: they only cost the slow path.
    const __m256i low = _mm256_castps_si256 (_mm256_shuffle_ps (_mm256_castpd_ps (lo), _mm256_castpd_ps (hi), 0x88));
    const __m256i open = _mm256_cmpeq_epi32 (_mm256_and_si256 (_mm256_add_epi32 (low, c.nearMidpoint), c.window),
                                             _mm256_setzero_si256());
    if (__builtin_expect (_mm256_movemask_ps (_mm256_castsi256_ps (open)) != 0, 0))
        return accurateTanhOf (s.x);

    // y with the sign of x where computed; tiny inputs, signed zeros and NaN pass as they are.
    const __m256 y = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm256_cvtpd_ps (lo)), _mm256_cvtpd_ps (hi), 1);
    const __m256 computed = _mm256_cmp_ps (_mm256_andnot_ps (c.sign, s.x), c.tinyBelow, _CMP_GE_OQ);
    return _mm256_blendv_ps (s.x, _mm256_or_ps (y, _mm256_and_ps (s.x, c.sign)), computed);
}

} // namespace

void tanh (float* values, int count) noexcept
{
    const Constants c;
    const int blocks = count / 8;
    const auto load = [values] (int b) { return _mm256_loadu_ps (values + 8 * b); };
    const auto store = [values] (int b, __m256 y) { _mm256_storeu_ps (values + 8 * b, y); };

    int b = 0;
    if (blocks >= 2)
    {
        Started started = start (reduce (load (0), c), c);
        Reduced reduced = reduce (load (1), c);

        for (b = 2; b < blocks; ++b)
        {
            const Reduced nextReduced = reduce (load (b), c);
            const Started nextStarted = start (reduced, c);
            store (b - 2, finish (started, c));
            started = nextStarted;
            reduced = nextReduced;
        }

        store (blocks - 2, finish (started, c));
        store (blocks - 1, finish (start (reduced, c), c));
        b = blocks;
    }
    for (; b < blocks; ++b)
        store (b, finish (start (reduce (load (b), c), c), c));

    // The rest through the same vector code, padded in a stack buffer.
    if (const int whole = 8 * blocks; whole < count)
    {
        alignas (32) float tail[8] = {};
        for (int i = whole; i < count; ++i)
            tail[i - whole] = values[i];

        _mm256_store_ps (tail, finish (start (reduce (_mm256_load_ps (tail), c), c), c));

        for (int i = whole; i < count; ++i)
            values[i] = tail[i - whole];
    }
}

} // namespace vezu::floatkernels::avx2fma
#endif
