// The top of the dispatch tree. One root per main controller knows the pooled UI updater and
// the source managers; managers know their sources, sources own their slot senders, and
// listeners register at the senders' queues:
//
//   RootObject -> SourceManager ("modules", "automation") -> Source (one per module)
//              -> SlotChangeSender (up to 32 slots) -> ListenerQueue (sync, hi-priority, async)
//
// A change marks a slot on all three queues of its sender. Synchronous types deliver at once
// on the sending thread; the asynchronous queues are flushed by the manager's pooled timer on
// the message thread, coalescing repeated changes into one event. The whole tree can be
// suspended (changes accumulate and are delivered on resume) and shut down.

#pragma once

#include "runtime/dispatch/DispatchPath.h"
#include "runtime/dispatch/DispatchTypes.h"

#include <atomic>

namespace vezu
{
class PooledUIUpdater;
}

namespace vezu::dispatch
{

class SourceManager;

// Empty bases of objects that own sources and listeners.
struct SourceOwner
{
    virtual ~SourceOwner() = default;
};

struct ListenerOwner
{
    virtual ~ListenerOwner() = default;
};

class RootObject
{
public:
    class Child
    {
    public:
        explicit Child (RootObject& r) noexcept : root (r) {}
        virtual ~Child() = default;

        virtual HashedCharPtr getDispatchId() const = 0;
        virtual bool matchesPath (const DispatchPath&) const { return false; }

        RootObject& getRootObject() const noexcept { return root; }

    protected:
        RootObject& root;
    };

    // Message thread. The updater may be null: asynchronous changes are then never flushed.
    explicit RootObject (PooledUIUpdater* updater);
    ~RootObject();

    // Lists or unlists a source manager; other children are ignored.
    void addChild (Child* c);
    void removeChild (Child* c);

    // Gives every manager the state for the path; shutdown is remembered at once.
    void setState (const DispatchPath& path, State newState);

    // Gives every manager the state for all its sources; the key names who asks (a script's
    // defer block, say). Nothing is returned.
    void setStateForAllSources (const HashedCharPtr& key, State newState);

    State getState() const noexcept { return static_cast<State> (state.load (std::memory_order_acquire)); }
    void setRootState (State s) noexcept { state.store (s, std::memory_order_release); }

    PooledUIUpdater* getUpdater() const noexcept { return updater; }
    int getNumSourceManagers() const;

private:
    std::atomic<int> state{ Running };
    PooledUIUpdater* updater;
    juce::Array<SourceManager*> managers;
    juce::ReadWriteLock managerLock;

    JUCE_DECLARE_NON_COPYABLE (RootObject)
};

class Queueable : public RootObject::Child
{
public:
    using Child::Child;
};

class Suspendable : public Queueable
{
public:
    using Queueable::Queueable;

    virtual void setState (const DispatchPath& path, State newState) = 0;

    // Asks the parent it belongs to; running when it has none. The dispatch library's own
    // description names it getState, without an argument; the registrations' description calls
    // it getParentState and passes a value the answer does not depend on.
    virtual State getState() const { return Running; }
};

// Suspends the whole tree while it lives. Only the outermost of nested suspenders acts;
// on its end synchronous listeners get what accumulated at once, asynchronous ones on the
// next tick. Message thread.
class ScopedGlobalSuspender
{
public:
    ScopedGlobalSuspender (RootObject& root, const HashedCharPtr& reason);
    ~ScopedGlobalSuspender();

private:
    RootObject& root;
    State previousState;
    bool changedState = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedGlobalSuspender)
};

} // namespace vezu::dispatch
