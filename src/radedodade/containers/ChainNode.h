// The serial basic containers: the chain (the root of every network) and the modulation chain,
// whose children run on a silent mono buffer and act only through their connections.

#pragma once

#include "radedodade/core/NodeContainer.h"

#include <vector>

namespace radedodade
{

class ChainNode : public SerialNode
{
public:
    ChainNode (DspNetwork* network, juce::ValueTree data);

    juce::String getNodeDescription() const override { return "A container for serial processing of nodes"; }

    void process (ProcessDataDyn& data) override;
    void processFrame (FrameDataDyn& data) override;
    void processMonoFrame (MonoFrame& data) override;
    void processStereoFrame (StereoFrame& data) override;
    void handleVezuEvent (vezu::VezuEvent& e) override;

    /** Resets the children also while the chain is bypassed. */
    void reset() override;

private:
    DynamicSerialProcessor obj;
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
    void processFrame (FrameDataDyn& data) override;
    void handleVezuEvent (vezu::VezuEvent& e) override;
    void reset() override;

private:
    DynamicSerialProcessor obj;
    std::vector<float> modBuffer;
};

} // namespace radedodade
