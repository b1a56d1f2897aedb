// The values of a call's arguments on the stack, only the used slots constructed: a full array
// of vars costs a destructor call through the framework's type table for every slot.

#pragma once

#include "scripting/interpreter/SyntaxTreeNodes.h"
#include "scripting/interpreter/eval/ReadOperand.h"

#include <cstring>
#include <new>

namespace vezu
{

template <int capacity> class EvaluatedArguments
{
public:
    using Expression = VezuJavascriptEngine::RootObject::Expression;
    using Scope = VezuJavascriptEngine::RootObject::Scope;

    /** Evaluates argument (i) for i in 0 ... count - 1, in order (count at most capacity).
        Delegates to the empty buffer, so that when an argument throws, the destructor lets go
        of those made before it. */
    template <typename ArgumentAt>
    forcedinline EvaluatedArguments (const Scope& scope, int count, ArgumentAt&& argument) : EvaluatedArguments()
    {
        jassert (count <= capacity);

        for (; numConstructed < count; ++numConstructed)
            construct (storage + numConstructed * sizeof (juce::var), argument (numConstructed), scope);
    }

    forcedinline EvaluatedArguments (const Scope& scope, const juce::OwnedArray<Expression>& arguments, int count)
        : EvaluatedArguments (scope, count, [&arguments] (int i) -> Expression& { return *arguments.getUnchecked (i); })
    {
    }

    ~EvaluatedArguments()
    {
        const auto& bytes = VarBytes::get();

        for (int i = numMovedOut; i < numConstructed; ++i)
            if (auto& v = get()[i]; !bytes.holdsNothingToRelease (v))
                v.~var();
    }

    /** How many values, from the first, a call moved out (each left void): the destructor
        does not look at them. */
    int& movedOut() noexcept { return numMovedOut; }

    const juce::var* get() const noexcept { return std::launder (reinterpret_cast<const juce::var*> (storage)); }
    juce::var* get() noexcept { return std::launder (reinterpret_cast<juce::var*> (storage)); }

    /** The value of e made in place, in storage that holds no var or a void one. A number, or a
        name's or literal's value that holds nothing to count or free, is written as its bytes:
        copying and building vars are calls through the framework's type table. byTree reads
        an operator over names and literals (n - 1) by its tree function first; byElement
        copies an element a[i] that holds nothing to count or free (see constructElement). */
    template <bool byTree = false, bool byElement = false>
    forcedinline static void construct (unsigned char* slot, Expression& e, const Scope& scope)
    {
        using Leaf = Expression::Leaf;
        using RootObject = VezuJavascriptEngine::RootObject;
        const auto& bytes = VarBytes::get();
        auto& raw = *reinterpret_cast<juce::var*> (slot);

        if (e.leaf != Leaf::none)
        {
            const juce::var* stored = nullptr;

            if (e.leaf == Leaf::literal)
                stored = &static_cast<RootObject::LiteralValue&> (e).value;
            else
                stored = static_cast<RootObject::UnqualifiedName&> (e).findWhereLastFound (scope);

            if (stored != nullptr && bytes.holdsNothingToRelease (*stored))
            {
                std::memcpy (static_cast<void*> (slot), static_cast<const void*> (stored), sizeof (juce::var));
                return;
            }
        }
        else if (e.readAsNumber && bytes.isValid())
        {
            // The tree function knows its operands' kinds, where getNumber tests each; one that
            // gives no number takes the general path (its reads changed nothing).
            auto& op = static_cast<RootObject::BinaryOperator&> (e);
            LazyVar other;
            ScriptNumber n;

            if constexpr (byTree)
                if (op.treeNumber != nullptr)
                    n = op.treeNumber (op, scope);

            if (!n.isNumber())
                n = e.getNumber (scope, other);

            switch (n.kind)
            {
            case ScriptNumber::Kind::int64:
                return bytes.makeInt64 (raw, n.i);
            case ScriptNumber::Kind::floating:
                return bytes.makeDouble (raw, n.d);
            case ScriptNumber::Kind::int32:
                return bytes.makeInt32 (raw, (int) n.i);
            case ScriptNumber::Kind::none:
                new (slot) juce::var (std::move (other.get()));
                return;
            default:
                new (slot) juce::var (n.toVar());
                return;
            }
        }
        else if (byElement && e.access == Expression::Access::element && constructElement (slot, e, scope, bytes))
        {
            return;
        }

        new (slot) juce::var (e.getResult (scope));
    }

private:
    EvaluatedArguments() noexcept {}

    // A callback's a[i]: an element of an array a name holds, at an integer index in range,
    // that holds nothing to count or free is copied as its bytes, without the subscript's
    // virtual read and the var copy it returns. False for anything else (out of range, a text,
    // a name not where it was found last), which reads as before: these reads change nothing.
    // Out of line, so that the call paths that inline construct keep their registers.
    [[gnu::noinline]] static bool constructElement (unsigned char* slot, Expression& e, const Scope& scope,
                                                    const VarBytes& bytes) noexcept
    {
        auto* element =
            elementWithoutCall (static_cast<VezuJavascriptEngine::RootObject::ArraySubscript&> (e), scope, bytes);

        if (element == nullptr || !bytes.holdsNothingToRelease (*element))
            return false;

        std::memcpy (static_cast<void*> (slot), static_cast<const void*> (element), sizeof (juce::var));
        return true;
    }

    alignas (juce::var) unsigned char storage[capacity * sizeof (juce::var)];
    int numConstructed = 0;
    int numMovedOut = 0;

    JUCE_DECLARE_NON_COPYABLE (EvaluatedArguments)
};

} // namespace vezu
