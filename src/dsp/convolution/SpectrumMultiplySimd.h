// Private: the multiply-add bodies of SpectrumMultiply, included once per instruction set.
#pragma once

#include <xsimd/xsimd.hpp>

namespace vezu::spectrum::simd
{

// numVectors vectors of bins from `bin` on, summed over all spectra.
template <class Arch, int numVectors>
inline void sumChunk (float* acc, const float* const* signals, const float* responses, int count, int stride,
                      int bin) noexcept
{
    using Vec = xsimd::batch<float, Arch>;
    constexpr int lanes = static_cast<int> (Vec::size);

    // The loops over v are unrolled so that the sums stay in registers: kept in memory, every
    // multiply-add would wait for a store and a load of its sum.
    Vec re[numVectors], im[numVectors];
#pragma GCC unroll 16
    for (int v = 0; v < numVectors; ++v)
        re[v] = im[v] = Vec (0.0f);

    for (int k = 0; k < count; ++k)
    {
        // Signals are reached through one pointer each, so the caller may pass them in ring order,
        // while the response spectra must lie back to back.
        const float* a = signals[k] + bin;
        const float* b = responses + static_cast<long> (k) * 2 * stride + bin;
#pragma GCC unroll 16
        for (int v = 0; v < numVectors; ++v)
        {
            const int o = v * lanes;
            const Vec ar = Vec::load_unaligned (a + o), ai = Vec::load_unaligned (a + stride + o);
            const Vec br = Vec::load_unaligned (b + o), bi = Vec::load_unaligned (b + stride + o);
            // The complex product is spread over four fused steps: re gains ar * br and loses ai *
            // bi, im gains ar * bi and ai * br. All loads happen above, so the order only fixes
            // the rounding, and it is the same as in multiplyAdd().
            re[v] = xsimd::fma (ar, br, re[v]);
            im[v] = xsimd::fma (ar, bi, im[v]);
            re[v] = xsimd::fnma (ai, bi, re[v]);
            im[v] = xsimd::fma (ai, br, im[v]);
        }
    }

#pragma GCC unroll 16
    // The sums started at zero, so this overwrites acc rather than adding to it; a count of 0
    // stores zeros.
    for (int v = 0; v < numVectors; ++v)
    {
        re[v].store_unaligned (acc + bin + v * lanes);
        im[v].store_unaligned (acc + stride + bin + v * lanes);
    }
}

// Each vector of addend is loaded before the same bins of acc are stored, which is what lets the
// two be one array.
template <class Arch>
inline void multiplyAdd (float* acc, const float* addend, const float* a, const float* b, int stride) noexcept
{
    using Vec = xsimd::batch<float, Arch>;
    constexpr int lanes = static_cast<int> (Vec::size);

    // i walks the real parts, and the imaginary parts lie stride floats further on. A stride that
    // is not a multiple of lanes would make the last real vector spill into the imaginary half.
    for (int i = 0; i < stride; i += lanes)
    {
        const Vec ar = Vec::load_unaligned (a + i), ai = Vec::load_unaligned (a + stride + i);
        const Vec br = Vec::load_unaligned (b + i), bi = Vec::load_unaligned (b + stride + i);
        Vec re = Vec::load_unaligned (addend + i), im = Vec::load_unaligned (addend + stride + i);
        re = xsimd::fnma (ai, bi, xsimd::fma (ar, br, re));
        im = xsimd::fma (ai, br, xsimd::fma (ar, bi, im));
        re.store_unaligned (acc + i);
        im.store_unaligned (acc + stride + i);
    }
}

template <class Arch>
inline void sumOfProducts (float* acc, const float* const* signals, const float* responses, int count,
                           int stride) noexcept
{
    constexpr int lanes = static_cast<int> (xsimd::batch<float, Arch>::size);
    static_assert (16 % lanes == 0, "a stride of 16 floats holds whole vectors");

    int bin = 0;
    // Wide chunks pass over the list of spectra fewer times. With 8 lanes a chunk is 4 vectors,
    // with 4 lanes it is 8. A stride of 48 takes one chunk of 32 and then one of 16 below.
    for (; bin + 32 <= stride; bin += 32)
        sumChunk<Arch, 32 / lanes> (acc, signals, responses, count, stride, bin);
    // As stride is a multiple of 16, at most one half-size chunk is left.
    for (; bin < stride; bin += 16)
        sumChunk<Arch, 16 / lanes> (acc, signals, responses, count, stride, bin);
}

} // namespace vezu::spectrum::simd
