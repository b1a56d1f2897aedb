// The values of a call's arguments on the stack, only the used slots constructed: a full array
// of vars costs a destructor call through the framework's type table for every slot.

#pragma once

#include "scripting/interpreter/SyntaxTreeNodes.h"

#include <new>

namespace vezu
{

template <int capacity> class EvaluatedArguments
{
public:
    using Expression = VezuJavascriptEngine::RootObject::Expression;
    using Scope = VezuJavascriptEngine::RootObject::Scope;

    /** Evaluates argument (i) for i in 0 ... count - 1, in order (count at most capacity). */
    template <typename ArgumentAt> EvaluatedArguments (const Scope& scope, int count, ArgumentAt&& argument)
    {
        jassert (count <= capacity);

        for (; numConstructed < count; ++numConstructed)
            new (storage + numConstructed * sizeof (juce::var)) juce::var (argument (numConstructed).getResult (scope));
    }

    EvaluatedArguments (const Scope& scope, const juce::OwnedArray<Expression>& arguments, int count)
        : EvaluatedArguments (scope, count, [&arguments] (int i) -> Expression& { return *arguments.getUnchecked (i); })
    {
    }

    ~EvaluatedArguments()
    {
        const auto& bytes = VarBytes::get();

        for (int i = 0; i < numConstructed; ++i)
            if (auto& v = get()[i]; !bytes.holdsNothingToRelease (v))
                v.~var();
    }

    const juce::var* get() const noexcept { return std::launder (reinterpret_cast<const juce::var*> (storage)); }
    juce::var* get() noexcept { return std::launder (reinterpret_cast<juce::var*> (storage)); }

private:
    alignas (juce::var) unsigned char storage[capacity * sizeof (juce::var)];
    int numConstructed = 0;

    JUCE_DECLARE_NON_COPYABLE (EvaluatedArguments)
};

} // namespace vezu
