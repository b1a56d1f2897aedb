// Stand-in node families for network tests and benchmarks (the containers are the real ones): a
// "core.gain" with one "Gain" parameter, a "core.modsource" that sends what a test gives it to
// its modulation targets, a "core.recorder" that remembers the blocks and events it got, and a
// "core.thrower" whose prepare throws what its "Throw" property names. ScopedTestFactories
// registers the "core" stand-ins for its lifetime. For the node base tests without a factory: a leaf that counts its
// bypass calls and a container that keeps children and sets their parent links as real containers do.

#pragma once

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/ModulationSourceNode.h"
#include "radedodade/containers/ChainNode.h"
#include "radedodade/containers/SoftBypassNode.h"
#include "radedodade/core/NodeContainer.h"
#include "radedodade/core/NodeBase.h"
#include "radedodade/core/PropertyIds.h"
#include "runtime/events/VezuEvent.h"

#include <atomic>
#include <functional>
#include <stdexcept>
#include <vector>

namespace radedodade::testing
{

/** Parameters of a stand-in node: each "Parameter" tree gets a target that calls f with obj. */
inline void addTreeParameters (NodeBase& node, juce::ValueTree data, void* obj = nullptr,
                               parameter::dynamic_base::Function f = nullptr)
{
    for (auto p : data.getChildWithName (PropertyIds::Parameters))
    {
        auto* param = new Parameter (&node, p);
        param->setDynamicParameter (new parameter::dynamic_base (obj, f));
        node.addParameter (param);
    }
}

/** A container's forEach: itself first, then each child's subtree, until f answers true. */
inline bool forEachInTree (NodeBase& self, const NodeBase::List& children,
                           const std::function<bool (juce::WeakReference<NodeBase>)>& f)
{
    if (f (&self))
        return true;

    for (auto* c : children)
        if (c->forEach (f))
            return true;

    return false;
}

struct StandInGain : public NodeBase
{
    StandInGain (DspNetwork* n, juce::ValueTree d) : NodeBase (n, d)
    {
        auto params = d.getOrCreateChildWithName (PropertyIds::Parameters, nullptr);

        if (!params.getChildWithProperty (PropertyIds::ID, "Gain").isValid())
        {
            juce::ValueTree p (PropertyIds::Parameter);
            p.setProperty (PropertyIds::ID, "Gain", nullptr);
            p.setProperty (PropertyIds::Value, 1.0, nullptr);
            params.appendChild (p, nullptr);
        }

        addTreeParameters (*this, d, this,
                           [] (void* obj, double v) { static_cast<StandInGain*> (obj)->gain.store ((float) v); });
    }

    void process (ProcessDataDyn& d) override
    {
        const auto g = gain.load();

        for (int c = 0; c < d.numChannels; ++c)
            juce::FloatVectorOperations::multiply (d.channels[c], g, d.numSamples);
    }

    void processFrame (FrameView& f) override
    {
        for (auto& s : f)
            s *= gain.load();
    }

    void reset() override {}

    // Set from any thread while the audio thread processes.
    std::atomic<float> gain{ 1.0f };
};

/** A modulation output whose value the test sends; scaled into each target's range. */
struct StandInModSource : public ModulationSourceNode
{
    using ModulationSourceNode::ModulationSourceNode;

    void* getWrappedObject() const override { return const_cast<StandInModSource*> (this); }
    bool isUsingNormalisedRange() const override { return true; }
    parameter::dynamic_base_holder* getParameterHolder() override { return holder.get(); }

    void send (double value) { holder->call (value); }

    void process (ProcessDataDyn&) override {}
    void processFrame (FrameView&) override {}
    void reset() override {}

    parameter::dynamic_base_holder::Ptr holder{ new parameter::dynamic_base_holder() };
};

struct Recorder : public NodeBase
{
    Recorder (DspNetwork* n, juce::ValueTree d) : NodeBase (n, d) {}

    void prepare (PrepareSpecs specs) override
    {
        NodeBase::prepare (specs);

        if (duringPrepare)
            duringPrepare();
    }

    void process (ProcessDataDyn& d) override
    {
        blockSizes.push_back (d.numSamples);

        for (int i = 0; i < d.numEvents; ++i)
            events.push_back ({ (int) blockSizes.size() - 1, d.events[i].getTimeStamp() });
    }

    void processFrame (FrameView&) override {}
    void reset() override { ++numResets; }
    void handleVezuEvent (vezu::VezuEvent& e) override
    {
        handled.push_back ({ e, getRootNetwork()->getPolyHandler()->getVoiceIndex() });
    }

    struct EventInBlock
    {
        int block, timestamp;
    };

    struct HandledEvent
    {
        vezu::VezuEvent event;
        int voice;
    };

