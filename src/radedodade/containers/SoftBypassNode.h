// The soft bypass container: a serial container whose bypass (its "Bypassed" property or a
// bypass connection) switches its children off and on. The one node kind a bypass connection
// may target.

#pragma once

#include "radedodade/core/NodeContainer.h"

namespace radedodade
{

class SoftBypassNode : public SerialNode
{
public:
    SoftBypassNode (DspNetwork* network, juce::ValueTree data);

    juce::String getNodeDescription() const override { return "Allows soft bypassing without clicks"; }
    bool handlesOwnBypass() const override { return true; }

    void process (ProcessDataDyn& data) override;
    void processFrame (FrameDataDyn& data) override;
    void handleVezuEvent (vezu::VezuEvent& e) override;
    void reset() override;

private:
    DynamicSerialProcessor obj;
};

} // namespace radedodade
