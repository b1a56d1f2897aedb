// What the interface component classes share: argument access of script methods, error
// reports to the console and image loading through the project's or an expansion's pool.
#pragma once

#include "pools/pools/SharedPool.h"
#include "pools/references/PoolEntryReference.h"
#include "scripting/content/ScriptingContent.h"

namespace vezu::ScriptingApi::ScriptControlHelpers
{

using Args = juce::var::NativeFunctionArgs;

inline juce::var arg (const Args& a, int index)
{
    return index < a.numArguments ? a.arguments[index] : juce::var::undefined();
}

/** Writes an error line for the content's script module; nothing without a main controller. */
void reportError (const Content& content, const juce::String& message);

/** The image a reference names, from the expansion it names or the project's pool. An empty
    handle when nothing loads it. */
PoolEntryHandle<juce::Image> loadPoolImage (const Content& content, const juce::String& reference);

/** A reference into the project's image pool; nothing resolves it without a pool. */
PoolEntryReference projectImageReference (MainController& mc, const juce::String& reference);

/** The image of a project reference, through the expansions when the controller has them. An
    empty handle when nothing loads it. */
PoolEntryHandle<juce::Image> loadProjectImage (MainController& mc, const PoolEntryReference& ref);

/** The reference texts of the project's image pool, in pool order. */
juce::StringArray getPoolImageReferences (const Content& content);

} // namespace vezu::ScriptingApi::ScriptControlHelpers
