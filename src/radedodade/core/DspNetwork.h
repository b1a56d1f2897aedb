// One DSP node network: its description tree, the nodes built from it, its error list, the
// settings nodes read, and its audio entry.
//
// The description is the state: the network writes its defaults into it, builds the root node
// from its first child (children before parents) through the node factories of every
// registered family, and keeps its node list in tree order while the tree changes. A network
// belongs to a host module (a DspNetwork::Holder) whose one read-write lock separates the
// audio thread from preparation: the audio thread only tries the lock and skips the block when
// it cannot have it, or when the network is uninitialised or holds an error.

#pragma once

#include "control/ControlledObject.h"
#include "processors/modulators/ExtraModulatorRuntimeTargetSource.h"
#include "radedodade/containers/DeferredRebuild.h"
#include "radedodade/core/ModulationProperties.h"
#include "radedodade/core/NetworkErrorHandler.h"
#include "radedodade/core/NodeBase.h"
#include "radedodade/core/NodeFactory.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PolyHandler.h"
#include "runtime/scripting/AssignableObject.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "runtime/scripting/ScriptParameterHandler.h"
#include "runtime/valuetree/ValueTreeListeners.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>

namespace vezu
{
class JavascriptProcessor;
class MainController;
} // namespace vezu

namespace diza
{
class ExternalDataHolder;
}

namespace juce
{
class ModifierKeys;
}

