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

    explicit ScriptCallDepth (const VezuJavascriptEngine::RootObject::CodeLocation& location)
    {
        if (++depth > maxDepth)
        {
            --depth;
            throw VezuJavascriptEngine::RootObject::Error::fromLocation (
                location, "Maximum call depth exceeded: " + juce::String (maxDepth) + " nested calls");
        }
    }

    ~ScriptCallDepth() { --depth; }

private:
    static inline thread_local int depth = 0;

    JUCE_DECLARE_NON_COPYABLE (ScriptCallDepth)
};

} // namespace vezu
