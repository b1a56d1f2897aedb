// The fused biquad recursion. Built with -mavx2 -mfma and without contraction, so that only the
// multiply-adds written as such fuse; only called when the processor has both.
#if defined(__AVX2__) && defined(__FMA__)
#include "dsp/filters/StaticBiquadKernels.h"

namespace vezu::biquad::avx2
{

double step (const Coefficients& k, State& s, double x) noexcept
{
    return biquad::step<true> (k, s, x);
}

void runOne (const Coefficients& k, State& s, float* data, int numSamples) noexcept
{
    biquad::runOne<true> (k, s, data, numSamples);
}

void runPair (const Coefficients& k, State& left, State& right, float* l, float* r, int numSamples) noexcept
{
    biquad::runPair<true> (k, left, right, l, r, numSamples);
}

void runPairCascade (const Coefficients& k1, State& left1, State& right1, const Coefficients& k2, State& left2,
                     State& right2, float* l, float* r, int numSamples) noexcept
{
    biquad::runPairCascade<true> (k1, left1, right1, k2, left2, right2, l, r, numSamples);
}

} // namespace vezu::biquad::avx2
#endif
