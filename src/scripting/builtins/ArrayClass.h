// The methods of every script array value: the class object that the engine keeps under
// "Array". An array value shares its list with every copy of the value, so the methods change
// the list in place. Methods called on a value that is not an array change nothing.

#pragma once

#include "scripting/builtins/BuiltinClassObject.h"
#include "scripting/builtins/ScriptFunctionCaller.h"

#include <typeinfo>

namespace vezu::builtins
{

class ArrayClass : public BuiltinClassObject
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

    /** The function the class registers as "push", a type of its own. */
    struct PushMethod
    {
        juce::var operator() (const Args& a) const;
    };

    /** True for the function the class registers as "push" (or a copy of it): a call site
        that finds it there may append the value itself. */
    static bool isBuiltinPush (const juce::var::NativeFunction& f) noexcept
    {
        return f.target_type() == typeid (PushMethod);
    }

    /** Makes room in the list for numAdded more elements as push grows it. The list doubles:
        the framework's steps of a half move every element about twice as often while a loop
        fills it. Huge lists grow the framework's way. (The power of two from the highest bit:
        juce::nextPowerOfTwo's shifts took more than the rest of a push of a number.) */
    static void reserveForPush (juce::Array<juce::var>& list, int numAdded)
    {
        if (const auto needed = list.size() + numAdded; needed > 8 && needed < (1 << 24))
            list.ensureStorageAllocated (1 << (32 - __builtin_clz ((unsigned int) needed - 1u)));
    }

private:
    JUCE_DECLARE_NON_COPYABLE (ArrayClass)
};

struct ArraySortHelpers
{
    /** The default sort order: -1, 0 or 1; throws for an array or object as first operand. */
    static int compareElements (const juce::var& a, const juce::var& b);
};

} // namespace vezu::builtins
