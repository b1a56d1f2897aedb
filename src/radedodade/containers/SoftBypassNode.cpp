#include "radedodade/containers/SoftBypassNode.h"

namespace radedodade
{

SoftBypassNode::SoftBypassNode (DspNetwork* network, juce::ValueTree d) : SerialNode (network, d)
{
    obj.initialise (this);
    initListeners();
}

void SoftBypassNode::process (ProcessDataDyn& d)
{
    if (!isBypassed())
        obj.process (d);
}

void SoftBypassNode::processFrame (FrameDataDyn& f)
{
    if (!isBypassed())
        obj.processFrame (f);
}

void SoftBypassNode::handleVezuEvent (vezu::VezuEvent& e)
{
    obj.handleVezuEvent (e);
}

void SoftBypassNode::reset()
{
    obj.reset();
}

} // namespace radedodade
