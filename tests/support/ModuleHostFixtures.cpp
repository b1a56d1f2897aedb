#include "support/ModuleHostFixtures.h"

#include "engine/EngineTestSupport.h"
#include "support/ControllerFixtures.h"

namespace vezu::test
{

BareModuleHost::BareModuleHost() : mc (std::make_unique<BareMainController>()) {}
BareModuleHost::~BareModuleHost() = default;
ModuleHost* BareModuleHost::host() noexcept { return mc.get(); }

RootChainHost::RootChainHost (int numVoices) : mc (std::make_unique<RootChainController> (numVoices)) {}
RootChainHost::~RootChainHost() = default;
ModuleHost* RootChainHost::host() noexcept { return mc.get(); }
ModulatorSynthChain& RootChainHost::root() noexcept { return mc->root(); }

HeadlessModuleHost::HeadlessModuleHost() : mc (std::make_unique<HeadlessMainController>()) {}
HeadlessModuleHost::~HeadlessModuleHost() = default;
ModuleHost* HeadlessModuleHost::host() noexcept { return mc.get(); }

} // namespace vezu::test