namespace radedodade
{

namespace routing
{
class GlobalRoutingManager;
}

class DspNetwork : public vezu::ConstScriptingObject,
                   private juce::Timer,
                   public vezu::AssignableObject,
                   public vezu::ControlledObject,
                   public NodeBase::Holder
{
public:
    class Holder;
    class NetworkParameterHandler;
    class Selection;
    class SelectionUpdater;
    class FaustManager;
    class SendCutMonitor;

    /** The graph editor's components: told of every change of the node selection, on the
        message thread. The network holds them weakly. */
    class SelectionListener
    {
    public:
        virtual ~SelectionListener();
        virtual void selectionChanged (const juce::Array<juce::WeakReference<NodeBase>>& selection) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (SelectionListener)
    };

    using Ptr = juce::ReferenceCountedObjectPtr<DspNetwork>;

    /** Root parameters as host parameters: count, id, and value by index. */
    class NetworkParameterHandler : public vezu::ScriptParameterHandler
    {
    public:
        explicit NetworkParameterHandler (DspNetwork& n) : network (&n) {}

        juce::Identifier getParameterId (int index) const override;
        int getParameterIndexForId (const juce::Identifier& id) const override;
        int getNumParameters() const override;

        /** Any thread: the value goes to the parameter's target, the tree is not written. */
        void setParameter (int index, float newValue) override;
        float getParameter (int index) const override;
        std::optional<juce::Range<double>> getParameterRange (int index) const override;

    private:
        // Weak: a handler kept beyond its network answers no parameters instead of reading a
        // freed one.
        juce::WeakReference<DspNetwork> network;
    };

    /** Sets the holder new nodes are collected in for its lifetime (the network itself counts as
        none); the previous one comes back afterwards. The network's own description names it so;
        the graph editor's summary calls it ScopedNodeHolderSwitch. */
    struct ScopedCreationTarget
    {
        ScopedCreationTarget (DspNetwork& n, NodeBase::Holder* target);
        ~ScopedCreationTarget();

        DspNetwork& network;
        juce::WeakReference<NodeBase::Holder> previous;
    };

    /** An id change, as collected by cloneValueTreeWithNewIds. */
    struct IdChange
    {
        juce::String oldId, newId;
    };

    /** parent may be null (tests, previews): then there is no script owner and the network uses
        a lock of its own. Message or scripting thread. */
    DspNetwork (juce::ValueTree data, Holder* parent = nullptr, bool polyphonic = false);
    ~DspNetwork() override;

    juce::Identifier getObjectTypeName() const override { return "DspNetwork"; }

    /** The debugger shows the network by its id (empty without a description). */
    juce::String getDebugValue() const override
    {
        return data.isValid() ? data[PropertyIds::ID].toString() : juce::String();
    }
    juce::String getDebugDataType() const override { return "DspNetwork"; }

    //==============================================================================
    juce::ValueTree getValueTree() const { return data; }
    juce::String getId() const { return data[PropertyIds::ID].toString(); }
    bool isPolyphonic() const noexcept { return polyphonic; }

    /** Whether MIDI reaches the network: a polyphonic network's voices are driven by it. */
    bool isForwardingMidi() const noexcept { return forwardsMidi; }
    PolyHandler* getPolyHandler() noexcept { return &polyHandler; }
    const PrepareSpecs& getCurrentSpecs() const noexcept { return currentSpecs; }
    double getPreparedSampleRate() const noexcept { return preparedSampleRate; }
    double getOriginalSampleRate() const noexcept { return preparedSampleRate; }
    bool isInitialised() const noexcept { return initialised.load (std::memory_order_acquire); }
    NetworkErrorHandler& getErrorHandler() noexcept { return errorHandler; }
    NetworkErrorHandler& getExceptionHandler() noexcept { return errorHandler; }
    Holder* getParentHolder() const;

    /** The holder's tables, slider packs, audio files, filters and display buffers: the parent
        seen as their owner when it is one (taken at construction), else null. */
    diza::ExternalDataHolder* getExternalDataHolder() const;

    /** True once the holder the network was built with is gone; never for a network built
        without one. */
    bool isParentHolderGone() const { return builtWithHolder && getParentHolder() == nullptr; }
    NodeBase* getRootNode() const noexcept { return root.get(); }
    NetworkParameterHandler& getParameterHandler() noexcept { return parameterHandler; }
    diza::Types::DllBoundaryTempoSyncer& getTempoSyncer() noexcept { return tempoSyncer; }

    /** The factories in the order they are asked for a node. */
    const juce::Array<juce::WeakReference<NodeFactory>>& getFactoryList() const noexcept { return factoryList; }

    /** Every "<family>.<name>" the families offer, in family and registration order. */
    juce::StringArray listAllNodePaths() const;

    /** Null while undo is disabled (networks are built so), and while an undo or redo runs
        unless returnIfPending. */
    juce::UndoManager* getUndoManager (bool returnIfPending = false);
    void setEnableUndoManager (bool shouldBeEnabled);
    void setUndoEnabled (bool shouldBeEnabled) { setEnableUndoManager (shouldBeEnabled); }

    bool isForwardingControlsToParameters() const noexcept { return forwardControls; }
    void setForwardControlsToParameters (bool shouldForward) noexcept { forwardControls = shouldForward; }

    /** The graph editor draws the signal levels through its containers while this is on. */
    bool isSignalDisplayEnabled() const noexcept { return signalDisplay.load (std::memory_order_relaxed); }
    void setSignalDisplayEnabled (bool shouldBeEnabled) noexcept
    {
        signalDisplay.store (shouldBeEnabled, std::memory_order_relaxed);
    }

    /** The editor's CPU profiling switch: node headers show their load while it is on. */
    bool isCpuProfilingEnabled() const noexcept { return cpuProfiling.load (std::memory_order_relaxed); }
    void setCpuProfilingEnabled (bool shouldProfile) noexcept
    {
        cpuProfiling.store (shouldProfile, std::memory_order_relaxed);
    }

    /** True while the holder it belongs to refers back to it as its active network: the one its
        module runs, so the one an editor debugs live. False without a holder. */
    bool isBeingDebugged() const;

    bool hasTail() const { return hasTailValue.get(); }
    /** The network's own query, as its holder's description names it; the effect modules that
        answer with it name theirs isSuspendableOnSilence, as the effect base does. */
    bool isSuspendedOnSilence() const { return suspendOnSilenceValue.get(); }

    /** The holder nodes are being created for (a preview, for example) while it lives, else
        this network. */
    NodeBase::Holder* getCurrentHolder() noexcept;
    void setCurrentHolder (NodeBase::Holder* h) noexcept { currentHolder = h; }

    /** The thread that is setting parameter values now, so per-voice data addresses every voice. */
    juce::Thread::ThreadID getParameterThread() const noexcept { return polyHandler.parameterThread.load(); }
    void setParameterThread (juce::Thread::ThreadID t) noexcept { polyHandler.parameterThread.store (t); }

    /** Marks the calling thread as the one setting values for its lifetime and puts the previous
        marker back afterwards, also when a target throws; nested ones restore in reverse order. */
    struct ScopedParameterThread
    {
        explicit ScopedParameterThread (DspNetwork* n) noexcept
            : network (n),
              previous (n != nullptr ? n->polyHandler.parameterThread.exchange (juce::Thread::getCurrentThreadId())
                                     : nullptr)
        {
        }

        ~ScopedParameterThread()
        {
            if (network != nullptr)
                network->polyHandler.parameterThread.store (previous);
        }

        DspNetwork* network;
        juce::Thread::ThreadID previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedParameterThread)
    };

