// The serial basic containers: the chain (the root of every network) and the modulation chain,
// whose children run on a silent mono buffer and act only through their connections.

#pragma once

#include "radedodade/containers/OnePoleChildren.h"
#include "radedodade/core/NodeContainer.h"

#include <vector>

namespace radedodade
{

class InterpretedNode;
class OversampleBase;

class ChainNode : public SerialNode
{
public:
    ChainNode (DspNetwork* network, juce::ValueTree data);

    juce::String getNodeDescription() const override { return "A container for serial processing of nodes"; }

    /** SerialNode::prepare, then finds the pairs of one-pole filter nodes it runs in one walk (and
        those an oversampling container before them runs). */
    void prepare (PrepareSpecs specs) override;
    void process (ProcessDataDyn& data) override;
    void processFrame (FrameView& data) override;
    void processMonoFrame (MonoFrame& data) override;
    void processStereoFrame (StereoFrame& data) override;
    void handleVezuEvent (vezu::VezuEvent& e) override;

    /** Resets the children also while the chain is bypassed. */
    void reset() override;

private:
    bool activePair (int index, one_pole_children::Filter* (&filters)[2]) const;
    bool processCascade (int index, ProcessDataDyn& d);
    bool processAfterOversampler (int index, ProcessDataDyn& d);

    DynamicSerialProcessor obj;

    // Two one-pole filter nodes one after the other (a high-pass into a low-pass, say) filter
    // the block in one walk. Set in prepare; each pair is used only while it is still in place.
    // A pair right after an oversampling container runs inside its down-sampler's output loop.
    // While the signal display records peaks, every child runs apart, so each has its own.
    struct OnePolePair
    {
        int index = 0;
        InterpretedNode *first = nullptr, *second = nullptr;
        OversampleBase* oversampler = nullptr;
    };
    static constexpr int maxPairs = 4;
    OnePolePair pairs[maxPairs];
    int numPairs = 0;
};

class ModulationChainNode : public SerialNode
{
public:
    ModulationChainNode (DspNetwork* network, juce::ValueTree data);

    juce::String getNodeDescription() const override { return "a serial chain optimized for modulation sources"; }
    juce::Colour getContainerColour() const override { return juce::Colour (0xffbe952c); }

    /** Mono, at the network's own sample rate (SampleRateMismatch otherwise). */
    void prepare (PrepareSpecs specs) override;
    int getBlockSizeForChildren() const override { return juce::jmax (1, originalBlockSize); }

    /** The block itself is never changed; longer blocks than prepared run in prepared pieces. */
    void process (ProcessDataDyn& data) override;
    void processFrame (FrameView& data) override;
    void handleVezuEvent (vezu::VezuEvent& e) override;
    void reset() override;

private:
    DynamicSerialProcessor obj;
    std::vector<float> modBuffer;
};

} // namespace radedodade
