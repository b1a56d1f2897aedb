// The ring buffer the equaliser writes its output into for the spectrum display.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace vezu
{

/** A fixed two-channel ring of the last samples written, sized at construction.

    Threads: write() runs on the audio thread and allocates nothing; the display reads through
    copyLatest() on another thread, which may see a block half written (a display glitch at
    worst, never memory outside the buffer). */
class CurveEqSpectrumBuffer
{
public:
    /** The property type of the analyser display that reads this buffer. */
    static constexpr int propertyType = 3001;
    static constexpr int numChannels = 2;
    static constexpr int defaultLength = 8192;

    explicit CurveEqSpectrumBuffer (int length = defaultLength);

    void setActive (bool shouldBeActive) noexcept { active.store (shouldBeActive); }
    bool isActive() const noexcept { return active.load(); }

    /** Audio thread: appends the range of every channel of the source (a mono source fills
        both channels). Does nothing while inactive. */
    void write (const juce::AudioBuffer<float>& source, int startSample, int numSamples) noexcept;

    /** The last destination.getNumSamples() samples in order, oldest first. */
    void copyLatest (juce::AudioBuffer<float>& destination) const;

    int getLength() const noexcept { return buffer.getNumSamples(); }
    int getWriteIndex() const noexcept { return writeIndex.load(); }

private:
    juce::AudioBuffer<float> buffer;
    std::atomic<int> writeIndex{ 0 };
    std::atomic<bool> active{ false };

    JUCE_DECLARE_NON_COPYABLE (CurveEqSpectrumBuffer)
};

} // namespace vezu
