// Private: the state-variable equaliser's recursion for StateVariableEqSubType, in two
// arithmetics. Included once in the base build (unfused) and once in a file built for AVX2 and
// FMA (fused).
#pragma once

#include <array>
#include <cmath>

namespace vezu::svfeq
{

/** m0, m1, m2, a1, a2, a3. */
using Coefficients = std::array<double, 6>;

/** One sample of one channel. Fused, each multiply-add takes one rounding and the longest
    recursion through the two states shortens from five operations to three. The doubling of a
    state is exact, so "2 b - s" rounds alike either way. */
template <bool fused> inline double step (const Coefficients& k, double& s1, double& s2, double x) noexcept
{
    const double m0 = k[0], m1 = k[1], m2 = k[2], a1 = k[3], a2 = k[4], a3 = k[5];
    const double d = x - s2;

    if constexpr (fused)
    {
        const double b = std::fma (a2, d, a1 * s1);
        const double l = std::fma (a3, d, std::fma (a2, s1, s2));
        s1 = std::fma (2.0, b, -s1);
        s2 = std::fma (2.0, l, -s2);
        return std::fma (m2, l, std::fma (m1, b, m0 * x));
    }
    else
    {
        const double b = a1 * s1 + a2 * d;
        const double l = s2 + a2 * s1 + a3 * d;
        s1 = 2.0 * b - s1;
        s2 = 2.0 * l - s2;
        return m0 * x + m1 * b + m2 * l;
    }
}

template <bool fused>
inline void runOne (const Coefficients& k, double& s1, double& s2, float* data, int numSamples) noexcept
{
    double a = s1, b = s2;
    for (int i = 0; i < numSamples; ++i)
        data[i] = static_cast<float> (step<fused> (k, a, b, data[i]));
    s1 = a;
    s2 = b;
}

/** Two channels in one loop, the states in registers: each channel gets runOne()'s bits. */
template <bool fused>
inline void runPair (const Coefficients& k, double& left1, double& left2, double& right1, double& right2, float* l,
                     float* r, int numSamples) noexcept
{
    double l1 = left1, l2 = left2, r1 = right1, r2 = right2;
    for (int i = 0; i < numSamples; ++i)
    {
        const double yl = step<fused> (k, l1, l2, l[i]);
        const double yr = step<fused> (k, r1, r2, r[i]);
        l[i] = static_cast<float> (yl);
        r[i] = static_cast<float> (yr);
    }
    left1 = l1;
    left2 = l2;
    right1 = r1;
    right2 = r2;
}

// Built with AVX2 and FMA in a file of its own; called only where the processor has both.
namespace avx2
{
double step (const Coefficients& k, double& s1, double& s2, double x) noexcept;
void runOne (const Coefficients& k, double& s1, double& s2, float* data, int numSamples) noexcept;
void runPair (const Coefficients& k, double& left1, double& left2, double& right1, double& right2, float* l, float* r,
              int numSamples) noexcept;
} // namespace avx2

} // namespace vezu::svfeq
