// Sources (objects that send changes through numbered slot senders) and source managers
// (families of sources, flushed together by one pooled timer on the message thread).

#pragma once

#include "runtime/dispatch/RootObject.h"
#include "runtime/dispatch/SlotChangeSender.h"
#include "runtime/updaters/PooledUIUpdater.h"

#include <functional>

namespace vezu::dispatch
{

class Listener;
class Source;

class SourceManager : public Suspendable, public PooledUIUpdater::SimpleTimer
{
public:
    // Message thread. Registers with the root and starts its timer when the root has an updater.
    SourceManager (RootObject& root, const HashedCharPtr& id);
    ~SourceManager() override;

    HashedCharPtr getDispatchId() const override { return id; }
    bool matchesPath (const DispatchPath& p) const override { return id.matches (p[DispatchPath::ManagerId]); }
    void setState (const DispatchPath& p, State newState) override;

    // Flushes every source for the type, in registration order, while this manager runs.
    void flush (DispatchType t);

    // One tick: the high-priority queues, then the asynchronous ones.
    void timerCallback() override;

    State getManagerState() const noexcept { return static_cast<State> (state.load (std::memory_order_acquire)); }
    int getNumSources() const;

private:
    friend class Source;

    void addSource (Source* s);
    void removeSource (Source* s);

    HashedCharPtr id;
    std::atomic<int> state{ Running };
    juce::Array<Source*> sources;
    juce::ReadWriteLock sourceLock;
};

class Source : public Suspendable
{
public:
    // Registers with the manager. The id text is copied.
    Source (SourceManager& manager, SourceOwner* owner, const HashedCharPtr& id);
    ~Source() override;

    HashedCharPtr getDispatchId() const override { return id; }
    bool matchesPath (const DispatchPath& p) const override;
    void setState (const DispatchPath& p, State newState) override;
    State getState() const override { return manager.getState(); }

    virtual uint8_t getNumSlotSenders() const = 0;

    // Null past the end.
    virtual SlotChangeSender* getSlotSender (uint8_t index) = 0;

    // Flushes every sender for the type while this source runs.
    void flush (DispatchType t);

    // Calls fn(senderIndex, type, queue) for the queue of that type of every sender; with
    // sendNotification for the synchronous, asynchronous and high-priority queue of each.
    void forEachListenerQueue (DispatchType t, const std::function<void (uint8_t, DispatchType, ListenerQueue&)>& fn);

    // Removes the listener from every queue that forEachListenerQueue visits for the type.
    void removeListener (Listener& l, DispatchType t);

    State getSourceState() const noexcept { return static_cast<State> (state.load (std::memory_order_acquire)); }
    SourceManager& getManager() const noexcept { return manager; }
    SourceOwner* getOwner() const noexcept { return owner; }

protected:
    // Takes the source out of its manager's list, waiting for a flush in progress. Derived
    // destructors call it first, so that no tick reaches senders that are going away.
    void detachFromManager();

    // The source registers in its base constructor, while its senders are not built yet, and a
    // host may run the message thread's timers beside the constructor: flushes and state
    // changes reach the senders only after the most-derived constructor calls this.
    void finishConstruction() noexcept { constructed.store (true, std::memory_order_release); }
    bool isConstructed() const noexcept { return constructed.load (std::memory_order_acquire); }

    // Copies the new id text. Renaming happens where the owner is renamed; a rename must not
    // race with a state change that matches paths against the old id.
    void setDispatchId (const HashedCharPtr& newId);

private:
    std::atomic<int> state{ Running };
    std::atomic<bool> constructed{ false };
    SourceManager& manager;
    juce::String idText;
    HashedCharPtr id;
    SourceOwner* owner;
    bool detached = false;

    JUCE_DECLARE_NON_COPYABLE (Source)
};

} // namespace vezu::dispatch
