// Private: the vector kernel bodies, included once per instruction-set variant. Each
// including file is compiled for its level and defines VEZU_FLOAT_KERNEL_NS and the arch.
#pragma once

#include <xsimd/xsimd.hpp>

#include "runtime/math/FloatKernels.h"
#include "runtime/math/RoundedTanh.h"

namespace vezu::floatkernels::simd
{

// Applies op in place to count floats, one batch at a time. op has to treat every lane by itself,
// since the number of lanes, and so an element's neighbours, changes with Arch. A zero or negative
// count enters neither loop and leaves values untouched.
template <class Arch, class Op> inline void forEachBatch (float* values, int count, float padding, Op&& op) noexcept
{
    using B = xsimd::batch<float, Arch>;
    constexpr int lanes = (int) B::size;

    // With 4 lanes and a count of 10 this is 8, so two whole batches run here and the last 2
    // elements go through the tail buffer.
    const int numFull = count - count % lanes;

    // Unaligned loads and stores let values start at any float, such as an offset into a larger
    // buffer.
    for (int i = 0; i < numFull; i += lanes)
        op (B::load_unaligned (values + i)).store_unaligned (values + i);

    if (const int rest = count - numFull; rest > 0)
    {
        // Same code for the tail, so an element's result never depends on where it sits: with
        // the C library's functions there, 2^127 would be finite at the end of a block and
        // infinite inside it, and a block's last elements would differ from a frame's.
        alignas (64) float tail[lanes];

        // The spare lanes get padding instead of a read past the end of the array. op computes
        // them too, but their results are never copied back.
        for (int i = 0; i < lanes; ++i)
            tail[i] = i < rest ? values[numFull + i] : padding;

        op (B::load_aligned (tail)).store_aligned (tail);

        for (int i = 0; i < rest; ++i)
            values[numFull + i] = tail[i];
    }
}

// Computes 0.5 * log2 (x) + 0.5 in place, so 0.5 becomes 0, 1 becomes 0.5 and 2 becomes 1. Nothing
// is clamped: 8 gives 2.
template <class Arch> inline void log2Normalised (float* values, int count) noexcept
{
    using B = xsimd::batch<float, Arch>;
    const B half (0.5f);
    // half serves as both factor and addend. Padding with 1 keeps the spare lanes finite, which 0
    // would not, as log2 (0) is minus infinity.
    forEachBatch<Arch> (values, count, 1.0f, [&] (B x) { return xsimd::fma (xsimd::log2 (x), half, half); });
}

template <class Arch> inline void exp2 (float* values, int count) noexcept
{
    using B = xsimd::batch<float, Arch>;
    forEachBatch<Arch> (values, count, 0.0f, [] (B x) { return xsimd::exp2 (x); });
}

// Maps x to first + (second - first) * x^(1 / skew) in place. For the range 20 ... 220 and skew 2,
// an x of 0.25 is shaped to 0.5 and gives 120.
template <class Arch> inline void mapFrom0To1 (float* values, int count, FloatKernels::Range range, float skew) noexcept
{
    using B = xsimd::batch<float, Arch>;
    const B start (range.first);
    const B width (range.second - range.first);

    // The linear case needs no logarithm and does not clamp: an x of 1.5 lands beyond the end of
    // the range and a NaN stays NaN, unlike in the skewed path below.
    if (skew == 1.0f)
    {
        forEachBatch<Arch> (values, count, 0.0f, [&] (B x) { return xsimd::fma (width, x, start); });
        return;
    }

    const B zero (0.0f), one (1.0f), invSkew (1.0f / skew);

    forEachBatch<Arch> (values, count, 0.0f,
                        [&] (B x)
                        {
                            // Only a NaN differs from itself. Replacing it before the clamp keeps
                            // the result independent of which operand min and max return for a
                            // NaN.
                            x = xsimd::select (x == x, x, zero); // NaN -> 0
                            x = xsimd::min (xsimd::max (x, zero), one);
                            // The power is taken as exp (log (x) / skew), which needs x to be
                            // non-negative; the clamp above ensures that.
                            const auto shaped = xsimd::exp (xsimd::log (x) * invSkew);
                            // log (0) is minus infinity, so lanes at 0 take start directly and do
                            // not depend on what exp makes of it.
                            return xsimd::select (x == zero, start, xsimd::fma (width, shaped, start));
                        });
}

// Floats to double lanes and back, in halves.
inline void widen (__m128 v, __m128d& lo, __m128d& hi) noexcept
{
    lo = _mm_cvtps_pd (v);
    // The conversion reads only the two low floats, so the upper pair is first moved down: {a, b,
    // c, d} gives lo {a, b} and hi {c, d}.
    hi = _mm_cvtps_pd (_mm_movehl_ps (v, v));
}

// Restores the lane order widen split. Each conversion rounds two doubles to floats in the low
// half of its register, and the two low halves are then joined.
inline __m128 narrow (__m128d lo, __m128d hi) noexcept
{
    return _mm_movelh_ps (_mm_cvtpd_ps (lo), _mm_cvtpd_ps (hi));
}

#if defined(__AVX__)
inline void widen (__m256 v, __m256d& lo, __m256d& hi) noexcept
{
    lo = _mm256_cvtps_pd (_mm256_castps256_ps128 (v));
    hi = _mm256_cvtps_pd (_mm256_extractf128_ps (v, 1));
}

inline __m256 narrow (__m256d lo, __m256d hi) noexcept
{
    // The cast leaves the upper 128 bits undefined; the insert then fills them with the converted
    // hi.
    return _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm256_cvtpd_ps (lo)), _mm256_cvtpd_ps (hi), 1);
}
#endif

