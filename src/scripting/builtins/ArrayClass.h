// The methods of every script array value: the class object that the engine keeps under
// "Array". An array value shares its list with every copy of the value, so the methods change
// the list in place. Methods called on a value that is not an array change nothing.

#pragma once

#include "scripting/builtins/ScriptFunctionCaller.h"

namespace vezu::builtins
{

class ArrayClass : public juce::DynamicObject
{
public:
    using Args = juce::var::NativeFunctionArgs;

    /** Registers the sixteen methods that take no script function. */
    ArrayClass();

    static juce::Identifier getClassName();

    // The eight methods that take a script function. The evaluator dispatches obj.name(...) on an
    // array straight to these, with the array as this-object; they throw the juce::String
    // "not a function" when argument 0 cannot be called.
    static juce::var find (const Args& a, ScriptFunctionCaller& caller);
    static juce::var findIndex (const Args& a, ScriptFunctionCaller& caller);
    static juce::var some (const Args& a, ScriptFunctionCaller& caller);
    static juce::var map (const Args& a, ScriptFunctionCaller& caller);
    static juce::var filter (const Args& a, ScriptFunctionCaller& caller);
    static juce::var forEach (const Args& a, ScriptFunctionCaller& caller);
    static juce::var every (const Args& a, ScriptFunctionCaller& caller);

    /** With a comparison function: a stable sort by it; without: ascending by the value
        comparator, which throws "Can't compare arrays or objects". Gives the this-object. */
    static juce::var sort (const Args& a, ScriptFunctionCaller& caller);

    /** One of the eight above by name, or null: the evaluator's dispatch table. */
    using FunctionTakingMethod = juce::var (*) (const Args&, ScriptFunctionCaller&);
    static FunctionTakingMethod getFunctionTakingMethod (const juce::Identifier& name);

    /** The default sort order: -1, 0 or 1; throws for an array or object as first operand. */
    static int compareElements (const juce::var& a, const juce::var& b);

private:
    JUCE_DECLARE_NON_COPYABLE (ArrayClass)
};

} // namespace vezu::builtins