    std::vector<int> blockSizes;
    std::vector<EventInBlock> events;
    std::vector<HandledEvent> handled;
    int numResets = 0;
    std::function<void()> duringPrepare; // runs in every prepare, after the node's own
};

struct Thrower : public NodeBase
{
    Thrower (DspNetwork* n, juce::ValueTree d) : NodeBase (n, d) {}

    void prepare (PrepareSpecs specs) override
    {
        NodeBase::prepare (specs);
        const auto kind = data.getProperty ("Throw").toString();

        if (kind == "error")
            Error::throwError (Error::ChannelMismatch, 2, 1);
        if (kind == "string")
            throw juce::String ("string thrown");
        if (kind == "std")
            throw std::runtime_error ("std thrown");
        if (kind == "int")
            throw 42;
    }

    void process (ProcessDataDyn&) override {}
    void processFrame (FrameView&) override {}
    void reset() override {}
};

struct TestFactory : public NodeFactory
{
    TestFactory (DspNetwork* n, const juce::Identifier& familyId) : NodeFactory (n), id (familyId)
    {
        Items::add (
            monoNodes,
            { [] (DspNetwork* net, juce::ValueTree d) -> NodeBase* { return new StandInGain (net, d); }, "gain" });
        Items::add (monoNodes, { [] (DspNetwork* net, juce::ValueTree d) -> NodeBase* { return new Recorder (net, d); },
                                 "recorder" });
        Items::add (monoNodes,
                    { [] (DspNetwork* net, juce::ValueTree d) -> NodeBase* { return new StandInModSource (net, d); },
                      "modsource" });
        Items::add (monoNodes, { [] (DspNetwork* net, juce::ValueTree d) -> NodeBase* { return new Thrower (net, d); },
                                 "thrower" });

        // Only the recorder has a polyphonic variant: it answers with this flag set.
        Items::add (polyNodes, { [] (DspNetwork* net, juce::ValueTree d) -> NodeBase*
                                 {
                                     d.setProperty ("CreatedPolyphonic", true, nullptr);
                                     return new Recorder (net, d);
                                 },
                                 "recorder" });
    }

    juce::Identifier getId() const override { return id; }

    juce::Identifier id;
};

/** Registers the "core" stand-ins for its lifetime; the containers are the real ones. */
struct ScopedTestFactories
{
    ScopedTestFactories()
    {
        NodeFactory::registerFamily ("core", [] (DspNetwork* n) { return std::make_unique<TestFactory> (n, "core"); });
    }

    ~ScopedTestFactories() { NodeFactory::unregisterFamily ("core"); }
};

inline juce::ValueTree makeNode (const juce::String& id, const juce::String& path)
{
    juce::ValueTree t (PropertyIds::Node);
    t.setProperty (PropertyIds::ID, id, nullptr);
    t.setProperty (PropertyIds::FactoryPath, path, nullptr);
    return t;
}

/** A "Network" with a chain root of that id holding the given child nodes. */
inline juce::ValueTree makeNetwork (const juce::String& id, juce::Array<juce::ValueTree> children = {})
{
    juce::ValueTree n (PropertyIds::Network);
    n.setProperty (PropertyIds::ID, id, nullptr);
    auto rootNode = makeNode (id, "container.chain");
    auto list = rootNode.getOrCreateChildWithName (PropertyIds::Nodes, nullptr);

    for (auto& c : children)
        list.appendChild (c, nullptr);

    n.appendChild (rootNode, nullptr);
    return n;
}

/** A holder that is no module: a lock, networks and an optional polyphonic answer. */
struct TestHolder : public DspNetwork::Holder
{
    explicit TestHolder (bool poly = false) : polyphonic (poly) {}
    bool isPolyphonic() const override { return polyphonic; }
    bool polyphonic;
};

// Node base stand-ins ------------------------------------------------------------------------

struct TestNode : public NodeBase
{
    TestNode (DspNetwork* n, juce::ValueTree d) : NodeBase (n, d) {}

    void process (ProcessDataDyn&) override {}
    void processFrame (FrameView& f) override
    {
        for (auto& s : f)
            s *= 2.0f;
    }
    void reset() override {}

    void setBypassed (bool shouldBeBypassed) override
    {
        ++numBypassCalls;
        NodeBase::setBypassed (shouldBeBypassed);
    }

    int numBypassCalls = 0;
};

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
        children.removeObject (child);
    }

    bool forEach (const std::function<bool (juce::WeakReference<NodeBase>)>& f) override
    {
        return forEachInTree (*this, children, f);
    }

    NodeBase::List children;
};

inline juce::ValueTree makeNodeTree (const juce::String& id, const juce::String& path = "core.test")
{
    return makeNode (id, path);
}

} // namespace radedodade::testing
