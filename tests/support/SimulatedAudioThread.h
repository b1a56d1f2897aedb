// An audio thread driven block by block through a module host's kill state and audio lock, and
// jobs run on its sample-loading thread.
#pragma once

#include "control/ModuleHost.h"
#include "engine/KillStateHandler.h"
#include "engine/SampleManager.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vezu::test
{

/** An audio thread driven block by block, as a host's callback would be. Every block starts with
    a constant signal of 1.0, goes through tick() and applyStateToBuffer() and is recorded. A
    render function given runs in between, as the engine's render does: only while the kill
    state renders and the audio lock could be taken without waiting, recorded as held. */
class SimulatedAudioThread
{
public:
    struct Block
    {
        int stateBefore = 0;
        int stateAfter = 0;
        bool rendered = false;
        std::vector<float> samples;
    };

    SimulatedAudioThread (ModuleHost& m, int blockSize = 64,
                          std::function<void (juce::AudioSampleBuffer&)> renderFunction = {})
        : mc (m), numSamples (blockSize), renderBlock (std::move (renderFunction))
    {
        worker = std::thread ([this] { loop(); });
    }

    ~SimulatedAudioThread()
    {
        {
            std::lock_guard<std::mutex> lg (mutex);
            quit = true;
        }

        wake.notify_all();
        worker.join();
    }

    /** Renders n blocks on the audio thread and returns them. */
    std::vector<Block> render (int n)
    {
        std::unique_lock<std::mutex> lock (mutex);
        requested += n;
        wake.notify_all();
        done.wait (lock, [this] { return requested == 0; });
        auto result = std::move (finished);
        finished.clear();
        return result;
    }

    /** Renders blocks continuously (with a short sleep per block) until stopFreeRunning. */
    void startFreeRunning()
    {
        std::lock_guard<std::mutex> lg (mutex);
        freeRunning = true;
        wake.notify_all();
    }

    void stopFreeRunning()
    {
        std::unique_lock<std::mutex> lock (mutex);
        freeRunning = false;
        done.wait (lock, [this] { return !insideFreeBlock; });
    }

    juce::Thread::ThreadID getThreadId() const { return threadId.load(); }

private:
    Block renderOne()
    {
        auto& ksh = mc.getKillStateHandler();
        juce::AudioSampleBuffer buffer (2, numSamples);

        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, numSamples);

        Block b;
        b.stateBefore = ksh.getState();
        ksh.tick();
        b.stateAfter = ksh.getState();

        if (renderBlock && ksh.isBlockRendered())
        {
            const juce::ScopedTryLock sl (mc.getAudioLockWithTrace());

            if (sl.isLocked())
            {
                ksh.setLockState (LockHelpers::Type::AudioLock, true);
                renderBlock (buffer);
                ksh.setLockState (LockHelpers::Type::AudioLock, false);
            }
        }

        b.rendered = ksh.applyStateToBuffer (buffer);
        b.samples.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + numSamples);
        return b;
    }

    void loop()
    {
        threadId.store (juce::Thread::getCurrentThreadId());
        std::unique_lock<std::mutex> lock (mutex);

        for (;;)
        {
            wake.wait (lock, [this] { return quit || requested > 0 || freeRunning; });

            if (quit)
                return;

            if (requested > 0)
            {
                lock.unlock();
                auto b = renderOne();
                lock.lock();
                finished.push_back (std::move (b));

                if (--requested == 0)
                    done.notify_all();

                continue;
            }

            insideFreeBlock = true;
            lock.unlock();
            renderOne();
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
            lock.lock();
            insideFreeBlock = false;
            done.notify_all();
        }
    }

    ModuleHost& mc;
    const int numSamples;
    const std::function<void (juce::AudioSampleBuffer&)> renderBlock;
    std::thread worker;
    std::mutex mutex;
    std::condition_variable wake, done;
    int requested = 0;
    bool freeRunning = false;
    bool insideFreeBlock = false;
    bool quit = false;
    std::vector<Block> finished;
    std::atomic<juce::Thread::ThreadID> threadId{ nullptr };
};

/** Runs a function on the controller's sample-loading thread and waits for it. */
inline void runOnSampleLoadingThread (ModuleHost& mc, const std::function<void()>& f)
{
    struct LambdaJob : public SampleThreadPool::Job
    {
        LambdaJob (std::function<void()> fn) : Job ("test job"), function (std::move (fn)) {}
        JobStatus runJob() override
        {
            function();
            done.signal();
            return jobHasFinished;
        }
        std::function<void()> function;
        juce::WaitableEvent done;
    };

    LambdaJob job (f);
    mc.getSampleManager().getGlobalSampleThreadPool().addJob (&job);
    job.done.wait();

    while (job.isRunning())
        juce::Thread::yield();
}

} // namespace vezu::test
