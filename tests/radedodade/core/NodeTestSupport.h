// Stand-in nodes for the node base tests: a leaf that counts its bypass calls, and a container
// that keeps children and sets their parent links as real containers do.

#pragma once

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NodeBase.h"
#include "radedodade/core/PropertyIds.h"

namespace radedodade::testing
{

// A minimal concrete node for tests. Block processing leaves the data alone and frame processing
// doubles it, so a sample of 0.5 becomes 1.0 and each frame call can be seen in the result.
struct TestNode : public NodeBase
{
    TestNode (DspNetwork* n, juce::ValueTree d) : NodeBase (n, d) {}

    void process (ProcessDataDyn&) override {}
    void processFrame (FrameDataDyn& f) override
    {
        for (auto& s : f)
            s *= 2.0f;
    }
    void reset() override {}

    void setBypassed (bool shouldBeBypassed) override
    {
        // Counts each call before passing it on, including calls that do not change the state.
        ++numBypassCalls;
        NodeBase::setBypassed (shouldBeBypassed);
    }

    int numBypassCalls = 0;
};

// Keeps three things in step: the Nodes child of its tree, the parent link of the child node and
// its own list. add and remove change them together, so tests should not edit one alone.
struct TestContainer : public TestNode
{
    TestContainer (DspNetwork* n, juce::ValueTree d) : TestNode (n, d) {}

    void add (NodeBase* child)
    {
        data.getOrCreateChildWithName (PropertyIds::Nodes, nullptr).appendChild (child->getValueTree(), nullptr);
        child->setParentNode (this);
        children.add (child);
    }

    void remove (NodeBase* child)
    {
        data.getChildWithName (PropertyIds::Nodes).removeChild (child->getValueTree(), nullptr);
        child->setParentNode (nullptr);
        // Comes last, so the child is still in the list while its tree and its parent link are
        // being undone.
        children.removeObject (child);
    }

    // Visits itself first, then the children in order, and stops at the first true. The result is
    // passed up so that outer containers stop too: with children b and c, a true for b means c is
    // not visited.
    bool forEach (const std::function<bool (juce::WeakReference<NodeBase>)>& f) override
    {
        if (f (this))
            return true;

        for (auto* c : children)
            if (c->forEach (f))
                return true;

        return false;
    }

    NodeBase::List children;
};

inline juce::ValueTree makeNodeTree (const juce::String& id, const juce::String& path = "core.test")
{
    juce::ValueTree t (PropertyIds::Node);
    t.setProperty (PropertyIds::ID, id, nullptr);
    t.setProperty (PropertyIds::FactoryPath, path, nullptr);
    return t;
}

} // namespace radedodade::testing
