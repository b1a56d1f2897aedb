// Small value-tree listeners that call one function: for chosen or any properties of one tree,
// for chosen properties anywhere below a tree, for the children of a tree (or of trees of given
// types at any depth), for a tree being cut out of its hierarchy and for a parent change; and
// the tree walks, JSON forms and ancestor queries.
//
// Synchronous listeners run on the thread that changes the tree, inside the change.
// Asynchronous ones queue the change under their lock and deliver it later on the message
// thread, from a list taken out first, so a callback that changes the tree queues for the next
// delivery. Coalesced ones queue a marker and report that something changed.

#pragma once

#include <functional>
#include <vector>

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

namespace vezu::valuetree
{

enum class DeliveryMode : int
{
    None = 0,
    Synchronous = 1,
    Asynchronous = 2,
    Coalesced = 3,

    // Earlier names of the same modes.
    Unregistered = None,
    Synchronously = Synchronous,
    Asynchronously = Asynchronous,
    Coallescated = Coalesced
};

using AsyncMode = DeliveryMode;

/** The marker id a coalesced property listener reports. */
extern const juce::Identifier coalescedId;

class Base : public juce::ValueTree::Listener, public juce::AsyncUpdater
{
public:
    Base() = default;
    ~Base() override;

    /** Cancels a pending delivery; listeners that hold registrations also drop them. */
    virtual void stopListening();

    DeliveryMode getMode() const noexcept { return mode; }

protected:
    DeliveryMode mode = DeliveryMode::None;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (Base)
};

/** Watches a list of properties of one tree (an empty list: every property), never those of
    its children. A change whose value equals the last value seen is dropped; one last value
    serves the whole listener, so a second property taking the value the first one last had is
    dropped too, unless the owner keeps one last value per property (keepLastValuePerProperty). */
class PropertyListener : public Base
{
public:
    using Callback = std::function<void (const juce::Identifier&, const juce::var&)>;

    PropertyListener() = default;
    ~PropertyListener() override;

    /** Re-points the listener, then reports the current values (sendMessageForAllProperties). */
    void setCallback (juce::ValueTree tree, const juce::Array<juce::Identifier>& ids, DeliveryMode mode, Callback f);

    void sendMessageForAllProperties();
    void stopListening() override;

    /** With true, only a repeat of a property's own last value is dropped: for owners that watch
        several properties which may hold equal values (flags, colours). Call before setCallback. */
    void keepLastValuePerProperty (bool shouldKeepOnePerProperty) { valuePerProperty = shouldKeepOnePerProperty; }

    /** Earlier name of stopListening. */
    void clear() { stopListening(); }

protected:
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& id) override;
    void handleAsyncUpdate() override;
    bool watches (const juce::Identifier& id) const;

    /** A change waiting for delivery with the value it gave: the tree may be written on
        another thread while the message thread delivers, so it is not read again there. */
    struct PendingChange
    {
        juce::Identifier id;
        juce::var value;
    };

    void addPending (const juce::Identifier& id, const juce::var& value);

    Callback callback;
    juce::ValueTree tree;
    juce::Array<juce::Identifier> ids;
    std::vector<PendingChange> pending;
    juce::var lastValue;
    bool valuePerProperty = false;
};

/** Every property of one tree, synchronously; no initial report. */
class AnyPropertyListener : public PropertyListener
{
public:
    void setCallback (juce::ValueTree tree, Callback f);
    void stopListening() override;
};

/** Chosen properties of a tree and every tree below it (an empty list reports nothing). */
class RecursivePropertyListener : public Base
{
public:
    using Callback = std::function<void (juce::ValueTree, const juce::Identifier&)>;

    ~RecursivePropertyListener() override;

    void setCallback (juce::ValueTree root, const juce::Array<juce::Identifier>& ids, DeliveryMode mode, Callback f);
    void stopListening() override;

private:
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& id) override;
    void handleAsyncUpdate() override;

    juce::ValueTree root;
    Callback callback;
    juce::Array<juce::Identifier> ids;
    std::vector<std::pair<juce::ValueTree, juce::Identifier>> pending;
};

/** Children added to and removed from one tree. */
class ChildListener : public Base
{
public:
    using Callback = std::function<void (juce::ValueTree child, bool wasAdded)>;

    ChildListener() = default;
    ~ChildListener() override;

