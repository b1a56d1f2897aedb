/*
 * Creates the target's weak-reference master early and clears it at the latest on destruction.
 */
#include "engine/scripting/ScriptJobTarget.h"

namespace vezu
{

ScriptJobTarget::ScriptJobTarget()
{
    juce::WeakReference<ScriptJobTarget> warmUp (this);
    juce::ignoreUnused (warmUp);
}

ScriptJobTarget::~ScriptJobTarget()
{
    detachFromScriptJobs();
}

} // namespace vezu
