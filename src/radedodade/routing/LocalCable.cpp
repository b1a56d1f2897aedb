/*
 * Links the cable nodes of one network that share a LocalId, so a value set on one reaches the
 * others. Each cable keeps a list of weak references to its peers and sends to them directly, then
 * stores the value in the shared Manager's table and calls its output. The Manager gives each id
 * in use a slot and rebuilds all slots when a cable registers, leaves or changes its id, after
 * which every cable refreshes its list. Values are read and written without a lock, while the slot
 * layout changes under the Manager's lock. A cable must be initialised with its node before it
 * takes part.
 */
#include "radedodade/routing/LocalCable.h"

#include "control/ModuleHost.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/Parameter.h"
#include "radedodade/core/PropertyIds.h"

namespace radedodade::routing
{

namespace
{
using ReadLock = vezu::SimpleReadWriteLock::ScopedReadLock;
using WriteLock = vezu::SimpleReadWriteLock::ScopedWriteLock;

/** Forwards the value to the "Value" target of every live node of the list. */
void sendToNodes (const juce::Array<juce::WeakReference<NodeBase>>& list, double value)
{
    // The references are weak, so a node deleted since the list was built is skipped. Parameter 0
    // is "Value", and calling its target runs setValue on the peer.
    for (auto& w : list)
    {
        auto* n = w.get();

        if (n == nullptr || n->getNumParameters() == 0)
            continue;

        if (auto* p = n->getParameterFromIndex (0))
            if (auto target = p->getDynamicParameter())
                target->call (value);
    }
}
} // namespace

//==============================================================================
juce::Identifier local_cable::getNodeTypeId()
{
    static const juce::Identifier id ("local_cable");
    return id;
}

juce::Identifier local_cable_unscaled::getNodeTypeId()
{
    static const juce::Identifier id ("local_cable_unscaled");
    return id;
}

local_cable_unscaled::local_cable_unscaled()
{
    // Once per registry: the parameter list keeps no duplicate check of its own.
    if (!NodePropertyRegistry::nodeHasProperty (getNodeTypeId(), PropertyIds::UseUnnormalisedModulation))
    {
        // This property also serves as the mark tested above, so it has to be added together with
        // the unscaled parameter.
        NodePropertyRegistry::addNodeToProperty (getNodeTypeId(), PropertyIds::UseUnnormalisedModulation);
        NodePropertyRegistry::addUnscaledParameter (getNodeTypeId(), "Value");
    }
}

local_cable_base::EditorFactory local_cable_base::editorFactory = nullptr;

local_cable_base::local_cable_base() : idProperty (PropertyIds::LocalId, juce::String()) {}

// Leaves the manager in the destructor body, while the id property still exists, because
// deregisterCable reads it. The manager is null if initialise found no node or network.
local_cable_base::~local_cable_base()
{
    if (manager != nullptr)
        manager->deregisterCable (this);

    masterReference.clear();
}

juce::ReferenceCountedObjectPtr<local_cable_base::Manager> local_cable_base::getManager() const
{
    return manager;
}

void local_cable_base::createParameters (ParameterDataList& list)
{
    list.add (createParameterData<&local_cable_base::setValue> (*this, 0, "Value", ParameterRange (0.0, 1.0), 0.0));
}

// Prepares the node's tree first and registers last, because the Manager's Item reads the
// parameter tree and the id as it is built.
void local_cable_base::initialise (NodeBase* n)
{
    node = n;
    network = n != nullptr ? n->getRootNetwork() : nullptr;

    if (n == nullptr || network == nullptr)
        return;

    auto data = n->getValueTree();
    auto parameters = data.getChildWithName (PropertyIds::Parameters);

    if (!parameters.isValid())
    {
        parameters = juce::ValueTree (PropertyIds::Parameters);
        data.appendChild (parameters, n->getUndoManager());
    }

    // Only an empty list is filled, so a saved value or range is left as it is. Without this child
    // the Item would have no parameter tree to listen to.
    if (parameters.getNumChildren() == 0)
    {
        ParameterDataList list;
        createParameters (list);
        parameters.appendChild (list.getReference (0).createParameterTree(), n->getUndoManager());
    }

    idProperty.initialise (n);
    // The cables of a network get the same Manager here, which is what lets them find each other.
    // Each holds a counted reference to it.
    manager = network->getSharedObject<Manager>();
    manager->registerCable (this);
}

// The same id gives the same colour. The hash multiplies by 31 and adds each character: "ab" gives
// 97 * 31 + 98 = 3105, and long ids simply wrap around. Saturation, brightness and alpha are then
// fixed, so only the hue depends on the id. An empty id gives 0.
juce::uint32 local_cable_base::getColourForId (const juce::String& id)
{
    if (id.isEmpty())
        return 0;

    juce::uint32 h = 0;

    for (auto p = id.getCharPointer(); !p.isEmpty();)
        h = h * 31u + (juce::uint32) p.getAndAdvance();

    return juce::Colour (h).withSaturation (0.6f).withAlpha ((juce::uint8) 255).withBrightness (0.7f).getARGB();
}

// Say A and B share an id. A.setValue (0.5) marks A as sending and calls B; B marks itself and
// calls A, which returns at once. B then stores the value and calls its output, and after that A
// does the same.
void local_cable_base::setValue (double value)
{
    // A value that comes back along the loop of cables ends here.
    if (sending.exchange (true))
        return;

    {
        ReadLock sl (listLock);
        sendToNodes (sameIdList, value);
    }

    if (auto* m = manager.get())
    {
        // The slot is -1 for a cable without an id, and storeValue ignores that. The output below
        // is still called.
        const int slot = getSlotIndex();
        m->storeValue (slot, value);
        m->slotBroadcaster.sendMessage (juce::sendNotificationAsync, slot);
    }

    // Called while the sending mark is still set, so a value that returns to this cable through
    // its own output is dropped too.
    output.call (value);
    sending.store (false);
}

// Called by rebuildSlots with the cable's new slot, or -1 if its id is empty. Rebuilds the list of
// peers and then sends them the value stored for the id.
void local_cable_base::refreshConnections (int newSlotIndex)
{
    {
        WriteLock sl (listLock);
        sameIdList.removeIf ([] (const juce::WeakReference<NodeBase>& w) { return w.get() == nullptr; });
    }

    // Stored before the early return, so the index is up to date even when node or network is
    // already gone.
    slotIndex.store (newSlotIndex);

    auto* n = node.get();
    auto* net = network.get();

    if (n == nullptr || net == nullptr)
        return;

    const auto id = getLocalId();
    n->getValueTree().setProperty (PropertyIds::NodeColour, (juce::int64) getColourForId (id), net->getUndoManager());

    // The search walks the whole network tree, so it runs before the write lock is taken. The lock
    // then covers just the swap, and setValue waits only briefly.
    auto list = Manager::collectNodesWithId (net, n->getValueTree(), id);

    {
        WriteLock sl (listLock);
        sameIdList.swapWith (list);
    }

    if (manager == nullptr)
        return;

    const auto index = manager->getIds().indexOf (id);

    // Sent from a copy, with listLock released. A peer's setValue can call back into this cable,
    // which takes the same lock.
    juce::Array<juce::WeakReference<NodeBase>> others;

    {
        ReadLock sl (listLock);
        others = sameIdList;
    }

    // An unknown or empty id has index -1, for which getValue returns 0.0. With an empty id the
    // list is empty as well, so nothing is sent.
    sendToNodes (others, manager->getValue (index));
}

// The copy can be used without the lock, but its entries may turn null at any time and need a test
// before use.
juce::Array<juce::WeakReference<NodeBase>> local_cable_base::getConnectedNodes() const
{
    ReadLock sl (listLock);
    return sameIdList;
}

//==============================================================================
struct local_cable_base::Manager::Item
{
    // Needs a cable that has a node; registerCable checks this before it builds an Item.
    Item (Manager& m, local_cable_base& c) : manager (m), cable (&c)
    {
        auto* n = c.getNode();
        auto data = n->getValueTree();
        auto um = n->getUndoManager();

        auto properties = data.getOrCreateChildWithName (PropertyIds::Properties, um);
        // The first child is taken as the LocalId property, and one is created only if there is
        // none.
        propertyTree = properties.getChild (0);

        if (!propertyTree.isValid())
        {
            propertyTree = juce::ValueTree (PropertyIds::Property);
            // No undo manager here, because the tree is not attached yet. Appending it below is
            // the step that can be undone.
            propertyTree.setProperty (PropertyIds::ID, PropertyIds::LocalId.toString(), nullptr);
            properties.appendChild (propertyTree, um);
        }

        parameterTree = data.getOrCreateChildWithName (PropertyIds::Parameters, um).getChild (0);

        // Asynchronous, so the slots are rebuilt after the edit of the id has finished and not in
        // the middle of it.
        idListener.setCallback (propertyTree, { PropertyIds::Value }, vezu::valuetree::AsyncMode::Asynchronously,
                                [this] (const juce::Identifier&, const juce::var& v)
                                { manager.rebuildSlots (v.toString()); });

        rangeListener.keepLastValuePerProperty (true);

        if (parameterTree.isValid())
            rangeListener.setCallback (
                parameterTree,
                { PropertyIds::MinValue, PropertyIds::MaxValue, PropertyIds::StepSize, PropertyIds::SkewFactor },
                vezu::valuetree::AsyncMode::Asynchronously,
                [this] (const juce::Identifier& id, const juce::var& v) { manager.onRangeChange (*this, id, v); });
    }

