// A one-channel float buffer that a script value can hold. Scripts change it with the buffer
// operators while an audio callback may read it, so every script-side operation holds its lock.

#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vezu
{

class VariantBuffer : public juce::DynamicObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<VariantBuffer>;

    explicit VariantBuffer (int numSamples);

    /** The buffer a value holds, or null. */
    static VariantBuffer* fromVar (const juce::var& v) noexcept;

    int size() const noexcept { return (int) samples.size(); }
    float* getWritePointer() noexcept { return samples.data(); }
    const float* getReadPointer() const noexcept { return samples.data(); }

    /** "Buffer (size: N)" and, for a non-empty buffer, ", Max: " and ", RMS: " with three decimals. */
    juce::String getDebugDescription() const;

    /** The sample at the index; throws description + " Error: Invalid sample index: " + index. */
    float& getSampleRef (int index);

    juce::var getSampleAsVar (int index) const;
    void setSample (int index, float value);

    /** Zero for values that are not normal floats (zero, subnormal, infinite, NaN). */
    static float sanitize (float value) noexcept;

    /** A double narrowed to float; values beyond the float range become infinite. */
    static float narrow (double value) noexcept;

    /** Held by every script operation. The audio thread may only try-lock it and skip the
        block when it fails; it never waits. */
    juce::SpinLock lock;

    /** Set while nothing has written to the buffer since it was created or cleared. */
    bool isClear = true;

private:
    std::vector<float> samples;
};

} // namespace vezu
