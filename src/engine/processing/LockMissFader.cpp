/*
 * Remembers the tail of the last rendered block and turns it into a fade-out when a block cannot
 * render. blockRendered stores that tail after its own fade-in, so the history matches what was
 * heard; fadeOutLastBlock uses it up. missedLastBlock links the two.
 */
#include "engine/processing/LockMissFader.h"

namespace vezu
{

LockMissFader::LockMissFader()
{
    history.clear();
}

void LockMissFader::blockRendered (juce::AudioSampleBuffer& buffer) noexcept
{
    const auto n = buffer.getNumSamples();

    if (missedLastBlock && n > 0)
        buffer.applyGainRamp (0, n, 0.0f, 1.0f);

    missedLastBlock = false;

    historyChannels = juce::jmin (buffer.getNumChannels(), history.getNumChannels());
    historySamples = juce::jmin (n, history.getNumSamples());

    // Keeps the end of the block: with n = 700 and 512 samples kept, it copies 188 to 699.
    for (int c = 0; c < historyChannels; ++c)
        history.copyFrom (c, 0, buffer, c, n - historySamples, historySamples);
}

void LockMissFader::blockMissed (juce::AudioSampleBuffer& buffer) noexcept
{
    numMissed.fetch_add (1, std::memory_order_relaxed);
    fadeOutLastBlock (buffer);
}

void LockMissFader::fadeOutLastBlock (juce::AudioSampleBuffer& buffer) noexcept
{
    const auto n = buffer.getNumSamples();
    const auto length = juce::jmin (n, historySamples);
    const bool fadeOut = !missedLastBlock && length > 0;

    missedLastBlock = true;
    buffer.clear();

    if (!fadeOut)
        return;

    // Backwards from the last rendered sample, from (just under) full gain down to zero.
    for (int c = 0; c < juce::jmin (historyChannels, buffer.getNumChannels()); ++c)
    {
        const auto* past = history.getReadPointer (c);
        auto* out = buffer.getWritePointer (c);

        // With length 4 the gains run 0.75, 0.5, 0.25, 0.
        for (int i = 0; i < length; ++i)
            out[i] = past[historySamples - 1 - i] * (float) (length - 1 - i) / (float) length;
    }

    historySamples = 0;
}

} // namespace vezu
