// Stand-ins for the module tree, a headless main controller and a simulated audio thread.
#pragma once

#include "engine/MainController.h"
#include "engine/CodeHandler.h"
#include "engine/KillStateHandler.h"
#include "engine/LockFreeDispatcher.h"
#include "engine/SampleManager.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "support/MessageLoop.h"
#include "support/SimulatedAudioThread.h"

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

} // namespace vezu::test
