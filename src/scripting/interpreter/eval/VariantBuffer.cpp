/*
 * Implements the sample storage behind script buffers: indexed access that throws a juce::String
 * with the buffer's description when the index is out of range, and conversions to float. Writes
 * through setSample are sanitized and end the clear state; none of these methods takes the lock,
 * so that is left to the caller.
 */
#include "scripting/interpreter/eval/VariantBuffer.h"

#include <cmath>

namespace vezu
{

// A negative count gives an empty buffer.
VariantBuffer::VariantBuffer (int numSamples) : samples ((size_t) juce::jmax (0, numSamples), 0.0f) {}

VariantBuffer* VariantBuffer::fromVar (const juce::var& v) noexcept
{
    return dynamic_cast<VariantBuffer*> (v.getObject());
}

juce::String VariantBuffer::getDebugDescription() const
{
    juce::String s ("Buffer (size: " + juce::String (size()) + ")");

    // Skipping the empty buffer avoids a division by zero in the RMS. The samples 0.5 and -1 give
    // Max 1.000 and RMS 0.791.
    if (!samples.empty())
    {
        float maxValue = 0.0f;
        double sumOfSquares = 0.0;

        for (auto x : samples)
        {
            maxValue = juce::jmax (maxValue, std::abs (x));
            sumOfSquares += (double) x * x;
        }

        s << ", Max: " << juce::String (maxValue, 3)
          << ", RMS: " << juce::String (std::sqrt (sumOfSquares / (double) samples.size()), 3);
    }

    return s;
}

float& VariantBuffer::getSampleRef (int index)
{
    if (!juce::isPositiveAndBelow (index, size()))
        throw juce::String (getDebugDescription() + " Error: Invalid sample index: " + juce::String (index));

    return samples[(size_t) index];
}

juce::var VariantBuffer::getSampleAsVar (int index) const
{
    if (!juce::isPositiveAndBelow (index, size()))
        throw juce::String (getDebugDescription() + " Error: Invalid get sample index: " + juce::String (index));

    return (double) samples[(size_t) index];
}

void VariantBuffer::setSample (int index, float value)
{
    if (!juce::isPositiveAndBelow (index, size()))
        throw juce::String (getDebugDescription() + " Error: Invalid set sample index: " + juce::String (index));

    samples[(size_t) index] = sanitize (value);
    // Set even when the stored value is zero.
    isClear = false;
}

float VariantBuffer::sanitize (float value) noexcept
{
    return std::isnormal (value) ? value : 0.0f;
}

float VariantBuffer::narrow (double value) noexcept
{
    constexpr auto limit = (double) std::numeric_limits<float>::max();

    // Casting an out-of-range double to float is undefined, hence the explicit infinities. NaN
    // fails both comparisons and reaches the cast.
    if (value > limit)
        return std::numeric_limits<float>::infinity();

    if (value < -limit)
        return -std::numeric_limits<float>::infinity();

    return (float) value;
}

} // namespace vezu
