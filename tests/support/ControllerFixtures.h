// Main controllers for tests that run modules under a real engine: one without a module tree,
// one that owns a "Master Chain" root.
#pragma once

#include "engine/MainController.h"
#include "processors/synth/ModulatorSynthChain.h"

#include <juce_events/juce_events.h>
#include <memory>

namespace vezu::test
{

/** A main controller without a module tree of its own. */
class BareMainController : public MainController
{
public:
    ~BareMainController() override
    {
        // Deferred deletions still queued must run before the dispatcher goes away.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    ModulatorSynthChain* getMainSynthChain() override { return nullptr; }
    const ModulatorSynthChain* getMainSynthChain() const override { return nullptr; }
};

/** A main controller that owns "Master Chain" as its root, as the plug-in does; the chain
    types are registered, so containers build from their type strings. */
class RootChainController : public MainController
{
public:
    explicit RootChainController (int numVoices = 256)
    {
        registerAudioRoadModuleTypes();
        chain = std::make_unique<ModulatorSynthChain> (this, "Master Chain", numVoices);
        getMacroManager().setMacroChain (chain.get());
    }

    ~RootChainController() override
    {
        // The scripting and loading threads end first: a job still running would call into
        // this controller while the base class destructor is already running.
        stopForShutdown();
        getMacroManager().setMacroChain (nullptr);
        chain.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    ModulatorSynthChain* getMainSynthChain() override { return chain.get(); }
    const ModulatorSynthChain* getMainSynthChain() const override { return chain.get(); }

    ModulatorSynthChain& root() { return *chain; }

private:
    std::unique_ptr<ModulatorSynthChain> chain;
};

} // namespace vezu::test
