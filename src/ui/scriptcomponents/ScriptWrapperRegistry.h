// Wrappers of component types whose widgets live in a layer above the interface: that layer
// registers a creator at start-up, and the type factory asks it before its own types.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace vezu
{
class ScriptContentComponent;
class ScriptCreatedComponentWrapper;

namespace ScriptCreatedComponentWrappers
{
using WrapperCreator = std::function<std::unique_ptr<ScriptCreatedComponentWrapper> (ScriptContentComponent&, int)>;

/** Message thread, before interfaces are built; an empty function withdraws the type's creator. */
void registerWrapperCreator (const juce::String& componentType, WrapperCreator f);
} // namespace ScriptCreatedComponentWrappers
} // namespace vezu
