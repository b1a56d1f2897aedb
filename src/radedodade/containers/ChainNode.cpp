#include "radedodade/containers/ChainNode.h"

#include "radedodade/containers/BlockChunks.h"
#include "radedodade/core/DspNetwork.h"

namespace radedodade
{

ChainNode::ChainNode (DspNetwork* network, juce::ValueTree d) : SerialNode (network, d)
{
    obj.initialise (this);
    initListeners();
}

void ChainNode::process (ProcessDataDyn& d)
{
    if (!isBypassed())
        obj.process (d);
}

void ChainNode::processFrame (FrameDataDyn& f)
{
    if (!isBypassed() && (f.numChannels == 1 || f.numChannels == 2))
        obj.processFrame (f);
}

void ChainNode::processMonoFrame (MonoFrame& d)
{
    FrameDataDyn f{ d.data(), 1 };
    obj.processFrameUnchecked (f);
}

void ChainNode::processStereoFrame (StereoFrame& d)
{
    FrameDataDyn f{ d.data(), 2 };
    obj.processFrameUnchecked (f);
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
    if (isBypassed() || modBuffer.empty())
        return;

    forEachBlockPiece (d, (int) modBuffer.size(),
                       [this] (ProcessDataDyn& piece)
                       {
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

void ModulationChainNode::processFrame (FrameDataDyn&)
{
    if (isBypassed())
        return;

    float value = 0.0f;
    FrameDataDyn mono{ &value, 1 };
    obj.processFrame (mono);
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
