#include "runtime/updaters/PooledUIUpdater.h"

#include "runtime/realtime/BoundedQueue.h"
#include "runtime/threading/AudioThreadMark.h"

#include <thread>

namespace vezu
{

namespace
{
using BroadcasterRef = juce::WeakReference<PooledUIUpdater::Broadcaster>;

// Deleted with JUCE's other shutdown objects while the message manager still exists, so its
// timer never outlives the timer thread; objects that outlive it see their weak references
// read null.
struct SharedPooledUIUpdater final : public PooledUIUpdater, private juce::DeletedAtShutdown
{
    ~SharedPooledUIUpdater() override { clearSingletonInstance(); }

    JUCE_DECLARE_SINGLETON (SharedPooledUIUpdater, false)
};

JUCE_IMPLEMENT_SINGLETON (SharedPooledUIUpdater)
} // namespace

struct PooledUIUpdater::Queue
{
    // A fixed ring: a queue with per-thread producers would allocate on each thread's first post.
    BoundedQueue<BroadcasterRef> entries{ queueCapacity };

    // The timer the tick is calling (outside the list's lock), the tick's thread, and whether
    // a tick runs (a callback that runs the message loop must not start a nested one).
    std::atomic<SimpleTimer*> timerInCall{ nullptr };
    std::atomic<juce::Thread::ThreadID> tickThread{ nullptr };
    bool ticking = false;
};

//==============================================================================
PooledUIUpdater::PooledUIUpdater() : queue (std::make_unique<Queue>())
{
    startTimer (tickIntervalMs);
}

PooledUIUpdater::~PooledUIUpdater()
{
    masterReference.clear();
    stopTimer();
    queue.reset();
    timers.clear();
}

bool PooledUIUpdater::enqueue (const juce::WeakReference<Broadcaster>& b) noexcept
{
    // A full queue refuses the entry.
    return queue->entries.tryPush (b);
}

void PooledUIUpdater::addTimer (SimpleTimer* t)
{
    const juce::ScopedLock sl (timers.getLock());

    for (auto& existing : timers)
        if (existing == t)
            return;

    timers.add (t);
}

void PooledUIUpdater::removeTimer (SimpleTimer* t)
{
    const juce::ScopedLock sl (timers.getLock());

    for (int i = timers.size(); --i >= 0;)
        if (timers.getReference (i) == t)
            timers.remove (i);
}

PooledUIUpdater* PooledUIUpdater::getShared()
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return nullptr;

    return SharedPooledUIUpdater::getInstance();
}

int PooledUIUpdater::getNumActiveTimers() const
{
    const juce::ScopedLock sl (timers.getLock());
    int n = 0;

    for (auto& t : timers)
        if (t != nullptr)
            ++n;

    return n;
}

void PooledUIUpdater::timerCallback()
{
    // The timers are called outside the list's lock: a callback may take other locks (a
    // cable's callback takes the script lock) while a thread that holds one adds a timer.
    if (queue->ticking)
        return;

    const juce::ScopedValueSetter<bool> inTick (queue->ticking, true);
    queue->tickThread.store (juce::Thread::getCurrentThreadId());

    // The list may change during a call (a callback may start or stop timers, another thread
    // may detach one): it is read again under the lock after every call.
    for (int i = 0;;)
    {
        SimpleTimer* t = nullptr;

        {
            const juce::ScopedLock sl (timers.getLock());

            if (i >= timers.size())
                break;

            t = timers.getReference (i).get();

            if (t == nullptr)
            {
                timers.remove (i);
                continue;
            }

            queue->timerInCall.store (t);
        }

        t->timerCallback();

        const juce::ScopedLock sl (timers.getLock());
        queue->timerInCall.store (nullptr);

        // A timer that left the list moved the next one to this index.
        if (i < timers.size() && timers.getReference (i) == t)
            ++i;
    }

    BroadcasterRef entry;

    while (queue->entries.tryPop (entry))
    {
        if (auto* b = entry.get())
        {
            // Cleared before the listeners run, so that a post from a listener queues again.
            b->pending.store (false, std::memory_order_release);

            // A listener may delete the broadcaster: the weak reference then reads as null.
            for (int i = 0; entry.get() != nullptr && i < b->pooledListeners.size(); ++i)
            {
                auto l = b->pooledListeners.getReference (i);

                if (auto* listener = l.get())
                    listener->handlePooledMessage (b);
            }
        }

        entry = nullptr;
    }
}