    // Null once the cable is gone, so callers test the result.
    local_cable_base* getCable() const { return static_cast<local_cable_base*> (cable.get()); }

    Manager& manager;
    juce::WeakReference<mothernode> cable;
    juce::ValueTree propertyTree, parameterTree;
    vezu::valuetree::PropertyListener idListener, rangeListener;
    int slotIndex = -1;
};

local_cable_base::Manager::Manager (DspNetwork& n)
{
    undoManager = n.getUndoManager();

    if (auto* host = n.getModuleHost())
        slotBroadcaster.setLockFreeUpdater (host->getGlobalUIUpdater());

    // Provides the first chunk before any cable exists, so slots 0 to chunkSize - 1 can be used
    // from the start.
    growTable (chunkSize);
}

local_cable_base::Manager::~Manager()
{
    // The items go first, since their listeners call back into this manager.
    items.clear();
    slotBroadcaster.removeAllListeners();
}

// Adds chunks until n slots fit or maxChunks is reached. With one chunk owned and n = chunkSize +
// 1, one more is added. Existing chunks are neither moved nor freed here, which lets other threads
// read them without a lock.
void local_cable_base::Manager::growTable (int n)
{
    while ((int) ownedChunks.size() * chunkSize < n && (int) ownedChunks.size() < maxChunks)
    {
        auto c = std::make_unique<Chunk>();

        for (auto& v : *c)
            v.store (0.0);

        // Published only after its values are set to 0. The release store pairs with the acquire
        // loads in getValue and storeValue, so a thread that sees the pointer also sees the zeros.
        chunks[ownedChunks.size()].store (c.get(), std::memory_order_release);
        ownedChunks.push_back (std::move (c));
    }
}

double local_cable_base::Manager::getValue (int slot) const noexcept
{
    // Rejects -1, the slot of a cable without an id, as well as slots past the largest table.
    // Otherwise slot chunkSize + 3 is entry 3 of chunk 1.
    if (!juce::isPositiveAndBelow (slot, chunkSize * maxChunks))
        return 0.0;

    auto* c = chunks[(size_t) (slot / chunkSize)].load (std::memory_order_acquire);
    return c != nullptr ? (*c)[(size_t) (slot % chunkSize)].load (std::memory_order_relaxed) : 0.0;
}

void local_cable_base::Manager::storeValue (int slot, double value) noexcept
{
    if (!juce::isPositiveAndBelow (slot, chunkSize * maxChunks))
        return;

    if (auto* c = chunks[(size_t) (slot / chunkSize)].load (std::memory_order_acquire))
        (*c)[(size_t) (slot % chunkSize)].store (value, std::memory_order_relaxed);
}

juce::StringArray local_cable_base::Manager::getIds() const
{
    const juce::ScopedLock sl (lock);
    return ids;
}

void local_cable_base::Manager::registerCable (local_cable_base* c)
{
    if (c == nullptr || c->getNode() == nullptr)
        return;

    // Built outside the lock: its listeners take their own locks as they start.
    auto item = std::make_unique<Item> (*this, *c);

    {
        const juce::ScopedLock sl (lock);

        // A second registration changes nothing. The spare item is deleted on return, after the
        // lock has been released.
        for (auto* i : items)
            if (i->getCable() == c)
                return;

        items.add (item.release());
    }

    rebuildSlots (c->getLocalId());
}

void local_cable_base::Manager::deregisterCable (local_cable_base* c)
{
    juce::String id;

    {
        const juce::ScopedLock sl (lock);

        // Runs backwards so that removing an entry does not skip the next one. Items whose cable
        // no longer exists are removed as well.
        for (int i = items.size(); --i >= 0;)
        {
            if (items[i]->getCable() == c || items[i]->getCable() == nullptr)
            {
                items.remove (i);
                id = c->getLocalId();
            }
        }
    }

    rebuildSlots (id);
}

// Works out all slots again, since one id leaving can shift the others. With ids a, b, c holding
// 0.1, 0.2, 0.3, removing a puts b in slot 0 with 0.2 and c in slot 1 with 0.3.
void local_cable_base::Manager::rebuildSlots (const juce::String&)
{
    const juce::ScopedLock sl (lock);

    // The values follow their ids to the ids' new places.
    std::vector<std::pair<juce::String, double>> previous;

    for (int i = 0; i < ids.size(); ++i)
        previous.emplace_back (ids[i], getValue (i));

    ids.clear();

    // Cables with the same id share one slot, and cables without an id get none. The order follows
    // the order of registration.
    for (auto* i : items)
        if (auto* c = i->getCable())
            if (c->getLocalId().isNotEmpty())
                ids.addIfNotAlreadyThere (c->getLocalId());

    // Must come before the values are stored, as storeValue drops a value whose chunk does not
    // exist.
    growTable (ids.size());

    for (int i = 0; i < ids.size(); ++i)
    {
        // An id that was not in the previous list starts at 0.
        double v = 0.0;

        for (auto& p : previous)
            if (p.first == ids[i])
                v = p.second;

        storeValue (i, v);
    }

    // Every cable gets the place its id has now, so a value is never stored for another id.
    for (auto* i : items)
        if (auto* c = i->getCable())
            i->slotIndex = c->getLocalId().isEmpty() ? -1 : ids.indexOf (c->getLocalId());

    // Runs last because refreshConnections sends out the value it finds in the table. It also
    // calls getIds, which takes this lock again on the same thread; a JUCE CriticalSection allows
    // that.
    for (auto* i : items)
        if (auto* c = i->getCable())
            c->refreshConnections (i->slotIndex);
}

// Copies one changed range property to the other cables with the same id: MaxValue set to 10 on
// one becomes 10 on the rest. Their listeners then report the same value back, but setting a
// ValueTree property to the value it already has sends no change, so the exchange ends.
void local_cable_base::Manager::onRangeChange (Item& item, const juce::Identifier& id, const juce::var& value)
{
    auto* c = item.getCable();

    if (c == nullptr || c->getLocalId().isEmpty())
        return;

    const auto cableId = c->getLocalId();

    for (auto* other : items)
    {
        if (other == &item || !other->parameterTree.isValid())
            continue;

        if (auto* oc = other->getCable(); oc != nullptr && oc->getLocalId() == cableId)
            other->parameterTree.setProperty (id, value, undoManager);
    }
}

juce::StringArray local_cable_base::Manager::getAllIds (const juce::ValueTree& networkTree)
{
    juce::StringArray result;

    std::function<void (const juce::ValueTree&)> walk = [&] (const juce::ValueTree& t)
    {
        if (t.hasType (PropertyIds::Property) && t[PropertyIds::ID].toString() == PropertyIds::LocalId.toString())
            result.addIfNotAlreadyThere (t[PropertyIds::Value].toString());

        for (const auto& child : t)
            walk (child);
    };

    walk (networkTree);
    // Natural order puts "cable2" before "cable10". Ids made up only of spaces are dropped below,
    // while the others are returned untrimmed.
    result.sortNatural();

    juce::StringArray nonBlank;

    for (auto& s : result)
        if (s.trim().isNotEmpty())
            nonBlank.add (s);

    return nonBlank;
}

juce::Array<juce::ValueTree> local_cable_base::Manager::findTreesWithId (const juce::ValueTree& root,
                                                                         const juce::String& id)
{
    juce::Array<juce::ValueTree> result;

    // Without this test all cables that have no id yet would match each other and be connected.
    if (id.isEmpty())
        return result;

    std::function<void (const juce::ValueTree&)> walk = [&] (const juce::ValueTree& t)
    {
        if (t.hasType (PropertyIds::Property) && t[PropertyIds::ID].toString() == PropertyIds::LocalId.toString() &&
            t[PropertyIds::Value].toString() == id)
        {
            // Climbs from the property to the nearest enclosing Node tree. If there is none, n
            // ends up invalid and the match is ignored.
            auto n = t;

            while (n.isValid() && !n.hasType (PropertyIds::Node))
                n = n.getParent();

            if (n.isValid())
                result.addIfNotAlreadyThere (n);
        }

        for (const auto& child : t)
            walk (child);
    };

    walk (root);
    return result;
}

juce::Array<juce::WeakReference<NodeBase>>
local_cable_base::Manager::collectNodesWithId (DspNetwork* network, const juce::ValueTree& leaveOut,
                                               const juce::String& id)
{
    juce::Array<juce::WeakReference<NodeBase>> result;

    if (network == nullptr)
        return result;

    for (auto& t : findTreesWithId (network->getValueTree(), id))
    {
        // ValueTree's == asks whether both refer to the same tree, not whether their contents
        // match. This keeps a cable out of its own list, while a duplicate of it still counts as a
        // peer.
        if (t == leaveOut)
            continue;

        // A tree whose node is not available yet is skipped. When that cable registers,
        // rebuildSlots refreshes every cable, and the node is then found.
        if (auto* n = network->getNodeForValueTree (t))
            if (!result.contains (n))
                result.add (n);
    }

    return result;
}

} // namespace radedodade::routing
