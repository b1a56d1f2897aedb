/*
 * Gathers update requests from several threads and runs them on a timer tick. A trigger pushes a
 * weak reference into a fixed queue and raises nonEmpty; the tick moves the entries into a batch
 * and calls the listeners that still exist and are not cancelled. Each listener's pending flag
 * keeps it from being queued twice. The value tree listener adds a locked list of changed
 * properties on top of this, while DelayedFunctionCaller is a separate one-shot timer.
 */
#include "runtime/updaters/UpdateDispatcher.h"

#include "runtime/realtime/BoundedQueue.h"

namespace vezu
{

namespace
{
using ListenerRef = juce::WeakReference<UpdateDispatcher::Listener>;
} // namespace

struct UpdateDispatcher::Queue
{
    // The batch gets its full size here, so the tick pops into existing slots and never grows it.
    Queue() : entries (queueCapacity), batch (queueCapacity) {}

    // A fixed ring: a queue with per-thread producers would allocate on each thread's first
    // trigger (the audio thread's included).
    BoundedQueue<ListenerRef> entries;

    // The tick takes what is queued when it starts; requests made during it wait for the next.
    std::vector<ListenerRef> batch;
};

UpdateDispatcher::UpdateDispatcher (MainController* mc, bool startSuspended)
    : queue (std::make_unique<Queue>()), mainController (mc)
{
    if (!startSuspended)
        startTimer (intervalMs);
}

UpdateDispatcher::~UpdateDispatcher()
{
    // The order matters: no tick may run once the queue is gone, and a trigger that starts after
    // the weak references are cleared finds no dispatcher.
    stopTimer();
    masterReference.clear();
    queue.reset();
}

// Entries queued while suspended stay there, with nonEmpty still raised, and go out on the first
// tick after resuming.
void UpdateDispatcher::suspend (bool shouldBeSuspended)
{
    if (shouldBeSuspended)
        stopTimer();
    else
        startTimer (intervalMs);
}

bool UpdateDispatcher::enqueue (Listener* l) noexcept
{
    if (!queue->entries.tryPush (ListenerRef (l)))
        return false;

    nonEmpty.store (true, std::memory_order_release);
    return true;
}

void UpdateDispatcher::timerCallback()
{
    // Lowered before the queue is read: a push during the drain raises it again and costs at most
    // one empty tick. Lowered afterwards, it could hide that entry.
    if (!nonEmpty.exchange (false, std::memory_order_acq_rel))
        return;

    auto& batch = queue->batch;
    size_t n = 0;

    while (n < batch.size() && queue->entries.tryPop (batch[n]))
        ++n;

    if (n == batch.size())
        nonEmpty.store (true, std::memory_order_release); // more may wait behind a full batch

    for (size_t i = 0; i < n; ++i)
    {
        if (auto* l = batch[i].get())
        {
            // Cleared before the handler runs, so that a trigger from inside it queues an entry
            // for a later tick.
            l->pending.store (false, std::memory_order_release);

            if (!l->cancelled.load (std::memory_order_acquire))
                l->handleAsyncUpdate();
        }

        batch[i] = nullptr;
    }
}

//==============================================================================
UpdateDispatcher::Listener::Listener (UpdateDispatcher* d) : dispatcher (d)
{
    // Created here so that a trigger from the audio thread does not allocate.
    masterReference.getSharedPointer (this);
}

UpdateDispatcher::Listener::~Listener()
{
    masterReference.clear();
    dispatcher = nullptr;
}

void UpdateDispatcher::Listener::triggerAsyncUpdate()
{
    if (pending.load (std::memory_order_acquire))
        return;

    cancelled.store (false, std::memory_order_release);

    // When two threads trigger at once, only the one that turns the flag from false to true queues
    // an entry.
    if (pending.exchange (true, std::memory_order_acq_rel))
        return;

    auto* d = dispatcher.get();

    // Without a queued entry nothing would ever clear the flag.
    if (d == nullptr || !d->enqueue (this))
        pending.store (false, std::memory_order_release);
}

void UpdateDispatcher::Listener::cancelPendingUpdate()
{
    if (pending.load (std::memory_order_acquire))
        cancelled.store (true, std::memory_order_release);
}

//==============================================================================
AsyncValueTreePropertyListener::AsyncValueTreePropertyListener (juce::ValueTree s, UpdateDispatcher* d)
    : state (std::move (s)), dispatcher (d), handler (*this, d)
{
    pendingChanges.ensureStorageAllocated (1024);
    state.addListener (this);
}

AsyncValueTreePropertyListener::~AsyncValueTreePropertyListener()
{
    state.removeListener (this);
}

void AsyncValueTreePropertyListener::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    PendingChange change{ tree, id };

    {
        const juce::ScopedLock sl (lock);
        // Holds the tree and property, not the value: five changes of one property before the tick
        // give one callback.
        pendingChanges.addIfNotAlreadyThere (change);
    }

    handler.triggerAsyncUpdate();
}

void AsyncValueTreePropertyListener::handlePendingChanges()
{
    for (;;)
    {
        PendingChange next;

        {
            // Held just to take one entry. The callback runs unlocked, so other threads can record
            // changes meanwhile, and this same loop delivers them.
            const juce::ScopedLock sl (lock);

            if (pendingChanges.isEmpty())
                return;

            next = pendingChanges.removeAndReturn (0);
        }

        asyncValueTreePropertyChanged (next.tree, next.id);
    }
}

int AsyncValueTreePropertyListener::getNumPendingChanges() const
{
    const juce::ScopedLock sl (lock);
    return pendingChanges.size();
}

//==============================================================================
DelayedFunctionCaller::DelayedFunctionCaller (std::function<void()> f, int delayMs) : function (std::move (f))
{
    startTimer (delayMs);
}

void DelayedFunctionCaller::timerCallback()
{
    // Stopped first, so that a function that runs the message loop is not called a second time.
    stopTimer();

    if (function)
        function();

    // The object must come from new, and nobody may use it after this.
    delete this;
}

} // namespace vezu
