// How the built-in classes call back into script code (visitor methods and sort comparisons of
// arrays). The evaluator implements it over the calling scope; the built-ins themselves call
// native method values directly and know nothing of the syntax tree.

#pragma once

#include <juce_core/juce_core.h>

namespace vezu::builtins
{

class ScriptFunctionCaller
{
public:
    virtual ~ScriptFunctionCaller() = default;

    /** The number of values a call passes to f: the parameter count of a script function or
        an inline function; -1 when f is neither. */
    virtual int getNumParameters (const juce::var& f) const = 0;

    /** Calls a script or inline function with numArguments values. scopeObject is the scope
        object of the call; one object serves every call of a loop or of a sort, so values it
        picks up stay visible to the next call. May throw whatever the function throws. */
    virtual juce::var call (const juce::var& f, juce::DynamicObject& scopeObject, const juce::var& thisObject,
                            const juce::var* arguments, int numArguments) = 0;
};

} // namespace vezu::builtins
