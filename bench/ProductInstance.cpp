/*
 * Builds one processor from the embedded resource table and lends that same object out under
 * several types, keeping ownership throughout.
 */
#include "ProductInstance.h"

#include "frontend/EmbeddedResourceTable.h"
#include "frontend/FrontendProcessor.h"
#include "frontend/FrontendStartup.h"

namespace vezu::bench
{

ProductInstance::ProductInstance() : owned (createFrontendProcessor (EmbeddedResourceTable::getProductTable())) {}

// Defined here because deleting through the unique_ptr needs the complete FrontendProcessor, which
// the header only declares.
ProductInstance::~ProductInstance() = default;

PluginParameterAudioProcessor& ProductInstance::processor() noexcept
{
    return *owned;
}

ModuleHost& ProductInstance::host() noexcept
{
    return *owned;
}

MainController* ProductInstance::controller() noexcept
{
    return owned.get();
}

ModulatorSynthChain& ProductInstance::root() noexcept
{
    return owned->getRootChain();
}

int ProductInstance::getOversamplingFactor() const noexcept
{
    return owned->getOversamplingFactor();
}

} // namespace vezu::bench
