// The fused variant's tanh in 512-bit vectors. Built with -mavx512f and without contraction;
// only called where the processor has AVX-512. Each lane takes the 256-bit variant's operations
// in its order, so the same bits: xsimd's 512-bit batches do not fuse their fma, so the
// rational runs on a vector type of its own.
#if defined(__AVX512F__)
#include <immintrin.h>

#include "runtime/math/FloatKernelsVariants.h"
#include "runtime/math/RationalTanh.h"

namespace vezu::floatkernels::avx512
{
namespace
{

struct Lanes
{
    Lanes (float f) noexcept : v (_mm512_set1_ps (f)) {}
    Lanes (__m512 x) noexcept : v (x) {}
    __m512 v;
};

inline Lanes operator* (Lanes a, Lanes b) noexcept
{
    return _mm512_mul_ps (a.v, b.v);
}

inline Lanes operator/ (Lanes a, Lanes b) noexcept
{
    return _mm512_div_ps (a.v, b.v);
}

// Found by rationaltanh::multiplyAdd through the argument type.
inline Lanes fma (Lanes a, Lanes b, Lanes c) noexcept
{
    return _mm512_fmadd_ps (a.v, b.v, c.v);
}

inline __m512 tanhOf (__m512 x, __m512 lo, __m512 hi) noexcept
{
    // max, then min, with the operands in xsimd's order: the same clamp of a signed zero. The
    // masked forms with every lane set, as GCC 12's plain ones warn of their undefined source.
    const __mmask16 all = 0xFFFF;
    const __m512 clamped = _mm512_mask_min_ps (x, all, _mm512_mask_max_ps (x, all, x, lo), hi);
    const __m512 y = rationaltanh::evaluate<true> (Lanes (clamped)).v;
    return _mm512_mask_blend_ps (_mm512_cmp_ps_mask (x, x, _CMP_ORD_Q), x, y); // NaN stays NaN
}

} // namespace

void tanh (float* values, int count) noexcept
{
    const __m512 lo = _mm512_set1_ps (-rationaltanh::clampAt), hi = _mm512_set1_ps (rationaltanh::clampAt);
    int i = 0;

    for (; i + 16 <= count; i += 16)
        _mm512_storeu_ps (values + i, tanhOf (_mm512_loadu_ps (values + i), lo, hi));

    if (i < count)
    {
        const auto rest = (__mmask16) ((1u << (count - i)) - 1u);
        _mm512_mask_storeu_ps (values + i, rest, tanhOf (_mm512_maskz_loadu_ps (rest, values + i), lo, hi));
    }
}

} // namespace vezu::floatkernels::avx512
#endif
