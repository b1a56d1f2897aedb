/*
 * Runs child nodes one after the other, either on the incoming block itself or, for modulation, on
 * a silent mono buffer whose result is dropped. The chain's prepare notes neighbouring one-pole
 * filter nodes; process then walks the children and hands each noted pair to one combined filter
 * loop, or to the oversampling container before it. Where a pair declines, its children run
 * singly, so the pairs change how the work is done but not which children run.
 */
#include "radedodade/containers/ChainNode.h"

#include "radedodade/containers/BlockChunks.h"
#include "radedodade/containers/OnePoleChildren.h"
#include "radedodade/containers/OversampleNode.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/InterpretedNode.h"

namespace radedodade
{

ChainNode::ChainNode (DspNetwork* network, juce::ValueTree d) : SerialNode (network, d)
{
    obj.initialise (this);
    initListeners();
}

void ChainNode::prepare (PrepareSpecs specs)
{
    // Cleared before the base class prepares, so that no pair of an earlier child list is left
    // over if that call throws.
    numPairs = 0;
    SerialNode::prepare (specs);

    const auto onePoleAt = [this] (int i)
    { return one_pole_children::find (getChildNodes().getObjectPointerUnchecked (i)); };

    // Pairs never overlap: the i++ in the body and the loop's own step together move past both
    // filters. Filters at 1, 2 and 3 give the pair (1, 2), and 3 runs alone. The pairs end up in
    // rising index order, which process relies on.
    for (int i = 0; i + 1 < getChildNodes().size() && numPairs < maxPairs; ++i)
        if (auto* a = onePoleAt (i), *b = onePoleAt (i + 1); a != nullptr && b != nullptr)
        {
            auto* before =
                i > 0 ? dynamic_cast<OversampleBase*> (getChildNodes().getObjectPointerUnchecked (i - 1)) : nullptr;
            pairs[numPairs++] = { i++, a, b, before };
        }
}

void ChainNode::process (ProcessDataDyn& d)
{
    if (isBypassed())
        return;

    // A fused pair records no peaks of its own nodes: while the signal display shows them, each
    // child runs apart (the same samples).
    if (numPairs == 0 || isRecordingSignalPeaks())
    {
        obj.process (d);
        return;
    }

    // DynamicSerialProcessor::process, with the pairs that are still in place run together.
    for (int i = 0, p = 0; i < getChildNodes().size(); ++i)
    {
        while (p < numPairs && pairs[p].index < i)
            ++p;

        // A pair that runs also moves i past its children: a cascade at 2 and 3 continues at 4,
        // and so does an oversampler at 1 with its pair at 2 and 3. If the pair declines, only
        // child i runs here and the next steps reach the others.
        if (p < numPairs && pairs[p].index == i && processCascade (p, d))
            ++i;
        else if (p < numPairs && pairs[p].index == i + 1 && processAfterOversampler (p, d))
            i += 2;
        else
            obj.processChild (i, d);
    }
}

// The pair's filters while both are in place and would filter the block: otherwise each runs (or
// not) as usual.
bool ChainNode::activePair (int p, one_pole_children::Filter* (&filters)[2]) const
{
    auto& list = getChildNodes();
    const auto& pair = pairs[p];

    // The child list may have changed since prepare, so the stored pointers are only compared
    // until they match the children in place.
    if (pair.index + 1 >= list.size() || list.getObjectPointerUnchecked (pair.index) != pair.first ||
        list.getObjectPointerUnchecked (pair.index + 1) != pair.second)
        return false;

    filters[0] = one_pole_children::active (*pair.first);
    filters[1] = one_pole_children::active (*pair.second);
    return filters[0] != nullptr && filters[1] != nullptr;
}

bool ChainNode::processAfterOversampler (int p, ProcessDataDyn& d)
{
    const auto& pair = pairs[p];
    one_pole_children::Filter* filters[2] = {};

    // processThen declines (bypassed, no oversampler, ...) before it touches the block.
    return pair.oversampler != nullptr && activePair (p, filters) &&
           getChildNodes().getObjectPointerUnchecked (pair.index - 1) == pair.oversampler &&
           pair.oversampler->processThen (d, *filters[0], *filters[1]);
}

bool ChainNode::processCascade (int p, ProcessDataDyn& d)
{
    one_pole_children::Filter* filters[2] = {};

    if (!activePair (p, filters))
        return false;

    // FilterNodeBase::process for each, up to the filtering.
    const int numChannels = juce::jlimit (0, vezu::SimpleOnePoleSubType::maxChannels, d.numChannels);
    // The view refers to the block's own channel memory, so the filters work in place; channels
    // above the filter's maximum pass unfiltered.
    juce::AudioBuffer<float> view (d.channels, numChannels, d.numSamples);

    // Both filters begin the block up front, because the combined walk leaves no point between
    // them where the second could still do so.
    for (auto* f : filters)
    {
        vezu::FilterBlock block (view, 0, d.numSamples);
        f->node.getCurrentFilter().beginBlock (block);
    }

    vezu::SimpleOnePoleSubType::processCascade (filters[0]->node.getCurrentFilter().getSubType(),
                                                filters[1]->node.getCurrentFilter().getSubType(), d.channels,
                                                numChannels, d.numSamples);
    return true;
}

void ChainNode::processFrame (FrameView& f)
{
    if (isBypassed())
        return;

    // Frames with any other channel count pass unchanged.
    if (f.numChannels == 1)
        obj.processFrameMono (f.data);
    else if (f.numChannels == 2)
        obj.processFrameStereo (f.data);
}

void ChainNode::processMonoFrame (MonoFrame& d)
{
    obj.processFrameMono (d.data());
}

void ChainNode::processStereoFrame (StereoFrame& d)
{
    obj.processFrameStereo (d.data());
}

void ChainNode::handleVezuEvent (vezu::VezuEvent& e)
{
    if (!isBypassed())
        obj.handleVezuEvent (e);
}

void ChainNode::reset()
{
    obj.reset();
}

//==============================================================================
ModulationChainNode::ModulationChainNode (DspNetwork* network, juce::ValueTree d) : SerialNode (network, d)
{
    obj.initialise (this);
    initListeners();
}

void ModulationChainNode::prepare (PrepareSpecs specs)
{
    // The children are prepared for one channel whatever comes in, since they are only ever handed
    // the mono buffer or a single value.
    specs.numChannels = 1;

    if (auto* n = getRootNetwork())
        if (specs.sampleRate != n->getPreparedSampleRate())
            Error::throwError (Error::SampleRateMismatch, (int) n->getPreparedSampleRate(), (int) specs.sampleRate);

    NodeBase::prepare (specs);
    prepareContainer (specs);

    if (specs.blockSize != 1 && (size_t) specs.blockSize > modBuffer.size())
        modBuffer.assign ((size_t) specs.blockSize, 0.0f);
}

void ModulationChainNode::process (ProcessDataDyn& d)
{
    // The buffer stays empty if only a block size of 1 was ever prepared; processFrame works
    // without it.
    if (isBypassed() || modBuffer.empty())
        return;

    forEachBlockPiece (d, (int) modBuffer.size(),
                       [this] (ProcessDataDyn& piece)
                       {
                           // Cleared for each piece, as the children write into the buffer and
                           // would otherwise start from their own last output.
                           juce::FloatVectorOperations::clear (modBuffer.data(), piece.numSamples);
                           float* channel[1] = { modBuffer.data() };

                           ProcessDataDyn mono;
                           mono.channels = channel;
                           mono.numChannels = 1;
                           mono.numSamples = piece.numSamples;
                           mono.events = piece.events;
                           mono.numEvents = piece.numEvents;
                           obj.process (mono);
                       });
}

void ModulationChainNode::processFrame (FrameView&)
{
    if (isBypassed())
        return;

    float value = 0.0f;
    obj.processFrameMono (&value);
}

void ModulationChainNode::handleVezuEvent (vezu::VezuEvent& e)
{
    obj.handleVezuEvent (e);
}

void ModulationChainNode::reset()
{
    obj.reset();
}

} // namespace radedodade
