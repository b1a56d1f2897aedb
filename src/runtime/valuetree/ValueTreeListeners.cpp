/*
 * Reports changes of value trees (properties, children, removals, parents) to a callback, either
 * at once inside JUCE's own notification or later from handleAsyncUpdate(). For later delivery a
 * change is stored under the lock, an update is triggered, and the delivery swaps the stored list
 * out before it calls anyone. Setting a callback first leaves the old tree and then joins the new
 * one, and stopListening() cancels what still waits. The helpers at the end walk trees, answer
 * questions about ancestry, which the removal listener relies on, and convert trees to and from
 * JSON.
 */
#include "runtime/valuetree/ValueTreeListeners.h"

namespace vezu::valuetree
{

// Takes the place of the property's name in coalesced delivery: the callback gets this id once
// with a void value, however many properties changed.
const juce::Identifier coalescedId ("Coallescated");

Base::~Base()
{
    const juce::ScopedLock sl (lock);
    cancelPendingUpdate();
}

void Base::stopListening()
{
    cancelPendingUpdate();
}

//==============================================================================
PropertyListener::~PropertyListener()
{
    // Cancelled here although the base does it too: when the base destructor runs, this class's
    // pending list and its handleAsyncUpdate() are already gone.
    cancelPendingUpdate();
    tree.removeListener (this);
}

bool PropertyListener::watches (const juce::Identifier& id) const
{
    // An empty list means every property. RecursivePropertyListener treats an empty list the
    // opposite way.
    return ids.isEmpty() || ids.contains (id);
}

// Keeps one entry for each id, in the order of first change, with the newest value. Setting a to
// 1, b to 5 and a to 2 leaves a = 2, b = 5. The caller holds the lock.
void PropertyListener::addPending (const juce::Identifier& id, const juce::var& value)
{
    for (auto& p : pending)
    {
        if (p.id == id)
        {
            p.value = value;
            return;
        }
    }

    pending.push_back ({ id, value });
}

void PropertyListener::setCallback (juce::ValueTree newTree, const juce::Array<juce::Identifier>& newIds,
                                    DeliveryMode newMode, Callback f)
{
    // JUCE ties a listener to the ValueTree object, not to the node it refers to. Assigning while
    // still registered would carry the registration over to the new node and send a redirect
    // message, hence the order remove, assign, add.
    tree.removeListener (this);
    tree = newTree;
    tree.addListener (this);
    ids = newIds;
    callback = std::move (f);
    mode = newMode;
    // Comes last because it reads the tree, ids, mode and callback set above. In synchronous mode
    // the callback therefore runs before setCallback() returns.
    sendMessageForAllProperties();
}

void PropertyListener::sendMessageForAllProperties()
{
    switch (mode)
    {
    case DeliveryMode::Synchronous:
        if (!callback)
            return;

        if (!ids.isEmpty())
        {
            // Each watched id is reported even if the tree lacks the property, then with a void
            // value. The asynchronous case below reports only properties that exist.
            for (const auto& id : ids)
                callback (id, tree[id]);
        }
        else
        {
            for (int i = 0; i < tree.getNumProperties(); ++i)
            {
                const auto id = tree.getPropertyName (i);
                callback (id, tree[id]);
            }
        }
        return;

    case DeliveryMode::Asynchronous:
    {
        const juce::ScopedLock sl (lock);
        // The snapshot of current values replaces whatever was still waiting, so nothing older is
        // delivered after it.
        pending.clear();

        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto id = tree.getPropertyName (i);

            if (watches (id))
                addPending (id, tree[id]);
        }

        triggerAsyncUpdate();
        return;
    }

    case DeliveryMode::Coalesced:
    {
        const juce::ScopedLock sl (lock);
        pending.clear();
        // Queued even when the tree has no properties, so a coalesced listener gets its one
        // initial call in any case.
        addPending (coalescedId, {});
        triggerAsyncUpdate();
        return;
    }

    case DeliveryMode::None:
        return;
    }
}

