// The Avx512 variant's tanh in 512-bit vectors. Built with -mavx512f -mavx512dq and without
// contraction; only called where the processor has both. Correctly rounded results are the same bits
// whatever the method, so it takes a cheaper one than the other variants: e^(2a) from a
// 16-entry table of 2^(j/16) held in two registers and a degree-5 expm1, within 2^-36 of tanh,
// which decides the float rounding of nearly every lane. A vector with a lane nearer a midpoint
// than that goes through the accurate evaluation of RoundedTanh.h (on its own vector type, as
// xsimd's 512-bit batches do not fuse their fma). The exhaustive check (bench/tanh-check) proves
// every float and must be run again after any change here.
#if defined(__AVX512F__)
#include <immintrin.h>

#include <type_traits>

#include "runtime/math/FloatKernelsVariants.h"
#include "runtime/math/RoundedTanh.h"

namespace vezu::floatkernels::avx512
{
namespace
{

// The masked forms with every lane set, as GCC 12's plain ones warn of their undefined source.
constexpr __mmask8 all4 = 0xF, all8 = 0xFF;
constexpr __mmask16 all16 = 0xFFFF;

struct Lanes
{
    Lanes (double f) noexcept : v (_mm512_set1_pd (f)) {}
    Lanes (__m512d x) noexcept : v (x) {}
    __m512d v;
};

inline Lanes operator+ (Lanes a, Lanes b) noexcept
{
    return _mm512_add_pd (a.v, b.v);
}

inline Lanes operator- (Lanes a, Lanes b) noexcept
{
    return _mm512_sub_pd (a.v, b.v);
}

inline Lanes operator* (Lanes a, Lanes b) noexcept
{
    return _mm512_mul_pd (a.v, b.v);
}

inline Lanes operator/ (Lanes a, Lanes b) noexcept
{
    return _mm512_div_pd (a.v, b.v);
}

// Found by roundedtanh::multiplyAdd through the argument type.
inline Lanes fma (Lanes a, Lanes b, Lanes c) noexcept
{
    return _mm512_fmadd_pd (a.v, b.v, c.v);
}

inline Lanes powerOfTwo (Lanes shifted) noexcept
{
    const __m512i bits = _mm512_castpd_si512 (shifted.v);
    return _mm512_castsi512_pd (_mm512_mask_slli_epi64 (bits, all8, bits, 52));
}

inline __m512 narrow (Lanes lo, Lanes hi) noexcept
{
    const __m256 none = _mm256_setzero_ps();
    const __m256 l = _mm512_mask_cvtpd_ps (none, all8, lo.v), h = _mm512_mask_cvtpd_ps (none, all8, hi.v);
    const __m512d low = _mm512_castpd256_pd512 (_mm256_castps_pd (l));
    return _mm512_castpd_ps (_mm512_mask_insertf64x4 (low, all8, low, _mm256_castps_pd (h), 1));
}

// Out of line: the quick path needs it for about one vector in a hundred, and keeps its registers.
[[gnu::noinline]] __m512 accurateTanhOf (__m512 x) noexcept
{
    const __m512i signBit = _mm512_set1_epi32 ((int) 0x80000000u);
    const __m512i xi = _mm512_castps_si512 (x);
    const __m512 ax = _mm512_castsi512_ps (_mm512_mask_andnot_epi32 (xi, all16, signBit, xi));
    const __m512 clampAt = _mm512_set1_ps (roundedtanh::clampAt);
    const __m512 a = _mm512_mask_blend_ps (_mm512_cmp_ps_mask (ax, clampAt, _CMP_LT_OQ), clampAt, ax);

    const auto half = [a] (auto which)
    {
        const __m256d h = _mm512_mask_extractf64x4_pd (_mm256_setzero_pd(), all4, _mm512_castps_pd (a), which.value);
        return Lanes (_mm512_mask_cvtps_pd (_mm512_setzero_pd(), all8, _mm256_castpd_ps (h)));
    };
    const Lanes lo = half (std::integral_constant<int, 0>()), hi = half (std::integral_constant<int, 1>());
    const Lanes yLo = roundedtanh::evaluate<true> (lo, powerOfTwo);
    const Lanes yHi = roundedtanh::evaluate<true> (hi, powerOfTwo);
    const __m512 y = narrow (yLo, yHi);
    const __m512 signed_ =
        _mm512_castsi512_ps (_mm512_or_si512 (_mm512_castps_si512 (y), _mm512_and_si512 (signBit, xi)));
    // Tiny inputs, signed zeros and NaN fail the test and pass as they are.
    const __mmask16 computed = _mm512_cmp_ps_mask (ax, _mm512_set1_ps (roundedtanh::tinyBelow), _CMP_GE_OQ);
    return _mm512_mask_blend_ps (computed, x, signed_);
}

// 2^(j/16), rounded to double.
alignas (64) constexpr double powersOfTwo16[16] = {
    0x1p+0,
    0x1.0b5586cf9890fp+0,
    0x1.172b83c7d517bp+0,
    0x1.2387a6e756238p+0,
    0x1.306fe0a31b715p+0,
    0x1.3dea64c123422p+0,
    0x1.4bfdad5362a27p+0,
    0x1.5ab07dd485429p+0,
    0x1.6a09e667f3bcdp+0,
    0x1.7a11473eb0187p+0,
    0x1.8ace5422aa0dbp+0,
    0x1.9c49182a3f090p+0,
    0x1.ae89f995ad3adp+0,
    0x1.c199bdd85529cp+0,
    0x1.d5818dcfba487p+0,
    0x1.ea4afa2a490dap+0,
};

struct Table
{
    __m512i lo, hi;
};

/** Twice the table's bits less j << 48, so adding n << 48 (n = 16 k + j) gives 2 2^k 2^(j/16). */
inline Table loadTable() noexcept
{
    const __m512i j = _mm512_set_epi64 (7, 6, 5, 4, 3, 2, 1, 0);
    const __m512i eight = _mm512_set1_epi64 (8);
    const __m512i lo = _mm512_castpd_si512 (_mm512_load_pd (powersOfTwo16));
    const __m512i hi = _mm512_castpd_si512 (_mm512_load_pd (powersOfTwo16 + 8));
    const __m512i jHi = _mm512_add_epi64 (j, eight);
    const __m512i two = _mm512_set1_epi64 (1ll << 52);
    return { _mm512_sub_epi64 (_mm512_add_epi64 (lo, two), _mm512_mask_slli_epi64 (j, all8, j, 48)),
             _mm512_sub_epi64 (_mm512_add_epi64 (hi, two), _mm512_mask_slli_epi64 (jHi, all8, jHi, 48)) };
}

/** e^(2a) - 1 = s p + s / 2 - 1 for a in [0, clampAt]: s = 2 2^(n/16) from the table,
    p = expm1(2r) / 2, which saves doubling r. */
struct Exponential
{
    __m512d s, p;
};

inline Exponential exponentialOf (__m512d a, const Table& table) noexcept
{
    constexpr double shifter = 0x1.8p52;
    const __m512d shifted = _mm512_fmadd_pd (a, _mm512_set1_pd (0x1.71547652b82fep+5), _mm512_set1_pd (shifter));
    const __m512d n = _mm512_sub_pd (shifted, _mm512_set1_pd (shifter));
    // a = n ln2 / 32 + r, |2r| <= ln2 / 32.
    const __m512d r = _mm512_fmadd_pd (n, _mm512_set1_pd (-0x1.62e42fefa39efp-6), a);
    const __m512d r2 = _mm512_mul_pd (r, r);
    // expm1(2r) / 2 = r + r^2 (1 + 2/3 r + 1/3 r^2 + 2/15 r^3).
    const __m512d b1 = _mm512_fmadd_pd (r, _mm512_set1_pd (2.0 / 3.0), _mm512_set1_pd (1.0));
    const __m512d b2 = _mm512_fmadd_pd (r, _mm512_set1_pd (2.0 / 15.0), _mm512_set1_pd (1.0 / 3.0));
    const __m512d q = _mm512_fmadd_pd (r2, b2, b1);
    const __m512d p = _mm512_fmadd_pd (r2, q, r);

    const __m512i bits = _mm512_castpd_si512 (shifted); // n in the low bits, j in the lowest four
    const __m512i biased = _mm512_permutex2var_epi64 (table.lo, bits, table.hi);
    return { _mm512_castsi512_pd (_mm512_add_epi64 (biased, _mm512_mask_slli_epi64 (bits, all8, bits, 48))), p };
}

/** tanh(a) = E / (E + 2) to within 2^-36 relative. */
inline __m512d quotientOf (Exponential x) noexcept
{
    const __m512d e = _mm512_fmadd_pd (x.s, x.p, _mm512_fmadd_pd (x.s, _mm512_set1_pd (0.5), _mm512_set1_pd (-1.0)));
    return _mm512_div_pd (e, _mm512_add_pd (e, _mm512_set1_pd (2.0)));
}

/** The lanes whose float rounding the quotients' error leaves open: the 29 bits below a float's
    mantissa (the low bits of each double) lie within 2^17 of their midpoint pattern 2^28. */
inline __mmask16 openOf (__m512d lo, __m512d hi) noexcept
{
    const __m512i near = _mm512_set1_epi64 ((1 << 17) - (1 << 28));
    const __m512i window = _mm512_set1_epi64 ((1 << 29) - (1 << 18));
    const __mmask8 openLo = _mm512_testn_epi64_mask (_mm512_add_epi64 (_mm512_castpd_si512 (lo), near), window);
    const __mmask8 openHi = _mm512_testn_epi64_mask (_mm512_add_epi64 (_mm512_castpd_si512 (hi), near), window);
    return _mm512_kunpackb (openHi, openLo);
}

// The work on 16 lanes in four steps (widen, start, divide, finish), which the loop runs on four
// vectors at once.
struct Widened
{
    __m512 x;
    __mmask16 computed;
    __m512d lo, hi;
};

inline Widened widen (__m512 x) noexcept
{
    // |x| clamped in one step: the smaller magnitude, sign cleared. A quiet NaN gives the bound,
    // so NaN is found on x itself and passes as it is.
    const __m512 a = _mm512_mask_range_ps (x, all16, x, _mm512_set1_ps (roundedtanh::clampAt), 0b1010);
    // Tiny inputs and signed zeros pass as they are too.
    const __mmask16 computed = _mm512_mask_cmp_ps_mask (_mm512_cmp_ps_mask (x, x, _CMP_ORD_Q), a,
                                                        _mm512_set1_ps (roundedtanh::tinyBelow), _CMP_GE_OQ);

    const auto half = [a] (auto which)
    {
        const __m256d h = _mm512_mask_extractf64x4_pd (_mm256_setzero_pd(), all4, _mm512_castps_pd (a), which.value);
        return _mm512_mask_cvtps_pd (_mm512_setzero_pd(), all8, _mm256_castpd_ps (h));
    };
    const __m512d lo = half (std::integral_constant<int, 0>()), hi = half (std::integral_constant<int, 1>());
    return { x, computed, lo, hi };
}

struct Started
{
    __m512 x;
    __mmask16 computed;
    Exponential lo, hi;
};

inline Started start (const Widened& w, const Table& table) noexcept
{
    return { w.x, w.computed, exponentialOf (w.lo, table), exponentialOf (w.hi, table) };
}

struct Divided
{
    __m512 x;
    __mmask16 computed;
    __m512d lo, hi;
};

inline Divided divide (const Started& w) noexcept
{
    return { w.x, w.computed, quotientOf (w.lo), quotientOf (w.hi) };
}

inline __m512 finish (const Divided& w) noexcept
{
    if (__builtin_expect ((openOf (w.lo, w.hi) & w.computed) != 0, 0))
        return accurateTanhOf (w.x);

    // y with the sign of x where computed, x itself elsewhere.
    const __m512i xi = _mm512_castps_si512 (w.x);
    const __m512i y = _mm512_castps_si512 (narrow (w.lo, w.hi));
    return _mm512_castsi512_ps (
        _mm512_mask_ternarylogic_epi32 (xi, w.computed, y, _mm512_set1_epi32 ((int) 0x80000000u), 0xEC));
}

} // namespace

void tanh (float* values, int count) noexcept
{
    const Table table = loadTable();
    const int blocks = count / 16;
    const auto load = [values] (int b) { return _mm512_loadu_ps (values + 16 * b); };
    const auto store = [values] (int b, __m512 y) { _mm512_storeu_ps (values + 16 * b, y); };

    // Four vectors in flight, each a step further on: the long chain of one vector then waits
    // less in the scheduler.
    int b = 0;
    if (blocks >= 3)
    {
        Divided divided = divide (start (widen (load (0)), table));
        Started started = start (widen (load (1)), table);
        Widened widened = widen (load (2));

        for (b = 3; b < blocks; ++b)
        {
            const Widened nextWidened = widen (load (b));
            const Started nextStarted = start (widened, table);
            const Divided nextDivided = divide (started);
            store (b - 3, finish (divided));
            divided = nextDivided;
            started = nextStarted;
            widened = nextWidened;
        }

        store (blocks - 3, finish (divided));
        store (blocks - 2, finish (divide (started)));
        b = blocks - 1;
        store (b, finish (divide (start (widened, table))));
        b = blocks;
    }
    for (; b < blocks; ++b)
        store (b, finish (divide (start (widen (load (b)), table))));

    const int whole = 16 * blocks;
    if (whole < count)
    {
        const auto rest = (__mmask16) ((1u << (count - whole)) - 1u);
        _mm512_mask_storeu_ps (values + whole, rest,
                               finish (divide (start (widen (_mm512_maskz_loadu_ps (rest, values + whole)), table))));
    }
}

} // namespace vezu::floatkernels::avx512
#endif
