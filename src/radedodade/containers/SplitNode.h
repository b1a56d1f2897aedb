// The parallel basic containers: split (every child on the unchanged input, outputs summed),
// multi (each child on its own range of channels) and branch (one child chosen by "Index").

#pragma once

#include "radedodade/core/NodeContainer.h"

#include <array>
#include <atomic>
#include <vector>

namespace radedodade
{

class SplitNode : public ParallelNode
{
public:
    SplitNode (DspNetwork* network, juce::ValueTree data);

    juce::String getNodeDescription() const override
    {
        return "Processes each node independently and sums up the output.";
    }

    /** Grows the input copy and the work buffer to block size × channels. */
    void prepare (PrepareSpecs specs) override;

    /** The first active child works in place, every other active one on a copy of the input
        that is added on; bypassed children add nothing. */
    void process (ProcessDataDyn& data) override;
    void processFrame (FrameView& data) override;
    void processMonoFrame (MonoFrame& data) override;
    void processStereoFrame (StereoFrame& data) override;
    void handleVezuEvent (vezu::VezuEvent& e) override;
    void reset() override;

private:
    void processPiece (ProcessDataDyn& d);
    template <typename FrameType> void processFrameSplit (FrameType& frame);

    std::vector<float> original, workBuffer;
    int preparedBlockSize = 0;
};

class MultiChannelNode : public ParallelNode
{
public:
    MultiChannelNode (DspNetwork* network, juce::ValueTree data);

    juce::String getNodeDescription() const override { return "Process every channel with a different child node"; }

    /** TooManyChildNodes when there are more children than channels. */
    void prepare (PrepareSpecs specs) override;
    void process (ProcessDataDyn& data) override;
    void processFrame (FrameView& data) override;

    /** Each child gets its own copy of the event. */
    void handleVezuEvent (vezu::VezuEvent& e) override;
    void reset() override;

private:
    std::array<float*, maxChannels> currentChannels{};
    std::array<juce::Range<int>, maxChannels> channelRanges{};
};

class BranchNode : public ParallelNode
{
public:
    BranchNode (DspNetwork* network, juce::ValueTree data);

    juce::String getNodeDescription() const override { return "Processes a single child based on the branch index"; }

    bool hasFixedParameters() const override { return true; }
    ParameterDataList createInternalParameterList() override;

    void process (ProcessDataDyn& data) override;
    void processFrame (FrameView& data) override;
    void handleVezuEvent (vezu::VezuEvent& e) override;
    void reset() override;

    /** Keeps "Index" within the children. */
    void childrenChanged() override;

    int getBranchIndex() const noexcept { return currentIndex.load (std::memory_order_relaxed); }

private:
    static void setIndex (void* obj, double value);
    NodeBase* getSelectedChild() const noexcept;

    std::atomic<int> currentIndex{ 0 };
};

} // namespace radedodade
