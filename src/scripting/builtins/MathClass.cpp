/*
 * Implements the script's Math functions and registers them for two ways of calling, with var
 * arguments and with ScriptNumber arguments. The overloads of d, isInt and toInt hide the
 * difference between the two, so a struct's static template of can serve both, and the varForm and
 * numberForm templates wrap it in the signatures that registration needs. The constructor
 * registers each wrapped pair in one slot, adds smoothstep and the two range conversions in var
 * form only, and finally collects the names of the methods that draw no random number.
 */
#include "scripting/builtins/MathClass.h"
#include "scripting/builtins/ValueRangeReader.h"

namespace vezu::builtins
{

namespace
{
using V = const juce::var&;

// Each method is written once, over a var or a ScriptNumber argument (the number form takes only
// the kinds NumberForms::takesArgument accepts, whose conversions here match the var's): R is
// juce::var or ScriptNumber, whose constructors pick the same kind for an int, int64, bool or
// double.
double d (V v)
{
    return (double) v;
}

double d (const ScriptNumber& n) noexcept
{
    return n.toDouble();
}

// True for 32-bit ints only. An int64 or a bool takes the double path of the methods that test
// this, so abs of the int64 -5 gives the double 5.0.
bool isInt (V v)
{
    return v.isInt();
}

bool isInt (const ScriptNumber& n) noexcept
{
    return n.kind == ScriptNumber::Kind::int32;
}

int toInt (V v)
{
    return ScriptNumber::intOf (v);
}

int toInt (const ScriptNumber& n) noexcept
{
    return n.toInt();
}

// The smallest int comes back unchanged and still negative: 0 - 2147483648 is 2147483648 in 32
// bits, which casts to -2147483648.
int intAbs (int x) noexcept
{
    // Wraps for the smallest int instead of overflowing.
    return x < 0 ? (int) (0u - (juce::uint32) x) : x;
}

// The cast keeps all 32 bits and maps the signed draw to 0 to 4294967295, the range that Random
// and randIntFrom scale down. The generator is shared with the rest of the process.
juce::uint32 nextRandom() noexcept
{
    return (juce::uint32) juce::Random::getSystemRandom().nextInt();
}

// The kinds that smoothstep lets into its upper > lower test. Arrays, objects and methods are left
// out.
bool isComparable (V v)
{
    return v.isVoid() || v.isBool() || v.isInt() || v.isInt64() || v.isDouble() || v.isString();
}

// Carries the argument count as a type, so that the generic lambda in the constructor can use it
// in if constexpr, where a plain int parameter would not compile.
template <int n> constexpr std::integral_constant<int, n> arity{};

template <class F> juce::var varForm0 (ApiClass*)
{
    return F::template of<juce::var>();
}

template <class F> juce::var varForm1 (ApiClass*, V a)
{
    return F::template of<juce::var> (a);
}

template <class F> juce::var varForm2 (ApiClass*, V a, V b)
{
    return F::template of<juce::var> (a, b);
}

template <class F> juce::var varForm3 (ApiClass*, V a, V b, V c)
{
    return F::template of<juce::var> (a, b, c);
}

// The number forms read n[0] up to their argument count without a check, so the caller must supply
// that many. They are noexcept: an exception from a method's of would end the program.
template <class F> ScriptNumber numberForm0 (const ScriptNumber*) noexcept
{
    return F::template of<ScriptNumber>();
}

template <class F> ScriptNumber numberForm1 (const ScriptNumber* n) noexcept
{
    return F::template of<ScriptNumber> (n[0]);
}

template <class F> ScriptNumber numberForm2 (const ScriptNumber* n) noexcept
{
    return F::template of<ScriptNumber> (n[0], n[1]);
}

template <class F> ScriptNumber numberForm3 (const ScriptNumber* n) noexcept
{
    return F::template of<ScriptNumber> (n[0], n[1], n[2]);
}

// A method of one double argument whose result is f's double.
template <double (*f) (double)> struct OfDouble
{
    // The result is a double even for an int argument: floor of the int 3 gives 3.0.
    template <typename R, typename A> static R of (const A& a) { return f (d (a)); }
};

// Nothing in these functions checks the domain: sqrtOf (-1.0) and asinOf (2.0) give NaN and logOf
// (0.0) gives minus infinity, which scripts can detect with isnan and isinf.
double sinOf (double x)
{
    return std::sin (x);
}
double asinOf (double x)
{
    return std::asin (x);
}
double sinhOf (double x)
{
    return std::sinh (x);
}
double asinhOf (double x)
{
    return std::asinh (x);
}
double cosOf (double x)
{
    return std::cos (x);
}
double acosOf (double x)
{
    return std::acos (x);
}
double coshOf (double x)
{
    return std::cosh (x);
}
double acoshOf (double x)
{
    return std::acosh (x);
}
double tanOf (double x)
{
    return std::tan (x);
}
double atanOf (double x)
{
    return std::atan (x);
}
double tanhOf (double x)
{
    return std::tanh (x);
}
double atanhOf (double x)
{
    return std::atanh (x);
}
double logOf (double x)
{
    return std::log (x);
}
double log10Of (double x)
{
    return std::log10 (x);
}
double expOf (double x)
{
    return std::exp (x);
}
double sqrOf (double x)
{
    return x * x;
}
double sqrtOf (double x)
{
    return std::sqrt (x);
}
double ceilOf (double x)
{
    return std::ceil (x);
}
double floorOf (double x)
{
    return std::floor (x);
}
// The factor is 180 / pi; toRadiansOf uses its reciprocal.
double toDegreesOf (double x)
{
    return x * 57.29577951308232;
}
double toRadiansOf (double x)
{
    return x * 0.017453292519943295;
}
double sanitizeOf (double x)
{
    return MathClass::sanitize (x);
}

struct Abs
{
    template <typename R, typename A> static R of (const A& a)
    {
        // Both branches are wrapped in R because a conditional over an int and a double would turn
        // the int into a double, and abs of an int would lose its kind.
        return isInt (a) ? R (intAbs (toInt (a))) : R (std::abs (d (a)));
    }
};

struct Round
{
    template <typename R, typename A> static R of (const A& a)
    {
        return isInt (a) ? toInt (a) : MathClass::roundHalfEven (d (a));
    }
};

struct Random
{
    // The divisor is 2 to the power 32, so the largest draw, 4294967295, still gives a result
    // below 1.0.
    template <typename R> static R of() { return (double) nextRandom() * (1.0 / 4294967296.0); }
};

struct RandInt
{
    template <typename R, typename A> static R of (const A& low, const A& high)
    {
        return MathClass::randIntFrom (toInt (low), toInt (high), nextRandom());
    }
};

struct Min
{
    template <typename R, typename A> static R of (const A& a, const A& b)
    {
        if (isInt (a) && isInt (b))
            return juce::jmin (toInt (a), toInt (b));

        // A NaN makes the comparison false and the first argument is returned: min (NaN, 1.0) is
        // NaN, but min (1.0, NaN) is 1.0. Mixed kinds end up here too, so min (2, 3.5) is the
        // double 2.0.
        return d (b) < d (a) ? d (b) : d (a);
    }
};

struct Max
{
    template <typename R, typename A> static R of (const A& a, const A& b)
    {
        if (isInt (a) && isInt (b))
            return juce::jmax (toInt (a), toInt (b));

        // As in Min, a tie or a NaN gives the first argument.
        return d (a) < d (b) ? d (b) : d (a);
    }
};

struct Range
{
    template <typename R, typename A> static R of (const A& value, const A& lower, const A& upper)
    {
        // The kind of value alone decides the kind of the result: range (5, 0.0, 3.0) gives the
        // int 3, while range (5.0, 0, 3) gives 3.0. The lower bound is tested first, so with lower
        // 10 and upper 0 a value of 5 gives 10.
        if (isInt (value))
        {
            const int x = toInt (value), lo = toInt (lower), hi = toInt (upper);
            return x < lo ? lo : (hi < x ? hi : x);
        }

        const auto x = d (value), lo = d (lower), hi = d (upper);
        return x < lo ? lo : (hi < x ? hi : x);
    }
};

struct Sign
{
    template <typename R, typename A> static R of (const A& a)
    {
        if (isInt (a))
        {
            const int x = toInt (a);
            return x > 0 ? 1 : (x < 0 ? -1 : 0);
        }

        const auto x = d (a);
        // NaN fails both tests and gives 0.0.
        return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0);
    }
};

struct Pow
{
    template <typename R, typename A> static R of (const A& a, const A& b) { return std::pow (d (a), d (b)); }
};

struct Fmod
{
    // The result takes the sign of the first argument: fmod (-1, 4) is -1, where wrap (-1, 4) is
    // 3.
    template <typename R, typename A> static R of (const A& a, const A& b) { return std::fmod (d (a), d (b)); }
};

struct Wrap
{
    template <typename R, typename A> static R of (const A& value, const A& limit)
    {
        return MathClass::wrap (d (value), d (limit));
    }
};

struct Skew
{
    template <typename R, typename A> static R of (const A& start, const A& end, const A& middle)
    {
        return ValueRangeReader::skewForMiddle (d (start), d (end), d (middle));
    }
};

struct IsInf
{
    template <typename R, typename A> static R of (const A& a) { return std::isinf (std::abs (d (a))); }
};

struct IsNan
{
    template <typename R, typename A> static R of (const A& a) { return std::isnan (d (a)); }
};

} // namespace

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int MathClass::roundHalfEven (double x) noexcept
{
    return juce::roundToInt (x);
}

