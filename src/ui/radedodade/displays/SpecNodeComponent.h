// The node box of analyse.specs: its prepared specs and last peaks as text, rebuilt at every
// paint from the node's atomics.
//
// Message thread only.
#pragma once

#include "radedodade/nodes/analyse/SpecNode.h"
#include "runtime/updaters/PooledUIUpdater.h"
#include "ui/radedodade/NodeComponent.h"

namespace radedodade::analyse
{

class SpecNode::Comp : public NodeComponent, public vezu::PooledUIUpdater::SimpleTimer
{
public:
    explicit Comp (SpecNode* node);
    ~Comp() override;

    /** The text the box shows, labels and values as attributed runs. */
    static juce::AttributedString createText (const SpecNode::Snapshot& s);

    void timerCallback() override {}
    void paint (juce::Graphics& g) override;
};

} // namespace radedodade::analyse