void PropertyListener::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& id)
{
    // JUCE also notifies a tree's listeners of changes in its descendants; the comparison keeps
    // only changes of the tree itself.
    if (changed != tree || !watches (id))
        return;

    const auto newValue = tree[id];

    if (valuePerProperty)
    {
        // In this mode lastValue serves as a map from id to last reported value, created at the
        // first change. Setting a to 1 and then b to 1 reports both, as each is compared with its
        // own entry.
        if (!lastValue.isObject())
            lastValue = new juce::DynamicObject();

        auto& seen = lastValue.getDynamicObject()->getProperties();

        if (tree.hasProperty (id) && seen.contains (id) && seen[id] == newValue)
            return;

        // A removal stores a void value here, so setting 5, removing the property and setting 5
        // again gives three reports.
        seen.set (id, newValue);
    }
    else
    {
        // A removed property is always reported.
        if (tree.hasProperty (id) && lastValue == newValue)
            return;

        lastValue = newValue;
    }

    switch (mode)
    {
    case DeliveryMode::Synchronous:
        if (callback)
            callback (id, tree[id]);
        break;
    case DeliveryMode::Asynchronous:
    case DeliveryMode::Coalesced:
    {
        const juce::ScopedLock sl (lock);
        // All coalesced changes share one id, so addPending() folds them into a single entry.
        if (mode == DeliveryMode::Coalesced)
            addPending (coalescedId, {});
        else
            addPending (id, newValue);
        triggerAsyncUpdate();
        break;
    }
    case DeliveryMode::None:
        break;
    }
}

void PropertyListener::handleAsyncUpdate()
{
    // The callbacks run outside the lock: one may take a lock of its owner that is held while
    // the owner (re)starts this listener.
    std::vector<PendingChange> delivering;

    {
        const juce::ScopedLock sl (lock);
        // Swapping leaves the list empty, so a change made by a callback waits for the next
        // delivery instead of growing the list being walked.
        delivering.swap (pending);
    }

    // The callback is tested before each change because it can be emptied during delivery, and
    // calling an empty std::function throws.
    for (const auto& change : delivering)
        if (callback)
            callback (change.id, change.value);
}

void PropertyListener::stopListening()
{
    {
        const juce::ScopedLock sl (lock);
        pending.clear();
    }

    cancelPendingUpdate();
    tree.removeListener (this);
    // Forgets the last reported value, so that after a restart the first change is not dropped for
    // matching a value from the earlier run.
    lastValue = juce::var();
    callback = {};
}

// Unlike PropertyListener::setCallback(), this sends no initial values. The cleared id list makes
// watches() accept every property.
void AnyPropertyListener::setCallback (juce::ValueTree newTree, Callback f)
{
    tree.removeListener (this);
    tree = newTree;
    tree.addListener (this);
    ids.clear();
    callback = std::move (f);
    mode = DeliveryMode::Synchronous;
}

void AnyPropertyListener::stopListening()
{
    cancelPendingUpdate();
    tree.removeListener (this);

    const juce::ScopedLock sl (lock);
    pending.clear();
    callback = {};
}

//==============================================================================
RecursivePropertyListener::~RecursivePropertyListener()
{
    cancelPendingUpdate();
    root.removeListener (this);
}

void RecursivePropertyListener::setCallback (juce::ValueTree newRoot, const juce::Array<juce::Identifier>& newIds,
                                             DeliveryMode newMode, Callback f)
{
    root.removeListener (this);
    root = newRoot;
    root.addListener (this);
    ids = newIds;
    callback = std::move (f);
    mode = newMode;
}

void RecursivePropertyListener::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& id)
{
    // With no ids nothing is reported. The changed tree is not compared with the root, so a change
    // at any depth below it counts.
    if (ids.isEmpty() || !ids.contains (id))
        return;

    if (mode == DeliveryMode::Synchronous)
    {
        if (callback)
            callback (changed, id);
    }
    else if (mode == DeliveryMode::Asynchronous)
    {
        const juce::ScopedLock sl (lock);
        // Entries are not merged: three changes of one property give three calls. No value is
        // stored, so a callback that reads the property sees the one current at delivery.
        pending.emplace_back (changed, id);
        triggerAsyncUpdate();
    }
}

