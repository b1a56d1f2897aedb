#include "modules/sampler/SamplerEnvelopeFilter.h"

#include "control/LockHelpers.h"

namespace vezu
{

using EnvelopeFilter = ModulatorSampler::EnvelopeFilter;

EnvelopeFilter::EnvelopeFilter (int voices)
    : numVoices (juce::jmax (1, voices)), filters (new Filter[(size_t) (numVoices * numFilters)])
{
    for (int i = 0; i < numVoices * numFilters; ++i)
    {
        auto& f = filters[(size_t) i];
        f.setMode (0);
        f.setFrequency (Filter::maxFrequency);
        f.reset();
    }
}

void EnvelopeFilter::prepare (double sampleRate, int blockSize, int numChannels)
{
    juce::ignoreUnused (blockSize);

    for (int i = 0; i < numVoices * numFilters; ++i)
    {
        auto& f = filters[(size_t) i];
        f.setNumChannels (numChannels);
        f.setSampleRate (sampleRate);
        f.reset();
    }
}

EnvelopeFilter::Filter* EnvelopeFilter::filtersOf (int voiceIndex) noexcept
{
    return juce::isPositiveAndBelow (voiceIndex, numVoices) ? filters.get() + voiceIndex * numFilters : nullptr;
}

void EnvelopeFilter::resetVoice (int voiceIndex) noexcept
{
    if (auto* f = filtersOf (voiceIndex))
        for (int i = 0; i < numFilters; ++i)
            f[i].reset();
}

void EnvelopeFilter::process (int voiceIndex, float cutoff, int numPoles, juce::AudioBuffer<float>& buffer,
                              int startSample, int numSamples) noexcept
{
    auto* f = filtersOf (voiceIndex);
    const int n = juce::jmin (numSamples, buffer.getNumSamples() - startSample);

    if (f == nullptr || n <= 0 || startSample < 0)
        return;

    for (int i = 0; i < juce::jlimit (1, numFilters, numPoles); ++i)
    {
        f[i].setFrequency ((double) cutoff);
        FilterBlock block (buffer, startSample, n);
        block.voiceIndex = voiceIndex;
        f[i].process (block);
    }
}

//==============================================================================
void ModulatorSampler::createEnvelopeFilter()
{
    auto f = std::make_unique<EnvelopeFilter>();

    if (getSampleRate() > 0.0)
        f->prepare (getSampleRate(), getLargestBlockSize(), 2);

    setEnvelopeFilter (std::move (f));
}

void ModulatorSampler::setEnvelopeFilter (std::unique_ptr<EnvelopeFilter> newFilter)
{
    if (newFilter == nullptr && envelopeFilter == nullptr)
        return;

    {
        // Taken also for a sampler outside the audio path, as the sound's table swap does: a
        // voice rendering it reads the set under the audio lock.
        LockHelper audioLock (getModuleHost(), LockHelpers::Type::AudioLock);
        envelopeFilter.swap (newFilter);
    }

    // The old set goes outside the lock.
    newFilter.reset();
}

} // namespace vezu