// Maps the random draw u to an int from low up to, but not including, high. When high is not above
// low, r is 0 and the result is low.
int MathClass::randIntFrom (int low, int high, juce::uint32 u) noexcept
{
    // r and u both fit in 32 bits, so their product fits in an unsigned 64-bit value.
    const auto r = (juce::uint64) ((juce::int64) juce::jmax (high, low) - (juce::int64) low);
    // The shift divides by 2 to the power 32. For low 5 and high 8, r is 3, and the largest u
    // gives 12884901885 >> 32 = 2, so the result is 7.
    return (int) ((juce::int64) low + (juce::int64) ((r * (juce::uint64) u) >> 32));
}

double MathClass::wrap (double value, double limit) noexcept
{
    // Lifts a negative value by the limit: -1 with limit 4 becomes 4 - 1 = 3. A NaN also enters
    // here and stays NaN.
    if (!(value >= 0.0))
        value = limit - std::fmod (-value, limit);

    // Still needed after the step above: -4 with limit 4 became 4 there and must end as 0. A limit
    // of 0 gives NaN.
    return std::fmod (value, limit);
}

double MathClass::sanitize (double x) noexcept
{
    juce::uint64 bits;
    std::memcpy (&bits, &x, sizeof (bits));
    // The 11 exponent bits are all zero for zeros and denormals and all one for infinities and
    // NaN. Those give 0.0, so 1e-310 and -0.0 both become 0.0, and other values pass unchanged.
    const auto exponent = (bits >> 52) & 0x7ff;
    return exponent != 0 && exponent != 0x7ff ? x : 0.0;
}

