// The "Math" API class: constants, integer-preserving arithmetic, the random generator and the
// conversions between value ranges and 0..1. Calls are bound to table slots at parse time; the
// methods over numbers have number forms too.

#pragma once

#include "runtime/scripting/ApiClass.h"
#include "scripting/builtins/NumberForms.h"

namespace vezu::builtins
{

class MathClass final : public ApiClass, public NumberForms
{
public:
    MathClass();

    juce::Identifier getObjectTypeName() const override;

    /** Math.round of a double: nearest integer, halves to the even neighbour, wrapping in 32 bits. */
    static int roundHalfEven (double x) noexcept;

    /** An int from low to high - 1 for a generator output u; high <= low gives low. */
    static int randIntFrom (int low, int high, juce::uint32 u) noexcept;

    static double wrap (double value, double limit) noexcept;
    static double sanitize (double x) noexcept;
};

} // namespace vezu::builtins
