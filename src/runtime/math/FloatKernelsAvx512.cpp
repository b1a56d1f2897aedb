// The fused variant's tanh in 512-bit vectors. Built with -mavx512f and without contraction;
// only called where the processor has AVX-512. Each lane takes the 256-bit variant's operations
// in its order, so the same bits: xsimd's 512-bit batches do not fuse their fma, so the
// evaluation runs on a vector type of its own.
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

inline __m512 tanhOf (__m512 x) noexcept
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

} // namespace

void tanh (float* values, int count) noexcept
{
    int i = 0;

    for (; i + 16 <= count; i += 16)
        _mm512_storeu_ps (values + i, tanhOf (_mm512_loadu_ps (values + i)));

    if (i < count)
    {
        const auto rest = (__mmask16) ((1u << (count - i)) - 1u);
        _mm512_mask_storeu_ps (values + i, rest, tanhOf (_mm512_maskz_loadu_ps (rest, values + i)));
    }
}

} // namespace vezu::floatkernels::avx512
#endif
