// Oversampling by 1, 2, 4, 8 or 16 through cascaded half-band stages, as the networks'
// oversampling containers and the hand-written DSP beside them run it.
//
// The filters are juce::dsp::Oversampling's at its normal quality, with its latency unrounded:
// the polyphase IIR stages have its allpass coefficients, its order of operations (no fused
// multiply-add) and its snapping of tiny states to zero, so the samples are its own, bit for
// bit. What differs is the loop: a pair of channels runs in one four-lane vector (both
// polyphase branches of both channels advance together), and every stage of the cascade runs
// in one walk over the block, so that each stage's recursion overlaps the others' instead of
// waiting for a whole block of them. The FIR stages are the framework's own (they already skip
// the zero taps and fold the symmetric ones).
#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

namespace vezu
{

class HalfBandOversampler
{
public:
    enum class FilterType
    {
        polyphaseIir,
        firEquiripple
    };

    /** Preparing or message thread (allocates): 2^numStages times, for blocks of up to
        maxBlockSize samples of up to numChannels channels. */
    HalfBandOversampler (int numChannels, int numStages, FilterType type, int maxBlockSize);
    ~HalfBandOversampler();

    int getFactor() const noexcept { return 1 << numStages; }
    int getNumChannels() const noexcept { return numChannels; }
    int getMaxBlockSize() const noexcept { return maxBlockSize; }
    FilterType getFilterType() const noexcept { return type; }

    /** The filters' delay in samples at the original rate, unrounded: what the framework's
        oversampler of the same design reports. */
    float getLatencyInSamples() const noexcept { return latency; }

    /** Audio thread: clears every filter state. */
    void reset() noexcept;

    /** Audio thread: the first numChannels (at most getNumChannels()) channels, numSamples long
        (at most getMaxBlockSize()), raised to the factor. The result is the oversampler's own
        buffers (the given channels at factor 1) and stays valid until the next call. */
    float* const* processSamplesUp (float* const* channels, int numChannels, int numSamples) noexcept;

    /** A one-pole filter with SimpleOnePoleSubType's arithmetic (y = a x - b y per channel; mode
        0 gives y, 1 gives x - y, others x), one state per channel. */
    struct OnePole
    {
        float a = 1.0f, b = 0.0f;
        int mode = 0;
        float* states = nullptr;
    };

    /** As above, then the one-pole over the raised-rate output, run inside the up-sampler's
        output loop where it can (the same samples as filtering the result afterwards, one walk
        over the block less). Not for the FIR design (false from canFilterUp). */
    float* const* processSamplesUp (float* const* channels, int numChannels, int numSamples,
                                    const OnePole& then) noexcept;
    bool canFilterUp() const noexcept { return iir != nullptr; }

    /** False where the framework's design gave the polyphase stages other allpass counts than
        the walks are built for: the same samples, from a slower walk that reads the counts as it
        goes and runs the one-poles apart. */
    bool runsWithFixedShapes() const noexcept;

    /** Audio thread: brings what processSamplesUp returned, processed in place, back into the
        channels at the original rate. Same channels and length as the call before. */
    void processSamplesDown (float* const* channels, int numChannels, int numSamples) noexcept;

    /** As above, then first and second one after the other over the result at the original
        rate, run inside the down-sampler's output loop where it can (the same samples as
        filtering afterwards). Only where canFilterUp() is true. */
    void processSamplesDown (float* const* channels, int numChannels, int numSamples, const OnePole& first,
                             const OnePole& second) noexcept;

private:
    struct Iir;

    float* const* runUp (float* const* channels, int numChannels, int numSamples, const OnePole* then) noexcept;
    void runDown (float* const* channels, int numChannels, int numSamples, const OnePole* first,
                  const OnePole* second) noexcept;

    const int numChannels, numStages, maxBlockSize;
    const FilterType type;
    float latency = 0.0f;
    std::unique_ptr<Iir> iir; // null for the FIR design and at factor 1
    std::unique_ptr<juce::dsp::Oversampling<float>> fir;
    std::vector<float*> firChannels;

    JUCE_DECLARE_NON_COPYABLE (HalfBandOversampler)
};

} // namespace vezu
