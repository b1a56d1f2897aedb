// The nodes a network sees for the node types of the node library: three wrapper node kinds
// around an OpaqueNode, and the routines that fill one with a node type T.
//
// - InterpretedNode: audio and event nodes with a bypass switch.
// - InterpretedModNode: nodes with one modulation output (T::handleModulation) and a bypass
//   switch; after every block, frame, event and reset a new value goes to the targets.
// - InterpretedCableNode: control nodes without bypass whose output is the holder that T
//   returns from getParameterHolder.
//
// A family registers a node type with the creation routine of its wrapper kind:
//
//     NodeFactory::Item { InterpretedNode::create<core::gain<1>>, "gain" }
//
// create builds the wrapper, fills its opaque node with T (OpaqueNode::create), lets T set
// itself up with the wrapper node (T::initialise), builds the node's parameters from T's
// descriptions (missing "Parameter" trees are created; a stored list that does not match is
// error 8) and connects node types listed as runtime targets to the host module. What T must
// provide is listed at the top of OpaqueNode.h.

#pragma once

#include "radedodade/core/DynamicParameter.h"
#include "radedodade/core/ModulationSourceNode.h"
#include "radedodade/core/OpaqueNode.h"
#include "radedodade/core/WrapperNode.h"

#include <atomic>
#include <memory>

namespace vezu
{
class Processor;
}

namespace radedodade
{

class OpaqueNodeDataHolder;

namespace dll
{
class FactoryBase;
}

/** Told when the compiled-network factory that filled a node goes away. */
class NodeWithFactoryConnection
{
public:
    virtual ~NodeWithFactoryConnection() = default;
    virtual void clearFactory() = 0;
};

/** Holds one object and passes the node's set-up on to it: initialise runs the opaque node's,
    createParameters adds nothing here. Without the VezuDspBase and ParameterHolder interface
    bases: a wrapper is only used through its own type, and node objects are found by their
    operations when the opaque node is filled (OpaqueNode.h), so nothing calls through them. */
template <typename X> struct SingleWrapper
{
    OpaqueNode& getOpaqueNode() noexcept { return obj.getOpaqueNode(); }
    const OpaqueNode& getOpaqueNode() const noexcept { return obj.getOpaqueNode(); }

    void createParameters (ParameterDataList&) const {}
    void initialise (NodeBase* node) { getOpaqueNode().initialise (node); }

    X obj;
};

namespace bypass
{
/** The object with a bypass switch that process, the frames and reset test (events pass). */
template <typename X> struct simple : public SingleWrapper<X>
{
    /** The opaque node's parameter descriptions. */
    void createParameters (ParameterDataList& list) const { this->getOpaqueNode().createParameters (list); }

    // Written by the tree change or a bypass target, read once per call by the audio thread.
    std::atomic<bool> bypassed{ false };
};
} // namespace bypass

namespace wrap
{
/** The object followed by its modulation output (destroyed first). */
template <typename Holder, typename X> struct mod
{
    OpaqueNode& getOpaqueNode() noexcept { return obj; }
    const OpaqueNode& getOpaqueNode() const noexcept { return obj; }

    X obj;
    Holder p;
};
} // namespace wrap

/** What the three wrapper kinds share that does not depend on what they hold. */
class InterpretedNodeCore : public NodeWithFactoryConnection
{
public:
    explicit InterpretedNodeCore (WrapperNode& node) : self (node) {}
    ~InterpretedNodeCore() override;

    void clearFactory() override {}

    /** Builds the parameter trees and objects of the node from the descriptions; a stored list
        that differs is reported as error 8 and then completed. The wrappers' own description
        names it so; the network summary calls it WrapperNode::createParametersFromList. */
    static void initParameterData (WrapperNode& node, const ParameterDataList& list);

    /** The module whose runtime targets the node connects to: the network's holder. */
    static vezu::Processor* findHostProcessor (NodeBase& node);

    /** The processor remembered by the runtime-target hook; null until it connects. */
    vezu::Processor* runtimeTargetHost = nullptr;

