// What every node of a network is prepared with and processes: the specs, a block of
// channels with its events, and one frame of values.

#pragma once

#include <array>

namespace vezu
{
class VezuEvent;
}

namespace radedodade
{

struct PolyHandler;

/** The set-up a node is prepared with; all zero until the first prepare. A block size of 1
    means frame-by-frame processing. */
struct PrepareSpecs
{
    /** True while nothing is set (the node was never prepared). */
    bool isEmpty() const noexcept { return sampleRate == 0.0 && blockSize == 0 && numChannels == 0; }

    /** Throws IllegalFrameCall when these specs ask for frame-by-frame processing. */
    void checkNotFrameProcessing() const;

    /** Compares these specs (the node's) with other (what it is given): 0 while these are empty,
        these channels when other is empty; otherwise throws on the first mismatch of channels,
        sample rate or block size (in that order) and returns the channel count. */
    int checkMatches (const PrepareSpecs& other) const;

    double sampleRate = 0.0;
    int blockSize = 0;
    int numChannels = 0;
    PolyHandler* voiceIndex = nullptr;
};

/** One block: channel pointers, the block's events, and their counts. */
struct ProcessDataDyn
{
    /** The silence level of a block: 10^-4.5, about -90 dB. */
    static constexpr float silenceLevel = 3.1622777e-5f;

    /** True when no sample of any channel exceeds the silence level in magnitude; a block
        with no channels is silent. */
    bool isSilent() const noexcept;

    float** channels = nullptr;
    vezu::VezuEvent* events = nullptr;
    int numSamples = 0;
    int numEvents = 0;
    int numChannels = 0;
};

/** A view of one value per channel. */
struct FrameView
{
    float* data = nullptr;
    int numChannels = 0;

    float* begin() const noexcept { return data; }
    float* end() const noexcept { return data + numChannels; }
};

using MonoFrame = std::array<float, 1>;
using StereoFrame = std::array<float, 2>;

} // namespace radedodade
