// The time modulation kernels: the arithmetic of applying a block of control values to a target.

#include "processors/modulators/Modulation.h"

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

// Reads one sample or a whole batch, depending on T, so that a kernel's formula is written once
// for both lane types. The load is unaligned because callers may pass a pointer to any sample of a
// buffer.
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

// Overload resolution picks this one when the formula yields a batch; it writes Batch::size
// samples starting at p, so the caller must have that much room left.
inline void store (float* p, Batch v) noexcept
{
    v.store_unaligned (p);
}

// Runs op (i, lane type) over whole batches, then sample by sample. The op writes the same
// arithmetic for both, so every sample gets the result of the per-sample formula.
template <class Op> void forEachLane (int n, Op&& op) noexcept
{
    // The lane argument passed to op carries only its type, not a value. With a width of 4 and n =
    // 10, batches start at 0 and 4, and samples 8 and 9 follow singly. If n is zero or less, op is
    // not called.
    constexpr int width = (int) Batch::size;
    int i = 0;

    for (; i + width <= n; i += width)
        op (i, Batch());

    for (; i < n; ++i)
        op (i, 0.0f);
}
} // namespace

// Both blocks are loaded before the store, so m and t may be the same block. If they overlap with
// an offset, a batch reads samples that the per-sample loop would already have rewritten, and the
// results differ.
float TimeModulation::applyGain (const float* m, float* t, float x, int n) const noexcept
{
    const float c = getScaleOrigin();

    forEachLane (n,
                 [&] (int i, auto lane)
                 {
                     using T = decltype (lane);
                     store (t + i, (x * load<T> (m + i) + 1.0f - x) * (load<T> (t + i) - c) + c);
                 });

    // Read back from the finished block, since a batch has no single last value; the test keeps an
    // empty block from reading t[-1].
    return n > 0 ? t[n - 1] : 1.0f;
}

void TimeModulation::applyGainRamped (const float* m, float* t, float x, const float* r, int n) const noexcept
{
    const float c = getScaleOrigin();

    forEachLane (n,
                 [&] (int i, auto lane)
                 {
                     using T = decltype (lane);
                     // The ramp scales the intensity and not the finished gain, so r = 0 gives a
                     // factor of 1 and leaves t in place instead of pulling it to the origin.
                     const T xi = x * load<T> (r + i);
                     store (t + i, (xi * load<T> (m + i) + 1.0f - xi) * (load<T> (t + i) - c) + c);
                 });
}

void TimeModulation::scalePitch (float* m, float x, int n) const noexcept
{
    const bool bipolar = isBipolar();
    // Folds the two readings into a * v - b, which avoids a branch per lane. Bipolar 0.25 becomes
    // 2 * 0.25 - 1 = -0.5; unipolar it stays 0.25.
    const float a = bipolar ? 2.0f : 1.0f, b = bipolar ? 1.0f : 0.0f;

    forEachLane (n,
                 [&] (int i, auto lane)
                 {
                     using T = decltype (lane);
                     store (m + i, (a * load<T> (m + i) - b) * x);
                 });
}

void TimeModulation::scalePitchRamped (float* m, float x, const float* r, int n) const noexcept
{
    const bool bipolar = isBipolar();
    const float a = bipolar ? 2.0f : 1.0f, b = bipolar ? 1.0f : 0.0f;

    forEachLane (n,
                 [&] (int i, auto lane)
                 {
                     using T = decltype (lane);
                     // The factors are multiplied from left to right in the batch and
                     // single-sample cases alike; regrouping them can change the rounding.
                     store (m + i, (a * load<T> (m + i) - b) * x * load<T> (r + i));
                 });
}

// The order matters: the intensity has to scale the exponent before exp2, because scaling the
// factor afterwards would not be a change in octaves. A bipolar m of 1 with x = 1 gives the
// exponent 1 and doubles t, while 0.5 gives the exponent 0 and leaves t alone. m is overwritten on
// the way.
void TimeModulation::applyPitch (float* m, float* t, float x, int n) const noexcept
{
    scalePitch (m, x, n);
    FloatKernels::exp2 (m, n);
    juce::FloatVectorOperations::multiply (t, m, n);
}

void TimeModulation::applyPitchRamped (float* m, float* t, float x, const float* r, int n) const noexcept
{
    scalePitchRamped (m, x, r, n);
    FloatKernels::exp2 (m, n);
    juce::FloatVectorOperations::multiply (t, m, n);
}