void RecursivePropertyListener::handleAsyncUpdate()
{
    std::vector<std::pair<juce::ValueTree, juce::Identifier>> delivering;

    {
        const juce::ScopedLock sl (lock);
        delivering.swap (pending);
    }

    for (auto& p : delivering)
        if (callback)
            callback (p.first, p.second);
}

void RecursivePropertyListener::stopListening()
{
    cancelPendingUpdate();
    root.removeListener (this);

    const juce::ScopedLock sl (lock);
    pending.clear();
}

//==============================================================================
ChildListener::~ChildListener()
{
    cancelPendingUpdate();
    parent.removeListener (this);
}

void ChildListener::setCallback (juce::ValueTree parentTree, DeliveryMode newMode, Callback f)
{
    parent.removeListener (this);
    mode = newMode;
    parent = parentTree;
    parent.addListener (this);
    callback = std::move (f);
    // Needs the mode, parent and callback from above; children already present are announced as
    // added.
    sendAddMessageForAllChildren();
}

void ChildListener::sendAddMessageForAllChildren()
{
    switch (mode)
    {
    case DeliveryMode::Synchronous:
    {
        if (!callback)
            return;

        IterationProtector protector (parent);

        for (auto child : parent)
            callback (child, true);

        return;
    }
    case DeliveryMode::Asynchronous:
    {
        const juce::ScopedLock sl (lock);
        pending.clear();

        for (auto child : parent)
            pending.emplace_back (child, true);

        triggerAsyncUpdate();
        return;
    }
    case DeliveryMode::Coalesced:
    {
        const juce::ScopedLock sl (lock);
        pending.clear();
        // The parent itself stands for all its children; handleAsyncUpdate() turns this entry into
        // one call for each child.
        pending.emplace_back (parent, true);
        triggerAsyncUpdate();
        return;
    }
    case DeliveryMode::None:
        return;
    }
}

void ChildListener::valueTreeChildAdded (juce::ValueTree& changedParent, juce::ValueTree& child)
{
    // JUCE passes on additions from deeper levels too. They are dropped unless acceptAnyParent is
    // set.
    if (!callback || (changedParent != parent && !acceptAnyParent))
        return;

    switch (mode)
    {
    case DeliveryMode::Synchronous:
        // Stored before the call so that the callback can ask where the child was added. The
        // queued modes do not set it.
        lastParent = changedParent;
        callback (child, true);
        break;
    case DeliveryMode::Asynchronous:
    case DeliveryMode::Coalesced:
    {
        const juce::ScopedLock sl (lock);
        pending.emplace_back (mode == DeliveryMode::Coalesced ? parent : child, true);
        triggerAsyncUpdate();
        break;
    }
    case DeliveryMode::None:
        break;
    }
}

void ChildListener::valueTreeChildRemoved (juce::ValueTree& changedParent, juce::ValueTree& child, int index)
{
    if (!callback || (changedParent != parent && !acceptAnyParent))
        return;

    switch (mode)
    {
    case DeliveryMode::Synchronous:
        // By now the child has lost its parent, so its former position and parent can only be
        // learned from these two members.
        lastRemovedIndex = index;
        lastParent = changedParent;
        callback (child, false);
        break;
    case DeliveryMode::Asynchronous:
    case DeliveryMode::Coalesced:
    {
        const juce::ScopedLock sl (lock);
        // The child itself is queued in coalesced mode too, since it can no longer be reached
        // through the parent. The entry's reference keeps it alive until delivery.
        pending.emplace_back (child, false);
        triggerAsyncUpdate();
        break;
    }
    case DeliveryMode::None:
        break;
    }
}

void ChildListener::handleAsyncUpdate()
{
    // Unlike the property listeners, this one holds the lock while the callbacks run. The lock is
    // re-entrant, so a callback may queue further changes on this thread; they land in the emptied
    // list and go out with the next delivery.
    const juce::ScopedLock sl (lock);
    std::vector<std::pair<juce::ValueTree, bool>> delivering;
    delivering.swap (pending);

    for (auto& record : delivering)
    {
        if (!callback)
            break;

        // The children are read now, not when the entry was queued, so one that was added and has
        // since left is not reported.
        if (record.first == parent)
        {
            for (auto child : parent)
                callback (child, record.second);
        }
        else
        {
            callback (record.first, record.second);
        }
    }
}