    /** The compiled-node library that filled the opaque node, or null. */
    dll::FactoryBase* factory = nullptr;

    /** The data slots of a compiled node that uses data objects (owned), or null. */
    OpaqueNodeDataHolder* dataHolder = nullptr;

protected:
    /** Connects node types listed under "IsDynamicRuntimeTarget" or "IsFixRuntimeTarget". */
    void connectIfRuntimeTarget (OpaqueNode& opaque, const juce::Identifier& nodeId);
    void connectRuntimeTargets (OpaqueNode& opaque, bool add);

    /** Lets the library fill the opaque node for its entry. */
    bool fillFromLibrary (OpaqueNode& opaque, dll::FactoryBase& library, int index);

    /** Before the parameters: a data holder when the entry uses data objects, and the extra
        component's creator. */
    void completeLibraryBinding (OpaqueNode& opaque);

    /** After the parameters: the runtime targets of the host module. */
    void connectLibraryRuntimeTargets (OpaqueNode& opaque);

    /** Disconnects from the runtime targets, tells the library, deletes the data holder; the
        object itself goes with the held member afterwards. */
    void teardown (OpaqueNode& opaque);

    /** Clears this node's errors, runs f and records a radedodade::Error it throws. */
    template <typename F> void prepareGuarded (F&& f)
    {
        removeOwnErrors();

        try
        {
            f();
        }
        catch (const Error& e)
        {
            addOwnError (e);
        }
    }

    void removeOwnErrors();
    void addOwnError (const Error& e);

