/*
 * Containers that run their children on shorter pieces than the block they receive: chunks of a
 * set size, or frames of one sample per channel. getBlockSizeForChildren gives the size the
 * children are prepared for, and process must cut to that same size, so a new size takes effect
 * through another prepare. For the same reason the bypass state that counts while processing is
 * the one stored at the last prepare, not the current one.
 */
#include "radedodade/containers/BlockSizeNodes.h"

#include "radedodade/containers/BlockChunks.h"
#include "radedodade/core/DspNetwork.h"

#include <cstdlib>

namespace radedodade
{

namespace
{

constexpr int maxFrameChannels = 8;
// The position in this table is the value of the BlockSize parameter, so the order must match the
// value names in createInternalParameterList.
const int dynamicSizes[] = { 1, 8, 16, 32, 64, 128, 256, 512 };

bool isProcessableChunkSize (int size)
{
    return size >= 8 && size <= 512 && juce::isPowerOfTwo (size);
}

} // namespace

BlockSizeBase::BlockSizeBase (DspNetwork* network, juce::ValueTree d) : SerialNode (network, d)
{
    obj.initialise (this);
}

void BlockSizeBase::prepare (PrepareSpecs specs)
{
    // Stored before the base prepares, so the size reported for the children and the later process
    // calls go by the same state, even if the bypass changes in between.
    preparedBypassed = isBypassed();
    SerialNode::prepare (specs);
}

void BlockSizeBase::setBypassed (bool shouldBeBypassed)
{
    // Compared before the base call, which replaces the old state.
    const auto changed = shouldBeBypassed != isBypassed();
    NodeBase::setBypassed (shouldBeBypassed);

    // prepareAgain looks at the stored specs under the lock: nothing before the first prepare.
    // An unchanged state prepares nothing: a script that sets the state on every control or
    // timer callback would otherwise reset every child (tails cut off) each time and take the
    // network's write lock, so the audio thread would skip blocks.
    if (changed)
        prepareAgain();
}

int BlockSizeBase::getBlockSizeForChildren() const
{
    if (preparedBypassed || originalBlockSize == 1)
        return originalBlockSize;

    return getCutSize();
}

void BlockSizeBase::processChunked (ProcessDataDyn& d, int size)
{
    // A chunk carries the events of its own samples only: those past the block reach no child.
    forEachBlockPiece (
        d, size, [this] (ProcessDataDyn& piece) { obj.process (piece); }, vezu::BlockSplitter::LateEvents::dropped);
}

void BlockSizeBase::processFrames (ProcessDataDyn& d)
{
    const auto numChannels = d.numChannels;

    // The frame lives in a fixed array on the stack. A block with no channels or more than 8 keeps
    // its samples, and the children do not run.
    if (numChannels < 1 || numChannels > maxFrameChannels)
        return;

    const FramePeakScope peaks (*this);
    float values[maxFrameChannels];

    for (int i = 0; i < d.numSamples; ++i)
    {
        for (int c = 0; c < numChannels; ++c)
            values[c] = d.channels[c][i];

        // Frame 3 of a stereo block holds channels[0][3] and channels[1][3]. The children change
        // this copy in place, and the loop below writes it back.
        FrameView f{ values, numChannels };
        obj.processFrame (f);

        for (int c = 0; c < numChannels; ++c)
            d.channels[c][i] = values[c];
    }
}

//==============================================================================
NodeContainer::ToolbarFactory FixedBlockXNode::modeSelectorFactory;

FixedBlockXNode::FixedBlockXNode (DspNetwork* network, juce::ValueTree d) : BlockSizeBase (network, d)
{
    blockSizeProperty.initialise (this);
    // Applies the stored value without preparing, as the node is still being constructed; later
    // changes come through the callback, which does prepare.
    setBlockSizeText (blockSizeProperty.getValue(), false);
    blockSizeProperty.setAdditionalCallback ([this] (const juce::Identifier&, const juce::var& v)
                                             { setBlockSizeText (v.toString(), true); });
    initListeners();
}

void FixedBlockXNode::setBlockSizeText (const juce::String& text, bool prepareChildren)
{
    // Text without leading digits reads as 0, so "abc", "4" and "100" all end up as 64, while
    // "128" is kept.
    auto size = (long) std::atol (text.toRawUTF8());

    if (size < 8 || !juce::isPowerOfTwo (size))
        size = 64;

    // The cap keeps the cast to int in range where long is wider. The size is stored before
    // prepareAgain, so that the children are prepared for the new one.
    blockSize.store ((int) juce::jmin (size, (long) (1 << 30)), std::memory_order_relaxed);

    // Also after a fallback: children still prepared for the old size (8, say) would get
    // chunks of 64 samples.
    if (prepareChildren)
        prepareAgain();
}

void FixedBlockXNode::process (ProcessDataDyn& d)
{
    const auto size = getBlockSizeInUse();

    if (isProcessableChunkSize (size))
        processChunked (d, size);
}

//==============================================================================
DynamicBlockSizeNode::DynamicBlockSizeNode (DspNetwork* network, juce::ValueTree d) : BlockSizeBase (network, d)
{
    initListeners();
}

ParameterDataList DynamicBlockSizeNode::createInternalParameterList()
{
    ParameterData p ("BlockSize");
    p.setValueNames ({ "1", "8", "16", "32", "64", "128", "256", "512" });
    // An index, not a size: entry 4 is 64 samples.
    p.info.defaultValue = 4.0f;
    p.callback.referTo (this, setBlockSizeIndex);
    return { p };
}

void DynamicBlockSizeNode::setBlockSizeIndex (void* o, double v)
{
    auto& self = *static_cast<DynamicBlockSizeNode*> (o);
    // Rounds to the nearest index, so 3.6 selects entry 4. An index below 0 or above 7 leaves the
    // size as it was.
    const auto index = (int) std::nearbyint (v);

    if (!juce::isPositiveAndBelow (index, 8))
        return;

    self.requestedSize.store (dynamicSizes[index], std::memory_order_release);

    // A prepare that is running reads the request itself, or leaves it to a later rebuild.
    if (!self.preparing.load (std::memory_order_acquire))
        self.rebuilder.request (self.getRootNetwork());
}

void DynamicBlockSizeNode::rebuild()
{
    // Compares with the size the children are prepared for, so a change from 64 to 128 and back
    // before this runs prepares nothing.
    if (requestedSize.load (std::memory_order_acquire) != sizeInUse)
        prepareAgain();
}

void DynamicBlockSizeNode::prepare (PrepareSpecs specs)
{
    preparing.store (true);
    // One read fixes the size for this prepare and for the process calls after it; process uses
    // sizeInUse and not the request, which may already be ahead of the children.
    sizeInUse = requestedSize.load (std::memory_order_acquire);

    try
    {
        BlockSizeBase::prepare (specs);
    }
    catch (...)
    {
        // If the flag stayed set after an exception, setBlockSizeIndex would no longer request a
        // rebuild.
        preparing.store (false);
        throw;
    }

    preparing.store (false);

    // A size set on another thread after the request was read above.
    if (requestedSize.load (std::memory_order_acquire) != sizeInUse)
        rebuilder.requestLater();
}

int DynamicBlockSizeNode::getBlockSizeForChildren() const
{
    // Bypass plays no part here or in process. With a block size of 1, processChunked hands the
    // single sample on whole, whatever sizeInUse is.
    return originalBlockSize == 1 ? 1 : sizeInUse;
}

void DynamicBlockSizeNode::process (ProcessDataDyn& d)
{
    if (sizeInUse == 1)
        processFrames (d);
    else
        processChunked (d, sizeInUse);
}

//==============================================================================
void SingleSampleBlockX::process (ProcessDataDyn& d)
{
    // Goes by the prepared state because the children expect either the full block or single
    // samples, as getBlockSizeForChildren told them.
    if (preparedBypassed)
        obj.process (d);
    else
        processFrames (d);
}

int SingleSampleBlockX::getBlockSizeForChildren() const
{
    return preparedBypassed ? originalBlockSize : 1;
}

//==============================================================================
template <int N> void SingleSampleBlock<N>::prepare (PrepareSpecs specs)
{
    BlockSizeBase::prepare (specs);

    const auto numChannels = getLastSpecs().numChannels;
    extraLength = juce::jmax (0, getLastSpecs().blockSize);

    // Reserves the missing channels here so that process need not allocate: N = 2 with one channel
    // and blocks of 512 takes 512 floats.
    if (numChannels < N)
        extraChannels.assign ((size_t) ((N - numChannels) * extraLength), 0.0f);
    else
        extraChannels = {};
}

template <int N> int SingleSampleBlock<N>::getBlockSizeForChildren() const
{
    return preparedBypassed ? originalBlockSize : 1;
}

template <int N> void SingleSampleBlock<N>::process (ProcessDataDyn& d)
{
    if (preparedBypassed)
    {
        obj.process (d);
        return;
    }

    const auto own = juce::jmin (d.numChannels, N);
    float* channels[N] = {};

    for (int c = 0; c < own; ++c)
        channels[c] = d.channels[c];

    // Stand-ins for missing channels, silent at the start of every block.
    if (own < N)
    {
        // A block longer than prepared, or one with fewer channels than there is room to replace,
        // is left as it came.
        if (d.numSamples > extraLength || extraChannels.size() < (size_t) ((N - own) * extraLength))
            return;

        juce::FloatVectorOperations::clear (extraChannels.data(), (int) extraChannels.size());

        // What the children write to these channels is not output; the next block clears it.
        // Channels from N on are not touched.
        for (int c = own; c < N; ++c)
            channels[c] = extraChannels.data() + (c - own) * extraLength;
    }

    const FramePeakScope peaks (*this);

    for (int i = 0; i < d.numSamples; ++i)
    {
        float values[N];

        for (int c = 0; c < N; ++c)
            values[c] = channels[c][i];

        FrameView f{ values, N };
        obj.processFrame (f);

        for (int c = 0; c < N; ++c)
            channels[c][i] = values[c];
    }
}

template <int N> void SingleSampleBlock<N>::processFrame (FrameView& f)
{
    if (f.numChannels < N)
        return;

    // A wider frame is narrowed to its first N channels, and the rest pass unchanged.
    FrameView frame{ f.data, N };
    obj.processFrame (frame);
}

// The member bodies are in this source file, so another N needs its own line here to link.
template class SingleSampleBlock<1>;
template class SingleSampleBlock<2>;

} // namespace radedodade
