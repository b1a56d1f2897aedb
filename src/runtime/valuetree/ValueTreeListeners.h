// Small value-tree listeners that call one function: for chosen properties of one tree, for
// the children of one tree, and for a tree leaving its parent.
//
// Synchronous listeners run on the thread that changes the tree, inside the change.
// Asynchronous ones queue the change and deliver it later on the message thread.

#pragma once

#include <functional>

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

namespace vezu::valuetree
{

enum class AsyncMode
{
    Unregistered = 0,
    Synchronously = 1,
    Asynchronously = 2,
    /** Changes are collected and the callback runs once, with the id "Coallescated". */
    Coallescated = 3
};

/** Watches a list of properties of one tree (never those of its children). */
class PropertyListener : private juce::ValueTree::Listener, private juce::AsyncUpdater
{
public:
    using Callback = std::function<void (const juce::Identifier&, const juce::var&)>;

    PropertyListener() = default;
    ~PropertyListener() override;

    /** Re-points the listener and reports every listed id once with its current value (a
        missing property as a void value). Message or scripting thread. */
    void setCallback (juce::ValueTree tree, const juce::Array<juce::Identifier>& ids, AsyncMode mode, Callback f);

    /** Reports every watched property with its current value, as a change would. */
    void sendMessageForAllProperties();

    /** Stops listening and drops the callback. */
    void clear();

private:
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& id) override;
    void handleAsyncUpdate() override;
    void report (const juce::Identifier& id);

    juce::ValueTree tree;
    juce::Array<juce::Identifier> ids;
    AsyncMode mode = AsyncMode::Unregistered;
    Callback callback;

    juce::CriticalSection pendingLock;
    juce::Array<juce::Identifier> pending;

    JUCE_DECLARE_NON_COPYABLE (PropertyListener)
};

/** Watches children being added to and removed from one tree. */
class ChildListener : private juce::ValueTree::Listener, private juce::AsyncUpdater
{
public:
    using Callback = std::function<void (juce::ValueTree child, bool wasAdded)>;

    ChildListener() = default;
    ~ChildListener() override;

    /** Re-points the listener and reports every existing child as added. */
    void setCallback (juce::ValueTree parentTree, AsyncMode mode, Callback f);

    void clear();

private:
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void handleAsyncUpdate() override;
    void report (juce::ValueTree child, bool wasAdded);

    juce::ValueTree parent;
    AsyncMode mode = AsyncMode::Unregistered;
    Callback callback;

    juce::CriticalSection pendingLock;
    std::vector<std::pair<juce::ValueTree, bool>> pending;

    JUCE_DECLARE_NON_COPYABLE (ChildListener)
};

/** Calls a function with the tree when the tree is taken out of its parent. */
class RemoveListener : private juce::ValueTree::Listener, private juce::AsyncUpdater
{
public:
    using Callback = std::function<void (juce::ValueTree removed)>;

    RemoveListener() = default;
    ~RemoveListener() override;

    void setCallback (juce::ValueTree tree, Callback f, AsyncMode mode = AsyncMode::Synchronously);

    void clear();

private:
    void valueTreeParentChanged (juce::ValueTree& changed) override;
    void handleAsyncUpdate() override;

    juce::ValueTree tree;
    AsyncMode mode = AsyncMode::Unregistered;
    Callback callback;

    JUCE_DECLARE_NON_COPYABLE (RemoveListener)
};

namespace Helpers
{

/** Visits the tree and every tree below it, parents first; stops (and returns true) as soon as
    the function returns true. */
bool forEach (const juce::ValueTree& tree, const std::function<bool (juce::ValueTree&)>& f);

/** An object holding the tree's properties as members. Children that all share one type go
    into "Children" (their type in "ChildId"); otherwise each child is stored under its type.
    Children without properties and children are left out. */
juce::var toJSON (const juce::ValueTree& tree);

} // namespace Helpers

} // namespace vezu::valuetree