    /** Re-points the listener, then reports the current children as added. */
    void setCallback (juce::ValueTree parentTree, DeliveryMode mode, Callback f);

    virtual void sendAddMessageForAllChildren();
    void stopListening() override;
    void clear() { stopListening(); }

    juce::ValueTree getLastParent() const { return lastParent; }
    int getLastRemovedIndex() const noexcept { return lastRemovedIndex; }

protected:
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void handleAsyncUpdate() override;

    bool acceptAnyParent = false;
    std::vector<std::pair<juce::ValueTree, bool>> pending;
    juce::ValueTree parent;
    Callback callback;
    juce::ValueTree lastParent;
    int lastRemovedIndex = 0;
};

/** Children added to or removed from trees of given types anywhere below a tree. */
class RecursiveTypedChildListener : public ChildListener
{
public:
    RecursiveTypedChildListener() { acceptAnyParent = true; }

    /** Replaces the parent types by this one. */
    void setTypeToWatch (const juce::Identifier& type) { parentTypes = { type }; }

    void sendAddMessageForAllChildren() override;

private:
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;

    juce::Array<juce::Identifier> parentTypes;
};

/** Reports that a tree was cut out of its hierarchy: the tree itself or an ancestor removed from
    a parent strictly below the hierarchy's root. Always synchronous. */
class RemoveListener : public Base
{
public:
    using Callback = std::function<void (juce::ValueTree removed)>;

    RemoveListener() = default;
    ~RemoveListener() override;

    /** A tree without a parent is registered later, on the message thread. The mode is kept for
        earlier callers; the listener always reports synchronously. */
    void setCallback (juce::ValueTree treeToWatch, Callback f, DeliveryMode ignored = DeliveryMode::Synchronous);

    void clear();

private:
    struct Registration;

    void apply (const juce::ValueTree& treeToWatch, Callback f);
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void handleAsyncUpdate() override {}

    bool recursive = true;
    Callback callback;
    juce::ValueTree listenedTree;
    juce::ValueTree watchedTree;

    JUCE_DECLARE_WEAK_REFERENCEABLE (RemoveListener)
};

/** Calls a function when a tree's parent changes; its user registers it and sets its mode. */
class ParentListener : public Base
{
public:
    ~ParentListener() override;

    void setCallback (juce::ValueTree tree, DeliveryMode mode, std::function<void()> f);

private:
    void valueTreeParentChanged (juce::ValueTree& changed) override;
    void handleAsyncUpdate() override;

    juce::ValueTree tree;
    std::function<void()> callback;
};

/** Registered on a tree while it lives: marks code that walks the tree's children. */
class IterationProtector : public Base
{
public:
    explicit IterationProtector (juce::ValueTree t);
    ~IterationProtector() override;

private:
    void handleAsyncUpdate() override {}

    juce::ValueTree protectedTree;
};

namespace Helpers
{

enum class VisitOrder : int
{
    ParentFirst = 0,
    ParentFirstReverse,
    ParentLast,
    ParentLastReverse,
    DirectChildren,
    DirectChildrenReverse
};

/** Walks the tree in the order; stops (and returns true) as soon as the function returns true. */
bool forEach (const juce::ValueTree& tree, VisitOrder order, const std::function<bool (juce::ValueTree&)>& f);

/** The same, parents first. */
bool forEach (const juce::ValueTree& tree, const std::function<bool (juce::ValueTree&)>& f);

/** An object holding the tree's properties as members. Children that all share one type go
    into "Children" (their type in "ChildId"), empty ones as empty objects; otherwise each child
    is stored under its type (the last of a type wins). */
juce::var toJSON (const juce::ValueTree& tree);

/** A tree of the type read from an object of that form; with unwrap the object's member named
    by the type is read. */
juce::ValueTree fromJSON (const juce::var& json, const juce::Identifier& type, bool unwrap = false);

/** The tree, then each ancestor, until the function returns true. The helpers' own description
    names it so; the network summary calls it forEachParent. */
bool matchesSelfOrAncestor (const juce::ValueTree& tree, const std::function<bool (const juce::ValueTree&)>& f);
bool isSelfOrDescendantOf (const juce::ValueTree& tree, const juce::ValueTree& other);
juce::ValueTree findParentWithType (const juce::ValueTree& tree, const juce::Identifier& type);

} // namespace Helpers

} // namespace vezu::valuetree
