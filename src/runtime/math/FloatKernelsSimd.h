// Private: the vector kernel bodies, included once per instruction-set variant. Each
// including file is compiled for its level and defines VEZU_FLOAT_KERNEL_NS and the arch.
#pragma once

#include <xsimd/xsimd.hpp>

#include "runtime/math/FloatKernels.h"
#include "runtime/math/RationalTanh.h"

namespace vezu::floatkernels::simd
{

template <class Arch, class Op> inline void forEachBatch (float* values, int count, float padding, Op&& op) noexcept
{
    using B = xsimd::batch<float, Arch>;
    constexpr int lanes = (int) B::size;

    const int numFull = count - count % lanes;

    for (int i = 0; i < numFull; i += lanes)
        op (B::load_unaligned (values + i)).store_unaligned (values + i);

    if (const int rest = count - numFull; rest > 0)
    {
        // Same code for the tail, so an element's result never depends on where it sits.
        alignas (64) float tail[lanes];

        for (int i = 0; i < lanes; ++i)
            tail[i] = i < rest ? values[numFull + i] : padding;

        op (B::load_aligned (tail)).store_aligned (tail);

        for (int i = 0; i < rest; ++i)
            values[numFull + i] = tail[i];
    }
}

template <class Arch> inline void log2Normalised (float* values, int count) noexcept
{
    using B = xsimd::batch<float, Arch>;
    const B half (0.5f);
    forEachBatch<Arch> (values, count, 1.0f, [&] (B x) { return xsimd::fma (xsimd::log2 (x), half, half); });
}

template <class Arch> inline void exp2 (float* values, int count) noexcept
{
    using B = xsimd::batch<float, Arch>;
    forEachBatch<Arch> (values, count, 0.0f, [] (B x) { return xsimd::exp2 (x); });
}

template <class Arch> inline void mapFrom0To1 (float* values, int count, FloatKernels::Range range, float skew) noexcept
{
    using B = xsimd::batch<float, Arch>;
    const B start (range.first);
    const B width (range.second - range.first);

    if (skew == 1.0f)
    {
        forEachBatch<Arch> (values, count, 0.0f, [&] (B x) { return xsimd::fma (width, x, start); });
        return;
    }

    const B zero (0.0f), one (1.0f), invSkew (1.0f / skew);

    forEachBatch<Arch> (values, count, 0.0f,
                        [&] (B x)
                        {
                            x = xsimd::select (x == x, x, zero); // NaN -> 0
                            x = xsimd::min (xsimd::max (x, zero), one);
                            const auto shaped = xsimd::exp (xsimd::log (x) * invSkew);
                            return xsimd::select (x == zero, start, xsimd::fma (width, shaped, start));
                        });
}

template <class Arch, bool fused> inline void tanh (float* values, int count) noexcept
{
    using B = xsimd::batch<float, Arch>;
    const B lo (-rationaltanh::clampAt), hi (rationaltanh::clampAt);
    // The bounds by value: a captured reference is read again after every store.
    forEachBatch<Arch> (values, count, 0.0f,
                        [lo, hi] (B x)
                        {
                            const auto y = rationaltanh::evaluate<fused> (xsimd::min (xsimd::max (x, lo), hi));
                            return xsimd::select (x == x, y, x); // NaN stays NaN
                        });
}

} // namespace vezu::floatkernels::simd

#define VEZU_DEFINE_FLOAT_KERNEL_VARIANT(ns, Arch, fused)                                                              \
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
    void tanh (float* values, int count) noexcept                                                                      \
    {                                                                                                                  \
        simd::tanh<Arch, fused> (values, count);                                                                       \
    }                                                                                                                  \
    float tanh (float x) noexcept                                                                                      \
    {                                                                                                                  \
        return rationaltanh::tanh<fused> (x);                                                                          \
    }                                                                                                                  \
    }
