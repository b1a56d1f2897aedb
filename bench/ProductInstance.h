// The product's plug-in instance for the benchmarks that drive it as a host does. It is built
// from the embedded project and handed out as the audio processor the host sees and as its module
// host, so that those benchmarks need none of the engine's headers.
#pragma once

#include "engine/automation/PluginParameterAudioProcessor.h"

#include <memory>

namespace vezu
{
class FrontendProcessor;
class MainController;
class ModuleHost;
class ModulatorSynthChain;
} // namespace vezu

namespace vezu::bench
{

class ProductInstance
{
public:
    /** Message thread: the product's start-up from its embedded table. */
    ProductInstance();
    ~ProductInstance();

    PluginParameterAudioProcessor& processor() noexcept;
    ModuleHost& host() noexcept;

    /** The same instance for code that takes the controller whole (its type stays incomplete). */
    MainController* controller() noexcept;

    /** The root of the module tree, "Master Chain". */
    ModulatorSynthChain& root() noexcept;

    /** 1, 2, 4 or 8: the processing rate over the host's. */
    int getOversamplingFactor() const noexcept;

private:
    std::unique_ptr<FrontendProcessor> owned;

    JUCE_DECLARE_NON_COPYABLE (ProductInstance)
};

} // namespace vezu::bench
