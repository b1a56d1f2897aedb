// What the filter types (the SubType of MultiChannelFilter) state alike: name, modes, display
// and the frame loop.
#pragma once

#include "dsp/filters/FilterBlock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace vezu
{

/** The base of a filter type, from what Derived declares:
    - staticId: the name getStaticId() returns;
    - modeNames: the names of the modes, in index order;
    - displayKinds: the curve the display draws for each mode (any other mode draws a
      Butterworth low-pass); a type that draws otherwise declares its own
      makeDisplayCoefficients();
    - processSample (size_t channel, float x): the frame and block loops run each channel
      through it; a type whose frame or block does more declares its own processFrame() or
      processSamples(). */
template <class Derived> class FilterSubType
{
public:
    static constexpr int maxChannels = 16;

    static const juce::Identifier& getStaticId()
    {
        static const juce::Identifier id (Derived::staticId);
        return id;
    }

    static const juce::StringArray& getModeNames()
    {
        static const juce::StringArray names (Derived::modeNames, static_cast<int> (std::size (Derived::modeNames)));
        return names;
    }

    static FilterDisplayCoefficients makeDisplayCoefficients (int mode, double sampleRate, double frequency, double q,
                                                              double gain)
    {
        constexpr auto numKinds = static_cast<int> (std::size (Derived::displayKinds));
        const auto kind =
            mode >= 0 && mode < numKinds ? Derived::displayKinds[mode] : FilterDisplayKind::butterworthLowPass;
        return vezu::makeDisplayCoefficients (kind, sampleRate, frequency, q, gain);
    }

    void processFrame (float* data, int numChannelsInFrame) noexcept
    {
        auto& self = static_cast<Derived&> (*this);
        const int n = std::min (numChannelsInFrame, maxChannels);
        for (int c = 0; c < n; ++c)
            data[c] = self.processSample (static_cast<size_t> (c), data[c]);
    }

    /** Sample by sample across the channels: each channel's loop is one long dependency chain,
        and the channels side by side run in parallel. */
    void processSamples (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
    {
        auto& self = static_cast<Derived&> (*this);
        const int n = std::min (buffer.getNumChannels(), maxChannels);
        float* const* channels = buffer.getArrayOfWritePointers();
        for (int i = startSample; i < startSample + numSamples; ++i)
            for (int c = 0; c < n; ++c)
                channels[c][i] = self.processSample (static_cast<size_t> (c), channels[c][i]);
    }
};

} // namespace vezu
