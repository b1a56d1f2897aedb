// Stand-ins for the module tree, a headless main controller and a simulated audio thread.
#pragma once

#include "engine/MainController.h"
#include "engine/CodeHandler.h"
#include "engine/KillStateHandler.h"
#include "engine/LockFreeDispatcher.h"
#include "engine/SampleManager.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vezu::test
{

/** A module with nothing but the flags the engine looks at. */
class StandInModule : public EngineModule
{
public:
    Processor* getProcessor() noexcept override { return nullptr; }
    bool isWaitingForDeletion() const noexcept override { return waitingForDeletion; }
    void setIsWaitingForDeletion() override { waitingForDeletion = true; }
    void sendDeleteMessage() override { ++deleteMessages; }
    void postDeferredUpdateOfParent() override { ++parentUpdates; }
    bool isOnAir() const noexcept override { return onAir; }

    std::atomic<bool> waitingForDeletion{ false };
    std::atomic<bool> onAir{ true };
    std::atomic<int> deleteMessages{ 0 };
    std::atomic<int> parentUpdates{ 0 };
};

/** The root chain: voices can be switched on to hold the shutdown back. */
class StandInChain : public StandInModule
{
public:
    bool areVoicesActive() const override { return voicesActive.load(); }
    void resetAllVoices() override { ++resets; }

    std::atomic<bool> voicesActive{ false };
    std::atomic<int> resets{ 0 };
};

/** A headless main controller, as the frontend processor would be, with a stand-in chain. */
class HeadlessMainController : public MainController
{
public:
    HeadlessMainController()
    {
        getConsoleHandler().setMessageHandler ([this] (int level, EngineModule*, const juce::String& text)
                                               { consoleLines.add (juce::String (level) + ":" + text); });
    }

    // As the frontend processor does: the worker threads stop before the module tree goes.
    ~HeadlessMainController() override { stopForShutdown(); }

    ModulatorSynthChain* getMainSynthChain() override { return nullptr; }
    const ModulatorSynthChain* getMainSynthChain() const override { return nullptr; }
    EngineModule* getMainSynthChainModule() override { return &chain; }

    using MainController::setHostProcessingSpec;

    /** Message thread: the console lines written so far. */
    juce::StringArray drainConsole()
    {
        getConsoleHandler().drainMessages();
        return consoleLines;
    }

    StandInChain chain;
    juce::StringArray consoleLines;
};

/** Runs a function on the main controller's sample-loading thread and waits for it. */
inline void runOnSampleLoadingThread (MainController& mc, const std::function<void()>& f)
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

    SimulatedAudioThread (MainController& m, int blockSize = 64,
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

    MainController& mc;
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

} // namespace vezu::test
