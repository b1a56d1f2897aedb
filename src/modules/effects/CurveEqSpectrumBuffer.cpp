/*
 * Sets up a ring buffer for the spectrum display, feeds it audio blocks and copies its newest
 * samples out in time order.
 */
#include "modules/effects/CurveEqSpectrumBuffer.h"

namespace vezu
{

void CurveEqSpectrumBuffer::setUp (SimpleRingBuffer& b, int length)
{
    // Switched off before the resize, so write() calls starting afterwards return early; it stays
    // off until activated elsewhere.
    b.setActive (false);
    b.setPropertyTypeId (propertyType);
    b.refreshPropertyObject();
    b.setRingBufferSize (numChannels, length);
}

void CurveEqSpectrumBuffer::write (SimpleRingBuffer& b, const juce::AudioBuffer<float>& source, int startSample,
                                   int numSamples) noexcept
{
    if (!b.isActive() || source.getNumChannels() == 0 || numSamples <= 0)
        return;

    startSample = juce::jmax (0, startSample);
    // Clips to the source's end: start 500 and count 64 in 512 samples leave 12.
    numSamples = juce::jmin (numSamples, source.getNumSamples() - startSample);

    if (numSamples <= 0)
        return;

    const float* channels[numChannels];

    for (int c = 0; c < numChannels; ++c)
        channels[c] = source.getReadPointer (juce::jmin (c, source.getNumChannels() - 1), startSample);

    b.write (channels, numChannels, numSamples);
}

void CurveEqSpectrumBuffer::copyLatest (SimpleRingBuffer& b, juce::AudioBuffer<float>& destination)
{
    const auto& ring = b.getWriteBuffer();
    const int length = ring.getNumSamples();

    if (length == 0)
        return;

    const int num = juce::jmin (destination.getNumSamples(), length);
    // Adding the length keeps the remainder non-negative: write index 10, 64 samples and length
    // 8192 start at 8138. Destination samples beyond the ring's length stay untouched.
    const int start = (b.getWriteIndex() - num + length) % length;

    for (int c = 0; c < juce::jmin (ring.getNumChannels(), destination.getNumChannels()); ++c)
        for (int i = 0; i < num; ++i)
            destination.setSample (c, i, ring.getSample (c, (start + i) % length));
}

} // namespace vezu
