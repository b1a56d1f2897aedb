/*
 * Renders blocks for the serial containers whose work goes beyond a plain pass to the children.
 * The event-cutting path walks the block's event list and alternates between rendering a piece and
 * handing on an event. The sidechain path depends on its prepare: until one for real blocks has
 * sized the buffer, its process returns at once.
 */
#include "radedodade/containers/EventContainers.h"

#include "radedodade/containers/BlockChunks.h"
#include "radedodade/core/DspNetwork.h"
#include "runtime/events/VezuEvent.h"

namespace radedodade
{

NoMidiChainNode::NoMidiChainNode (DspNetwork* network, juce::ValueTree d) : SerialNode (network, d)
{
    obj.initialise (this);
    initListeners();
}

//==============================================================================
MidiChainNode::MidiChainNode (DspNetwork* network, juce::ValueTree d) : SerialNode (network, d)
{
    obj.initialise (this);
    initListeners();
}

void MidiChainNode::prepare (PrepareSpecs specs)
{
    if (specs.blockSize == 1)
        Error::throwError (Error::IllegalFrameCall);

    checkNetworkSampleRate (specs.sampleRate);
    SerialNode::prepare (specs);
}

void MidiChainNode::process (ProcessDataDyn& d)
{
    if (isBypassed() || d.numEvents == 0)
    {
        obj.process (d);
        return;
    }

    // Clamped because the pointer array has a fixed size; channels beyond it are left out of the
    // pieces.
    const auto numChannels = juce::jmin (d.numChannels, maxChannels);
    float* channels[maxChannels] = {};

    const auto processPiece = [&] (int start, int numSamples)
    {
        auto piece = viewOfPiece (d, channels, numChannels, start, numSamples);
        obj.process (piece);
    };

    int position = 0;

    for (int i = 0; i < d.numEvents; ++i)
    {
        auto& e = d.events[i];

        if (e.isIgnored())
            continue;

        const auto t = e.getTimeStamp();
        // With 512 samples and events at 100, 100 and 600, the pieces are 0 to 100 and 100 to 512:
        // the second event gives length 0 and renders nothing, the third is cut to 412.
        const auto length = juce::jmin (t - position, d.numSamples - position);

        if (length > 0)
            processPiece (position, length);

        obj.handleVezuEvent (e);
        // Never moves back, so an event stamped earlier than its predecessor renders no sample
        // twice.
        position = juce::jmax (position, juce::jmin (t, d.numSamples));
    }

    if (position < d.numSamples)
        processPiece (position, d.numSamples - position);
}

//==============================================================================
OfflineChainNode::OfflineChainNode (DspNetwork* network, juce::ValueTree d) : SerialNode (network, d)
{
    obj.initialise (this);
    initListeners();
}

//==============================================================================
SidechainNode::SidechainNode (DspNetwork* network, juce::ValueTree d) : SerialNode (network, d)
{
    obj.initialise (this);
    initListeners();
}

void SidechainNode::prepare (PrepareSpecs specs)
{
    if (specs.blockSize != 1)
    {
        // Sized with the channel count before it is doubled below, since the buffer holds just the
        // added half.
        const auto needed = (size_t) (juce::jmax (0, specs.blockSize) * juce::jmax (0, specs.numChannels));

        if (sideBuffer.size() < needed)
            sideBuffer.assign (needed, 0.0f);
    }
    else
    {
        sideBuffer = {};
    }

    // The node itself keeps the original channel count; the doubled one goes to the container's
    // preparation.
    NodeBase::prepare (specs);
    specs.numChannels *= 2;
    prepareContainer (specs);
    preparedBlockSize = specs.blockSize != 1 ? specs.blockSize : 0;
}

void SidechainNode::process (ProcessDataDyn& block)
{
    if (sideBuffer.empty() || 2 * block.numChannels > maxChannels)
        return;

    forEachBlockPiece (block, preparedBlockSize, [this] (ProcessDataDyn& d) { processPiece (d); });
}

void SidechainNode::processPiece (ProcessDataDyn& d)
{
    const auto c = d.numChannels;
    const auto n = d.numSamples;

    if ((size_t) (c * n) > sideBuffer.size())
        return;

    float* channels[maxChannels] = {};

    for (int k = 0; k < c; ++k)
    {
        channels[k] = d.channels[k];
        channels[c + k] = sideBuffer.data() + k * n;
        // Cleared for every piece, as children may have written into it during the last one.
        juce::FloatVectorOperations::clear (channels[c + k], n);
    }

    // The copy keeps the caller's channel list unchanged, while the first half still points at its
    // samples, so the children's output lands there directly.
    ProcessDataDyn wide = d;
    wide.channels = channels;
    wide.numChannels = 2 * c;
    obj.process (wide);
}

} // namespace radedodade
