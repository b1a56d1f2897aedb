#include "modules/effects/CurveEqSpectrumBuffer.h"

namespace vezu
{

CurveEqSpectrumBuffer::CurveEqSpectrumBuffer (int length) : buffer (numChannels, juce::jmax (1, length))
{
    buffer.clear();
}

void CurveEqSpectrumBuffer::write (const juce::AudioBuffer<float>& source, int startSample, int numSamples) noexcept
{
    if (!active.load() || source.getNumChannels() == 0 || numSamples <= 0)
        return;

    const int length = buffer.getNumSamples();
    startSample = juce::jmax (0, startSample);
    numSamples = juce::jmin (numSamples, source.getNumSamples() - startSample);

    // Only the last `length` samples of a long write survive anyway.
    if (numSamples > length)
    {
        startSample += numSamples - length;
        numSamples = length;
    }

    if (numSamples <= 0)
        return;

    int index = writeIndex.load();

    for (int c = 0; c < numChannels; ++c)
    {
        const float* src = source.getReadPointer (juce::jmin (c, source.getNumChannels() - 1), startSample);
        float* dst = buffer.getWritePointer (c);
        const int first = juce::jmin (numSamples, length - index);
        juce::FloatVectorOperations::copy (dst + index, src, first);

        if (first < numSamples)
            juce::FloatVectorOperations::copy (dst, src + first, numSamples - first);
    }

    index += numSamples;
    writeIndex.store (index >= length ? index - length : index);
}

void CurveEqSpectrumBuffer::copyLatest (juce::AudioBuffer<float>& destination) const
{
    const int length = buffer.getNumSamples();
    const int num = juce::jmin (destination.getNumSamples(), length);
    const int start = (writeIndex.load() - num + length) % length;

    for (int c = 0; c < juce::jmin (numChannels, destination.getNumChannels()); ++c)
        for (int i = 0; i < num; ++i)
            destination.setSample (c, i, buffer.getSample (c, (start + i) % length));
}

} // namespace vezu
