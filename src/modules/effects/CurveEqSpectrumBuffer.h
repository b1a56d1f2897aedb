// The equaliser's display buffer for the spectrum: how it is set up, written and read.
#pragma once

#include "runtime/containers/SimpleRingBuffer.h"

namespace vezu
{

/** The equaliser owns its display buffer through its external-data base; these steps make it a
    two-channel ring that asks for the spectrum's property object (type 3001; the base object
    serves until that kind is registered).

    Threads: write() runs on the audio thread and allocates nothing; the display reads the
    buffer's read copy, or copyLatest() on another thread, which may see a block half written
    (a display glitch at worst, never memory outside the buffer). */
struct CurveEqSpectrumBuffer
{
    /** The property type of the analyser display that reads this buffer. */
    static constexpr int propertyType = 3001;
    static constexpr int numChannels = 2;
    static constexpr int defaultLength = 8192;

    /** Inactive, of the spectrum's property type, numChannels x length. */
    static void setUp (SimpleRingBuffer& b, int length = defaultLength);

    /** Audio thread: appends the range of every channel of the source (a mono source fills
        both channels). Does nothing while the buffer is inactive. */
    static void write (SimpleRingBuffer& b, const juce::AudioBuffer<float>& source, int startSample,
                       int numSamples) noexcept;

    /** The last destination.getNumSamples() samples in order, oldest first. */
    static void copyLatest (SimpleRingBuffer& b, juce::AudioBuffer<float>& destination);
};

} // namespace vezu
