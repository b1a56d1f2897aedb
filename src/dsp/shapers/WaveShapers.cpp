/*
 * Runs the saturation curve and the three table curves over one or two channels. The block loop
 * and the single-value call of the table shapers share one virtual shape(), so display and audio
 * follow the same curve. Without a table, samples pass unchanged.
 */
#include "dsp/shapers/WaveShapers.h"

namespace vezu::shaping
{

void InternalSaturator::setSaturationAmount (float amount) noexcept
{
    const float a = limitAmount (amount);
    saturationAmount.store (a, std::memory_order_relaxed);
    saturationFactor.store (factorForAmount (a), std::memory_order_relaxed);
}

void InternalSaturator::processBlock (float* left, float* right, int numSamples) noexcept
{
    // Loaded once, so both channels of a block get the same curve even if the amount changes
    // meanwhile.
    const float k = getSaturationFactor();

    for (int i = 0; i < numSamples; ++i)
        left[i] = saturate (left[i], k);

    if (right != nullptr)
        for (int i = 0; i < numSamples; ++i)
            right[i] = saturate (right[i], k);
}

void TableShaperBase::processBlock (float* left, float* right, int numSamples) noexcept
{
    // The table's read pointer is taken for every sample: an edit that swaps it in mid-block
    // reaches the samples after it.
    for (int i = 0; i < numSamples; ++i)
        if (const float* t = values())
            left[i] = shape (t, left[i]);

    if (right != nullptr)
        for (int i = 0; i < numSamples; ++i)
            if (const float* t = values())
                right[i] = shape (t, right[i]);
}

float TableShaperBase::getSingleValue (float x) const noexcept
{
    const float* t = values();
    return t != nullptr ? shape (t, x) : x;
}

float TableShaper::shape (const float* t, float x) const noexcept
{
    // Written so that NaN lands on 0, which its sign then zeroes.
    const float a = std::abs (x);
    // An input of 0.5 gives p = 255.5, halfway between entries 255 and 256.
    const float p = (a > 0.0f ? (a < 1.0f ? a : 1.0f) : 0.0f) * (float) (size - 1);
    return ShapeFunctions::sign (x) * interpolate (t, p, false);
}

float PolytableShaper::shape (const float* t, float x) const noexcept
{
    const float a = std::abs (x) * (float) size;
    const float p = a > 0.0f ? (a < (float) (size - 1) ? a : (float) (size - 1)) : 0.0f;
    return ShapeFunctions::sign (x) * interpolate (t, p, false);
}

float PolytableAsymetricalShaper::shape (const float* t, float x) const noexcept
{
    // Without this, NaN would fail the comparisons below, land on p = 0 and give 2 t[0] - 1.
    if (std::isnan (x))
        return 0.0f;

    // Input 0 reads entry 256; input 1 gives 512, held at 511, where the wrapped neighbour has
    // weight 0.
    const float a = (x + 1.0f) * (float) (size / 2);
    const float p = a > 0.0f ? (a < (float) (size - 1) ? a : (float) (size - 1)) : 0.0f;
    return 2.0f * interpolate (t, p, true) - 1.0f;
}

} // namespace vezu::shaping
