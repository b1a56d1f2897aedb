// Private: the state-variable equaliser's recursion for StateVariableEqSubType. Included in the
// base build and in a file built for AVX2 without contraction: no multiply-add fuses, so both
// give the same bits.
#pragma once

#include <array>

namespace vezu::svfeq
{

/** m0, m1, m2, a1, a2, a3. */
using Coefficients = std::array<double, 6>;

/** One sample of one channel, every product and sum rounded on its own. */
inline double step (const Coefficients& k, double& s1, double& s2, double x) noexcept
{
    const double m0 = k[0], m1 = k[1], m2 = k[2], a1 = k[3], a2 = k[4], a3 = k[5];
    const double d = x - s2;
    const double b = a1 * s1 + a2 * d;
    const double l = s2 + a2 * s1 + a3 * d;
    s1 = 2.0 * b - s1;
    s2 = 2.0 * l - s2;
    return m0 * x + m1 * b + m2 * l;
}

inline void runOne (const Coefficients& k, double& s1, double& s2, float* data, int numSamples) noexcept
{
    double a = s1, b = s2;
    for (int i = 0; i < numSamples; ++i)
        data[i] = static_cast<float> (step (k, a, b, data[i]));
    s1 = a;
    s2 = b;
}

/** Two channels in one loop, the states in registers: each channel gets runOne()'s bits. */
inline void runPair (const Coefficients& k, double& left1, double& left2, double& right1, double& right2, float* l,
                     float* r, int numSamples) noexcept
{
    double l1 = left1, l2 = left2, r1 = right1, r2 = right2;
    for (int i = 0; i < numSamples; ++i)
    {
        const double yl = step (k, l1, l2, l[i]);
        const double yr = step (k, r1, r2, r[i]);
        l[i] = static_cast<float> (yl);
        r[i] = static_cast<float> (yr);
    }
    left1 = l1;
    left2 = l2;
    right1 = r1;
    right2 = r2;
}

// The same, built for AVX2 and FMA in a file of its own; called only where the processor has both.
namespace avx2
{
double step (const Coefficients& k, double& s1, double& s2, double x) noexcept;
void runOne (const Coefficients& k, double& s1, double& s2, float* data, int numSamples) noexcept;
void runPair (const Coefficients& k, double& left1, double& left2, double& right1, double& right2, float* l, float* r,
              int numSamples) noexcept;
} // namespace avx2

} // namespace vezu::svfeq
