// The block-size containers: fixed chunks of N samples, a chunk length set by the "BlockSize"
// property or by the "BlockSize" parameter, and per-sample frames (of any channel count up to
// eight, or of exactly one or two channels with silent stand-ins for missing ones). A size or
// bypass change prepares the children again at once when the container was prepared.

#pragma once

#include "radedodade/containers/DeferredRebuild.h"
#include "radedodade/core/NodeContainer.h"

#include <atomic>
#include <vector>

namespace radedodade
{

/** What the cutting containers share: re-preparing on bypass and the chunked walk. */
class BlockSizeBase : public SerialNode
{
public:
    BlockSizeBase (DspNetwork* network, juce::ValueTree data);

    /** Takes the bypass state the children are prepared for. */
    void prepare (PrepareSpecs specs) override;

    void handleVezuEvent (vezu::VezuEvent& e) override { obj.handleVezuEvent (e); }
    void reset() override { obj.reset(); }

    /** Prepares again for the container's own size while bypassed, the cut size while active. */
    void setBypassed (bool shouldBeBypassed) override;

    /** The children's size: the cut size, or the incoming one while bypassed or when the
        container itself runs frame by frame. */
    int getBlockSizeForChildren() const override;

protected:
    virtual int getCutSize() const = 0;

    /** Children on pieces of size samples with the events of each piece. */
    void processChunked (ProcessDataDyn& d, int size);

    /** Every sample as a frame of the block's channels (1 to 8; other counts pass unchanged). */
    void processFrames (ProcessDataDyn& d);

    DynamicSerialProcessor obj;

    /** The bypass state of the last prepare: processing follows it, not the live flag, so a
        block never reaches children prepared for a smaller size. */
    bool preparedBypassed = false;
};

template <int N> class FixedBlockNode : public BlockSizeBase
{
public:
    FixedBlockNode (DspNetwork* network, juce::ValueTree data) : BlockSizeBase (network, data) { initListeners(); }

    juce::String getNodeDescription() const override
    {
        return "Split the audio signal into fixed length chunks of " + juce::String (N) + " samples.";
    }

    void process (ProcessDataDyn& d) override
    {
        if (preparedBypassed)
            obj.process (d);
        else
            processChunked (d, N);
    }

    void processFrame (FrameView& f) override
    {
        if (f.numChannels == 1 || f.numChannels == 2)
            obj.processFrame (f);
    }

protected:
    int getCutSize() const override { return N; }
};

class FixedBlockXNode : public BlockSizeBase
{
public:
    FixedBlockXNode (DspNetwork* network, juce::ValueTree data);

    juce::String getNodeDescription() const override
    {
        return "Split the audio signal into adjustable fixed length chunks";
    }

    /** Sizes outside 8 ... 512 (a power of two above 512) do nothing. */
    void process (ProcessDataDyn& d) override;
    void processFrame (FrameView& f) override { obj.processFrame (f); }

    int getBlockSizeInUse() const noexcept { return blockSize.load (std::memory_order_relaxed); }

    /** The block-size selector instead of the macro toolbar; installed by the graph editor. */
    static ToolbarFactory modeSelectorFactory;
    static constexpr int modeSelectorWidth = 148;

    std::unique_ptr<juce::Component> createMacroToolbar() override
    {
        return modeSelectorFactory ? modeSelectorFactory (*this) : nullptr;
    }

    int getMacroToolbarWidth() const override { return modeSelectorWidth; }

protected:
    int getCutSize() const override { return getBlockSizeInUse(); }

private:
    void setBlockSizeText (const juce::String& text, bool prepareChildren);

    // The container's own description makes this a plain text node property; the listener
    // tables of the template instances call its listener FixedBlockXNode::DynamicBlockProperty.
    NodePropertyT<juce::String> blockSizeProperty{ PropertyIds::BlockSize, juce::String ("64") };
    std::atomic<int> blockSize{ 64 };
};

class DynamicBlockSizeNode : public BlockSizeBase
{
public:
    DynamicBlockSizeNode (DspNetwork* network, juce::ValueTree data);

    juce::String getNodeDescription() const override
    {
        return "A container that processes its childnode with a dynamic buffer size";
    }

    bool hasFixedParameters() const override { return true; }
    ParameterDataList createInternalParameterList() override;

    void prepare (PrepareSpecs specs) override;
    void process (ProcessDataDyn& d) override;
    void processFrame (FrameView& f) override { obj.processFrame (f); }

    /** Cannot be bypassed: the flag is never set. */
    void setBypassed (bool) override {}
    int getBlockSizeForChildren() const override;

    int getBlockSizeInUse() const noexcept { return sizeInUse; }

    /** Message thread: applies a size change that came from another thread. */
    void applyPendingChanges() { rebuilder.runPending(); }

protected:
    int getCutSize() const override { return sizeInUse; }

private:
    static void setBlockSizeIndex (void* obj, double value);
    void rebuild();

    std::atomic<int> requestedSize{ 64 };
    std::atomic<bool> preparing{ false };
    int sizeInUse = 64;
    DeferredRebuild rebuilder{ getRootNetwork(), [this] { rebuild(); } };
};

class SingleSampleBlockX : public BlockSizeBase
{
public:
    SingleSampleBlockX (DspNetwork* network, juce::ValueTree data) : BlockSizeBase (network, data) { initListeners(); }

    juce::String getNodeDescription() const override { return "Enables per sample processing for the child nodes."; }

    void process (ProcessDataDyn& d) override;
    void processFrame (FrameView& f) override { obj.processFrame (f); }
    int getBlockSizeForChildren() const override;

protected:
    int getCutSize() const override { return 1; }
};

/** Frames of exactly N channels: missing channels are silent stand-ins, further ones pass. */
template <int N> class SingleSampleBlock : public BlockSizeBase
{
public:
    SingleSampleBlock (DspNetwork* network, juce::ValueTree data) : BlockSizeBase (network, data) { initListeners(); }

    juce::String getNodeDescription() const override
    {
        return "Per sample processing for " + juce::String (N) + " audio channels";
    }

    void prepare (PrepareSpecs specs) override;
    void process (ProcessDataDyn& d) override;
    void processFrame (FrameView& f) override;
    int getBlockSizeForChildren() const override;

protected:
    int getCutSize() const override { return 1; }

private:
    std::vector<float> extraChannels;
    int extraLength = 0;
};

} // namespace radedodade
