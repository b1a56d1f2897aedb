// The direct head in 512-bit vectors. Built with -mavx512f and without contraction (the set
// brings FMA), so the sums round as in 128 bits; only called where the processor has AVX-512.
#if defined(__AVX512F__)
#include "dsp/convolution/DirectHeadSimd.h"

namespace vezu::directhead::avx512
{

void sums (const float* line, const float* taps, int numTaps, float* result, int numOutputs) noexcept
{
    simd::sums<xsimd::avx512f> (line, taps, numTaps, result, numOutputs);
}

} // namespace vezu::directhead::avx512
#endif
