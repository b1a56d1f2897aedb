/*
 * Implements the arithmetic that combines a block of control values with a target buffer.
 * applyMode picks a kernel by mode number and by whether a ramp is given; most kernels then run
 * through forEachLane, which feeds one formula with whole SIMD batches and then with single
 * floats. The bipolar flag and the scale centre are read when a kernel runs, so they have to be
 * set before it. The pitch kernels use the control buffer as their workspace, so its values are
 * gone afterwards.
 */
#include "processors/modulators/ModulationKernel.h"

#include "runtime/math/FloatKernels.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <xsimd/xsimd.hpp>

#include <cmath>
#include <cstring>
#include <type_traits>

namespace vezu
{

namespace
{
using Batch = xsimd::batch<float>;

// The lane type picks the overload: float reads one sample, Batch reads a whole batch from an
// address that needs no alignment.
template <class T> T load (const float* p) noexcept
{
    if constexpr (std::is_same_v<T, float>)
        return *p;
    else
        return T::load_unaligned (p);
}

inline void store (float* p, float v) noexcept
{
    *p = v;
}

inline void store (float* p, Batch v) noexcept
{
    v.store_unaligned (p);
}

// Runs op (i, lane type) over whole batches, then sample by sample. The op writes the same
// arithmetic for both, so every sample gets the result of the per-sample formula.
template <class Op> void forEachLane (int n, Op&& op) noexcept
{
    // With a width of 4 and n = 10, batches start at 0 and 4, and samples 8 and 9 are done singly.
    // Nothing beyond n is read or written, and n = 0 does nothing.
    constexpr int width = (int) Batch::size;
    int i = 0;

    for (; i + width <= n; i += width)
        op (i, Batch());

    for (; i < n; ++i)
        op (i, 0.0f);
}
} // namespace

float ModulationKernel::applyGain (const float* m, float* t, float x, int n) const noexcept
{
    const float c = scaleCentre;

    forEachLane (n,
                 [&] (int i, auto lane)
                 {
                     using T = decltype (lane);
                     // The factor moves from 1 at x = 0 to m at x = 1. With m = 0, x = 0.5, c =
                     // 0.5 and t = 0.8 the factor is 0.5 and the result 0.5 * 0.3 + 0.5 = 0.65.
                     store (t + i, (x * load<T> (m + i) + 1.0f - x) * (load<T> (t + i) - c) + c);
                 });

    return n > 0 ? t[n - 1] : 1.0f;
}

void ModulationKernel::applyGainRamped (const float* m, float* t, float x, const float* r, int n) const noexcept
{
    const float c = scaleCentre;

    forEachLane (n,
                 [&] (int i, auto lane)
                 {
                     using T = decltype (lane);
                     // The steady intensity and the ramp multiply, so a caller whose ramp already
                     // holds the full intensity passes x = 1.
                     const T xi = x * load<T> (r + i);
                     store (t + i, (xi * load<T> (m + i) + 1.0f - xi) * (load<T> (t + i) - c) + c);
                 });
}

void ModulationKernel::scalePitch (float* m, float x, int n) const noexcept
{
    const float a = bipolar ? 2.0f : 1.0f, b = bipolar ? 1.0f : 0.0f;

    forEachLane (n,
                 [&] (int i, auto lane)
                 {
                     using T = decltype (lane);
                     // Bipolar with m = 0.75 and x = 1 gives 0.5, unipolar gives 0.75.
                     store (m + i, (a * load<T> (m + i) - b) * x);
                 });
}

void ModulationKernel::scalePitchRamped (float* m, float x, const float* r, int n) const noexcept
{
    const float a = bipolar ? 2.0f : 1.0f, b = bipolar ? 1.0f : 0.0f;

    forEachLane (n,
                 [&] (int i, auto lane)
                 {
                     using T = decltype (lane);
                     store (m + i, (a * load<T> (m + i) - b) * x * load<T> (r + i));
                 });
}

void ModulationKernel::applyPitch (float* m, float* t, float x, int n) const noexcept
{
    // The order matters, as each step overwrites m: first exponents, then factors. An exponent of
    // 0.5 multiplies the target by about 1.414, an exponent of 0 leaves it unchanged.
    scalePitch (m, x, n);
    FloatKernels::exp2 (m, n);
    juce::FloatVectorOperations::multiply (t, m, n);
}

void ModulationKernel::applyPitchRamped (float* m, float* t, float x, const float* r, int n) const noexcept
{
    scalePitchRamped (m, x, r, n);
    FloatKernels::exp2 (m, n);
    juce::FloatVectorOperations::multiply (t, m, n);
}

void ModulationKernel::addModulation (const float* m, float* t, float x, int n) const noexcept
{
    // 2v - 1 and v are both a v - b, so one loop serves both readings exactly.
    const float a = bipolar ? 2.0f : 1.0f, b = bipolar ? 1.0f : 0.0f;

    forEachLane (n,
                 [&] (int i, auto lane)
                 {
                     using T = decltype (lane);
                     // Bipolar with m = 0.25 and x = 0.4 adds (0.5 - 1) * 0.4 = -0.2, so a target
                     // of 0.5 becomes 0.3.
                     store (t + i, load<T> (t + i) + (a * load<T> (m + i) - b) * x);
                 });
}

void ModulationKernel::addModulationRamped (const float* m, float* t, float x, const float* r, int n) const noexcept
{
    const float a = bipolar ? 2.0f : 1.0f, b = bipolar ? 1.0f : 0.0f;

    forEachLane (n,
                 [&] (int i, auto lane)
                 {
                     using T = decltype (lane);
                     store (t + i, load<T> (t + i) + (a * load<T> (m + i) - b) * x * load<T> (r + i));
                 });
}

// The __restrict pointers promise that m and t do not overlap; passing the same buffer for both is
// undefined behaviour.
void ModulationKernel::addModulationPerSample (const float* __restrict m, float* __restrict t, float x,
                                               int n) const noexcept
{
    for (int i = 0; i < n; ++i)
        t[i] += mapped (m[i]) * x;
}

void ModulationKernel::addModulationPerSampleRamped (const float* __restrict m, float* __restrict t, float x,
                                                     const float* __restrict r, int n) const noexcept
{
    for (int i = 0; i < n; ++i)
        t[i] += mapped (m[i]) * x * r[i];
}

void ModulationKernel::applyCopyOrGain (const float* m, float* t, float x, int n) const noexcept
{
    if (bipolar)
    {
        // The values are copied as they are, without the 2v - 1 mapping and without the intensity.
        // The check keeps a negative n from turning into a huge size_t, and memmove allows the
        // buffers to overlap.
        if (n > 0)
            std::memmove (t, m, sizeof (float) * (size_t) n);
    }
    else
        applyGain (m, t, x, n);
}

void ModulationKernel::applyCopyOrGainRamped (const float* m, float* t, float x, const float* r, int n) const noexcept
{
    if (bipolar)
    {
        if (n > 0)
            std::memmove (t, m, sizeof (float) * (size_t) n);
    }
    else
        applyGainRamped (m, t, x, r, n);
}

void ModulationKernel::blendGain (float* __restrict t, float x, int n) noexcept
{
    // Pulls the value towards 1 as x falls: t = 0.4 with x = 0.25 gives 0.1 + 1 - 0.25 = 0.85.
    for (int i = 0; i < n; ++i)
        t[i] = x * t[i] + 1.0f - x;
}

void ModulationKernel::blendGainWithFactors (float* __restrict t, float x, const float* __restrict f, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        // The factor scales the intensity, not the signal: x = 0.5 and f = 0.5 blend with 0.25,
        // and f = 0 gives 1 for a finite t.
        const float xf = x * f[i];
        t[i] = xf * t[i] + 1.0f - xf;
    }
}

void ModulationKernel::applyMode (int mode, float* m, float* t, float x, const float* ramp, int n) const noexcept
{
    // Where a ramp is given, x is ignored and 1 is passed in its place, because the ramp values
    // are then the complete intensity. An unknown mode leaves both buffers untouched.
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
            addModulationRamped (m, t, 1.0f, ramp, n);
        else
            addModulation (m, t, x, n);
        break;
    default:
        break;
    }
}

} // namespace vezu
