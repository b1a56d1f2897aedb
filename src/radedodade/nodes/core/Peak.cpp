/*
 * Reduces each block or frame to one number that the modulation output then reads. A block goes
 * through process, a frame through measure, and both collect the lowest and highest sample over
 * the channels and pass them to store, the one place where the two template variants differ. The
 * display is fed afterwards from the stored value, so store has to run first.
 */
#include "radedodade/nodes/core/Peak.h"

#include "radedodade/core/PolyHandler.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace radedodade::core
{

template <bool Absolute> juce::Identifier peak_base<Absolute>::getNodeTypeId()
{
    static const juce::Identifier nodeId (Absolute ? "peak" : "peak_unscaled");
    return nodeId;
}

template <bool Absolute> const char* peak_base<Absolute>::getDescription()
{
    return Absolute ? "create a modulation signal from the (absolute) input magnitude"
                    : "create a raw modulation signal from the input";
}

template <bool Absolute> void peak_base<Absolute>::prepare (PrepareSpecs specs)
{
    polyHandler = specs.voiceIndex != nullptr && specs.voiceIndex->isEnabled() ? specs.voiceIndex : nullptr;
}

template <bool Absolute> bool peak_base<Absolute>::shouldWriteDisplay() const noexcept
{
    return polyHandler == nullptr || polyHandler->getVoiceIndex() == 0;
}

// With lo = -0.5 and hi = 0.3 the absolute variant stores 0.5 and the other -0.5.
template <bool Absolute> void peak_base<Absolute>::store (float lo, float hi) noexcept
{
    // lo is at most 0 and hi at least 0.
    if constexpr (Absolute)
        peakValue = (double) juce::jmax (-lo, hi);
    else
        peakValue = (double) (std::abs (hi) < std::abs (lo) ? lo : hi);
}

template <bool Absolute> void peak_base<Absolute>::process (ProcessDataDyn& data) noexcept
{
    // Starting both at zero gives an empty block, or one without channels, the value 0 instead of
    // the previous level, and keeps the signs that store relies on.
    float lo = 0.0f, hi = 0.0f;

    if (data.numSamples > 0)
    {
        for (int c = 0; c < data.numChannels; ++c)
        {
            const auto r = juce::FloatVectorOperations::findMinAndMax (data.channels[c], data.numSamples);
            lo = juce::jmin (lo, r.getStart());
            hi = juce::jmax (hi, r.getEnd());
        }
    }

    store (lo, hi);
    updateDisplay (data.numSamples);
}

template <bool Absolute> void peak_base<Absolute>::measure (const float* frame, int numChannels) noexcept
{
    float lo = 0.0f, hi = 0.0f;

    for (int c = 0; c < numChannels; ++c)
    {
        lo = juce::jmin (lo, frame[c]);
        hi = juce::jmax (hi, frame[c]);
    }

    store (lo, hi);
}

template <bool Absolute> void peak_base<Absolute>::updateDisplay (int numSamples) noexcept
{
    // Only the display is skipped for other voices; peakValue has already been replaced by then.
    if (shouldWriteDisplay())
        updateBuffer (peakValue, numSamples);
}

template class peak_base<true>;
template class peak_base<false>;

} // namespace radedodade::core
