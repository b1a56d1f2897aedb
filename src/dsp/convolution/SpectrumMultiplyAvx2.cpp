// The 256-bit multiply-adds. Built with -mavx2 -mfma; only called when the processor has both.
#if defined(__AVX2__) && defined(__FMA__)
#include "dsp/convolution/SpectrumMultiplySimd.h"

namespace vezu::spectrum::avx2
{

using Arch = xsimd::fma3<xsimd::avx2>;

void multiplyAdd (float* acc, const float* addend, const float* a, const float* b, int stride) noexcept
{
    simd::multiplyAdd<Arch> (acc, addend, a, b, stride);
}

void sumOfProducts (float* acc, const float* const* signals, const float* responses, int count, int stride) noexcept
{
    simd::sumOfProducts<Arch> (acc, signals, responses, count, stride);
}

} // namespace vezu::spectrum::avx2
#endif
