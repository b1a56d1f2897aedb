// Keeps the output continuous across blocks that cannot take the audio lock.
//
// The audio lock is held briefly by every edit that changes what the audio thread reads (an
// equaliser band, a prepare, a module insert). A block that finds it held cannot render; clearing
// it would cut the signal from full level to zero in one sample. Instead the first missed block
// plays the last rendered block backwards under a fade to zero (the value and the size of the
// slope carry on where the output stopped), further misses stay silent, and the first rendered
// block after a miss fades in from zero.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace vezu
{

class LockMissFader
{
public:
    /** The history holds the last maxSamples of up to maxChannels; further channels of a missed
        block are silent. Its size never changes, so a missed block needs no lock to read it. */
    static constexpr int maxChannels = 8;
    static constexpr int maxSamples = 512;

    LockMissFader();

    /** Audio thread, after a block rendered: fades it in after a miss and keeps it. */
    void blockRendered (juce::AudioSampleBuffer& buffer) noexcept;

    /** Audio thread, after a block the kill-state handler silenced: nothing to fade out from. */
    void blockSilenced() noexcept
    {
        historySamples = 0;
        missedLastBlock = false;
    }

    /** Audio thread, for a block that could not take the lock: fills it with the fade-out (or
        silence) and counts it. */
    void blockMissed (juce::AudioSampleBuffer& buffer) noexcept;

    /** Audio thread, for a block that must not render what the chain now holds (its values
        changed before the sound could fade out): the same fade-out as a miss, not counted. */
    void fadeOutLastBlock (juce::AudioSampleBuffer& buffer) noexcept;

    /** Blocks so far that could not take the audio lock. Any thread. */
    int getNumMissedBlocks() const noexcept { return numMissed.load (std::memory_order_relaxed); }

private:
    juce::AudioSampleBuffer history{ maxChannels, maxSamples };
    int historyChannels = 0;
    int historySamples = 0;
    bool missedLastBlock = false;
    std::atomic<int> numMissed{ 0 };
};

} // namespace vezu
