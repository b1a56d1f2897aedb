/*
 * Applies a block of n control values m to a target block t, sample by sample, as a gain, a pitch
 * factor, an offset or a plain copy. applyMode picks the method from a mode number and a ramp that
 * may be null; the Ramped variants multiply the intensity x by a per-sample r. The pitch methods
 * use m as scratch space and overwrite it, while the gain, add and copy methods only read it. With
 * n of zero or less the loops do not run and nothing is written.
 */
#include "processors/modulators/TimeModulation.h"

#include <cmath>
#include <cstring>

namespace vezu
{

// Scales the distance of t from scaleCentre. The factor x * m + 1 - x goes from 1 at x = 0 to m at
// x = 1: with c = 0, x = 0.5 and m = 0, a target of 0.8 becomes 0.4. Returns the last sample
// written, or 1 for an empty block.
float TimeModulation::applyGain (const float* m, float* t, float x, int n) const noexcept
{
    const float c = scaleCentre;
    float last = 1.0f;

    for (int i = 0; i < n; ++i)
    {
        t[i] = (x * m[i] + 1.0f - x) * (t[i] - c) + c;
        last = t[i];
    }

    return last;
}

void TimeModulation::applyGainRamped (const float* m, float* t, float x, const float* r, int n) const noexcept
{
    const float c = scaleCentre;

    for (int i = 0; i < n; ++i)
    {
        const float xi = x * r[i];
        t[i] = (xi * m[i] + 1.0f - xi) * (t[i] - c) + c;
    }
}

void TimeModulation::scalePitch (float* m, float x, int n) const noexcept
{
    for (int i = 0; i < n; ++i)
        m[i] = mapped (m[i]) * x;
}

void TimeModulation::scalePitchRamped (float* m, float x, const float* r, int n) const noexcept
{
    for (int i = 0; i < n; ++i)
        m[i] = mapped (m[i]) * x * r[i];
}

// The scaled values act in octaves: 1 doubles t, -1 halves it and 0 leaves it as it is. Afterwards
// m holds the pitch factors, so its control values cannot be used again.
void TimeModulation::applyPitch (float* m, float* t, float x, int n) const noexcept
{
    scalePitch (m, x, n);

    for (int i = 0; i < n; ++i)
    {
        m[i] = std::exp2 (m[i]);
        t[i] *= m[i];
    }
}

void TimeModulation::applyPitchRamped (float* m, float* t, float x, const float* r, int n) const noexcept
{
    scalePitchRamped (m, x, r, n);

    for (int i = 0; i < n; ++i)
    {
        m[i] = std::exp2 (m[i]);
        t[i] *= m[i];
    }
}

void TimeModulation::addModulation (const float* m, float* t, float x, int n) const noexcept
{
    // The flag is tested once, so each loop is a plain multiply-add.
    if (bipolar)
        for (int i = 0; i < n; ++i)
            t[i] += (2.0f * m[i] - 1.0f) * x;
    else
        for (int i = 0; i < n; ++i)
            t[i] += m[i] * x;
}

void TimeModulation::addModulationRamped (const float* m, float* t, float x, const float* r, int n) const noexcept
{
    if (bipolar)
        for (int i = 0; i < n; ++i)
            t[i] += (2.0f * m[i] - 1.0f) * x * r[i];
    else
        for (int i = 0; i < n; ++i)
            t[i] += m[i] * x * r[i];
}

void TimeModulation::addModulationPerSample (const float* m, float* t, float x, int n) const noexcept
{
    for (int i = 0; i < n; ++i)
        t[i] += mapped (m[i]) * x;
}

void TimeModulation::addModulationPerSampleRamped (const float* m, float* t, float x, const float* r,
                                                   int n) const noexcept
{
    for (int i = 0; i < n; ++i)
        t[i] += mapped (m[i]) * x * r[i];
}

void TimeModulation::applyCopyOrGain (const float* m, float* t, float x, int n) const noexcept
{
    if (bipolar)
    {
        // A negative n would turn into a huge size_t without this guard. memmove allows m and t to
        // overlap, and x has no effect on this path.
        if (n > 0)
            std::memmove (t, m, sizeof (float) * (size_t) n);
    }
    else
        applyGain (m, t, x, n);
}

void TimeModulation::applyCopyOrGainRamped (const float* m, float* t, float x, const float* r, int n) const noexcept
{
    if (bipolar)
    {
        if (n > 0)
            std::memmove (t, m, sizeof (float) * (size_t) n);
    }
    else
        applyGainRamped (m, t, x, r, n);
}

// Here t itself holds the gains, and no centre is involved: x = 0.25 turns a gain of 0 into 0.75,
// and x = 0 gives 1 throughout.
void TimeModulation::blendGain (float* t, float x, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        t[i] = x * t[i] + 1.0f - x;
}

void TimeModulation::blendGainWithFactors (float* t, float x, const float* f, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float xf = x * f[i];
        t[i] = xf * t[i] + 1.0f - xf;
    }
}

// When a ramp is given, x is ignored and 1 is passed in its place, so the ramp must already
// contain the intensity. An unknown mode leaves m and t untouched.
void TimeModulation::applyMode (int mode, float* m, float* t, float x, const float* ramp, int n) const noexcept
{
    switch (mode)
    {
    case 0:
        if (ramp != nullptr)
            applyGainRamped (m, t, 1.0f, ramp, n);
        else
            applyGain (m, t, x, n);
        break;
    case 1:
        if (ramp != nullptr)
            applyPitchRamped (m, t, 1.0f, ramp, n);
        else
            applyPitch (m, t, x, n);
        break;
    case 2:
        if (ramp != nullptr)
            addModulationRamped (m, t, 1.0f, ramp, n);
        else
            addModulation (m, t, x, n);
        break;
    case 3:
        if (ramp != nullptr)
            applyCopyOrGainRamped (m, t, 1.0f, ramp, n);
        else
            applyCopyOrGain (m, t, x, n);
        break;
    case 4:
        if (ramp != nullptr)
            addModulationPerSampleRamped (m, t, 1.0f, ramp, n);
        else
            addModulationPerSample (m, t, x, n);
        break;
    default:
        break;
    }
}

} // namespace vezu
