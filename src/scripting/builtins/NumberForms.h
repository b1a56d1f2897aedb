// The forms over numbers of an API class's methods that read their arguments as numbers: a call
// whose arguments are all numbers calls one with them unboxed, without a var for each argument
// and for the result, and without the general table's switch over the argument count.

#pragma once

#include "scripting/interpreter/ScriptNumber.h"

#include <array>

namespace vezu::builtins
{

class NumberForms
{
public:
    static constexpr int maxFormArguments = 3;
    static constexpr int numFormSlots = 64;

    /** Given the arguments' numbers, each of a kind that takesArgument accepts: the number the
        method's var form gives for them, of the kind its var has. Never throws. */
    using Call = ScriptNumber (*) (const ScriptNumber* arguments) noexcept;

    /** The number form of the method in that table slot; null when it has none. */
    Call findNumberForm (int numArguments, int slot) const noexcept
    {
        if (!juce::isPositiveAndBelow (numArguments, maxFormArguments + 1) ||
            !juce::isPositiveAndBelow (slot, numFormSlots))
            return nullptr;

        return calls[(size_t) numArguments][(size_t) slot];
    }

    /** The kinds a number form is given: the ones whose conversions to int and double match
        the framework's var conversions (void, undefined and bool take the var form). */
    static bool takesArgument (const ScriptNumber& n) noexcept
    {
        return n.kind == ScriptNumber::Kind::floating || n.kind == ScriptNumber::Kind::int32 ||
               n.kind == ScriptNumber::Kind::int64;
    }

protected:
    NumberForms() = default;
    ~NumberForms() = default;

    void addNumberForm (int numArguments, int slot, Call f) noexcept
    {
        if (juce::isPositiveAndBelow (numArguments, maxFormArguments + 1) &&
            juce::isPositiveAndBelow (slot, numFormSlots))
            calls[(size_t) numArguments][(size_t) slot] = f;
    }

private:
    std::array<std::array<Call, numFormSlots>, maxFormArguments + 1> calls{};

    JUCE_DECLARE_NON_COPYABLE (NumberForms)
};

} // namespace vezu::builtins