MathClass::MathClass() : ApiClass (8)
{
    addConstant ("PI", 3.141592653589793);
    addConstant ("E", std::exp (1.0));
    addConstant ("SQRT2", std::sqrt (2.0));
    addConstant ("SQRT1_2", std::sqrt (0.5));
    addConstant ("LN2", std::log (2.0));
    addConstant ("LN10", std::log (10.0));
    addConstant ("LOG2E", std::log2 (std::exp (1.0)));
    addConstant ("LOG10E", std::log10 (std::exp (1.0)));

    // Registers a method's var form and its number form, made from one definition.
    auto add = [this] (auto method, auto numArguments, const char* name)
    {
        using F = decltype (method);
        constexpr int n = decltype (numArguments)::value;
        const juce::Identifier id (name);
        NumberForms::Call numberForm = nullptr;

        // The branches not taken are never instantiated. With a plain if, a one-argument method
        // would also need an of with two and three arguments, and the build would fail.
        if constexpr (n == 0)
        {
            addFunction0 (id, &varForm0<F>);
            numberForm = &numberForm0<F>;
        }
        else if constexpr (n == 1)
        {
            addFunction1 (id, &varForm1<F>);
            numberForm = &numberForm1<F>;
        }
        else if constexpr (n == 2)
        {
            addFunction2 (id, &varForm2<F>);
            numberForm = &numberForm2<F>;
        }
        else
        {
            static_assert (n == 3);
            addFunction3 (id, &varForm3<F>);
            numberForm = &numberForm3<F>;
        }

        // Runs after the var form is registered, because it looks up the slot that the
        // registration chose. If the name is not found with this argument count, the method keeps
        // its var form only.
        if (int slot = -1, count = -1; findFunction (id, slot, count) && count == n)
            addNumberForm (n, slot, numberForm);
    };

    // The objects passed here only carry their type; calls go to the static of.
    add (Abs(), arity<1>, "abs");
    add (Round(), arity<1>, "round");
    add (Random(), arity<0>, "random");
    add (RandInt(), arity<2>, "randInt");
    add (Min(), arity<2>, "min");
    add (Max(), arity<2>, "max");
    add (Range(), arity<3>, "range");
    add (Sign(), arity<1>, "sign");
    add (OfDouble<toDegreesOf>(), arity<1>, "toDegrees");
    add (OfDouble<toRadiansOf>(), arity<1>, "toRadians");
    add (OfDouble<sinOf>(), arity<1>, "sin");
    add (OfDouble<asinOf>(), arity<1>, "asin");
    add (OfDouble<sinhOf>(), arity<1>, "sinh");
    add (OfDouble<asinhOf>(), arity<1>, "asinh");
    add (OfDouble<cosOf>(), arity<1>, "cos");
    add (OfDouble<acosOf>(), arity<1>, "acos");
    add (OfDouble<coshOf>(), arity<1>, "cosh");
    add (OfDouble<acoshOf>(), arity<1>, "acosh");
    add (OfDouble<tanOf>(), arity<1>, "tan");
    add (OfDouble<atanOf>(), arity<1>, "atan");
    add (OfDouble<tanhOf>(), arity<1>, "tanh");
    add (OfDouble<atanhOf>(), arity<1>, "atanh");
    add (OfDouble<logOf>(), arity<1>, "log");
    add (OfDouble<log10Of>(), arity<1>, "log10");
    add (OfDouble<expOf>(), arity<1>, "exp");
    add (Pow(), arity<2>, "pow");
    add (OfDouble<sqrOf>(), arity<1>, "sqr");
    add (OfDouble<sqrtOf>(), arity<1>, "sqrt");
    add (OfDouble<ceilOf>(), arity<1>, "ceil");
    add (OfDouble<floorOf>(), arity<1>, "floor");
    add (Fmod(), arity<2>, "fmod");

    addFunction3 ("smoothstep",
                  [] (ApiClass*, V input, V lower, V upper) -> juce::var
                  {
                      // The kinds are tested first, so arrays and objects never reach the
                      // comparison. Equal number bounds also leave here, before they could make
                      // the divisor below zero.
                      if (!(isComparable (lower) && isComparable (upper) && upper > lower))
                          return 0.0;

                      const auto t = juce::jlimit (0.0, 1.0, (d (input) - d (lower)) / (d (upper) - d (lower)));
                      // For input 2.5 between 0 and 10, t is 0.25 and the result is 0.0625 * 2.5 =
                      // 0.15625.
                      return juce::jlimit (0.0, 1.0, t * t * (3.0 - 2.0 * t));
                  });

    add (Wrap(), arity<2>, "wrap");
    // The range is a script value that is read anew on each call.
    addFunction2 ("from0To1",
                  [] (ApiClass*, V value, V range) -> juce::var
                  { return ValueRangeReader::fromVar (range).convertFrom0to1 (d (value), true); });
    addFunction2 ("to0To1",
                  [] (ApiClass*, V value, V range) -> juce::var
                  { return ValueRangeReader::fromVar (range).convertTo0to1 (d (value), true); });
    add (Skew(), arity<3>, "skew");
    add (IsInf(), arity<1>, "isinf");
    add (IsNan(), arity<1>, "isnan");
    add (OfDouble<sanitizeOf>(), arity<1>, "sanitize");

    // Must stay after the registrations, since it reads the filled slots; a method added below it
    // would be missing from the list. The two random methods are left out because equal arguments
    // can give them different results. Any new method with that trait has to be excluded here as
    // well.
    for (int n = 0; n <= maxArguments; ++n)
        for (int slot = 0; slot < numSlots; ++slot)
            if (const auto name = getFunctionName (n, slot);
                !name.isNull() && name != juce::Identifier ("random") && name != juce::Identifier ("randInt"))
                argumentOnlyMethods.add (name);
}

juce::Identifier MathClass::getObjectTypeName() const
{
    static const juce::Identifier name ("Math");
    return name;
}

} // namespace vezu::builtins
