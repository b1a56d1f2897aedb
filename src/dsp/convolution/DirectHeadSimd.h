// Private: the direct head of PartitionedConvolver, included once per instruction set.
#pragma once

#include <xsimd/xsimd.hpp>

namespace vezu::directhead::simd
{

// numVectors consecutive vectors of outputs from x: each sums taps[j] * x[j + ...] for j = 0, 1,
// ... in that order, a multiply and an add each. The loops over the vectors unroll (the pragmas),
// which keeps one running sum per register.
template <class Arch, int numVectors>
inline void sumVectors (const float* x, const float* taps, int numTaps, float* result) noexcept
{
    using Vec = xsimd::batch<float, Arch>;
    constexpr int lanes = static_cast<int> (Vec::size);
    Vec a[numVectors];

#pragma GCC unroll 8
    for (auto& v : a)
        v = Vec (0.0f);

    for (int j = 0; j < numTaps; ++j)
    {
        const Vec t (taps[j]);
#pragma GCC unroll 8
        for (int k = 0; k < numVectors; ++k)
            a[k] = a[k] + t * Vec::load_unaligned (x + j + k * lanes);
    }

#pragma GCC unroll 8
    for (int k = 0; k < numVectors; ++k)
        a[k].store_unaligned (result + k * lanes);
}

// Outputs 0 ... numOutputs - 1 (rounded up to whole groups of four vectors) of the taps, stored
// reversed, over the line: output i sums taps[j] * line[i + j] for j = 0, 1, ... in that order,
// so every width gives the same bits. Eight vectors at a time where they fit: four running sums
// leave the adds waiting on one another.
template <class Arch>
inline void sums (const float* line, const float* taps, int numTaps, float* result, int numOutputs) noexcept
{
    constexpr int lanes = static_cast<int> (xsimd::batch<float, Arch>::size);
    int i = 0;

    for (; i + 8 * lanes <= numOutputs; i += 8 * lanes)
        sumVectors<Arch, 8> (line + i, taps, numTaps, result + i);

    for (; i < numOutputs; i += 4 * lanes)
        sumVectors<Arch, 4> (line + i, taps, numTaps, result + i);
}

} // namespace vezu::directhead::simd
