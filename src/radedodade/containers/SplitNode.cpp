/*
 * Runs the children of a container side by side in three ways: all on the same input with their
 * outputs added, each on its own slice of the channels, or just one picked by an index. For the
 * first two, prepare has to come before any audio, because it sizes the buffers and channel counts
 * that the block and frame calls rely on. Audio is changed in place, so wherever no child runs,
 * the input leaves unchanged. Fixed arrays of maxChannels entries bound how many channels or
 * children one call can serve.
 */
#include "radedodade/containers/SplitNode.h"

#include "radedodade/containers/BlockChunks.h"
#include "radedodade/core/DspNetwork.h"

namespace radedodade
{

SplitNode::SplitNode (DspNetwork* network, juce::ValueTree d) : ParallelNode (network, d)
{
    initListeners();
}

void SplitNode::prepare (PrepareSpecs specs)
{
    ParallelNode::prepare (specs);

    if (specs.blockSize > 0)
    {
        // A channel count of 0 is taken as 1. 512 samples on 2 channels need 1024 floats; the
        // buffers only grow, so a later, smaller preparation keeps the memory and just lowers
        // preparedBlockSize.
        const auto needed = (size_t) specs.blockSize * (size_t) juce::jmax (1, specs.numChannels);

        if (original.size() < needed)
        {
            original.resize (needed, 0.0f);
            workBuffer.resize (needed, 0.0f);
        }

        preparedBlockSize = specs.blockSize;
    }
}

void SplitNode::process (ProcessDataDyn& d)
{
    // Before prepare has sized the buffers there is no room for the input copy and no valid piece
    // length, so the input passes through.
    if (isBypassed() || original.empty() || preparedBlockSize <= 0)
        return;

    forEachBlockPiece (d, preparedBlockSize, [this] (ProcessDataDyn& piece) { processPiece (piece); });
}

void SplitNode::processPiece (ProcessDataDyn& d)
{
    const auto numChannels = juce::jmin (d.numChannels, maxChannels);
    const auto n = d.numSamples;

    // A block with more channels than prepared would run past the buffers.
    if ((size_t) (numChannels * n) > original.size())
        return;

    float* work[maxChannels] = {};

    for (int c = 0; c < numChannels; ++c)
    {
        // Channels are packed back to back with the piece's own length as the stride: with n = 64,
        // channel 1 starts at 64 whatever the prepared size. The copy has to be complete before
        // the loop below, because the first child overwrites d.
        juce::FloatVectorOperations::copy (original.data() + c * n, d.channels[c], n);
        work[c] = workBuffer.data() + c * n;
    }

    // wd differs from d only in its channels, so the later children write to the work buffer while
    // the rest of the block data is the same.
    ProcessDataDyn wd = d;
    wd.channels = work;
    wd.numChannels = numChannels;

    bool first = true;

    for (auto* c : nodes)
    {
        // A bypassed child of any kind is left out: a container passing its input through
        // would add the dry signal.
        if (c->isBypassed())
            continue;

        // The first active child's output replaces the dry input in d, so it needs no adding. If
        // no child is active, d still holds the input.
        if (first)
        {
            c->processRecordingPeaks (d);
            first = false;
            continue;
        }

        // Every further child needs a fresh copy, as the one before it has overwritten the work
        // buffer. With an input of 1 and two children of gain 2 and 3, d holds 2 after the first
        // and 5 after the second.
        juce::FloatVectorOperations::copy (workBuffer.data(), original.data(), numChannels * n);
        c->processRecordingPeaks (wd);

        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::add (d.channels[ch], work[ch], n);
    }
}

template <typename FrameType> void SplitNode::processFrameSplit (FrameType& frame)
{
    if (isBypassed())
        return;

    // Taken before the first child writes into frame; the later children start from this copy.
    const auto input = frame;
    bool first = true;

    for (auto* c : nodes)
    {
        if (first)
        {
            c->processFrameRecordingPeaks (frame);
            first = false;
            continue;
        }

        auto copy = input;
        c->processFrameRecordingPeaks (copy);

        for (size_t i = 0; i < frame.size(); ++i)
            frame[i] += copy[i];
    }
}

void SplitNode::processFrame (FrameView& f)
{
    // The values move into a frame of fixed size and back again. Any other channel count matches
    // neither case and passes unchanged.
    if (f.numChannels == 1)
    {
        MonoFrame m{ f.data[0] };
        processMonoFrame (m);
        f.data[0] = m[0];
    }
    else if (f.numChannels == 2)
    {
        StereoFrame s{ f.data[0], f.data[1] };
        processStereoFrame (s);
        f.data[0] = s[0];
        f.data[1] = s[1];
    }
}

void SplitNode::processMonoFrame (MonoFrame& d)
{
    processFrameSplit (d);
}

void SplitNode::processStereoFrame (StereoFrame& d)
{
    processFrameSplit (d);
}

void SplitNode::handleVezuEvent (vezu::VezuEvent& e)
{
    // The children share one event object, so a change made by one is seen by the next.
    if (!isBypassed())
        for (auto* c : nodes)
            c->handleVezuEvent (e);
}

void SplitNode::reset()
{
    resetChildren();
}

//==============================================================================
MultiChannelNode::MultiChannelNode (DspNetwork* network, juce::ValueTree d) : ParallelNode (network, d)
{
    initListeners();
}

void MultiChannelNode::prepare (PrepareSpecs specs)
{
    checkChannelLimit (specs);

    // Clears what an earlier preparation reported before the child count is checked again.
    if (auto* n = getRootNetwork())
        n->getErrorHandler().removeError (this, Error::AllClearable);

    const auto numChildren = nodes.size();
    const auto numChannels = specs.numChannels;

    if (numChildren > numChannels)
        Error::throwError (Error::TooManyChildNodes, numChannels, numChildren);

    // Integer division: 5 channels over 2 children give 2 each, and the last channel is left
    // untouched. Without children the inner test avoids a division by zero.
    const auto perChild = juce::jmax (1, numChildren > 0 ? numChannels / numChildren : 0);

    // The node is prepared and stores its specs with the full channel count first; only then is
    // the local copy changed for the children.
    NodeBase::prepare (specs);
    storeSpecs (specs);
    specs.sampleRate = getSampleRateForChildren();
    specs.blockSize = getBlockSizeForChildren();

    // Children that were removed must not leave a range behind; processFrame skips empty ranges.
    channelRanges.fill ({});

    for (int i = 0; i < juce::jmin (numChildren, maxChannels); ++i)
    {
        auto childSpecs = specs;
        childSpecs.numChannels = perChild;
        nodes.getObjectPointerUnchecked (i)->prepare (childSpecs);
        // The end is exclusive: with 2 channels per child, child 1 gets { 2, 4 }, which is
        // channels 2 and 3.
        channelRanges[(size_t) i] = { i * perChild, (i + 1) * perChild };
    }
}

void MultiChannelNode::process (ProcessDataDyn& d)
{
    int first = 0;

    for (auto* c : nodes)
    {
        // The block path adds up the counts the children were prepared with instead of reading
        // channelRanges. first also moves on past a child that is skipped, so the ones after it
        // keep their channels.
        const auto count = c->getLastSpecs().numChannels;

        if (first + count <= d.numChannels && count <= maxChannels)
        {
            // Only pointers are gathered, so the child works directly on the channels of d.
            for (int i = 0; i < count; ++i)
                currentChannels[(size_t) i] = d.channels[first + i];

            ProcessDataDyn sub = d;
            sub.channels = currentChannels.data();
            sub.numChannels = count;
            c->processRecordingPeaks (sub);
        }

        first += count;
    }
}

void MultiChannelNode::processFrame (FrameView& f)
{
    for (int i = 0; i < juce::jmin (nodes.size(), maxChannels); ++i)
    {
        const auto r = channelRanges[(size_t) i];

        if (r.isEmpty() || r.getEnd() > f.numChannels)
            continue;

        FrameView sub{ f.data + r.getStart(), r.getLength() };
        nodes.getObjectPointerUnchecked (i)->processFrameRecordingPeaks (sub);
    }
}

void MultiChannelNode::handleVezuEvent (vezu::VezuEvent& e)
{
    for (auto* c : nodes)
    {
        auto copy = e;
        c->handleVezuEvent (copy);
    }
}

void MultiChannelNode::reset()
{
    resetChildren();
}

//==============================================================================
BranchNode::BranchNode (DspNetwork* network, juce::ValueTree d) : ParallelNode (network, d)
{
    initListeners();
    // Fits the maximum of "Index" to the children the tree already holds. Within a constructor the
    // call resolves to this class's own version.
    childrenChanged();
}

ParameterDataList BranchNode::createInternalParameterList()
{
    ParameterData p ("Index", ParameterRange (0.0, 10.0, 1.0));
    p.callback.referTo (this, setIndex);
    return { p };
}

void BranchNode::setIndex (void* obj, double value)
{
    // Ties to even, as the parameter's rounding.
    static_cast<BranchNode*> (obj)->currentIndex.store ((int) std::nearbyint (value), std::memory_order_relaxed);
}

void BranchNode::childrenChanged()
{
    const auto numChildren = getNodeTree().getNumChildren();

    // With a single child the maximum would be 0, the same as the minimum, so the range stays as
    // it is.
    if (numChildren <= 1)
        return;

    auto p = getParameterTree().getChildWithProperty (PropertyIds::ID, "Index");

    if (!p.isValid())
        return;

    const auto maxIndex = numChildren - 1;
    p.setProperty (PropertyIds::MaxValue, maxIndex, getUndoManager());

    // Going from 4 children to 3 makes the maximum 2, and an "Index" of 3 is pulled down to 2.
    if ((double) p[PropertyIds::Value] > maxIndex)
        if (auto* param = getParameterFromName ("Index"))
            param->setValueProperty (maxIndex);
}

NodeBase* BranchNode::getSelectedChild() const noexcept
{
    const auto index = currentIndex.load (std::memory_order_relaxed);

    // The unsigned cast turns a negative index into a very large number, so one comparison rejects
    // both ends. The callers take null as no child to run and leave the audio as it is.
    if ((unsigned int) index < (unsigned int) nodes.size())
        return nodes.getObjectPointerUnchecked (index);

    return nullptr;
}

void BranchNode::process (ProcessDataDyn& d)
{
    if (isBypassed())
        return;

    if (auto* c = getSelectedChild())
        c->processRecordingPeaks (d);
}

void BranchNode::processFrame (FrameView& f)
{
    if (auto* c = getSelectedChild())
        c->processFrameRecordingPeaks (f);
}

void BranchNode::handleVezuEvent (vezu::VezuEvent& e)
{
    if (auto* c = getSelectedChild())
        c->handleVezuEvent (e);
}

void BranchNode::reset()
{
    resetChildren();
}

} // namespace radedodade
