// Private: the direct head of PartitionedConvolver, included once per instruction set.
#pragma once

#include <xsimd/xsimd.hpp>

namespace vezu::directhead::simd
{

// Outputs 0 ... numOutputs - 1 (rounded up to whole groups of four vectors) of the taps, stored
// reversed, over the line: output i sums taps[j] * line[i + j] for j = 0, 1, ... in that order,
// a multiply and an add each, so every width gives the same bits.
template <class Arch>
inline void sums (const float* line, const float* taps, int numTaps, float* result, int numOutputs) noexcept
{
    using Vec = xsimd::batch<float, Arch>;
    constexpr int lanes = static_cast<int> (Vec::size);

    for (int i = 0; i < numOutputs; i += 4 * lanes)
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
