// The 256-bit variant with fused multiply-add. Built with -mavx2 -mfma and without contraction,
// so that only the multiply-adds written as such fuse; only called when the processor has both.
//
// Its tanh takes a cheaper method than the other variants for the same correctly rounded bits.
// With a = x clamped to [-9.5, 9.5] and 2a = k ln2 + 2y, |y| <= ln2/4, e^(2a) = 2^k N / M,
// N = ev + od and M = ev - od, where od / ev is a rational of degree 3 over 4 in y fitted to
// tanh(y); then tanh(a) = (2^k N - M) / (2^k N + M), within 2^-43.6 of tanh (relative), for
// either sign (k < 0 below zero): one division per lane and no table, as the lookups of the
// 16-lane form (a two-register permute) have no cheap 256-bit equivalent, a cross-lane permute
// costs two multiply-adds here and a gather more. That decides the float rounding of every lane
// not within 2^-40 of a midpoint; a vector with such a lane (about one in four thousand) goes
// through the accurate evaluation of RoundedTanh.h. The exhaustive check (bench/tanh-check)
// proves every float and must be run again after any change here.
//
// On AMD's Zen 3 this is bound less by its count of operations (about 44 per 8 lanes, and two
// divisions) than by how long one vector's chain holds registers and scheduler entries. So the
// sign stays in the arithmetic instead of being taken off and put back, the load widens the floats
// to doubles itself, 2^k N - M and 2^k N + M are one multiply-add each (2^k from the shifter's
// bits), and each vector passes through three steps a loop pass apart: reduce, start, then divide
// and finish. A pass holds the state of two steps (8 registers), so the constants stay in the
// constant pool as operands and nothing is stored and loaded again; the finish waits on its own
// pass's divisions, issued first, while the other two steps run. Of the splits and orders
// measured this is the fastest: four steps (the quotients held a pass too) 2 to 5 percent slower,
// five steps, the division joined to the start or the reduce issued last 2 to 15 percent slower.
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
    __m256 sign = _mm256_set1_ps (-0.0f), tinyBelow = _mm256_set1_ps (roundedtanh::tinyBelow);
    __m256d clampAt = _mm256_set1_pd (roundedtanh::clampAt), minusClampAt = _mm256_set1_pd (-roundedtanh::clampAt);
    // The shifter rounds to k + 1023 in the low bits, which shifted to the exponent field give 2^k.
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

// The four steps (reduce, start, divide, finish), each on 4 doubles: half of 8 lanes.
struct Reduced
{
    __m256d s, y; // s: k + 1.5 * 2^52
};

struct Fraction
{
    __m256d numerator, denominator;
};

inline Reduced reduce (const float* four, const Constants& c) noexcept
{
    // Signed and clamped: tanh is odd, and k < 0 gives 2^k N < M. NaN gives the bound (the second
    // operand), and passes as it is at the end.
    const __m256d a = _mm256_max_pd (_mm256_min_pd (_mm256_cvtps_pd (_mm_loadu_ps (four)), c.clampAt), c.minusClampAt);
    const __m256d s = _mm256_fmadd_pd (a, c.twoOverLn2, c.shifter);
    // y = a - k ln2 / 2; |k| <= 14, so k ln2/2 rounded to one double is within 2^-50 of it.
    return { s, _mm256_fmadd_pd (_mm256_sub_pd (s, c.shifter), c.minusHalfLn2, a) };
}

inline Fraction start (const Reduced& r, const Constants& c) noexcept
{
    const __m256d y2 = _mm256_mul_pd (r.y, r.y);
    const __m256d ev = _mm256_fmadd_pd (y2, _mm256_add_pd (y2, c.evY2), c.evOne);
    const __m256d odOverY = _mm256_fmadd_pd (y2, c.odY2, c.evOne);
    const __m256d n = _mm256_fmadd_pd (r.y, odOverY, ev), m = _mm256_fnmadd_pd (r.y, odOverY, ev);
    // 2^k N is exact, so each multiply-add rounds 2^k N -+ M once, as the sum of the scaled N would.
    const __m256d powerOfTwo = _mm256_castsi256_pd (_mm256_slli_epi64 (_mm256_castpd_si256 (r.s), 52));
    return { _mm256_fmsub_pd (powerOfTwo, n, m), _mm256_fmadd_pd (powerOfTwo, n, m) };
}

