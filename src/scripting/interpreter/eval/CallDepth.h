// A per-thread count of nested script calls, so runaway recursion in a script ends with a
// located error instead of overflowing the evaluating thread's stack.

#pragma once

#include "scripting/interpreter/CodeLocation.h"

namespace vezu
{

class ScriptCallDepth
{
public:
    /** Deep enough for any sensible script, shallow enough for the stack of any thread that
        runs scripts (each level costs a few nested evaluation frames). */
    static constexpr int maxDepth = 1000;

    forcedinline explicit ScriptCallDepth (const VezuJavascriptEngine::RootObject::CodeLocation& location)
    {
        if (++depth > maxDepth)
            tooDeep (location);
    }

    forcedinline ~ScriptCallDepth() { --depth; }

private:
    // Out of line, so that the count is all a call's own code holds.
    [[noreturn, gnu::noinline, gnu::cold]] static void
    tooDeep (const VezuJavascriptEngine::RootObject::CodeLocation& location)
    {
        --depth;
        throw VezuJavascriptEngine::RootObject::Error::fromLocation (
            location, "Maximum call depth exceeded: " + juce::String (maxDepth) + " nested calls");
    }

    static inline thread_local int depth = 0;

    JUCE_DECLARE_NON_COPYABLE (ScriptCallDepth)
};

} // namespace vezu