//==============================================================================
PooledUIUpdater::Broadcaster::Broadcaster()
{
    // Created here so that the first post, perhaps on the audio thread, does not allocate.
    masterReference.getSharedPointer (this);
}

PooledUIUpdater::Broadcaster::~Broadcaster()
{
    masterReference.clear();
    updater = nullptr;
}

void PooledUIUpdater::Broadcaster::attachToUpdater (PooledUIUpdater* u)
{
    updater = u;
}

bool PooledUIUpdater::Broadcaster::postUpdate()
{
    if (pending.load (std::memory_order_acquire))
        return false;

    auto* u = updater.get();

    if (u == nullptr)
        return false;

    if (pending.exchange (true, std::memory_order_acq_rel))
        return false;

    if (u->enqueue (BroadcasterRef (this)))
        return true;

    // Nothing was queued: a flag left set would block every later post for good.
    pending.store (false, std::memory_order_release);
    return false;
}

void PooledUIUpdater::Broadcaster::addPooledChangeListener (Listener* l)
{
    for (auto& existing : pooledListeners)
        if (existing == l)
            return;

    pooledListeners.add (l);
}

void PooledUIUpdater::Broadcaster::removePooledChangeListener (Listener* l)
{
    for (int i = pooledListeners.size(); --i >= 0;)
        if (pooledListeners.getReference (i) == l)
            pooledListeners.remove (i);
}

//==============================================================================
PooledUIUpdater::SimpleTimer::SimpleTimer (PooledUIUpdater* u, bool shouldStart) : updater (u)
{
    // Created here so that a start posted from another thread can refer to this timer.
    masterReference.getSharedPointer (this);

    if (u != nullptr && shouldStart)
        start();
}

PooledUIUpdater::SimpleTimer::~SimpleTimer()
{
    detachFromUpdater();
}

void PooledUIUpdater::SimpleTimer::detachFromUpdater()
{
    active.store (false, std::memory_order_release);

    if (auto* u = updater.get())
    {
        {
            // The tick looks a timer up under this lock before it calls it: from here on it
            // reads this one as gone.
            const juce::ScopedLock sl (u->timers.getLock());
            u->removeTimer (this);
            masterReference.clear();
        }

        // A tick on the host's message thread may be calling this timer now: it finishes first.
        // On the ticking thread itself (a callback that tears a timer down) nothing is running.
        if (u->queue->tickThread.load() != juce::Thread::getCurrentThreadId())
            while (u->queue->timerInCall.load() == this)
                std::this_thread::yield();
    }

    updater = nullptr;
    masterReference.clear();
}

void PooledUIUpdater::SimpleTimer::setTimerActive (bool shouldBeActive)
{
    if (updater.get() == nullptr)
        return;

    wanted.store (shouldBeActive);

    if (!juce::MessageManager::existsAndIsLockedByCurrentThread())
    {
        // One posted call at a time, which reads the state wanted when it runs: a stop and a
        // start posted one after the other (listeners removed and added again on a worker)
        // must not end stopped.
        if (changePosted.exchange (true))
            return;

        // Posting allocates a message: never from a thread that renders audio.
        jassert (!AudioThreadMark::isCurrentThreadAudio());
        juce::WeakReference<SimpleTimer> ref (this);

        const bool posted = juce::MessageManager::callAsync (
            [ref]
            {
                if (auto* t = ref.get())
                {
                    t->changePosted.store (false);
                    t->applyWantedState();
                }
            });

        if (!posted)
            changePosted.store (false);

        return;
    }

    applyWantedState();
}

void PooledUIUpdater::SimpleTimer::applyWantedState()
{
    auto* u = updater.get();
    const bool shouldBeActive = wanted.load();

    if (u == nullptr || active.load (std::memory_order_acquire) == shouldBeActive)
        return;

    active.store (shouldBeActive, std::memory_order_release);

    if (shouldBeActive)
        u->addTimer (this);
    else
        u->removeTimer (this);
}

} // namespace vezu
