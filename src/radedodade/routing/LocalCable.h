// "routing.local_cable" and "routing.local_cable_unscaled": control nodes without audio that
// share one value between every local cable of a network with the same "LocalId". Setting the
// "Value" of one reaches the others at once, and each sends it to its own modulation targets
// (the unscaled one without range normalisation).
//
// The network's Manager numbers the ids in the order the cables registered, keeps the last
// value of every id, colours the nodes by id and keeps the "Value" range of all cables of an id
// equal. Registration, removal and id changes rebuild the numbering and refresh every cable.

#pragma once

#include "radedodade/core/DynamicParameter.h"
#include "radedodade/core/NodeProperty.h"
#include "radedodade/core/OpaqueNode.h"
#include "radedodade/core/PerVoiceData.h"
#include "runtime/threading/SimpleReadWriteLock.h"
#include "runtime/updaters/LambdaBroadcaster.h"
#include "runtime/valuetree/ValueTreeListeners.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace vezu
{
class PooledUIUpdater;
}

namespace radedodade
{

class DspNetwork;

namespace routing
{

class local_cable_base : public mothernode
{
public:
    class Manager;

    /** The graph editor's inline editor (ui/radedodade/LocalCableEditor.h). */
    class editor;

    /** Builds that editor for a cable object; the interface layer sets it. */
    using EditorFactory = juce::Component* (*) (local_cable_base* object, vezu::PooledUIUpdater* updater);
    static EditorFactory editorFactory;

    static juce::Component* createEditor (local_cable_base* object, vezu::PooledUIUpdater* updater)
    {
        return editorFactory != nullptr ? editorFactory (object, updater) : nullptr;
    }

    local_cable_base();
    ~local_cable_base() override;

    /** Ensures the "Value" parameter tree, binds "LocalId" and registers with the manager. */
    void initialise (NodeBase* node);

    /** Any thread: to every other cable of the id, into the manager's table, then out. */
    void setValue (double value);

    /** Message thread (the manager): new slot, colour and same-id list; the stored value goes
        to the others. */
    void refreshConnections (int newSlotIndex);

    void process (ProcessDataDyn&) noexcept {}
    void createParameters (ParameterDataList& list);

    parameter::dynamic_base_holder* getParameterHolder() noexcept { return &output; }

    juce::String getLocalId() const { return idProperty.getValue(); }
    int getSlotIndex() const noexcept { return slotIndex.load (std::memory_order_relaxed); }
    NodeBase* getNode() const { return node.get(); }
    juce::ReferenceCountedObjectPtr<Manager> getManager() const;

    /** The other cables of the id as the last refresh found them. */
    juce::Array<juce::WeakReference<NodeBase>> getConnectedNodes() const;

    /** The node colour of an id: 0 for an empty id. */
    static juce::uint32 getColourForId (const juce::String& id);

    NodePropertyT<juce::String>& getIdProperty() noexcept { return idProperty; }

private:
    std::atomic<int> slotIndex{ -1 };
    NodePropertyT<juce::String> idProperty;
    juce::WeakReference<NodeBase> node;
    juce::WeakReference<DspNetwork> network;
    mutable vezu::SimpleReadWriteLock listLock;
    juce::Array<juce::WeakReference<NodeBase>> sameIdList;
    std::atomic<bool> sending{ false };
    parameter::dynamic_base_holder output;

    // Held so that sending (on any thread) never looks the manager up.
    juce::ReferenceCountedObjectPtr<Manager> manager;
};

class local_cable_base::Manager : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Manager>;

    explicit Manager (DspNetwork& network);
    ~Manager() override;

    /** Message thread. Each rebuilds the numbering and refreshes every cable. */
    void registerCable (local_cable_base* c);
    void deregisterCable (local_cable_base* c);
    void rebuildSlots (const juce::String& id);

    /** The distinct non-empty ids, in registration order. */
    juce::StringArray getIds() const;

    /** Any thread: the stored value of a slot (0 for one without a value). */
    double getValue (int slot) const noexcept;

    /** Any thread: nothing for a slot the table has not grown to yet. */
    void storeValue (int slot, double value) noexcept;

    /** Every "LocalId" value in the tree, once each, in natural order, blank ones left out. */
    static juce::StringArray getAllIds (const juce::ValueTree& networkTree);

    /** The "Node" trees that hold a "LocalId" property of that id, in tree order. */
    static juce::Array<juce::ValueTree> findTreesWithId (const juce::ValueTree& root, const juce::String& id);

    /** The nodes of those trees, leaving out one tree. */
    static juce::Array<juce::WeakReference<NodeBase>>
    collectNodesWithId (DspNetwork* network, const juce::ValueTree& leaveOut, const juce::String& id);

    juce::UndoManager* getUndoManager() const noexcept { return undoManager; }

    /** The slot whose value changed last. */
    vezu::LambdaBroadcaster<int> slotBroadcaster;

private:
    struct Item;

    // Grown by chunks rather than held at 64 values: past a fixed table, the values of the later
    // ids would not be kept, and a cable added with such an id would start from 0 while the
    // other cables of its id hold another value.
    static constexpr int chunkSize = 64;
    static constexpr int maxChunks = 1024;
    using Chunk = std::array<std::atomic<double>, chunkSize>;

    /** Message thread: room for n slots, published to other threads at once. */
    void growTable (int n);

    void onRangeChange (Item& item, const juce::Identifier& id, const juce::var& value);

    juce::StringArray ids;
    juce::CriticalSection lock;
    juce::OwnedArray<Item> items;
    juce::UndoManager* undoManager = nullptr;

    // The value table grows by whole chunks that never move, so the audio thread may store
    // into it while an id is added.
    std::vector<std::unique_ptr<Chunk>> ownedChunks;
    std::array<std::atomic<Chunk*>, maxChunks> chunks{};
};

/** Sends its value normalised: its targets scale it into their ranges. */
class local_cable : public local_cable_base
{
public:
    static constexpr int NumVoices = 1;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "local cable, value normalised"; }

    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater)
    {
        return createEditor (static_cast<local_cable*> (object), updater);
    }

    bool isNormalisedModulation() const noexcept { return true; }
};

/** Sends its value as it is. */
class local_cable_unscaled : public local_cable_base
{
public:
    static constexpr int NumVoices = 1;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "local cable, value not normalised"; }

    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater)
    {
        return createEditor (static_cast<local_cable_unscaled*> (object), updater);
    }

    local_cable_unscaled();
    bool isNormalisedModulation() const noexcept { return false; }
};

} // namespace routing
} // namespace radedodade
