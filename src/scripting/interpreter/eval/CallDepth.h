// A per-thread count of nested script calls, so runaway recursion in a script ends with a
// located error instead of overflowing the evaluating thread's stack.

#pragma once

#include "scripting/interpreter/CodeLocation.h"

namespace vezu
{

class ScopeObject;

namespace scriptcalls
{
class CallFrame;
struct ScopePool;
} // namespace scriptcalls

/** What the script calls running on a thread keep, in one per-thread block: a call reads its
    address once and hands it on. In the shared library each thread_local variable is reached
    through a call of the TLS resolver, which took several per script call when each of these
    was a variable of its own. Trivially destructible, so reaching it needs no guard. */
struct ScriptCallThread
{
    int depth = 0;                                    // nested script calls (see ScriptCallDepth)
    unsigned int callsSinceDeadlineCheck = 0;         // calls read the clock every 128th time
    scriptcalls::CallFrame* innermostFrame = nullptr; // the script function running innermost
    scriptcalls::ScopePool* scopePool = nullptr;      // spare call scope objects, made on first use

    /** The top of the spare scope objects (the one the call that ended last let go), kept here
        while the pool keeps any: the next call takes it with one load, where the pool's top is
        three dependent loads away, on the path to everything the call stores in it. */
    ScopeObject* spareScope = nullptr;

    static ScriptCallThread& get() noexcept { return current; }

private:
    static thread_local ScriptCallThread current;
};

inline thread_local ScriptCallThread ScriptCallThread::current;

class ScriptCallDepth
{
public:
    /** Deep enough for any sensible script, shallow enough for the stack of any thread that
        runs scripts (each level costs a few nested evaluation frames). */
    static constexpr int maxDepth = 1000;

    forcedinline explicit ScriptCallDepth (const VezuJavascriptEngine::RootObject::CodeLocation& location)
        : thread (ScriptCallThread::get())
    {
        enter (thread, location);
    }

    forcedinline ~ScriptCallDepth() { leave (thread); }

    /** The count without an object of its own, for a frame that keeps the thread's block
        anyway: each enter is followed by one leave unless it throws. */
    forcedinline static void enter (ScriptCallThread& thread,
                                    const VezuJavascriptEngine::RootObject::CodeLocation& location)
    {
        if (++thread.depth > maxDepth)
            tooDeep (thread, location);
    }

    forcedinline static void leave (ScriptCallThread& thread) noexcept { --thread.depth; }

private:
    // Out of line, so that the count is all a call's own code holds.
    [[noreturn, gnu::noinline, gnu::cold]] static void
    tooDeep (ScriptCallThread& thread, const VezuJavascriptEngine::RootObject::CodeLocation& location)
    {
        --thread.depth;
        throw VezuJavascriptEngine::RootObject::Error::fromLocation (
            location, "Maximum call depth exceeded: " + juce::String (maxDepth) + " nested calls");
    }

    ScriptCallThread& thread;

    JUCE_DECLARE_NON_COPYABLE (ScriptCallDepth)
};

} // namespace vezu
