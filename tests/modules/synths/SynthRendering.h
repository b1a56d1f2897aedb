// For the sound generator tests: a gain envelope that opens at once, and a sound generator
// rendered block by block, as its chain would render it.
#pragma once

#include "processors/modulators/types/SimpleEnvelope.h"
#include "processors/synth/ModulatorSynth.h"

#include <optional>

namespace vezu::test
{

/** Adds the default gain envelope with no attack, and the release time when one is given. */
inline void addOpenGainEnvelope (ModulatorSynth& synth, std::optional<float> releaseMs = std::nullopt)
{
    synth.addDefaultGainEnvelope();

    if (auto* env = synth.getGainChain()->getChildProcessor (0))
    {
        env->setAttribute (SimpleEnvelope::Attack, 0.0f, juce::dontSendNotification);

        if (releaseMs.has_value())
            env->setAttribute (SimpleEnvelope::Release, *releaseMs, juce::dontSendNotification);
    }
}

/** numBlocks blocks of the synth, the event (if any) at the start of the first; both channels. */
inline juce::AudioSampleBuffer renderSynthBlocks (ModulatorSynth& synth, int numBlocks, int blockSize,
                                                  const VezuEvent* e = nullptr)
{
    juce::AudioSampleBuffer all (2, numBlocks * blockSize);

    for (int b = 0; b < numBlocks; ++b)
    {
        VezuEventList events;

        if (e != nullptr && b == 0)
            events.addEvent (*e);

        juce::AudioSampleBuffer out (2, blockSize);
        out.clear();
        synth.renderNextBlock (out, events);

        for (int c = 0; c < 2; ++c)
            all.copyFrom (c, b * blockSize, out, c, 0, blockSize);
    }

    return all;
}

} // namespace vezu::test