void ChildListener::stopListening()
{
    cancelPendingUpdate();
    parent.removeListener (this);

    const juce::ScopedLock sl (lock);
    pending.clear();
    callback = {};
}

void RecursiveTypedChildListener::valueTreeChildAdded (juce::ValueTree& changedParent, juce::ValueTree& child)
{
    // The filter looks at the type of the parent, not of the child. The base method still applies
    // its own parent test, so parents below the watched one pass only with acceptAnyParent set.
    if (parentTypes.contains (changedParent.getType()))
        ChildListener::valueTreeChildAdded (changedParent, child);
}

void RecursiveTypedChildListener::valueTreeChildRemoved (juce::ValueTree& changedParent, juce::ValueTree& child, int)
{
    if (parentTypes.contains (changedParent.getType()))
        ChildListener::valueTreeChildRemoved (changedParent, child, 0);
}

void RecursiveTypedChildListener::sendAddMessageForAllChildren()
{
    if (mode != DeliveryMode::Synchronous)
    {
        ChildListener::sendAddMessageForAllChildren();
        return;
    }

    if (!callback)
        return;

    // Visits the whole tree, the watched parent included, with parents before their children.
    Helpers::forEach (parent, Helpers::VisitOrder::ParentFirst,
                      [this] (juce::ValueTree& t)
                      {
                          // Set for every visited node before the callback can run; the index is
                          // -1 because nothing was removed.
                          lastParent = t.getParent();
                          lastRemovedIndex = -1;

                          if (parentTypes.contains (t.getType()))
                              callback (t, true);

                          // Returning true would end the walk at this node.
                          return false;
                      });
}

//==============================================================================
struct RemoveListener::Registration
{
    // Weak, because the listener may be deleted before the message thread gets to the
    // registration.
    juce::WeakReference<RemoveListener> listener;
    juce::ValueTree treeToWatch;
    Callback callback;
};

RemoveListener::~RemoveListener()
{
    cancelPendingUpdate();
    listenedTree.removeListener (this);
    // From here on a registration still waiting in the message queue finds null and does nothing.
    masterReference.clear();
}

void RemoveListener::clear()
{
    listenedTree.removeListener (this);
    listenedTree = {};
    watchedTree = {};
    callback = {};
    mode = DeliveryMode::None;
}

void RemoveListener::setCallback (juce::ValueTree treeToWatch, Callback f, DeliveryMode)
{
    // The parent fetched here only shows whether the tree sits in a hierarchy; apply() replaces it
    // with the root. The mode argument is not used, as delivery is synchronous.
    if (listenedTree.isValid())
        listenedTree.removeListener (this);
    else
        listenedTree = treeToWatch.getParent();

    if (listenedTree.isValid())
    {
        apply (treeToWatch, std::move (f));
        return;
    }

    // Not in a hierarchy yet: registered on the message thread, if the listener still lives.
    auto registration = std::make_shared<Registration>();
    registration->listener = this;
    registration->treeToWatch = treeToWatch;
    registration->callback = std::move (f);

    juce::MessageManager::callAsync (
        [registration]
        {
            if (auto* l = registration->listener.get())
                l->apply (registration->treeToWatch, registration->callback);
        });
}

void RemoveListener::apply (const juce::ValueTree& treeToWatch, Callback f)
{
    recursive = true;
    mode = DeliveryMode::Synchronous;
    watchedTree = treeToWatch;
    listenedTree.removeListener (this);
    // Listening at the root catches the removal of any ancestor as well, since JUCE passes a
    // removal up to the listeners of every tree above it.
    listenedTree = watchedTree.getRoot();
    listenedTree.addListener (this);
    callback = std::move (f);
}