    //==============================================================================
    // Selection of the graph editor (message thread; DspNetworkSelection.h).

    /** The selected nodes; every change sends an asynchronous change message. */
    Selection& getSelection() noexcept { return *selection; }

    /** A listener is added once however often it is added; removing one that is not there
        changes nothing. Nothing while the network has no updater (it is being destroyed). */
    void addSelectionListener (SelectionListener* l);
    void removeSelectionListener (SelectionListener* l);
    bool isSelected (NodeBase* node) const;

    /** A click on the node with these modifiers (shift adds, command toggles, none selects only
        this node; a node whose container is selected stays as it is with any modifier, and a
        click on the only selected node clears the selection). Message thread. */
    void addToSelection (NodeBase* node, const juce::ModifierKeys& mods);

    /** Removes the node from the selection. Message thread. */
    void deselect (NodeBase* node);

    /** The hook for compiling DSP source files (DspNetworkFaustManager.h). */
    FaustManager& getFaustManager() noexcept { return *faustManager; }

    //==============================================================================
    // Post-initialisation: work that waits until something else exists.

    /** A radedodade::Error the function throws becomes an error of owner (of the root node
        when there is none) and keeps the function queued. */
    void addPostInitFunction (std::function<bool()> f, NodeBase* owner = nullptr)
    {
        const juce::ScopedLock sl (postInitLock);
        postInitFunctions.add ({ std::move (f), owner });
    }

    /** Runs the queue from the front; functions that answer true leave it. The thread of a
        host that builds or restores an instance and the message thread (a deferred rebuild of
        a container) may run it at once: each run takes the functions queued when it starts, so
        no function runs on two threads together, and those that wait go back to the front. */
    void runPostInitFunctions();
    int getNumPendingPostInitFunctions() const
    {
        const juce::ScopedLock sl (postInitLock);
        return postInitFunctions.size();
    }

    /** The main controller's global routing manager once it exists: a queued post-init function
        links it at the first run after the manager is made. Null until then. */
    routing::GlobalRoutingManager* getGlobalRoutingLink() const noexcept { return globalRoutingLink.get(); }

    //==============================================================================
    // Objects the nodes of this network share (the local cable manager, for example): one per
    // type T, a juce::ReferenceCountedObject built from the network on first use, kept until
    // the network's nodes are gone. Message or scripting thread.

    template <class T> juce::ReferenceCountedObjectPtr<T> getSharedObject()
    {
        for (auto* o : sharedObjects)
            if (auto* t = dynamic_cast<T*> (o))
                return t;

        juce::ReferenceCountedObjectPtr<T> t (new T (*this));
        sharedObjects.add (t.get());
        return t;
    }

    //==============================================================================
    // Node creation and lookup (message or scripting thread; no network lock).

    /** The node for the tree: the existing one with its id unless forceCreation, else a new one
        built children first. Null when no factory knows the tree's "FactoryPath"; then the
        console and the error list say so. */
    NodeBase* buildNodeFromTree (bool createPolyIfAvailable, juce::ValueTree tree, bool forceCreation);

    /** The node for a node object, a node id or the network id; void when there is none. */
    juce::var get (juce::var key);
    NodeBase* getNodeWithId (const juce::String& id);

