// A partitioned convolver whose later stages can run on a shared worker thread.
#pragma once

#include "dsp/convolution/PartitionedConvolver.h"
#include "runtime/realtime/LockfreeQueue.h"

#include <juce_core/juce_core.h>

#include <semaphore.h>

#include <atomic>
#include <vector>

namespace vezu
{

class MultithreadedConvolver : public PartitionedConvolver, public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<MultithreadedConvolver>;

    /** The worker of one convolution engine: computes the later stages of the convolvers
        attached to it and drops the convolvers the engine has replaced, so their buffers are
        never freed on the audio thread. Started on demand; runs until destroyed. */
    class BackgroundThread : public juce::Thread
    {
    public:
        BackgroundThread();
        ~BackgroundThread() override;

        /** Any non-audio thread: starts the thread at priority 10 unless it runs. */
        void ensureRunning();

        /** Audio thread (through the start hook): queues a stage step, allocation-free. */
        bool pushRequest (MultithreadedConvolver* convolver) noexcept;

        /** Any thread, allocation-free. Returns false when the list is full (the caller then
            keeps its reference and tries again later). A null pointer is accepted. The background
            thread's own description names it so; the analysis nodes' summary, addToReleasePool. */
        bool addToReleaseList (Ptr convolver) noexcept;

        /** Both or neither, so a pair never comes apart. */
        bool addToReleaseList (Ptr first, Ptr second) noexcept;

        /** True while a drain pass runs: a reload waits for it to end before it swaps. */
        bool isDraining() const noexcept { return draining.load(); }

        int getNumUsers() const noexcept { return numUsers.load(); }

        /** Non-audio thread: waits (10 ms steps on a framework thread) until no pass runs. */
        void waitUntilIdle() const;

        static constexpr int queueCapacity = 1024;
        static constexpr int releaseCapacity = 64;

    private:
        friend class MultithreadedConvolver;

        void run() override;
        void drainQueue();
        void releasePending();

        /** Any thread, the audio thread included: a semaphore post takes no lock. */
        void wakeUp() noexcept;
        void sleepUntilWoken (int milliseconds) noexcept;

        sem_t wakeUpSignal;

        std::atomic<bool> draining{ false };
        std::atomic<int> numUsers{ 0 };

        LockfreeQueue<Ptr> requests{ queueCapacity / 2 }; // room for queueCapacity - 1

        juce::SpinLock releaseLock;
        std::vector<Ptr> releasePool; // capacity reserved once; the audio thread never grows it

        JUCE_DECLARE_NON_COPYABLE (BackgroundThread)
    };

    MultithreadedConvolver();
    ~MultithreadedConvolver() override;

    /** Hands the later stages to a thread, or computes them in place with null. The thread's
        user count follows; an attached thread is started when it does not run. Non-audio
        thread, under the engine's lock. */
    void attachBackgroundThread (BackgroundThread* newThread);

    /** The same without starting the thread: allocation- and lock-free, for the audio thread
        (the caller has made sure the thread runs). */
    void setBackgroundThread (BackgroundThread* newThread) noexcept;

    BackgroundThread* getBackgroundThread() const noexcept { return thread.load(); }
    bool isTailPending() const noexcept { return isAnyStagePending(); }

    /** Convolvers alive in this process, to check that replaced ones are released. */
    static int getNumLiveInstances() noexcept { return liveInstances.load(); }

protected:
    void startBackgroundProcessing() override;

private:
    std::atomic<BackgroundThread*> thread{ nullptr };

    static std::atomic<int> liveInstances;

    JUCE_DECLARE_NON_COPYABLE (MultithreadedConvolver)
};

} // namespace vezu
