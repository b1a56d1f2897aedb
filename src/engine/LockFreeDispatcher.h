// Runs jobs for Dispatchable objects on the message thread. Jobs posted from any other thread
// (or refused while the audio is suspended) wait in a bounded queue that a 30 ms timer drains.
#pragma once

#include <juce_events/juce_events.h>
#include "control/Dispatchable.h"
#include "runtime/realtime/BoundedQueue.h"

namespace vezu
{

class EngineModule;
class MainController;

class LockFreeDispatcher : private juce::Timer
{
public:
    static constexpr int queueCapacity = 1024;

    /** Thrown by a job function to abort: counts as status cancelled and stops the drain. */
    struct AbortSignal
    {
    };

    class PresetLoadListener
    {
    public:
        virtual ~PresetLoadListener();

        /** Message thread: a user preset has been loaded (also called once when registering). */
        virtual void newPresetLoaded() = 0;

    private:
        friend class LockFreeDispatcher;
        JUCE_DECLARE_WEAK_REFERENCEABLE (PresetLoadListener)
    };

    struct Job
    {
        Job() = default;
        Job (Dispatchable* d, Dispatchable::Function f);

        /** Message thread. Runs the job once; a job whose target is gone finishes with OK. */
        Dispatchable::Status run();

        juce::WeakReference<Dispatchable> target;
        Dispatchable::Function function;
        Dispatchable::Status status = Dispatchable::Status::OK;
    };

    explicit LockFreeDispatcher (MainController* mc);
    ~LockFreeDispatcher() override;

    /** Starts the ticks. The host may build the main controller on its own thread while the
        message thread runs timers, so the controller starts them once every handler a tick reads
        exists. */
    void start();

    /** True between start() and stop(). */
    bool isTicking() const noexcept { return isTimerRunning(); }

    /** Any thread, before the main controller tears down what the drain reads: no tick starts
        any more, and a tick running on the message thread has ended when this returns. */
    void stop();

    /** Any thread. On the message thread, while dispatching is allowed, the job runs at once and
        true is returned when it finished. Otherwise it is queued for the next tick and false is
        returned; a full queue refuses the job (asserted and written to the console). */
    bool dispatchJob (Dispatchable* d, const Dispatchable::Function& f);

    /** Idle (dispatching allowed) except while the engine is active and the audio is suspended or the
        instance shuts down. */
    bool isIdle() const noexcept;

    /** Message thread. Drops every queued job without running it. */
    void clearQueue();

    /** Message thread: the drain of one tick (normally called by the timer). */
    void drainQueue();

    bool isCurrentlyDispatching() const noexcept { return dispatching; }
    size_t getNumQueuedJobs() const noexcept { return queue.approximateSize(); }

    /** The message thread, or a thread that holds the message manager's lock. Tells the
        listener at once. */
    void addPresetLoadListener (PresetLoadListener* l);
    void removePresetLoadListener (PresetLoadListener* l);

    /** Message thread: tells every live preset-load listener. */
    void sendPresetLoadMessage();

    /** An object released on the message thread at the end of the next drain. */
    void releaseOnMessageThread (const juce::var& object) { deferredRelease = object; }

private:
    void timerCallback() override;

    MainController* mc;
    juce::Array<juce::WeakReference<PresetLoadListener>> presetLoadListeners;
    BoundedQueue<Job> queue{ queueCapacity };
    std::atomic<bool> queueUsed{ false };

    // A host may destroy the instance on its own thread while the message thread ticks.
    std::atomic<bool> stopped{ false };
    std::atomic<int> ticksRunning{ 0 };
    bool dispatching = false;
    juce::var deferredRelease;

    JUCE_DECLARE_NON_COPYABLE (LockFreeDispatcher)
};

} // namespace vezu
