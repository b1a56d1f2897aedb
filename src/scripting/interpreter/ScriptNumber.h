// A number as the operators see it, held unboxed: arithmetic and comparisons between names,
// literals and nested operators run without building a juce::var for every step.

#pragma once

#include <juce_core/juce_core.h>

#include <new>

namespace vezu
{

/** The kind keeps the var type the number came from (or becomes): void and undefined count
    as the integer 0, a bool as 0 or 1. Kind none marks a value that is no number. The
    constructors take what juce::var's do, so `return x;` picks the var type var (x) would. */
struct ScriptNumber
{
    enum class Kind : juce::uint8
    {
        none,
        voidValue,
        undefinedValue,
        boolean,
        int32,
        int64,
        floating
    };

    ScriptNumber() noexcept = default;
    ScriptNumber (int x) noexcept : i (x), kind (Kind::int32) {}
    ScriptNumber (juce::int64 x) noexcept : i (x), kind (Kind::int64) {}
    ScriptNumber (bool x) noexcept : i (x ? 1 : 0), kind (Kind::boolean) {}
    ScriptNumber (double x) noexcept : d (x), kind (Kind::floating) {}

    static ScriptNumber voidNumber() noexcept { return withKind (Kind::voidValue); }
    static ScriptNumber undefinedNumber() noexcept { return withKind (Kind::undefinedValue); }

    /** The number a var holds, or kind none when it holds no number. */
    static ScriptNumber fromVar (const juce::var& v) noexcept
    {
        if (v.isInt64())
            return (juce::int64) v;

        if (v.isDouble())
            return (double) v;

        if (v.isInt())
            return (int) v;

        if (v.isBool())
            return (bool) v;

        if (v.isVoid())
            return voidNumber();

        if (v.isUndefined())
            return undefinedNumber();

        return {};
    }

    bool isNumber() const noexcept { return kind != Kind::none; }
    bool isFloating() const noexcept { return kind == Kind::floating; }

    double toDouble() const noexcept { return isFloating() ? d : (double) i; }

    /** The index juce::var's int conversion gives the same number. */
    int toInt() const noexcept { return isFloating() ? (int) d : (int) i; }

    /** The truth value juce::var gives the same number. */
    bool toBool() const noexcept { return isFloating() ? d != 0.0 : i != 0; }

    juce::var toVar() const
    {
        switch (kind)
        {
        case Kind::voidValue:
            return {};
        case Kind::undefinedValue:
            return juce::var::undefined();
        case Kind::boolean:
            return i != 0;
        case Kind::int32:
            return (int) i;
        case Kind::int64:
            return i;
        case Kind::floating:
            return d;
        case Kind::none:
            break;
        }

        return {};
    }

    // Sixteen bytes, so that it is returned in registers.
    union
    {
        juce::int64 i = 0; // the integer kinds and boolean
        double d;          // floating
    };
    Kind kind = Kind::none;

private:
    static ScriptNumber withKind (Kind k) noexcept
    {
        ScriptNumber n;
        n.kind = k;
        return n;
    }
};

/** A juce::var made only when first asked for: the operators' spare value for operands that
    are no numbers, so that numeric paths build and destroy none. */
class LazyVar
{
public:
    LazyVar() noexcept = default;
    ~LazyVar()
    {
        if (constructed)
            get().~var();
    }

    juce::var& get()
    {
        if (!constructed)
        {
            new (storage) juce::var();
            constructed = true;
        }

        return *std::launder (reinterpret_cast<juce::var*> (storage));
    }

    bool isConstructed() const noexcept { return constructed; }

private:
    alignas (juce::var) unsigned char storage[sizeof (juce::var)];
    bool constructed = false;

    JUCE_DECLARE_NON_COPYABLE (LazyVar)
};

} // namespace vezu
