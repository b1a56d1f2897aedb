// A partitioned convolver whose later stages can run on a shared worker thread.
#include "dsp/convolution/MultithreadedConvolver.h"
#include "runtime/threading/SemaphoreWait.h"

namespace vezu
{

std::atomic<int> MultithreadedConvolver::liveInstances{ 0 };

MultithreadedConvolver::MultithreadedConvolver()
{
    ++liveInstances;
}

MultithreadedConvolver::~MultithreadedConvolver()
{
    if (auto* t = thread.load())
        --t->numUsers;
    --liveInstances;
}

void MultithreadedConvolver::attachBackgroundThread (BackgroundThread* newThread)
{
    setBackgroundThread (newThread);
    if (newThread != nullptr)
        newThread->ensureRunning();
}

void MultithreadedConvolver::setBackgroundThread (BackgroundThread* newThread) noexcept
{
    auto* old = thread.load();
    if (old == newThread)
        return;

    if (old != nullptr)
        --old->numUsers;
    if (newThread != nullptr)
        ++newThread->numUsers;

    thread.store (newThread);
}

void MultithreadedConvolver::startBackgroundProcessing()
{
    if (auto* t = thread.load())
    {
        if (t->pushRequest (this))
        {
            t->wakeUp();
            return;
        }
    }

    // No thread, or a full queue: compute here rather than stall the handshake. A stage the
    // worker has already claimed is left to it.
    doBackgroundProcessing();
}

//==============================================================================

MultithreadedConvolver::BackgroundThread::BackgroundThread() : juce::Thread ("Convolution Background Thread")
{
    releasePool.reserve (releaseCapacity);
    sem_init (&wakeUpSignal, 0, 0);
}

MultithreadedConvolver::BackgroundThread::~BackgroundThread()
{
    {
        const juce::SpinLock::ScopedLockType sl (releaseLock);
        releasePool.clear();
    }

    signalThreadShouldExit();
    wakeUp();
    stopThread (1000);

    // Requests never computed: drop them. Their convolvers are not processed any more.
    for (Ptr dropped; requests.pop (dropped);)
        dropped = nullptr;

    {
        const juce::SpinLock::ScopedLockType sl (releaseLock);
        releasePool.clear();
    }

    sem_destroy (&wakeUpSignal);
}

void MultithreadedConvolver::BackgroundThread::wakeUp() noexcept
{
    // The framework's thread event signals through a mutex; a semaphore post does not.
    sem_post (&wakeUpSignal);
}

void MultithreadedConvolver::BackgroundThread::sleepUntilWoken (int milliseconds) noexcept
{
    waitOnSemaphore (wakeUpSignal, milliseconds);
}

void MultithreadedConvolver::BackgroundThread::ensureRunning()
{
    if (!isThreadRunning())
        startThread (juce::Thread::Priority::highest); // the top of the old 0 ... 10 scale
}

bool MultithreadedConvolver::BackgroundThread::pushRequest (MultithreadedConvolver* convolver) noexcept
{
    return requests.push (convolver);
}

bool MultithreadedConvolver::BackgroundThread::addToReleaseList (Ptr convolver) noexcept
{
    const juce::SpinLock::ScopedLockType sl (releaseLock);
    if (releasePool.size() >= releasePool.capacity())
        return false;
    releasePool.push_back (std::move (convolver));
    return true;
}

bool MultithreadedConvolver::BackgroundThread::addToReleaseList (Ptr first, Ptr second) noexcept
{
    const juce::SpinLock::ScopedLockType sl (releaseLock);
    if (releasePool.size() + 2 > releasePool.capacity())
        return false;
    releasePool.push_back (std::move (first));
    releasePool.push_back (std::move (second));
    return true;
}

void MultithreadedConvolver::BackgroundThread::waitUntilIdle() const
{
    auto* current = juce::Thread::getCurrentThread();
    while (isDraining())
    {
        if (current != nullptr)
            current->wait (10);
        else
            juce::Thread::yield();
    }
}

void MultithreadedConvolver::BackgroundThread::run()
{
    while (!threadShouldExit())
    {
        draining.store (true);
        drainQueue();
        draining.store (false);

        releasePending();
        sleepUntilWoken (500);
    }
}

void MultithreadedConvolver::BackgroundThread::drainQueue()
{
    Ptr convolver;

    while (requests.pop (convolver))
    {
        if (convolver == nullptr)
            continue;

        if (threadShouldExit())
            return;

        convolver->doBackgroundProcessing();
        // Dropping the reference here destroys a convolver the engine has let go of.
        convolver = nullptr;
    }
}

void MultithreadedConvolver::BackgroundThread::releasePending()
{
    {
        const juce::SpinLock::ScopedLockType sl (releaseLock);
        if (releasePool.empty())
            return;
    }

    // Reserved before locking, so the member gets fresh storage without allocating under the lock.
    std::vector<Ptr> local;
    local.reserve (static_cast<size_t> (releaseCapacity));
    {
        const juce::SpinLock::ScopedLockType sl (releaseLock);
        local.swap (releasePool);
    }

    while (!local.empty())
        local.pop_back();
}

} // namespace vezu
