// Complex multiply-add over split spectra: the inner loop of partitioned convolution.
#include "dsp/convolution/SpectrumMultiply.h"
#include "runtime/math/ProcessorFeatures.h"

#include "dsp/convolution/SpectrumMultiplySimd.h"

namespace vezu::spectrum
{

#if defined(__x86_64__) || defined(_M_X64)
// Built with AVX2 and FMA in a file of its own; called only where the processor has both.
namespace avx2
{
void multiplyAdd (float* acc, const float* addend, const float* a, const float* b, int stride) noexcept;
void sumOfProducts (float* acc, const float* const* signals, const float* responses, int count, int stride) noexcept;
} // namespace avx2

namespace
{
using BaseArch = xsimd::sse2;
} // namespace

void multiplyAdd (float* acc, const float* addend, const float* a, const float* b, int stride) noexcept
{
    if (processor::hasAvx2Fma())
        avx2::multiplyAdd (acc, addend, a, b, stride);
    else
        simd::multiplyAdd<BaseArch> (acc, addend, a, b, stride);
}

void sumOfProducts (float* acc, const float* const* signals, const float* responses, int count, int stride) noexcept
{
    if (processor::hasAvx2Fma())
        avx2::sumOfProducts (acc, signals, responses, count, stride);
    else
        simd::sumOfProducts<BaseArch> (acc, signals, responses, count, stride);
}
#else
void multiplyAdd (float* acc, const float* addend, const float* a, const float* b, int stride) noexcept
{
    simd::multiplyAdd<xsimd::default_arch> (acc, addend, a, b, stride);
}

void sumOfProducts (float* acc, const float* const* signals, const float* responses, int count, int stride) noexcept
{
    simd::sumOfProducts<xsimd::default_arch> (acc, signals, responses, count, stride);
}
#endif

} // namespace vezu::spectrum
