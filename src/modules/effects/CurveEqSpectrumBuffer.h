// The ring buffer the equaliser writes its output into for the spectrum display.
#pragma once

#include "runtime/containers/SimpleRingBuffer.h"

namespace vezu
{

/** A two-channel display ring buffer that asks for the spectrum's property object (type 3001;
    the base object serves until that kind is registered).

    Threads: write() runs on the audio thread and allocates nothing; the display reads the
    buffer's read copy, or copyLatest() on another thread, which may see a block half written
    (a display glitch at worst, never memory outside the buffer). */
class CurveEqSpectrumBuffer : public SimpleRingBuffer, public SimpleRingBuffer::WriterBase
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<CurveEqSpectrumBuffer>;

    /** The property type of the analyser display that reads this buffer. */
    static constexpr int propertyType = 3001;
    static constexpr int numChannels = 2;
    static constexpr int defaultLength = 8192;

    explicit CurveEqSpectrumBuffer (int length = defaultLength);

    /** Audio thread: appends the range of every channel of the source (a mono source fills
        both channels). Does nothing while inactive. */
    void write (const juce::AudioBuffer<float>& source, int startSample, int numSamples) noexcept;

    /** The last destination.getNumSamples() samples in order, oldest first. */
    void copyLatest (juce::AudioBuffer<float>& destination);

    int getLength() const noexcept { return getNumSamples(); }

    JUCE_DECLARE_NON_COPYABLE (CurveEqSpectrumBuffer)
};

} // namespace vezu
