// Private: the biquad's recursion for StaticBiquadSubType. Every path, the base build's and the
// AVX2 file's lanes, rounds each product and each sum on its own, so every processor gives the
// same bits.
#pragma once

namespace vezu::biquad
{

struct Coefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

struct State
{
    double s1 = 0.0, s2 = 0.0;
};

/** Transposed direct form II, no multiply-add fused. */
inline double step (const Coefficients& k, State& s, double x) noexcept
{
    const double y = k.b0 * x + s.s1;
    s.s1 = k.b1 * x - k.a1 * y + s.s2;
    s.s2 = k.b2 * x - k.a2 * y;
    return y;
}

inline void runOne (const Coefficients& k, State& s, float* data, int numSamples) noexcept
{
    State local = s;
    for (int i = 0; i < numSamples; ++i)
        data[i] = static_cast<float> (step (k, local, data[i]));
    s = local;
}

/** Two channels in one loop, the states in registers: the two recursions overlap. Each channel
    gets the bits runOne() would give it. */
inline void runPair (const Coefficients& k, State& left, State& right, float* l, float* r, int numSamples) noexcept
{
    State sl = left, sr = right;
    for (int i = 0; i < numSamples; ++i)
    {
        const double yl = step (k, sl, l[i]);
        const double yr = step (k, sr, r[i]);
        l[i] = static_cast<float> (yl);
        r[i] = static_cast<float> (yr);
    }
    left = sl;
    right = sr;
}

/** Two biquads in series on two channels in one loop: the second takes the first's output as
    the float a pass would store, so every channel gets the bits of runPair() with k1 and then
    with k2. The four recursions overlap instead of running one pass after the other. */
inline void runPairCascade (const Coefficients& k1, State& left1, State& right1, const Coefficients& k2, State& left2,
                            State& right2, float* l, float* r, int numSamples) noexcept
{
    State sl1 = left1, sr1 = right1, sl2 = left2, sr2 = right2;
    for (int i = 0; i < numSamples; ++i)
    {
        const float ml = static_cast<float> (step (k1, sl1, l[i]));
        const float mr = static_cast<float> (step (k1, sr1, r[i]));
        l[i] = static_cast<float> (step (k2, sl2, ml));
        r[i] = static_cast<float> (step (k2, sr2, mr));
    }
    left1 = sl1;
    right1 = sr1;
    left2 = sl2;
    right2 = sr2;
}

// runPairCascade() with left and right in the lanes of one register, the same bits. Built for AVX2
// in a file of its own; called only where the processor has AVX2 and FMA.
namespace avx2
{
void runPairCascade (const Coefficients& k1, State& left1, State& right1, const Coefficients& k2, State& left2,
                     State& right2, float* l, float* r, int numSamples) noexcept;
} // namespace avx2

} // namespace vezu::biquad