/** The correctly rounded tanh of one vector by the accurate evaluation of RoundedTanh.h. */
template <class Arch, bool fused> inline xsimd::batch<float, Arch> tanhOf (xsimd::batch<float, Arch> x) noexcept
{
    using B = xsimd::batch<float, Arch>;
    using D = xsimd::batch<double, Arch>;
    using R = typename D::register_type;

    // Shifting the bit pattern left by 52 discards all but its low 12 bits and puts those into the
    // sign and exponent fields. With the exponent bias of 1023, low bits of 1026 become 2^3 = 8.
    const auto powerOfTwo = [] (D shifted)
    {
        using I = xsimd::batch<int64_t, Arch>;
        return xsimd::bitwise_cast<D> (xsimd::bitwise_cast<I> (shifted) << 52);
    };

    const B ax = xsimd::abs (x);
    // A NaN fails the comparison and is replaced by clampAt too, so evaluate sees neither a NaN
    // nor anything above the clamp. Swapping the operands of the select would let the NaN through.
    const B a = xsimd::select (ax < B (roundedtanh::clampAt), ax, B (roundedtanh::clampAt));
    R lo, hi;
    widen (a, lo, hi);
    const D yLo = roundedtanh::evaluate<fused> (D (lo), powerOfTwo);
    const D yHi = roundedtanh::evaluate<fused> (D (hi), powerOfTwo);
    // The evaluation stays in double up to here, so this is where the result is rounded to float.
    const B y = narrow (yLo, yHi);
    // Tiny inputs, signed zeros and NaN fail the test and pass as they are.
    return xsimd::select (ax >= B (roundedtanh::tinyBelow), xsimd::copysign (y, x), x);
}

template <class Arch, bool fused> inline void tanh (float* values, int count) noexcept
{
    using B = xsimd::batch<float, Arch>;
    forEachBatch<Arch> (values, count, 0.0f, [] (B x) { return tanhOf<Arch, fused> (x); });
}

} // namespace vezu::floatkernels::simd

// Every kernel but the tanh, for a variant that has a tanh of its own.
#define VEZU_DEFINE_FLOAT_KERNEL_VARIANT_BUT_TANH(ns, Arch)                                                            \
    namespace vezu::floatkernels::ns                                                                                   \
    {                                                                                                                  \
    void log2Normalised (float* values, int count) noexcept                                                            \
    {                                                                                                                  \
        simd::log2Normalised<Arch> (values, count);                                                                    \
    }                                                                                                                  \
    void exp2 (float* values, int count) noexcept                                                                      \
    {                                                                                                                  \
        simd::exp2<Arch> (values, count);                                                                              \
    }                                                                                                                  \
    void mapFrom0To1 (float* values, int count, FloatKernels::Range range, float skew) noexcept                        \
    {                                                                                                                  \
        simd::mapFrom0To1<Arch> (values, count, range, skew);                                                          \
    }                                                                                                                  \
    }

// Use at global scope, as it opens the namespaces itself. The wrappers are ordinary functions with
// external linkage, so each ns may be defined in one source file only; their signatures have to
// match the declarations in FloatKernelsVariants.h.
#define VEZU_DEFINE_FLOAT_KERNEL_VARIANT(ns, Arch, fused)                                                              \
    VEZU_DEFINE_FLOAT_KERNEL_VARIANT_BUT_TANH (ns, Arch)                                                               \
    namespace vezu::floatkernels::ns                                                                                   \
    {                                                                                                                  \
    void tanh (float* values, int count) noexcept                                                                      \
    {                                                                                                                  \
        simd::tanh<Arch, fused> (values, count);                                                                       \
    }                                                                                                                  \
    }
