// A pass-through node that shows what it was prepared with (channels, rate, block size, MIDI,
// polyphony) and the last block's peak of each channel, for finding out how a network runs.
//
// The audio thread writes the values with relaxed atomics and the display reads them while it
// paints: a mixed set of old and new values is fine for this display, torn or raced ones are not.
#pragma once

#include "radedodade/core/NodeBase.h"

#include <array>
#include <atomic>

namespace radedodade::analyse
{

class SpecNode : public NodeBase
{
public:
    /** Peaks of channels beyond this many are not kept. */
    static constexpr int maxChannels = 16;

    /** Its node box, with the text (interface layer). */
    class Comp;

    static NodeBase* createNode (DspNetwork* network, juce::ValueTree data);

    SpecNode (DspNetwork* network, juce::ValueTree data);

    void prepare (PrepareSpecs specs) override;

    /** The sample of largest magnitude of each channel, with its sign. No allocation. */
    void process (ProcessDataDyn& data) override;
    void processFrame (FrameView& data) override;
    void reset() override;

    /** 256 x 150 at the position. */
    juce::Rectangle<int> getPositionInCanvas (juce::Point<int> topLeft) const override;

    struct Snapshot
    {
        double sampleRate = 0.0;
        int blockSize = 0, numChannels = 0;
        bool midi = false, polyphony = false;

        /** The host's count while polyphonic; -1 when the host counts no voices. */
        int numActiveVoices = -1;
        std::array<float, maxChannels> peaks{};
    };

    /** What the display shows. Any thread. */
    Snapshot getSnapshot() const noexcept;

    /** The value as a float literal of node code: "0.5f", "1.f", "-0.25f". */
    static juce::String toFloatLiteral (float v);

    /** "[ 0.5f, -1.f ]" for the first numChannels peaks ("[  ]" for none). */
    static juce::String formatPeaks (const Snapshot& s);

private:
    void storePeak (int channel, float value) noexcept;

    std::atomic<double> sampleRate{ 0.0 };
    std::atomic<int> blockSize{ 0 }, numChannels{ 0 };
    std::atomic<bool> midiAvailable{ false }, polyphonic{ false };
    std::atomic<PolyHandler*> polyHandler{ nullptr };
    std::array<std::atomic<float>, maxChannels> peaks{};
};

} // namespace radedodade::analyse
