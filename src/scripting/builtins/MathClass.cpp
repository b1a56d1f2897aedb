#include "scripting/builtins/MathClass.h"
#include "scripting/builtins/ValueRange.h"

namespace vezu::builtins
{

namespace
{
using V = const juce::var&;

double d (V v)
{
    return (double) v;
}

int intAbs (int x) noexcept
{
    // Wraps for the smallest int instead of overflowing.
    return x < 0 ? (int) (0u - (juce::uint32) x) : x;
}

juce::uint32 nextRandom() noexcept
{
    return (juce::uint32) juce::Random::getSystemRandom().nextInt();
}

bool isComparable (V v)
{
    return v.isVoid() || v.isBool() || v.isInt() || v.isInt64() || v.isDouble() || v.isString();
}

} // namespace

int MathClass::roundHalfEven (double x) noexcept
{
    return juce::roundToInt (x);
}

int MathClass::randIntFrom (int low, int high, juce::uint32 u) noexcept
{
    // r and u both fit in 32 bits, so their product fits in an unsigned 64-bit value.
    const auto r = (juce::uint64) ((juce::int64) juce::jmax (high, low) - (juce::int64) low);
    return (int) ((juce::int64) low + (juce::int64) ((r * (juce::uint64) u) >> 32));
}

double MathClass::wrap (double value, double limit) noexcept
{
    if (!(value >= 0.0))
        value = limit - std::fmod (-value, limit);

    return std::fmod (value, limit);
}

double MathClass::sanitize (double x) noexcept
{
    juce::uint64 bits;
    std::memcpy (&bits, &x, sizeof (bits));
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

    addFunction1 ("abs",
                  [] (ApiClass*, V a) -> juce::var
                  { return a.isInt() ? juce::var (intAbs ((int) a)) : juce::var (std::abs (d (a))); });
    addFunction1 ("round", [] (ApiClass*, V a) -> juce::var { return a.isInt() ? (int) a : roundHalfEven (d (a)); });
    addFunction0 ("random", [] (ApiClass*) -> juce::var { return (double) nextRandom() * (1.0 / 4294967296.0); });
    addFunction2 ("randInt",
                  [] (ApiClass*, V low, V high) -> juce::var
                  { return randIntFrom ((int) low, (int) high, nextRandom()); });

    addFunction2 ("min",
                  [] (ApiClass*, V a, V b) -> juce::var
                  {
                      if (a.isInt() && b.isInt())
                          return juce::jmin ((int) a, (int) b);

                      return d (b) < d (a) ? d (b) : d (a);
                  });

    addFunction2 ("max",
                  [] (ApiClass*, V a, V b) -> juce::var
                  {
                      if (a.isInt() && b.isInt())
                          return juce::jmax ((int) a, (int) b);

                      return d (a) < d (b) ? d (b) : d (a);
                  });

    addFunction3 ("range",
                  [] (ApiClass*, V value, V lower, V upper) -> juce::var
                  {
                      if (value.isInt())
                      {
                          const int x = value, lo = lower, hi = upper;
                          return x < lo ? lo : (hi < x ? hi : x);
                      }

                      const auto x = d (value), lo = d (lower), hi = d (upper);
                      return x < lo ? lo : (hi < x ? hi : x);
                  });

    addFunction1 ("sign",
                  [] (ApiClass*, V a) -> juce::var
                  {
                      if (a.isInt())
                      {
                          const int x = a;
                          return x > 0 ? 1 : (x < 0 ? -1 : 0);
                      }

                      const auto x = d (a);
                      return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0);
                  });

    addFunction1 ("toDegrees", [] (ApiClass*, V a) -> juce::var { return d (a) * 57.29577951308232; });
    addFunction1 ("toRadians", [] (ApiClass*, V a) -> juce::var { return d (a) * 0.017453292519943295; });

