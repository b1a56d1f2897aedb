// Renders a sound generator block by block, as its chain would, for the synth tests.
#pragma once

#include "processors/synth/ModulatorSynth.h"

namespace vezu::test
{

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
