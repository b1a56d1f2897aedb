// The low-pass the sampler's voices run while a sound carries a low-pass envelope: per voice a
// chain of one-pole low-passes, of which the first few run (the "LowPassEnvelopeOrder").
#pragma once

#include "dsp/filters/MultiChannelFilter.h"
#include "dsp/filters/SimpleOnePoleSubType.h"
#include "modules/sampler/ModulatorSampler.h"

#include <memory>

namespace vezu
{

class ModulatorSampler::EnvelopeFilter
{
public:
    using Filter = MultiChannelFilter<SimpleOnePoleSubType>;

    static constexpr int numFilters = 5;

    /** Every filter a reset low-pass at 20 kHz. */
    explicit EnvelopeFilter (int numVoices = maxVoiceAmount);

    /** Not while the voices render. */
    void prepare (double sampleRate, int blockSize, int numChannels);

    /** Audio thread: the voice starts from a cleared filter state. */
    void resetVoice (int voiceIndex) noexcept;

    /** Audio thread: the voice's first numPoles filters (1 ... 5) in series at the cutoff over the
        block, up to the end of the buffer. */
    void process (int voiceIndex, float cutoff, int numPoles, juce::AudioBuffer<float>& buffer, int startSample,
                  int numSamples) noexcept;

private:
    Filter* filtersOf (int voiceIndex) noexcept;

    const int numVoices;
    std::unique_ptr<Filter[]> filters;

    JUCE_DECLARE_NON_COPYABLE (EnvelopeFilter)
};

} // namespace vezu