    /** Sets "Value" of every parameter an object's key names as "<node id>.<parameter id>" and
        puts it in the parameter list; keys that name no such parameter, and arguments that are
        no object, are skipped. */
    void setParameterDataFromJSON (const juce::var& data);

    /** The node whose tree is this very tree (not an equal copy). Builds one only when
        createIfMissing and a creation target is active. */
    NodeBase* getNodeForValueTree (const juce::ValueTree& tree, bool createIfMissing = false);

    /** wanted when no node uses it, else wanted with the next free number at its end. */
    juce::String getNonExistentId (const juce::String& wanted, juce::StringArray& usedIds);

    bool isInSignalPath (NodeBase* node) const;

    /** The nodes of the node list, in its order, that are in the signal path and of kind T
        (NodeBase for all of them). */
    template <class T> juce::Array<juce::WeakReference<NodeBase>> getListOfNodesWithType() const
    {
        juce::Array<juce::WeakReference<NodeBase>> list;

        for (auto* n : nodes)
            if (isInSignalPath (n) && dynamic_cast<T*> (n) != nullptr)
                list.add (n);

        return list;
    }

    /** The parameters marked as members of the parameter list, of the nodes in the signal path
        in node-list order, each node's in their order. */
    juce::Array<juce::WeakReference<Parameter>> getParameterList() const;

    bool deleteIfUnused (const juce::String& id);
    void clear (bool removeNodesFromSignalChain, bool removeDetachedNodes);

    /** A deep copy whose nodes that clash with this network's get fresh ids. The network's own
        description names it so; the graph editor's summary calls it createUniqueIdsForPaste. */
    juce::ValueTree cloneValueTreeWithNewIds (const juce::ValueTree& tree, juce::Array<IdChange>& changes,
                                              bool renameReferences);
    static void updateIdsInValueTree (juce::ValueTree tree, const juce::String& oldId, const juce::String& newId);

    //==============================================================================
    // The script face (scripting thread, or the thread that runs a script callback).

    /** Throws "Parent of DSP Network is deleted" when the holder the network was built for is gone. */
    void checkValid() const;

    /** The node with the id whatever its path, else a new node of the path, in the node list but
        in no container; an empty id becomes the node name after the path's first point, made
        unique. Void when no factory knows the path. */
    juce::var create (const juce::String& path, const juce::String& id);

    /** create, then the node is appended to the parent (a node, a node id or this network). */
    juce::var createAndAdd (const juce::String& path, const juce::String& id, const juce::var& parent);

    /** createAndAdd from an object's "FactoryPath" and "ID", then the same for each element of
        its "Nodes" under the new node. False for no object; void when a node (or a child) cannot
        be built (the ones built before stay). */
    juce::var createFromJSON (const juce::var& data, const juce::var& parent);

    /** Processes the script buffers of the array (other elements are skipped) as channels, in
        pieces of the prepared block size, under one try of the read lock. At most 16 channels and
        at most the prepared channel count are processed. Throws "Buffer mismatch" before anything
        is processed when the lengths differ. */
    void processScriptBuffers (const juce::var& buffers);

    /** Undoes the last transaction; false while undo is disabled or when there was none. */
    bool undo();

    /** Scripts read network[key]: a node id or a position in the node list. Writing throws. */
    void assignByIndex (int index, const juce::var& newValue) override;
    juce::var getByIndex (int index) const override;
    int getIndexForKey (const juce::var& key) const override;

    //==============================================================================
    // Queries of the graph editor and the routing nodes (read-only, no lock).

    /** The nodes of the node list with that path that are in the signal path, or all of them
        when includeUnused. */
    juce::Array<juce::WeakReference<NodeBase>> findNodesWithPath (const NamespacedIdentifier& path,
                                                                  bool includeUnused) const;

    /** The nodes of the node list whose tree has no parent, and their ids. The network's own
        description names the second getUnusedNodeIds; the graph editor's summary calls it
        getListOfUnusedNodeIds. */
    juce::Array<juce::WeakReference<NodeBase>> getUnusedNodes() const;
    juce::StringArray getUnusedNodeIds() const;

