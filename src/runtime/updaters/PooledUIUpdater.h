// One 30 ms message-thread timer per instance that drives any number of lightweight timers
// and delivers coalesced change notifications posted from any thread. Objects that were given
// no updater share one per process (getShared).
//
// Design: the updater, its simple timers, broadcasters and listeners refer to each other only
// through weak references, so any of them may be destroyed first; a dead reference is skipped.
// Posting an update pushes a weak reference to the broadcaster into a lock-free multi-producer
// queue (posts come from the audio, scripting, sample-loading and message threads at once);
// the broadcaster's pending flag bounds the queue to one entry per broadcaster, and the tick
// is the only consumer.

#pragma once

#include "runtime/updaters/SuspendableTimer.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace vezu
{

class PooledUIUpdater : public SuspendableTimer
{
public:
    static constexpr int tickIntervalMs = 30;

    // Room the queue keeps for waiting broadcasters; posts beyond it are refused.
    static constexpr size_t queueCapacity = 8192;

    class Broadcaster;

    class Listener
    {
    public:
        // First, before a derived part goes: weak references read null from here on.
        virtual ~Listener() { masterReference.clear(); }

        // Called on the message thread once per delivered update of a broadcaster.
        virtual void handlePooledMessage (Broadcaster* b) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
    };

    class Broadcaster
    {
    public:
        Broadcaster();
        virtual ~Broadcaster();

        // Message thread. Null detaches.
        void attachToUpdater (PooledUIUpdater* updater);

        // Any thread, the audio thread included: no lock, no allocation. Asks for one delivery
        // on the next tick; returns false when nothing was queued (already pending, no
        // updater, or the queue is full, in which case a later post may try again).
        bool postUpdate();

        // Message thread (or under the owning object's lock while no tick can run).
        void addPooledChangeListener (Listener* l);
        void removePooledChangeListener (Listener* l);

        bool isPending() const noexcept { return pending.load (std::memory_order_acquire); }
        int getNumPooledListeners() const noexcept { return pooledListeners.size(); }

    protected:
        // Makes queued entries for this broadcaster read as gone. Derived destructors call it
        // first so that no tick reaches a half-destroyed object.
        void clearPooledReference() { masterReference.clear(); }

    private:
        friend class PooledUIUpdater;

        std::atomic<bool> pending{ false };
        juce::Array<juce::WeakReference<Listener>> pooledListeners;
        juce::WeakReference<PooledUIUpdater> updater;

        JUCE_DECLARE_WEAK_REFERENCEABLE (Broadcaster)
        JUCE_DECLARE_NON_COPYABLE (Broadcaster)
    };

    class SimpleTimer
    {
    public:
        explicit SimpleTimer (PooledUIUpdater* updater, bool shouldStart = true);
        virtual ~SimpleTimer();

        // Any thread; off the message thread the change is posted to it and takes effect there.
        // The state asked for last wins, also over a change still waiting to be posted.
        void setTimerActive (bool shouldBeActive);
        void start() { setTimerActive (true); }
        void stop() { setTimerActive (false); }

        bool isTimerRunning() const noexcept { return active.load (std::memory_order_acquire); }
        PooledUIUpdater* getUpdater() const noexcept { return updater.get(); }

        // Called on the message thread once per tick while active.
        virtual void timerCallback() = 0;

        // Any thread. Leaves the updater's list; a tick calling this timer on another thread
        // ends that call first, and no tick reaches the timer afterwards. Derived destructors
        // call it first when a host may tick on another thread.
        void detachFromUpdater();

    private:
        void applyWantedState();

        std::atomic<bool> active{ false }, wanted{ false }, changePosted{ false };
        juce::WeakReference<PooledUIUpdater> updater;

        JUCE_DECLARE_WEAK_REFERENCEABLE (SimpleTimer)
        JUCE_DECLARE_NON_COPYABLE (SimpleTimer)
    };

    // Message thread. Throws std::bad_alloc when the queue cannot be built.
    PooledUIUpdater();
    ~PooledUIUpdater() override;

    // One tick: runs the simple timers, then drains the broadcaster queue.
    void timerCallback() override;

    // The process's own updater, for objects that were given none. Any thread: built on first
    // use while a message manager exists (null otherwise) and deleted at JUCE's shutdown with
    // its other shutdown objects; a later use, after JUCE starts again, builds a new one.
    static PooledUIUpdater* getShared();

    int getNumActiveTimers() const;

private:
    bool enqueue (const juce::WeakReference<Broadcaster>& b) noexcept;
    void addTimer (SimpleTimer* t);
    void removeTimer (SimpleTimer* t);

    struct Queue;
    std::unique_ptr<Queue> queue;
    juce::Array<juce::WeakReference<SimpleTimer>, juce::CriticalSection> timers;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PooledUIUpdater)
    JUCE_DECLARE_NON_COPYABLE (PooledUIUpdater)
};

} // namespace vezu
