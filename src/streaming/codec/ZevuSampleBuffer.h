// The sample container of the lossless codec and the streaming code: one or two channels, held
// either as floats or as 16-bit values that carry the scaling of quiet passages with them and
// apply it when converted to floats.
#pragma once

#include "streaming/codec/Int16SampleArray.h"
#include "streaming/codec/NormalisationRanges.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace zevu
{

// One thread at a time: the loader fills, the audio thread reads, handed over by the loader.
class ZevuSampleBuffer
{
public:
    // A float buffer with no channels and no samples.
    ZevuSampleBuffer() = default;

    ZevuSampleBuffer (bool isFloat, int numChannels, int numSamples);

    // Views on caller memory, which must outlive them. A null channel pointer receives nothing.
    ZevuSampleBuffer (float** channels, int numChannels, int numSamples);
    ZevuSampleBuffer (int16_t** channels, int numChannels, int numSamples);

    // A 16-bit view of another 16-bit buffer from a sample index; a float source gives an empty view.
    ZevuSampleBuffer (ZevuSampleBuffer& other, int startIndex);

    ZevuSampleBuffer (ZevuSampleBuffer&&) noexcept = default;
    ZevuSampleBuffer& operator= (ZevuSampleBuffer&&) noexcept = default;

    bool isFloatingPoint() const noexcept { return floatingPoint; }
    int getNumChannels() const noexcept { return numChannels; }
    int getNumSamples() const noexcept { return size; }

    // One channel that serves both: channel 1 reads channel 0's samples and map.
    bool isOneChannel() const noexcept { return oneChannel; }
    void setOneChannel (bool shouldBeOneChannel) noexcept { oneChannel = shouldBeOneChannel; }

    bool isNormalised() const noexcept { return normalised; }

    // May allocate.
    void setSize (int newNumChannels, int newNumSamples);
    void ensureSize (int numSamples);
    void ensureSize (int numSamples, double ratio);

    void clear() noexcept;
    void clearRange (int start, int count);

    // Float buffers give float pointers, 16-bit buffers int16_t pointers; null outside the storage.
    const void* getReadPointer (int channel, int index = 0) const noexcept;
    void* getWritePointer (int channel, int index = 0) noexcept;

    // Adds into this buffer from its sample 0; buffers of different forms do nothing.
    void addFrom (const ZevuSampleBuffer& other, int sourceStart, int count, float gain = 1.0f) noexcept;

    // Buffers of different forms do nothing.
    void copyFrom (const ZevuSampleBuffer& other, int destinationStart, int sourceStart, int count);

    void addNormalisationRanges (const ZevuSampleBuffer& view, int offset);

    // Before decoding from a file position: may allocate.
    void prepareNormalisation (int startSample);

    void buildNormalisationRanges (int start, int end);
    bool hasNormalisationRanges() const noexcept { return !ranges.isEmpty(); }
    void clearNormalisationRanges (int start, int end);
    const NormalisationRanges& getNormalisationRanges() const noexcept { return ranges; }

    juce::AudioBuffer<float>& getFloatBuffer() noexcept { return floatBuffer; }
    const juce::AudioBuffer<float>& getFloatBuffer() const noexcept { return floatBuffer; }

    // Channel 1 of a one-channel buffer is channel 0.
    Int16SampleArray& getInt16Array (int channel) noexcept;
    const Int16SampleArray& getInt16Array (int channel) const noexcept;
    NormalisationMap& getNormalisationMap (int channel) noexcept { return getInt16Array (channel).getMap(); }

    // 16-bit buffers: samples [start, start + count) as floats, scaled back down.
    void convertToFloat (float* const* destinations, int numDestinationChannels, int start, int count) const noexcept;

    // Bakes the scaling into the 16-bit samples; optionally keeps the floats in the own storage.
    void flattenNormalisation (bool intoOwnFloatStorage);

    void reverse (int start, int count);

    // Exponent 1 is a linear ramp; others curve it.
    void applyGainRamp (int channel, int count, float startGain, float endGain, float exponent = 1.0f) noexcept;

private:
    int clampCount (int start, int count) const noexcept;

    // Null for a channel a view was given no memory for.
    float* floatChannel (int c) const noexcept { return c >= 0 && c < 2 ? floatChannels[c] : nullptr; }

    bool oneChannel = false;
    NormalisationRanges ranges;
    int numChannels = 0;
    int size = 0;
    bool normalised = false;
    bool floatingPoint = true;
    juce::AudioBuffer<float> floatBuffer;
    float* floatChannels[2]{};
    Int16SampleArray channel0, channel1;
};

} // namespace zevu