    /** The ids of the nodes in the signal path, in node-list order. */
    juce::StringArray getUsedNodeIds() const;

    /** The ids of the factories that offer at least one monophonic node type. The network's own
        description names it so; the graph editor's summary calls it getFactoryIdList. */
    juce::StringArray getFactoryIds() const;

    /** "<family>.<name>" of every monophonic node type; each factory is bound to this network first.
        The network's own description names it so; the graph editor's summary calls it
        getListOfAllAvailableModuleIds. */
    juce::StringArray getAllFactoryPaths();

    /** The id of the root's child at the index (below the root's child count). */
    juce::Identifier getRootChildId (int index) const;

    //==============================================================================
    // Audio entry.

    /** Prepares the root node; an initialised network is prepared under the holder's write lock.
        Whatever preparation throws becomes an error of the root node. */
    void prepareToPlay (double sampleRate, double blockSize);

    /** Prepares again with the specs of the last preparation; nothing before the first one. */
    void prepareAgain();

    /** Counts a preparation of the network or of one of its containers (under the write lock):
        what the nodes held is gone, so a holder can fade across the step instead of playing it. */
    void countPreparation() noexcept { numPreparations.fetch_add (1, std::memory_order_release); }

    /** Any thread, the audio thread included. */
    int getNumPreparations() const noexcept { return numPreparations.load (std::memory_order_acquire); }

    /** What the rebuilds of the network's nodes count into that wait for the message thread:
        the holder's, or the network's own without one. */
    DeferredRebuild::PendingCount* getPendingRebuilds() const noexcept { return pendingRebuilds.get(); }

    /** Audio thread. Processes only an initialised network without errors, and only when the
        holder's lock can be had at once (or this thread is its writer); else the block stays.
        False when the lock was held by a writer: the caller fades (the block is its input). */
    bool process (ProcessDataDyn& data) noexcept;

    /** As process(), for a caller that holds a read lock of getNetworkLock() already (or is its
        writer's thread, or the lock is disabled): the lock is not taken a second time. */
    bool processHeld (ProcessDataDyn& data) noexcept;

    /** Resets the root node under the write lock. */
    void reset();

    /** The same for a caller that already holds the holder's lock (either side): the audio
        thread, which only ever tries its read side. */
    void resetHeld();

    /** Stores the channel count and prepares again when it changed. */
    void setNumChannels (int numChannels);

    /** Audio thread: the event goes to the root node. */
    void handleVezuEvent (vezu::VezuEvent& e);

    vezu::SimpleReadWriteLock& getNetworkLock();

    //==============================================================================
    // External modulation of root parameters by the holder's extra modulation chains.

    const modulation::ParameterProperties& getModulationProperties() const noexcept { return modulationRecord; }

    /** Audio thread: sets the root parameter a modulation slot drives from a 0 ... 1 value, in the
        parameter's range. Nothing for a slot without a parameter. */
    void setModulatedParameter (int slot, float normalisedValue) noexcept;

    /** The block size nodes get for a host block size: at most the modulation block size while
        a modulated root parameter is connected. */
    int getModulatedBlockSize (int hostBlockSize) const noexcept;

private:
    class DescriptionListener;
    struct ExternalModulation;

    void timerCallback() override;
    void registerScriptMethods();
    void checkRootId (const juce::var& rootId);
    void sortNodeList();
    /** A root no factory knows: the network has nothing to run, and the error says why. */
    void reportBuildError (const juce::String& text);
    /** A child no factory knows: the user is told on the message thread (elsewhere it is
        dropped); its container is built without it and the network goes on. */
    void showChildBuildError (const juce::String& text);
    /** Runs f; whatever it throws becomes an error of the node. True when nothing was thrown. */
    bool catchPrepareErrors (NodeBase* node, const std::function<void()>& f);

    // What a change of the external-modulation settings asks for: the whole record (connections,
    // modes, ranges, the holder's source told) or only the block size.
    enum ModulationChange
    {
        modulationRefresh = 1,
        modulationBlockSize = 2
    };