void RemoveListener::valueTreeChildRemoved (juce::ValueTree& parentTree, juce::ValueTree& child, int)
{
    // In a chain root, A, B, watched, taking B out of A calls back with B. Taking A out of the
    // root does not, because the parent it left is the listened tree itself.
    if (!callback || parentTree == listenedTree)
        return;

    // The removed child must be the watched tree or one of its ancestors.
    if (!Helpers::isSelfOrDescendantOf (watchedTree, child))
        return;

    // The parent it left must lie strictly below the listened root.
    if (!Helpers::isSelfOrDescendantOf (parentTree, listenedTree) || parentTree == listenedTree)
        return;

    callback (child);
}

//==============================================================================
ParentListener::~ParentListener()
{
    cancelPendingUpdate();
    tree.removeListener (this);
}

void ParentListener::setCallback (juce::ValueTree newTree, DeliveryMode newMode, std::function<void()> f)
{
    tree.removeListener (this);
    tree = newTree;
    tree.addListener (this);
    mode = newMode;
    callback = std::move (f);
}

void ParentListener::valueTreeParentChanged (juce::ValueTree& changed)
{
    // JUCE sends this message to the descendants of a moved tree too, so the callback also runs
    // when an ancestor is attached or detached.
    if (changed != tree || !callback)
        return;

    if (mode == DeliveryMode::Synchronous)
        callback();
    else if (mode != DeliveryMode::None)
        triggerAsyncUpdate();
}

// No record of single changes is kept; the callback has no arguments and has to look up the
// current parent itself.
void ParentListener::handleAsyncUpdate()
{
    if (callback)
        callback();
}

IterationProtector::IterationProtector (juce::ValueTree t) : protectedTree (t)
{
    // Registered on the member copy, which refers to the same node as the tree passed in. The
    // destructor must use the same object, since JUCE keeps listeners per ValueTree object.
    protectedTree.addListener (this);
}

IterationProtector::~IterationProtector()
{
    protectedTree.removeListener (this);
}

//==============================================================================
namespace Helpers
{

// Calls f on the nodes in the given order until one call returns true, and returns whether that
// happened.
bool forEach (const juce::ValueTree& tree, VisitOrder order, const std::function<bool (juce::ValueTree&)>& f)
{
    // The steps below depend on the enum's numeric values: 0 and 1 visit the node before its
    // children, 2 and 3 after them, 4 and 5 visit direct children only and leave out the node. Odd
    // values run backwards. Reordering the enum changes the walk.
    const auto o = (int) order;
    auto self = tree;

    if (o <= 1 && f (self))
        return true;

    const bool reverse = o == 1 || o == 3 || o == 5;
    const bool recurse = o <= 3;

    auto visitChild = [&] (juce::ValueTree child)
    {
        if (recurse)
            return forEach (child, order, f);

        return f (child);
    };

    if (reverse)
    {
        // Read anew at every index: callbacks may remove children on the way back.
        for (int i = tree.getNumChildren() - 1; i >= 0; --i)
            if (visitChild (tree.getChild (i)))
                return true;
    }
    else
    {
        // A copy of the child list, so that a callback may add, remove or move children without a
        // sibling being skipped or visited twice.
        juce::Array<juce::ValueTree> children;

        for (auto child : tree)
            children.add (child);

        for (auto& child : children)
            if (visitChild (child))
                return true;
    }

    if ((o == 2 || o == 3) && f (self))
        return true;

    return false;
}

bool forEach (const juce::ValueTree& tree, const std::function<bool (juce::ValueTree&)>& f)
{
    return forEach (tree, VisitOrder::ParentFirst, f);
}

static bool isEmptyTree (const juce::ValueTree& t)
{
    return t.getNumProperties() == 0 && t.getNumChildren() == 0;
}

juce::var toJSON (const juce::ValueTree& tree)
{
    auto* object = new juce::DynamicObject();
    // The var takes a counted reference at once, so the object is released properly on every way
    // out.
    juce::var result (object);

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto id = tree.getPropertyName (i);
        object->setProperty (id, tree[id]);
    }

    if (tree.getNumChildren() == 0)
        return result;

    bool uniform = true;

