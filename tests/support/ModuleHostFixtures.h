// Main controllers for tests that only build and run modules under one: each is seen through the
// ModuleHost the modules take, so that such a test needs none of the engine's headers. Tests that
// call the controller itself use ControllerFixtures.h (or engine/EngineTestSupport.h).
#pragma once

#include "control/ModuleHost.h"
#include "processors/synth/ModulatorSynthChain.h"

#include <memory>

namespace vezu::test
{

class BareMainController;
class RootChainController;
class HeadlessMainController;

/** A BareMainController: no module tree of its own. */
class BareModuleHost
{
public:
    BareModuleHost();
    ~BareModuleHost();

    ModuleHost* host() noexcept;

    /** The same controller for the modules that take it whole (its type stays incomplete). */
    MainController* controller() noexcept { return host()->asMainController(); }

private:
    std::unique_ptr<BareMainController> mc;
};

/** A RootChainController: "Master Chain" as its root, the chain types registered. */
class RootChainHost
{
public:
    explicit RootChainHost (int numVoices = 256);
    ~RootChainHost();

    ModuleHost* host() noexcept;
    MainController* controller() noexcept { return host()->asMainController(); }
    ModulatorSynthChain& root() noexcept;

private:
    std::unique_ptr<RootChainController> mc;
};

/** A HeadlessMainController, as the frontend processor would be, with a stand-in chain. */
class HeadlessModuleHost
{
public:
    HeadlessModuleHost();
    ~HeadlessModuleHost();

    ModuleHost* host() noexcept;
    MainController* controller() noexcept { return host()->asMainController(); }

private:
    std::unique_ptr<HeadlessMainController> mc;
};

} // namespace vezu::test