void TimeModulation::addModulation (const float* m, float* t, float x, int n) const noexcept
{
    // 2v - 1 and v are both a v - b, so one loop serves both readings exactly.
    const bool bipolar = isBipolar();
    const float a = bipolar ? 2.0f : 1.0f, b = bipolar ? 1.0f : 0.0f;

    forEachLane (n,
                 [&] (int i, auto lane)
                 {
                     using T = decltype (lane);
                     store (t + i, load<T> (t + i) + (a * load<T> (m + i) - b) * x);
                 });
}

void TimeModulation::addModulationRamped (const float* m, float* t, float x, const float* r, int n) const noexcept
{
    const bool bipolar = isBipolar();
    const float a = bipolar ? 2.0f : 1.0f, b = bipolar ? 1.0f : 0.0f;

    forEachLane (n,
                 [&] (int i, auto lane)
                 {
                     using T = decltype (lane);
                     // With x = 0.5, r = 0.5 and a bipolar m of 1, this adds 1 * 0.5 * 0.5 = 0.25
                     // to the target.
                     store (t + i, load<T> (t + i) + (a * load<T> (m + i) - b) * x * load<T> (r + i));
                 });
}

// Mode 4: four samples per step, the bipolar reading chosen for each sample, then the rest one
// by one. The arithmetic is that of the vectorised form, so both give the same sums.
void TimeModulation::addModulationPerSample (const float* __restrict m, float* __restrict t, float x,
                                             int n) const noexcept
{
    // Read once for the block, then captured by value, so the reading cannot change between
    // samples of one call.
    const bool bipolar = isBipolar();
    auto term = [bipolar, x] (float v) noexcept { return (bipolar ? 2.0f * v - 1.0f : v) * x; };
    int i = 0;

    for (; i + 4 <= n; i += 4)
    {
        t[i] += term (m[i]);
        t[i + 1] += term (m[i + 1]);
        t[i + 2] += term (m[i + 2]);
        t[i + 3] += term (m[i + 3]);
    }

    for (; i < n; ++i)
        t[i] += term (m[i]);
}

// __restrict is a promise by the caller: t must not overlap m or r, or the behaviour is undefined.
// applyMode passes its pointers straight through, so the promise reaches its callers in mode 4.
void TimeModulation::addModulationPerSampleRamped (const float* __restrict m, float* __restrict t, float x,
                                                   const float* __restrict r, int n) const noexcept
{
    const bool bipolar = isBipolar();
    auto term = [bipolar, x] (float v, float ramp) noexcept { return (bipolar ? 2.0f * v - 1.0f : v) * x * ramp; };
    int i = 0;

    for (; i + 4 <= n; i += 4)
    {
        t[i] += term (m[i], r[i]);
        t[i + 1] += term (m[i + 1], r[i + 1]);
        t[i + 2] += term (m[i + 2], r[i + 2]);
        t[i + 3] += term (m[i + 3], r[i + 3]);
    }

    // Takes the up to three samples left over from the groups of four; for n = 7 these are samples
    // 4, 5 and 6.
    for (; i < n; ++i)
        t[i] += term (m[i], r[i]);
}

// The bipolar case replaces the target with the raw control values, without mapping them or
// applying x; the unipolar case is an ordinary gain about the scale origin.
void TimeModulation::applyCopyOrGain (const float* m, float* t, float x, int n) const noexcept
{
    if (isBipolar())
    {
        if (n > 0)
            std::memmove (t, m, sizeof (float) * (size_t) n);
    }
    else
        applyGain (m, t, x, n);
}

void TimeModulation::applyCopyOrGainRamped (const float* m, float* t, float x, const float* r, int n) const noexcept
{
    if (isBipolar())
    {
        if (n > 0)
            std::memmove (t, m, sizeof (float) * (size_t) n);
    }
    else
        applyGainRamped (m, t, x, r, n);
}

void TimeModulation::blendGain (float* __restrict t, float x, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        t[i] = x * t[i] + 1.0f - x;
}

// f weakens the intensity sample by sample: x = 0.5, f = 0.5 and a gain of 0 give 0 + 1 - 0.25 =
// 0.75. Neither t and f may overlap, as both are restrict-qualified.
void TimeModulation::blendGainWithFactors (float* __restrict t, float x, const float* __restrict f, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float xf = x * f[i];
        t[i] = xf * t[i] + 1.0f - xf;
    }
}

// The ramp replaces x and does not multiply it, because the ramped calls receive 1. A caller with
// a ramp therefore has to build the intensity into it beforehand. Other mode numbers do nothing.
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
