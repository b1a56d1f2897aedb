// The state-variable recursion built with -mavx2 -mfma and without contraction, so no
// multiply-add fuses and the bits are the base build's; only called when the processor has both.
#if defined(__AVX2__) && defined(__FMA__)
#include "dsp/filters/StateVariableEqKernels.h"

namespace vezu::svfeq::avx2
{

double step (const Coefficients& k, double& s1, double& s2, double x) noexcept
{
    return svfeq::step (k, s1, s2, x);
}

void runOne (const Coefficients& k, double& s1, double& s2, float* data, int numSamples) noexcept
{
    svfeq::runOne (k, s1, s2, data, numSamples);
}

void runPair (const Coefficients& k, double& left1, double& left2, double& right1, double& right2, float* l, float* r,
              int numSamples) noexcept
{
    svfeq::runPair (k, left1, left2, right1, right2, l, r, numSamples);
}

} // namespace vezu::svfeq::avx2
#endif