    // A single child counts as uniform as well.
    for (auto child : tree)
        uniform &= child.getType() == tree.getChild (0).getType();

    juce::Array<juce::var> children;

    for (auto child : tree)
    {
        // An empty child of a uniform list stays in the list, so reading gives it back as a
        // child rather than as an object-valued property no tree form can store.
        if (uniform)
            children.add (isEmptyTree (child) ? juce::var (new juce::DynamicObject()) : toJSON (child));
        else
            object->setProperty (child.getType(),
                                 isEmptyTree (child) ? juce::var (new juce::DynamicObject()) : toJSON (child));
    }

    // Two children of type Item give "ChildId": "Item" and a "Children" array of two objects. One
    // child of type A and one of type B give the keys "A" and "B" instead, each holding its
    // child's object.
    if (uniform)
    {
        object->setProperty ("ChildId", tree.getChild (0).getType().toString());
        object->setProperty ("Children", children);
    }

    return result;
}

juce::ValueTree fromJSON (const juce::var& jsonIn, const juce::Identifier& type, bool unwrap)
{
    juce::var json = jsonIn;

    // Unwrapping expects the content under a key named like the type; without that key the result
    // is an empty tree of the type. Nested calls pass false because their values are already the
    // content.
    if (unwrap)
    {
        auto* d = json.getDynamicObject();
        json = (d != nullptr && d->hasProperty (type)) ? d->getProperty (type) : juce::var();
    }

    juce::ValueTree tree (type);
    auto* object = json.getDynamicObject();

    // Anything but an object yields a valid tree without content, so callers need not test for an
    // invalid one.
    if (object == nullptr)
        return tree;

    static const juce::Identifier childIdKey ("ChildId"), childrenKey ("Children");

    // The key's presence selects the list form that toJSON() writes for uniform children. The two
    // reserved keys describe the children and are not stored as properties.
    if (object->hasProperty (childIdKey))
    {
        // An empty "ChildId" names no type, and JUCE refuses an empty identifier (and a tree
        // without a type): such children are read as "Child".
        const juce::Identifier childType (object->getProperty (childIdKey).toString().isNotEmpty()
                                              ? object->getProperty (childIdKey).toString()
                                              : juce::String ("Child"));

        for (auto& p : object->getProperties())
            if (p.name != childIdKey && p.name != childrenKey)
                tree.setProperty (p.name, p.value, nullptr);

        // A missing "Children" entry, or one that is not an array, simply gives no children.
        if (auto* children = object->getProperty (childrenKey).getArray())
            for (const auto& c : *children)
                tree.appendChild (fromJSON (c, childType, false), nullptr);

        return tree;
    }

    for (auto& p : object->getProperties())
    {
        // A "gain" of 0.5 becomes a property, while a "Filter" holding an object becomes a child
        // of type Filter, read by the same rules.
        if (p.value.isObject() || p.value.isArray())
            tree.appendChild (fromJSON (p.value, p.name, false), nullptr);
        else
            tree.setProperty (p.name, p.value, nullptr);
    }

    return tree;
}

bool matchesSelfOrAncestor (const juce::ValueTree& tree, const std::function<bool (const juce::ValueTree&)>& f)
{
    for (auto t = tree; t.isValid(); t = t.getParent())
        if (f (t))
            return true;

    return false;
}

// Compares nodes by identity, so a copy with equal content does not match. An invalid tree gives
// false whatever the other is, because the loop never starts.
bool isSelfOrDescendantOf (const juce::ValueTree& tree, const juce::ValueTree& other)
{
    for (auto t = tree; t.isValid(); t = t.getParent())
        if (t == other)
            return true;

    return false;
}

juce::ValueTree findParentWithType (const juce::ValueTree& tree, const juce::Identifier& type)
{
    // Starts at the parent, so the tree itself is not returned even if it has the type. The
    // nearest match wins, and an invalid tree means there is none.
    for (auto p = tree.getParent(); p.isValid(); p = p.getParent())
        if (p.hasType (type))
            return p;

    return {};
}

} // namespace Helpers

} // namespace vezu::valuetree
