// The operations of the math operator nodes: each names its node, describes itself, gives the
// default of its "Value" operand and says what one sample becomes, for frames (apply) and for
// whole channels (block). Blocks use JUCE's vector operations where one fits.

#pragma once

#include "runtime/math/FloatKernels.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace radedodade::math::Operations
{

using FVO = juce::FloatVectorOperations;

/** Defaults shared by the operations: the operand is V itself, nothing is skipped, and a block
    is the frame rule applied to every sample. */
template <typename Op> struct op_base
{
    // An operation that can prepare its operand hides this function; its apply and block then
    // expect the prepared value, not V. div expects 1 / V and pi expects V times pi.
    static float operand (float v) noexcept { return v; }
    // Neither apply nor block tests this, so a caller has to ask before running an operation that
    // hides it, as fmod does.
    static bool skips (float) noexcept { return false; }

    // Op is the derived struct itself, so its apply is bound at compile time without a virtual
    // call. An operation that declares its own block hides this one and has to give the same
    // result as its apply.
    static void block (float* d, int n, float v) noexcept
    {
        for (int i = 0; i < n; ++i)
            d[i] = Op::apply (d[i], v);
    }
};

// Goes inside the struct of an operation. The name is turned into the id string, so the node id
// follows the first argument exactly. The identifier is a local static: it is built on the first
// getId call, not during static initialisation.
#define VEZU_MATH_OP(name_, description_, default_, polyphonic_)                                                       \
    static constexpr const char* id = #name_;                                                                          \
    static juce::Identifier getId()                                                                                    \
    {                                                                                                                  \
        static const juce::Identifier i (id);                                                                          \
        return i;                                                                                                      \
    }                                                                                                                  \
    static constexpr const char* description = description_;                                                           \
    static constexpr float defaultValue = default_;                                                                    \
    static constexpr bool hasPolyphonicType = polyphonic_;

struct add : op_base<add>
{
    VEZU_MATH_OP (add, "Adds a scalar value to the signal", 0.0f, true)
    static float apply (float x, float v) noexcept { return x + v; }
    static void block (float* d, int n, float v) noexcept { FVO::add (d, v, n); }
};

struct sub : op_base<sub>
{
    VEZU_MATH_OP (sub, "Subtracts a scalar value from the signal", 0.0f, true)
    static float apply (float x, float v) noexcept { return x - v; }
    // JUCE has no vector operation that subtracts a scalar; adding -v gives the same
    // floating-point result.
    static void block (float* d, int n, float v) noexcept { FVO::add (d, -v, n); }
};

struct mul : op_base<mul>
{
    VEZU_MATH_OP (mul, "Multiplies the signal with a scalar value", 1.0f, true)
    static float apply (float x, float v) noexcept { return x * v; }
    static void block (float* d, int n, float v) noexcept { FVO::multiply (d, v, n); }
};

struct div : op_base<div>
{
    VEZU_MATH_OP (div, "Divides the signal by scalar value != 0.0", 1.0f, true)
    // A NaN operand fails the test too and silences.
    static float operand (float v) noexcept { return v > 0.0f ? 1.0f / v : 0.0f; }
    // Takes the reciprocal made by operand, so a block divides once instead of once per sample: V
    // = 4 gives a factor of 0.25, and 2 becomes 0.5. A factor of 0 turns finite samples into
    // silence.
    static float apply (float x, float factor) noexcept { return x * factor; }
    static void block (float* d, int n, float factor) noexcept { FVO::multiply (d, factor, n); }
};

// The correctly rounded single-precision tanh: blocks run it in vector lanes, frames give the
// same bits.
struct tanh : op_base<tanh>
{
    VEZU_MATH_OP (tanh, "Applies the tanh function on the signal.", 1.0f, true)
    static float apply (float x, float v) noexcept { return vezu::FloatKernels::tanh (v * x); }

    // V scales the input of the curve, not its output: a larger V drives the signal further into
    // saturation, while the result stays within -1 to 1.
    static void block (float* d, int n, float v) noexcept
    {
        // Multiplying by 1 would change nothing, so the default operand costs no extra pass over
        // the block.
        if (v != 1.0f)
            FVO::multiply (d, v, n);

        vezu::FloatKernels::tanh (d, n);
    }
};

// Inside this struct the bare name fmod means the struct, so the library function needs its std
// prefix; the same holds for the other operations named after a math function.
struct fmod : op_base<fmod>
{
    // A zero divisor would make std::fmod return NaN, hence the skip below.
    VEZU_MATH_OP (fmod, "Calculates the floating point modulo from the signal.", 1.0f, true)
    static bool skips (float v) noexcept { return v == 0.0f; }
    // The result keeps the sign of x: with V = 1, 1.25 becomes 0.25 and -1.25 becomes -0.25.
    static float apply (float x, float v) noexcept { return std::fmod (x, v); }
};

// With V = 0.5, 0.8 becomes 0.5 and -0.8 becomes -0.5. The argument order of std::min matters: a
// NaN sample fails both comparisons and comes out as V, while swapped arguments would let the NaN
// through.
struct clip : op_base<clip>
{
    VEZU_MATH_OP (clip, "Truncates the signal range (on both ends) using the Value as limit", 1.0f, true)
    static float apply (float x, float v) noexcept { return x < -v ? -v : std::min (v, x); }
};

struct square : op_base<square>
{
    VEZU_MATH_OP (square, "Multiplies the signal with itself.", 1.0f, true)
    static float apply (float x, float) noexcept { return x * x; }
    // The buffer is both destination and source, so each sample is multiplied by itself in place;
    // V plays no part.
    static void block (float* d, int n, float) noexcept { FVO::multiply (d, d, n); }
};

struct sqrt : op_base<sqrt>
{
    VEZU_MATH_OP (sqrt, "Applies the sqrt function on the signal.", 1.0f, true)
    static float apply (float x, float) noexcept { return std::sqrt (x); }
};

// With V = 2, 0.5 becomes 0.25. V = 0 gives 1 for every sample, including 0.
struct pow : op_base<pow>
{
    VEZU_MATH_OP (pow, "Calculates the pow function of the signal with the Value as exponent.", 1.0f, true)
    static float apply (float x, float v) noexcept { return std::pow (x, v); }
};

// Blends between a constant 1 and the signal: V = 0 gives 1 for any finite sample, V = 1 passes
// the signal, and V = 0.5 turns 0.2 into 0.1 + 0.5 = 0.6.
struct intensity : op_base<intensity>
{
    VEZU_MATH_OP (intensity, "Applies the VEZU intensity formula to the input signal", 0.0f, true)
    static float apply (float x, float v) noexcept { return v * x + (1.0f - v); }

    static void block (float* d, int n, float v) noexcept
    {
        // The scaling has to come first; after the addition it would scale the offset as well.
        FVO::multiply (d, v, n);
        FVO::add (d, 1.0f - v, n);
    }
};

struct fill1 : op_base<fill1>
{
    VEZU_MATH_OP (fill1, "Fills the signal with a constant 1.0", 0.0f, false)
    static float apply (float, float) noexcept { return 1.0f; }
    static void block (float* d, int n, float) noexcept { FVO::fill (d, 1.0f, n); }
};

struct clear : op_base<clear>
{
    VEZU_MATH_OP (clear, "Clears the signal (sets it to zero).", 0.0f, false)
    static float apply (float, float) noexcept { return 0.0f; }
    static void block (float* d, int n, float) noexcept { FVO::clear (d, n); }
};

struct sin : op_base<sin>
{
    VEZU_MATH_OP (sin, "Applies the sin function on the signal.", 2.0f, false)
    static float apply (float x, float) noexcept { return std::sin (x); }
};

// With the default V of 2 the factor is two pi, so a 0 to 1 ramp spans one full turn in radians:
// 0.25 becomes about 1.571, whose sine is 1.
struct pi : op_base<pi>
{
    VEZU_MATH_OP (pi, "Multiplies the signal with PI (3.13)", 2.0f, false)
    static float operand (float v) noexcept { return v * juce::MathConstants<float>::pi; }
    static float apply (float x, float factor) noexcept { return x * factor; }
    static void block (float* d, int n, float factor) noexcept { FVO::multiply (d, factor, n); }
};

// Maps -1 to 0, 0 to 0.5 and 1 to 1. Nothing is limited, so 2 becomes 1.5; mod2sig is the inverse.
struct sig2mod : op_base<sig2mod>
{
    VEZU_MATH_OP (sig2mod, "Converts a -1...1 signal to a 0...1 signal.", 0.0f, false)
    static float apply (float x, float) noexcept { return 0.5f * x + 0.5f; }
};

struct mod2sig : op_base<mod2sig>
{
    VEZU_MATH_OP (mod2sig, "Converts a 0...1 signal to a -1...1 signal.", 0.0f, false)
    static float apply (float x, float) noexcept { return 2.0f * x - 1.0f; }
};

// The threshold belongs to the upper side: exactly 0.5 gives 1. A NaN sample fails the comparison
// and gives 0.
struct rect : op_base<rect>
{
    VEZU_MATH_OP (rect, "Rectifies a normalised signal to 0 or 1", 0.0f, false)
    static float apply (float x, float) noexcept { return x >= 0.5f ? 1.0f : 0.0f; }
};

struct mod_inv : op_base<mod_inv>
{
    VEZU_MATH_OP (mod_inv, "Inverts a modulation signal from 0-1 to 1-0", 0.0f, false)
    static float apply (float x, float) noexcept { return 1.0f - x; }

    static void block (float* d, int n, float) noexcept
    {
        // Computes 1 - x as -x + 1, so the sign has to flip before the addition: 0.3 becomes -0.3,
        // then 0.7. The other order would give -1.3.
        FVO::multiply (d, -1.0f, n);
        FVO::add (d, 1.0f, n);
    }
};

struct inv : op_base<inv>
{
    VEZU_MATH_OP (inv, "Inverts the phase of a signal", 0.0f, false)
    static float apply (float x, float) noexcept { return -x; }
    // Destination and source are the same buffer, so the signs flip in place.
    static void block (float* d, int n, float) noexcept { FVO::negate (d, d, n); }
};

struct abs : op_base<abs>
{
    VEZU_MATH_OP (abs, "Calculates the absolute signal (folds negative values).", 0.0f, false)
    static float apply (float x, float) noexcept { return std::abs (x); }
    static void block (float* d, int n, float) noexcept { FVO::abs (d, d, n); }
};

#undef VEZU_MATH_OP

} // namespace radedodade::math::Operations
