// Private: the direct head of PartitionedConvolver, included once per instruction set.
#pragma once

#include <xsimd/xsimd.hpp>

namespace vezu::directhead::simd
{

// Outputs 0 ... numOutputs - 1 (rounded up to whole groups of four vectors) of the taps, stored
// reversed, over the line: output i sums taps[j] * line[i + j] for j = 0, 1, ... in that order,
// a multiply and an add each, so every width gives the same bits. Eight vectors at a time where
// they fit: four running sums leave the adds waiting on one another.
template <class Arch>
inline void sums (const float* line, const float* taps, int numTaps, float* result, int numOutputs) noexcept
{
    using Vec = xsimd::batch<float, Arch>;
    constexpr int lanes = static_cast<int> (Vec::size);
    int i = 0;

    for (; i + 8 * lanes <= numOutputs; i += 8 * lanes)
    {
        Vec a0 (0.0f), a1 (0.0f), a2 (0.0f), a3 (0.0f), a4 (0.0f), a5 (0.0f), a6 (0.0f), a7 (0.0f);
        const float* x = line + i;
        for (int j = 0; j < numTaps; ++j)
        {
            const Vec t (taps[j]);
            a0 = a0 + t * Vec::load_unaligned (x + j);
            a1 = a1 + t * Vec::load_unaligned (x + j + lanes);
            a2 = a2 + t * Vec::load_unaligned (x + j + 2 * lanes);
            a3 = a3 + t * Vec::load_unaligned (x + j + 3 * lanes);
            a4 = a4 + t * Vec::load_unaligned (x + j + 4 * lanes);
            a5 = a5 + t * Vec::load_unaligned (x + j + 5 * lanes);
            a6 = a6 + t * Vec::load_unaligned (x + j + 6 * lanes);
            a7 = a7 + t * Vec::load_unaligned (x + j + 7 * lanes);
        }
        a0.store_unaligned (result + i);
        a1.store_unaligned (result + i + lanes);
        a2.store_unaligned (result + i + 2 * lanes);
        a3.store_unaligned (result + i + 3 * lanes);
        a4.store_unaligned (result + i + 4 * lanes);
        a5.store_unaligned (result + i + 5 * lanes);
        a6.store_unaligned (result + i + 6 * lanes);
        a7.store_unaligned (result + i + 7 * lanes);
    }

    for (; i < numOutputs; i += 4 * lanes)
    {
        Vec a0 (0.0f), a1 (0.0f), a2 (0.0f), a3 (0.0f);
        const float* x = line + i;
        for (int j = 0; j < numTaps; ++j)
        {
            const Vec t (taps[j]);
            a0 = a0 + t * Vec::load_unaligned (x + j);
            a1 = a1 + t * Vec::load_unaligned (x + j + lanes);
            a2 = a2 + t * Vec::load_unaligned (x + j + 2 * lanes);
            a3 = a3 + t * Vec::load_unaligned (x + j + 3 * lanes);
        }
        a0.store_unaligned (result + i);
        a1.store_unaligned (result + i + lanes);
        a2.store_unaligned (result + i + 2 * lanes);
        a3.store_unaligned (result + i + 3 * lanes);
    }
}

} // namespace vezu::directhead::simd