    void refreshModulation() { applyModulationChange (modulationRefresh); }
    void updateModulationBlockSize() { applyModulationChange (modulationBlockSize); }

    /** Under a write section that is only tried: while the audio thread is inside a block, the
        change is owed and made on the message thread once a try succeeds. */
    void applyModulationChange (int changes);
    void reprepareForModulation();
    vezu::ModulatorChain::ExtraModulatorRuntimeTargetSource::ParameterInitData getParameterInitData (int index);

    // Node constructors write the shared registry; it lives at least as long as the network.
    NodePropertyRegistry::Holder propertyRegistry;

    // The script DSP libraries and every library opened stay loaded while the network lives, as
    // a library loader held for its processor keeps them (the loader's type is an upper layer's).
    vezu::SharedDspFactoryRegistry::Ptr libraryRegistry;

    juce::ValueTree data;
    bool polyphonic;
    bool forwardsMidi = polyphonic;

    // Ahead of the parameter handler, which takes a weak reference to the network when it is
    // built: a master built after it would drop that reference.
    JUCE_DECLARE_WEAK_REFERENCEABLE (DspNetwork)

    NetworkParameterHandler parameterHandler{ *this };
    juce::String networkId;
    vezu::valuetree::PropertyListener rootIdListener;
    struct PostInitFunction
    {
        std::function<bool()> f;
        juce::WeakReference<NodeBase> owner;
    };

    juce::Array<PostInitFunction> postInitFunctions;
    juce::CriticalSection postInitLock; // held only to take or give back functions, never around one
    juce::ReferenceCountedObjectPtr<routing::GlobalRoutingManager> globalRoutingLink;
    juce::ReferenceCountedArray<juce::ReferenceCountedObject> sharedObjects;
    PrepareSpecs currentSpecs;
    double preparedSampleRate = 0.0;
    int hostBlockSize = 0;
    NetworkErrorHandler errorHandler;
    bool undoEnabled = false;
    bool forwardControls = true;
    std::atomic<bool> signalDisplay{ false }; // read by the nodes on the audio thread
    std::atomic<bool> cpuProfiling{ false };
    juce::UndoManager undoManager{ 30000, 30 };
    juce::CachedValue<bool> hasTailValue, suspendOnSilenceValue;
    diza::Types::DllBoundaryTempoSyncer tempoSyncer;
    bool tempoSyncerRegistered = false;
    PolyHandler polyHandler;
    std::atomic<bool> initialised{ false };
    std::atomic<int> numPreparations{ 0 };
    std::vector<std::unique_ptr<NodeFactory>> ownedFactories;
    juce::Array<juce::WeakReference<NodeFactory>> factoryList;
    juce::WeakReference<Holder> parentHolder;
    juce::WeakReference<diza::ExternalDataHolder> externalDataHolder;

    // Networks without a holder (tests, previews) guard themselves.
    vezu::SimpleReadWriteLock ownLock{ true };
    bool builtWithHolder = false;

    // The channels of "processBlock": filled there, so that the call allocates nothing.
    std::array<float*, 16> scriptChannels{};

    juce::WeakReference<NodeBase::Holder> currentHolder;

    modulation::ParameterProperties modulationRecord;
    std::array<ParameterRange, modulation::ParameterProperties::numSlots> modulationRanges;
    bool modulationDestroyed = false;
    std::atomic<int> owedModulationChanges{ 0 };
    DeferredRebuild::PendingCount::Ptr pendingRebuilds;
    std::unique_ptr<DeferredRebuild> modulationRetry;
    std::unique_ptr<DescriptionListener> descriptionListener;

    // Shared with the message thread's change messages; released there.
    juce::ReferenceCountedObjectPtr<Selection> selection;
    std::unique_ptr<SelectionUpdater> selectionUpdater;
    std::unique_ptr<FaustManager> faustManager;
    std::unique_ptr<juce::SharedResourcePointer<SendCutMonitor>> sendCutMonitor;

    friend class Holder;

    JUCE_DECLARE_NON_COPYABLE (DspNetwork)
};

} // namespace radedodade

#include "radedodade/core/DspNetworkHolder.h"
