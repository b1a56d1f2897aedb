#include "runtime/updaters/PooledUIUpdater.h"

#include "runtime/threading/AudioThreadMark.h"

#include <concurrentqueue/concurrentqueue.h>

namespace vezu
{

namespace
{
struct QueueTraits : moodycamel::ConcurrentQueueDefaultTraits
{
    // Every producing thread keeps an index of its blocks. Sized so that one thread can fill
    // the whole capacity without growing the index, since growing it would allocate.
    static const size_t IMPLICIT_INITIAL_INDEX_SIZE = 512;
};

using BroadcasterRef = juce::WeakReference<PooledUIUpdater::Broadcaster>;
} // namespace

struct PooledUIUpdater::Queue
{
    // Blocks are handed out per producing thread, so a few spare blocks keep the promised
    // capacity when several threads post at once.
    Queue() : entries (queueCapacity + 64 * QueueTraits::BLOCK_SIZE) {}

    moodycamel::ConcurrentQueue<BroadcasterRef, QueueTraits> entries;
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
    // try_enqueue never allocates a block: a full queue refuses the entry.
    return queue->entries.try_enqueue (b);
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
    {
        // Re-entrant: a callback may start or stop timers on this thread, so the size is
        // read again after every call.
        const juce::ScopedLock sl (timers.getLock());

        for (int i = 0; i < timers.size();)
        {
            auto ref = timers.getReference (i);

            if (auto* t = ref.get())
            {
                t->timerCallback();

                // A timer that stopped itself moved the next one to this index.
                if (i < timers.size() && timers.getReference (i) == ref.get())
                    ++i;
            }
            else
            {
                timers.remove (i);
            }
        }
    }

    BroadcasterRef entry;

    while (queue->entries.try_dequeue (entry))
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
        // The tick holds this lock while it calls timers: a tick on the host's message thread
        // finishes before the entry goes, whichever thread tears the timer down.
        const juce::ScopedLock sl (u->timers.getLock());
        u->removeTimer (this);
    }

    updater = nullptr;
    masterReference.clear();
}

void PooledUIUpdater::SimpleTimer::setTimerActive (bool shouldBeActive)
{
    auto* u = updater.get();

    if (u == nullptr || active.load (std::memory_order_acquire) == shouldBeActive)
        return;

    if (!juce::MessageManager::existsAndIsLockedByCurrentThread())
    {
        // Posting allocates a message: never from a thread that renders audio.
        jassert (!AudioThreadMark::isCurrentThreadAudio());
        juce::WeakReference<SimpleTimer> ref (this);

        juce::MessageManager::callAsync (
            [ref, shouldBeActive]
            {
                if (auto* t = ref.get())
                    t->setTimerActive (shouldBeActive);
            });

        return;
    }

    active.store (shouldBeActive, std::memory_order_release);

    if (shouldBeActive)
        u->addTimer (this);
    else
        u->removeTimer (this);
}

} // namespace vezu
