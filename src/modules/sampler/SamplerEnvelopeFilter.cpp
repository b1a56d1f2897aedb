/*
 * Keeps a chain of one-pole low-passes with separate state per voice, and swaps that chain in and
 * out of a sampler. Creation builds the set, prepares it when the sample rate is known, and only
 * then installs it under the audio lock. While rendering, a scoped setter names the voice on the
 * shared handler before any node is touched.
 */
#include "modules/sampler/SamplerEnvelopeFilter.h"

#include "control/LockHelpers.h"

namespace vezu
{

using EnvelopeFilter = ModulatorSampler::EnvelopeFilter;

EnvelopeFilter::EnvelopeFilter()
{
    for (int i = 0; i < numFilters; ++i)
    {
        auto* n = nodes.add (new Node());
        n->setMode (0.0);
        n->setFrequency (MultiChannelFilter<SimpleOnePoleSubType>::maxFrequency);
        n->reset();
    }
}

void EnvelopeFilter::prepare (double sampleRate, int blockSize, int numChannels)
{
    for (auto* n : nodes)
    {
        // Each node gets the address of the same handler, so naming a voice there once covers the
        // whole chain.
        n->prepare ({ sampleRate, blockSize, numChannels, &voices });
        n->reset();
    }
}

void EnvelopeFilter::resetVoice (int voiceIndex) noexcept
{
    if (!juce::isPositiveAndBelow (voiceIndex, maxVoiceAmount))
        return;

    const radedodade::PolyHandler::ScopedVoiceSetter voice (voices, voiceIndex);

    for (auto* n : nodes)
        n->reset();
}

void EnvelopeFilter::process (int voiceIndex, float cutoff, int numPoles, juce::AudioBuffer<float>& buffer,
                              int startSample, int numSamples) noexcept
{
    // Cuts the block at the buffer's end: 512 samples asked from position 256 of a 512-sample
    // buffer leave 256.
    const int n = juce::jmin (numSamples, buffer.getNumSamples() - startSample);
    const int numChannels = juce::jmin (buffer.getNumChannels(), MultiChannelFilter<SimpleOnePoleSubType>::maxChannels);

    if (!juce::isPositiveAndBelow (voiceIndex, maxVoiceAmount) || n <= 0 || startSample < 0 || numChannels <= 0)
        return;

    float* channels[MultiChannelFilter<SimpleOnePoleSubType>::maxChannels] = {};

    for (int c = 0; c < numChannels; ++c)
        channels[c] = buffer.getWritePointer (c, startSample);

    const radedodade::PolyHandler::ScopedVoiceSetter voice (voices, voiceIndex);

    // A numPoles of 0 still runs one node and 9 runs five. The nodes share the channel pointers,
    // so each filters what the one before it wrote.
    for (int i = 0; i < juce::jlimit (1, numFilters, numPoles); ++i)
    {
        auto& node = *nodes.getUnchecked (i);
        node.setFrequency ((double) cutoff);

        radedodade::ProcessDataDyn d;
        d.channels = channels;
        d.numChannels = numChannels;
        d.numSamples = n;
        node.process (d);
    }
}

//==============================================================================
void ModulatorSampler::createEnvelopeFilter()
{
    auto f = std::make_unique<EnvelopeFilter>();

    // Without a sample rate yet, the set is installed as constructed.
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
        // After the swap newFilter holds the old set, so the lock covers no destruction.
        envelopeFilter.swap (newFilter);
    }

    // The old set goes outside the lock.
    newFilter.reset();
}

} // namespace vezu
