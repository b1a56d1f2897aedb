// The direct head in 256-bit vectors. Built with -mavx (no FMA, so the sums round as in 128 bits);
// only called where the processor has AVX.
#if defined(__AVX__)
#include "dsp/convolution/DirectHeadSimd.h"

namespace vezu::directhead::avx
{

void sums (const float* line, const float* taps, int numTaps, float* result, int numOutputs) noexcept
{
    simd::sums<xsimd::avx> (line, taps, numTaps, result, numOutputs);
}

} // namespace vezu::directhead::avx
#endif