inline __m256d divide (const Fraction& f) noexcept
{
    return _mm256_div_pd (f.numerator, f.denominator);
}

// 8 lanes from their two halves.
inline __m256 finish (__m256d lo, __m256d hi, const float* eight, const Constants& c) noexcept
{
    // Tiny lanes, zeros and NaN may fail the window test too: they only cost the slow path.
    const __m256i low = _mm256_castps_si256 (_mm256_shuffle_ps (_mm256_castpd_ps (lo), _mm256_castpd_ps (hi), 0x88));
    const __m256i open = _mm256_cmpeq_epi32 (_mm256_and_si256 (_mm256_add_epi32 (low, c.nearMidpoint), c.window),
                                             _mm256_setzero_si256());
    if (__builtin_expect (_mm256_movemask_ps (_mm256_castsi256_ps (open)) != 0, 0))
        return accurateTanhOf (_mm256_loadu_ps (eight));

    // Tiny inputs, signed zeros and NaN pass as they are.
    const __m256 x = _mm256_loadu_ps (eight);
    const __m256 passes = _mm256_cmp_ps (_mm256_andnot_ps (c.sign, x), c.tinyBelow, _CMP_NGE_UQ);
    const __m256 y = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm256_cvtpd_ps (lo)), _mm256_cvtpd_ps (hi), 1);
    return _mm256_blendv_ps (y, x, passes);
}

inline __m256 tanhOfEight (const float* eight, const Constants& c) noexcept
{
    return finish (divide (start (reduce (eight, c), c)), divide (start (reduce (eight + 4, c), c)), eight, c);
}

// At least two vectors, three in flight, each a step further on: each pass divides the fractions
// started a pass earlier, reduces the next block, starts the one reduced a pass earlier and
// finishes the quotients, in that order. finish reads x before the store of its block. Apart from
// the rest of the block, which would cost the loop registers.
[[gnu::noinline]] void tanhOfBlocks (float* values, int blocks) noexcept
{
    const Constants c;
    const auto at = [values] (int b) { return values + 8 * b; };

    Fraction fractionLo = start (reduce (at (0), c), c), fractionHi = start (reduce (at (0) + 4, c), c);
    Reduced reducedLo = reduce (at (1), c), reducedHi = reduce (at (1) + 4, c);

    for (int b = 2; b < blocks; ++b)
    {
        const __m256d quotientLo = divide (fractionLo), quotientHi = divide (fractionHi);
        const Reduced nextReducedLo = reduce (at (b), c), nextReducedHi = reduce (at (b) + 4, c);
        fractionLo = start (reducedLo, c);
        fractionHi = start (reducedHi, c);
        _mm256_storeu_ps (at (b - 2), finish (quotientLo, quotientHi, at (b - 2), c));
        reducedLo = nextReducedLo;
        reducedHi = nextReducedHi;
    }

    _mm256_storeu_ps (at (blocks - 2), finish (divide (fractionLo), divide (fractionHi), at (blocks - 2), c));
    _mm256_storeu_ps (at (blocks - 1),
                      finish (divide (start (reducedLo, c)), divide (start (reducedHi, c)), at (blocks - 1), c));
}

} // namespace

void tanh (float* values, int count) noexcept
{
    const int blocks = count / 8;
    if (blocks >= 2)
        tanhOfBlocks (values, blocks);

    const Constants c;
    for (int b = blocks >= 2 ? blocks : 0; b < blocks; ++b)
        _mm256_storeu_ps (values + 8 * b, tanhOfEight (values + 8 * b, c));

    // The rest through the same vector code, padded in a stack buffer.
    if (const int whole = 8 * blocks; whole < count)
    {
        alignas (32) float tail[8] = {};
        for (int i = whole; i < count; ++i)
            tail[i - whole] = values[i];

        _mm256_store_ps (tail, tanhOfEight (tail, c));

        for (int i = whole; i < count; ++i)
            values[i] = tail[i - whole];
    }
}

} // namespace vezu::floatkernels::avx2fma
#endif