    addFunction1 ("sin", [] (ApiClass*, V a) -> juce::var { return std::sin (d (a)); });
    addFunction1 ("asin", [] (ApiClass*, V a) -> juce::var { return std::asin (d (a)); });
    addFunction1 ("sinh", [] (ApiClass*, V a) -> juce::var { return std::sinh (d (a)); });
    addFunction1 ("asinh", [] (ApiClass*, V a) -> juce::var { return std::asinh (d (a)); });
    addFunction1 ("cos", [] (ApiClass*, V a) -> juce::var { return std::cos (d (a)); });
    addFunction1 ("acos", [] (ApiClass*, V a) -> juce::var { return std::acos (d (a)); });
    addFunction1 ("cosh", [] (ApiClass*, V a) -> juce::var { return std::cosh (d (a)); });
    addFunction1 ("acosh", [] (ApiClass*, V a) -> juce::var { return std::acosh (d (a)); });
    addFunction1 ("tan", [] (ApiClass*, V a) -> juce::var { return std::tan (d (a)); });
    addFunction1 ("atan", [] (ApiClass*, V a) -> juce::var { return std::atan (d (a)); });
    addFunction1 ("tanh", [] (ApiClass*, V a) -> juce::var { return std::tanh (d (a)); });
    addFunction1 ("atanh", [] (ApiClass*, V a) -> juce::var { return std::atanh (d (a)); });
    addFunction1 ("log", [] (ApiClass*, V a) -> juce::var { return std::log (d (a)); });
    addFunction1 ("log10", [] (ApiClass*, V a) -> juce::var { return std::log10 (d (a)); });
    addFunction1 ("exp", [] (ApiClass*, V a) -> juce::var { return std::exp (d (a)); });

    addFunction2 ("pow", [] (ApiClass*, V a, V b) -> juce::var { return std::pow (d (a), d (b)); });
    addFunction1 ("sqr", [] (ApiClass*, V a) -> juce::var { return d (a) * d (a); });
    addFunction1 ("sqrt", [] (ApiClass*, V a) -> juce::var { return std::sqrt (d (a)); });
    addFunction1 ("ceil", [] (ApiClass*, V a) -> juce::var { return std::ceil (d (a)); });
    addFunction1 ("floor", [] (ApiClass*, V a) -> juce::var { return std::floor (d (a)); });
    addFunction2 ("fmod", [] (ApiClass*, V a, V b) -> juce::var { return std::fmod (d (a), d (b)); });

    addFunction3 ("smoothstep",
                  [] (ApiClass*, V input, V lower, V upper) -> juce::var
                  {
                      if (!(isComparable (lower) && isComparable (upper) && upper > lower))
                          return 0.0;

                      const auto t = juce::jlimit (0.0, 1.0, (d (input) - d (lower)) / (d (upper) - d (lower)));
                      return juce::jlimit (0.0, 1.0, t * t * (3.0 - 2.0 * t));
                  });

    addFunction2 ("wrap", [] (ApiClass*, V value, V limit) -> juce::var { return wrap (d (value), d (limit)); });
    addFunction2 ("from0To1",
                  [] (ApiClass*, V value, V range) -> juce::var
                  { return ValueRange::fromVar (range).convertFrom0to1 (d (value)); });
    addFunction2 ("to0To1",
                  [] (ApiClass*, V value, V range) -> juce::var
                  { return ValueRange::fromVar (range).convertTo0to1 (d (value)); });
    addFunction3 ("skew",
                  [] (ApiClass*, V start, V end, V middle) -> juce::var
                  { return ValueRange::skewForMiddle (d (start), d (end), d (middle)); });
    addFunction1 ("isinf", [] (ApiClass*, V a) -> juce::var { return std::isinf (std::abs (d (a))); });
    addFunction1 ("isnan", [] (ApiClass*, V a) -> juce::var { return std::isnan (d (a)); });
    addFunction1 ("sanitize", [] (ApiClass*, V a) -> juce::var { return sanitize (d (a)); });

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