    WrapperNode& self;
};

template <typename T> class InterpretedNodeBase : public InterpretedNodeCore
{
public:
    explicit InterpretedNodeBase (WrapperNode& node) : InterpretedNodeCore (node) {}
    ~InterpretedNodeBase() override { teardown (getOpaqueNode()); }

    /** Fills the opaque node with NodeType and connects the node. Once, right after the
        wrapper is constructed (a second run destroys the first object). */
    template <typename NodeType> void bindNodeType()
    {
        auto& opaque = getOpaqueNode();
        opaque.template create<NodeType>();
        obj.initialise (&self);
        createNodeParameters();
        connectIfRuntimeTarget (opaque, NodeType::getNodeTypeId());
    }

    /** Binds the node to entry index of a compiled-node library (the "project" family). False
        when the library cannot build the entry; the node then holds no object. */
    bool bindToLibrary (dll::FactoryBase& library, int index)
    {
        auto& opaque = getOpaqueNode();

        if (!fillFromLibrary (opaque, library, index))
            return false;

        obj.initialise (&self);

        // The data slots are bound before the parameters send their first values.
        completeLibraryBinding (opaque);
        createNodeParameters();
        connectLibraryRuntimeTargets (opaque);
        return true;
    }

    /** The node's parameters from the wrapper's descriptions (initParameterData). The compiled
        node binding's description names this createNodeParameters, the wrapper's own postInit
        and node creation's initialiseParameters. The binding's name holds: postInit reads like
        the network's post-init functions, which run once the whole network is built, and this
        runs while the node is still being created. */
    virtual void createNodeParameters()
    {
        ParameterDataList list;
        obj.createParameters (list);
        initParameterData (self, list);
    }

    /** Runs before the object is built (createInterpretedNode); a wrapper that needs to know the
        node type declares its own. */
    template <typename NodeType> void prepareForType (NodeType*) {}

    OpaqueNode& getOpaqueNode() noexcept { return obj.getOpaqueNode(); }
    const OpaqueNode& getOpaqueNode() const noexcept { return obj.getOpaqueNode(); }

    /** The object as editors see it. */
    void* getObjectForEditors() const noexcept
    {
        auto& o = getOpaqueNode();
        return o.exposedObject != nullptr ? o.exposedObject : o.getObjectPtr();
    }

    T obj;
};

/** The node type's inline display, when it has one. The wrapper's own description keeps the
    function empty for a type without one (and names it extraComponentFunction, its size
    extraComponentWidth and extraComponentHeight, the cable node's accessor
    parameterHolderFunction); node creation's description stores a null-returning
    extraComponentFactory instead. The wrapper classes are the network core's, so their form
    holds: an empty function gives no component either. */
template <typename NodeType> void setExtraComponentOf (WrapperNode& node)
{
    if constexpr (opaque_detail::hasExtraComponent<NodeType>::value)
        node.extraComponentFunction = NodeType::createExtraComponent;
    else
        juce::ignoreUnused (node);
}

/** Builds a wrapper node and fills it with NodeType; nothing leaks when a step throws. */
template <typename Wrapper, typename NodeType> NodeBase* createInterpretedNode (DspNetwork* n, juce::ValueTree d)
{
    std::unique_ptr<Wrapper> node (new Wrapper (n, d));
    node->prepareForType (static_cast<NodeType*> (nullptr));
    node->template bindNodeType<NodeType>();
    setExtraComponentOf<NodeType> (*node);
    return node.release();
}

/** The registered creation routine of a wrapper kind: create<T> builds a Wrapper holding T. */
template <typename Wrapper> struct InterpretedNodeFactory
{
    template <typename T> static NodeBase* create (DspNetwork* n, juce::ValueTree d)
    {
        return createInterpretedNode<Wrapper, T> (n, d);
    }
};

//==============================================================================
/** A node type without modulation output. */
class InterpretedNode : public WrapperNode,
                        public InterpretedNodeBase<bypass::simple<OpaqueNode>>,
                        public InterpretedNodeFactory<InterpretedNode>
{
public:
    InterpretedNode (DspNetwork* network, juce::ValueTree data);
    ~InterpretedNode() override;

    void process (ProcessDataDyn& data) override
    {
        if (!obj.bypassed.load (std::memory_order_relaxed))
            obj.obj.process (data);
    }

    void prepare (PrepareSpecs specs) override;

    void processFrame (FrameView& data) override
    {
        if (!obj.bypassed.load (std::memory_order_relaxed))
            obj.obj.processFrame (data);
    }

    void processMonoFrame (MonoFrame& data) override
    {
        if (!obj.bypassed.load (std::memory_order_relaxed))
            obj.obj.processMonoFrame (data);
    }

    void processStereoFrame (StereoFrame& data) override
    {
        if (!obj.bypassed.load (std::memory_order_relaxed))
            obj.obj.processStereoFrame (data);
    }

    void connectToRuntimeTarget (bool shouldConnect) override;
    bool isProcessingVezuEvent() const override { return obj.obj.isProcessingVezuEvent; }
    void handleVezuEvent (vezu::VezuEvent& e) override { obj.obj.handleVezuEvent (e); }

    void reset() override
    {
        if (!obj.bypassed.load (std::memory_order_relaxed))
            obj.obj.reset();
    }

    juce::String getNodeDescription() const override { return obj.obj.description; }
    ParameterDataList createInternalParameterList() override;
    void setBypassed (bool shouldBeBypassed) override;
    bool isPolyphonic() const override { return obj.obj.isPoly; }
    void* getWrappedObject() const override { return getObjectForEditors(); }

    JUCE_DECLARE_NON_COPYABLE (InterpretedNode)
};

//==============================================================================
using ModWrapper = bypass::simple<wrap::mod<parameter::dynamic_base_holder, OpaqueNode>>;

/** A node type with a modulation output. */
class InterpretedModNode : public ModulationSourceNode,
                           public InterpretedNodeBase<ModWrapper>,
                           public InterpretedNodeFactory<InterpretedModNode>
{
public:
    InterpretedModNode (DspNetwork* network, juce::ValueTree data);
    ~InterpretedModNode() override;

    void process (ProcessDataDyn& data) override
    {
        if (!obj.bypassed.load (std::memory_order_relaxed))
        {
            getOpaqueNode().process (data);
            checkModulation();
        }
    }

    void prepare (PrepareSpecs specs) override;

    void processFrame (FrameView& data) override
    {
        if (!obj.bypassed.load (std::memory_order_relaxed) && (data.numChannels == 1 || data.numChannels == 2))
        {
            getOpaqueNode().processFrame (data);
            checkModulation();
        }
    }

    void processMonoFrame (MonoFrame& data) override
    {
        if (!obj.bypassed.load (std::memory_order_relaxed))
        {
            getOpaqueNode().processMonoFrame (data);
            checkModulation();
        }
    }

    void processStereoFrame (StereoFrame& data) override
    {
        if (!obj.bypassed.load (std::memory_order_relaxed))
        {
            getOpaqueNode().processStereoFrame (data);
            checkModulation();
        }
    }

    void connectToRuntimeTarget (bool shouldConnect) override;
    bool isProcessingVezuEvent() const override { return getOpaqueNode().isProcessingVezuEvent; }

    void handleVezuEvent (vezu::VezuEvent& e) override
    {
        getOpaqueNode().handleVezuEvent (e);
        checkModulation();
    }

    void reset() override
    {
        if (!obj.bypassed.load (std::memory_order_relaxed))
        {
            getOpaqueNode().reset();
            checkModulation();
        }
    }

    juce::String getNodeDescription() const override { return getOpaqueNode().description; }
    ParameterDataList createInternalParameterList() override;
    void setBypassed (bool shouldBeBypassed) override;
    bool isPolyphonic() const override { return getOpaqueNode().isPoly; }
    void* getWrappedObject() const override { return getObjectForEditors(); }
    bool isUsingNormalisedRange() const override { return getOpaqueNode().isNormalisedModulation; }
    parameter::dynamic_base_holder* getParameterHolder() override { return &obj.obj.p; }

private:
    void checkModulation() noexcept
    {
        double value = 0.0;

        if (getOpaqueNode().handleModulation (value))
            obj.obj.p.call (value);
    }

    JUCE_DECLARE_NON_COPYABLE (InterpretedModNode)
};

//==============================================================================
/** A control node type whose output is T::getParameterHolder(). */
class InterpretedCableNode : public ModulationSourceNode,
                             public InterpretedNodeBase<OpaqueNode>,
                             public InterpretedNodeFactory<InterpretedCableNode>
{
public:
    using ParameterHolderFunction = parameter::dynamic_base_holder* (*) (void* object);

    InterpretedCableNode (DspNetwork* network, juce::ValueTree data);
    ~InterpretedCableNode() override;

    /** Set before the object is built: the accessor of T's output holder. */
    template <typename T> void prepareForType (T*)
    {
        if constexpr (opaque_detail::hasParameterHolder<T>::value)
            parameterHolderFunction = [] (void* o) -> parameter::dynamic_base_holder*
            { return static_cast<T*> (o)->getParameterHolder(); };
    }

    void process (ProcessDataDyn& data) override { obj.process (data); }
    void prepare (PrepareSpecs specs) override;

    /** Control nodes compute one value per frame, whatever the channel count. */
    void processFrame (FrameView& data) override { obj.monoFrameFunc (obj.getObjectPtr(), data.data); }

    void connectToRuntimeTarget (bool shouldConnect) override;
    bool isProcessingVezuEvent() const override { return obj.isProcessingVezuEvent; }
    void handleVezuEvent (vezu::VezuEvent& e) override { obj.handleVezuEvent (e); }
    void reset() override {}
    juce::String getNodeDescription() const override { return obj.description; }
    ParameterDataList createInternalParameterList() override;
    bool isPolyphonic() const override { return obj.isPoly; }
    void* getWrappedObject() const override { return getObjectForEditors(); }
    bool isUsingNormalisedRange() const override { return obj.isNormalisedModulation; }

    parameter::dynamic_base_holder* getParameterHolder() override
    {
        return parameterHolderFunction != nullptr ? parameterHolderFunction (getWrappedObject()) : nullptr;
    }

    // The wrappers' own description names it so; the node library's summary, parameterOutputAccessor.
    ParameterHolderFunction parameterHolderFunction = nullptr;

    JUCE_DECLARE_NON_COPYABLE (InterpretedCableNode)
};

} // namespace radedodade
