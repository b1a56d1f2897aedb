// The container core: the part every container node adds beside NodeBase, the two kinds of
// container (serial children one after another, parallel children on the same input), the
// processor that walks a serial container's children, and the macro parameter through which a
// container parameter drives the parameters and bypass states connected to it.
//
// A container follows its "Nodes" tree: additions, removals and moves change its child list
// under the network holder's write lock, so the audio thread (which only tries the read side)
// never walks a half-changed list. A container that was prepared prepares again after every
// change, so a child added to a running network is prepared before it processes.

#pragma once

#include "radedodade/core/ConnectionSourceManager.h"
#include "radedodade/core/NodeBase.h"
#include "radedodade/core/NodeProperty.h"
#include "radedodade/core/ParameterData.h"
#include "runtime/scripting/AssignableObject.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace radedodade
{

class ModulationSourceNode;

class NodeContainer : public vezu::AssignableObject
{
public:
    class MacroParameter;

    /** The network holder's write lock while the network runs. Before its first prepare nothing
        processes, so a change takes no lock; a change of a child list marks the lock's write as
        pending instead, until it ends. Message or scripting thread, never the audio thread. */
    struct ScopedNetworkWriteLock
    {
        explicit ScopedNetworkWriteLock (DspNetwork* network, bool markPendingBeforeInitialisation = false);
        ~ScopedNetworkWriteLock();

        std::optional<vezu::SimpleReadWriteLock::ScopedWriteLock> sl;

        // The lock this change marked (not one an outer change had marked already).
        vezu::SimpleReadWriteLock* marked = nullptr;
    };

    /** The channel tables of the containers have this many entries. */
    static constexpr int maxChannels = 16;

    NodeContainer();
    ~NodeContainer() override;

    /** The node that is this container. */
    virtual NodeBase* asNode() = 0;
    const NodeBase* asNode() const { return const_cast<NodeContainer*> (this)->asNode(); }

    //==============================================================================
    // Scripts: container[i] is a child; assigning a node moves it here, anything else removes
    // the child at that position. Message or scripting thread.

    void assignByIndex (int index, const juce::var& newValue) override;
    juce::var getByIndex (int index) const override;
    int getIndexForKey (const juce::var& key) const override;

    //==============================================================================
    // The containers' own description holds for these three: "branch", "clone", "repitch",
    // "dynamic_blocksize" and the oversampling types have fixed parameters, and the rate and
    // block size for children are named so. The description of how the core registers the
    // containers lists only "branch" and "dynamic_blocksize" and calls the other two
    // getBlockSizeForChildNodes and getSampleRateForChildNodes.

    /** Types with fixed parameters build them from the node's createInternalParameterList and
        have no macro parameters. */
    virtual bool hasFixedParameters() const { return false; }

    virtual int getBlockSizeForChildren() const { return originalBlockSize; }
    virtual double getSampleRateForChildren() const { return originalSampleRate; }

    //==============================================================================
    // The component left of the container's parameters in the graph editor: the macro toolbar,
    // or what a container type shows in its place. Those components belong to the editor, which
    // lies above this layer, so the editor installs the factories the types create them with.

    using ToolbarFactory = std::function<std::unique_ptr<juce::Component> (NodeContainer&)>;

    /** The macro toolbar; installed by the graph editor. */
    static ToolbarFactory macroToolbarFactory;

    /** The width of the macro toolbar. */
    static constexpr int macroToolbarWidth = 32;

    /** Message thread: a new toolbar, or null while no editor installed its factory. */
    virtual std::unique_ptr<juce::Component> createMacroToolbar();

    /** The width of what createMacroToolbar makes; the graph box counts it in its width. */
    virtual int getMacroToolbarWidth() const { return macroToolbarWidth; }

    /** The clone container answers true (its children may have no parameters of their own). */
    virtual bool isCloneContainer() const { return false; }

    /** Whether the graph shows child i; the clone container hides clones it is told to. */
    virtual bool isChildDisplayed (int /*index*/) const { return true; }

    /** Whether MIDI reaches this container: its parent container's answer, at the top the
        network's flag. */
    virtual bool isMidiForwarded() const;

    /** After the child list changed (message or scripting thread, under the write lock). */
    virtual void childrenChanged() {}

    /** Prepares the node again with what it was last prepared with (its current channel count)
        and runs the network's pending post-initialisation functions; nothing before the first
        prepare. An error is stored for the node. Under the write lock; not the audio thread. */
    void prepareAgain();

    //==============================================================================
    /** The children in processing order. */
    const NodeBase::List& getChildNodes() const noexcept { return nodes; }
    int getNumChildren() const noexcept { return nodes.size(); }

    /** Each child, directly followed by the children of that child when it is a container. */
    juce::Array<juce::WeakReference<NodeBase>> getChildNodesRecursive() const;

    /** The node's "Nodes" tree, created when missing. */
    juce::ValueTree getNodeTree();

    bool isLockedContainer() const;

    /** The first child whose factory path holds "locked_mod", when it is a modulation source;
        null otherwise (also when a later such child is one). The container's own description
        names it so; the graph editor's summary calls it getLockedModulationSource. */
    ModulationSourceNode* getLockedModNode() const;

    //==============================================================================
    /** Stores the specs, hands the children the rate and block size for children and prepares
        and resets each one; an error of a child is stored for that child and the others go on.
        Throws ChannelMismatch for more channels than the tables hold. */
    void prepareContainer (PrepareSpecs& specs);
    void resetChildren();

    /** Throws ChannelMismatch (expected 16, actual the count) beyond the 16-entry tables. */
    static void checkChannelLimit (const PrepareSpecs& specs);

    /** The container, then each child's walk, until f answers true. */
    bool forEachInContainer (const std::function<bool (juce::WeakReference<NodeBase>)>& f);

    /** Adds a connection from the macro parameter of that name to the target; undefined when
        the container has no macro parameter of that name. */
    juce::var addMacroConnection (const juce::var& sourceName, Parameter* target);

    /** The box of an unlocked container in the graph: its header (with the parameter area when
        shown) over its children, stacked or side by side. Also the box of a locked one that the
        graph shows as its root. */
    juce::Rectangle<int> getContainerPositionInCanvas (juce::Point<int> topLeft, bool vertical) const;

protected:
    /** Attaches the "Nodes" listener (which takes the existing children in at once) and, for
        types without fixed parameters, the "Parameters" listener; types with fixed parameters
        get them built. Called by each type's constructor once its members exist. */
    void initListeners();

    /** Stores what a prepare got, for the children and for preparing again after a change. */
    void storeSpecs (const PrepareSpecs& specs) noexcept;

    NodeBase::List nodes;

    double originalSampleRate = 0.0;
    int originalBlockSize = 0;
    PolyHandler* voiceIndex = nullptr;

private:
    class NodeTreeListener;

    void nodeAddedOrRemoved (juce::ValueTree child, bool wasAdded);
    void nodesReordered();
    void parameterAddedOrRemoved (juce::ValueTree child, bool wasAdded);
    void createInternalParameters();
    void updateAfterChildChange();
    void prepareWithStoredSpecs();

    std::unique_ptr<NodeTreeListener> nodeListener;
    vezu::valuetree::ChildListener parameterListener;

    JUCE_DECLARE_WEAK_REFERENCEABLE (NodeContainer)
};

/** A container whose children run one after another on the same signal. */
class SerialNode : public NodeBase, public NodeContainer
{
public:
    /** Walks the children of a container in order and hands every call to every child: each
        child decides what its own bypass means (an interpreted node still takes events while
        bypassed, a cable node always processes). Audio thread; no allocation, no lock. */
    struct DynamicSerialProcessor
    {
        void initialise (NodeContainer* c) noexcept { parent = c; }

        /** The children from first on. */
        void process (ProcessDataDyn& d, int first = 0) const;
        void processChild (int i, ProcessDataDyn& d) const;

        /** Each child gets a copy of the view (same channels and data). */
        void processFrame (FrameView& f) const;

        /** One sample, or two interleaved ones, as a one- or two-channel frame for every child. */
        void processFrameMono (float* data) const;
        void processFrameStereo (float* data) const;

        /** The same event, in order: a child may change it for the children behind it. */
        void handleVezuEvent (vezu::VezuEvent& e) const;
        void reset() const;

        NodeContainer* parent = nullptr;
    };

    SerialNode (DspNetwork* network, juce::ValueTree data);
    ~SerialNode() override;

    NodeBase* asNode() override { return this; }

    /** NodeBase::prepare, then prepareContainer; the channel limit is checked first. */
    void prepare (PrepareSpecs specs) override;

    bool forEach (const std::function<bool (juce::WeakReference<NodeBase>)>& f) override;
    juce::var addModulationConnection (juce::var source, Parameter* target) override;
    juce::Rectangle<int> getExtraComponentBounds() const override;
    juce::Rectangle<int> getPositionInCanvas (juce::Point<int> topLeft) const override;
    bool laysOutChildrenHorizontally() const override { return !isVertical.getValue(); }

protected:
    NodePropertyT<bool> isVertical{ PropertyIds::IsVertical, true };
};

/** A container whose children all see the container's input. */
class ParallelNode : public NodeBase, public NodeContainer
{
public:
    ParallelNode (DspNetwork* network, juce::ValueTree data);
    ~ParallelNode() override;

    NodeBase* asNode() override { return this; }

    void prepare (PrepareSpecs specs) override;
    bool forEach (const std::function<bool (juce::WeakReference<NodeBase>)>& f) override;
    juce::var addModulationConnection (juce::var source, Parameter* target) override;
    juce::Rectangle<int> getPositionInCanvas (juce::Point<int> topLeft) const override;
    bool laysOutChildrenHorizontally() const override { return true; }
};

/** A container parameter: its value, in its own range, goes through a holder to the targets of
    the records in its "Connections" child, scaled into each target's range. The chain is built
    again when a record or the parameter's own range changes; the holder hands a new chain the
    current value at once. */
class NodeContainer::MacroParameter : public Parameter, public ConnectionSourceManager
{
public:
    MacroParameter (NodeBase* parentNode, const juce::ValueTree& data);
    ~MacroParameter() override;

    /** The parameter tree's "Connections" child; a missing one is appended, empty (with the
        network's undo manager). */
    juce::ValueTree getConnectionTree();

    /** Builds the chain from the records and hands it to the holder. The connection manager's
        own description names this rebuildConnections; the container parameter's description
        calls it rebuildCallback. The manager is the network core's, so its name holds. */
    void rebuildConnections() override;

    parameter::dynamic_base_holder* getHolder() const noexcept { return holder.get(); }

    /** The edit mode of the knob showing this parameter, kept here so that a rebuilt knob
        comes back in it. Message thread. */
    bool editEnabled = false;

private:
    static juce::ValueTree getOrCreateConnectionTree (juce::ValueTree data, NodeBase* node);

    parameter::dynamic_base_holder::Ptr holder;
    vezu::valuetree::PropertyListener ownRangeListener;
};

} // namespace radedodade
