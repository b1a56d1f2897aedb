// The "Sample Loading Thread": one worker thread that runs queued jobs in order.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

class SampleThreadPool : public juce::Thread
{
public:
    class Job
    {
    public:
        enum JobStatus
        {
            jobHasFinished = 0,
            jobNeedsRunningAgain
        };

        explicit Job (const juce::String& name);
        virtual ~Job();

        /** Sample-loading thread. */
        virtual JobStatus runJob() = 0;

        juce::String getName() const { return name; }

        void signalJobShouldExit() noexcept { shouldStop.store (true); }
        bool shouldExit() const noexcept { return shouldStop.load(); }

        bool isQueued() const noexcept { return queued.load(); }
        bool isRunning() const noexcept { return running.load(); }

    private:
        friend class SampleThreadPool;

        const juce::String name;
        std::atomic<bool> queued{ false };
        std::atomic<bool> running{ false };
        std::atomic<bool> shouldStop{ false };
    };

    explicit SampleThreadPool (const juce::String& threadName = "Sample Loading Thread");
    ~SampleThreadPool() override;

    /** Any thread. Marks the job queued and wakes the thread; a queued job is not added twice. */
    void addJob (Job* job);

    /** Any thread. Removes every pending job, marks it not queued and tells it to stop. */
    void clearPendingJobs();

    /** Any thread. Removes the job when it is still pending (it does not wait for a running job). */
    void removeJob (Job* job);

    int getNumPendingJobs() const;

    /** Message thread. Asks the thread to exit, wakes it from its idle wait and waits up to
        timeoutMs for it to end. */
    void stop (int timeoutMs);

    void run() override;

private:
    juce::CriticalSection queueLock;
    juce::Array<Job*> pendingJobs;
    juce::WaitableEvent wakeUp;
};

} // namespace vezu
