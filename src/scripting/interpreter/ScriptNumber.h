// A number as the operators see it, held unboxed: arithmetic and comparisons between names,
// literals and nested operators run without building a juce::var for every step.

#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <new>
#include <utility>

namespace vezu
{

/** Reads a var's kind and number from its bytes, without the out-of-line calls (one per type
    test and one per conversion) the framework's accessors cost. The layout is not taken on
    trust: the constructor learns it from sample vars and checks it, and when anything differs
    from what it expects, valid stays false and the accessors are used instead. */
class VarBytes
{
public:
    enum class Type : juce::uint8
    {
        none, // holds no number
        voidValue,
        undefinedValue,
        boolean,
        int32,
        int64,
        floating
    };

    /** Read without the guard of a function's static: every operand read asks for it. */
    static const VarBytes& get() noexcept { return instance; }

    bool isValid() const noexcept { return valid; }

    /** Tested in the order the operators meet the types most. */
    forcedinline Type typeOf (const juce::var& v) const noexcept;

    juce::int64 int64Of (const juce::var& v) const noexcept { return read<juce::int64> (v); }
    int int32Of (const juce::var& v) const noexcept { return read<int> (v); }
    double doubleOf (const juce::var& v) const noexcept { return read<double> (v); }
    bool boolOf (const juce::var& v) const noexcept { return read<juce::uint8> (v) != 0; }

    /** var::getObject() without its call through the type table for a var holding an object
        (arrays and other kinds take the framework's accessor). */
    juce::ReferenceCountedObject* objectOf (const juce::var& v) const
    {
        if (objectWord != 0 && typeWord (v) == objectWord)
            return read<juce::ReferenceCountedObject*> (v);

        return v.getObject();
    }

    /** objectOf for a member a method call found: a native method, which holds no object, is
        told apart without the type table too. */
    juce::ReferenceCountedObject* objectOfMember (const juce::var& v) const
    {
        if (objectWord != 0 && typeWord (v) == objectWord)
            return read<juce::ReferenceCountedObject*> (v);

        if (methodWord != 0 && typeWord (v) == methodWord)
            return nullptr;

        return v.getObject();
    }

    /** The counted holder of an array var's elements (var::getObject() gives none for an
        array); null for anything else, or when the layout could not be learnt. */
    juce::ReferenceCountedObject* arrayHolderOf (const juce::var& v) const noexcept
    {
        if (arrayWord != 0 && typeWord (v) == arrayWord)
            return read<juce::ReferenceCountedObject*> (v);

        return nullptr;
    }

    /** The element list of an array var, found from its holder where the framework keeps it
        (its own accessor casts the holder every time); null for anything else. Only valid
        when knowsArrayLists(). */
    forcedinline juce::Array<juce::var>* arrayListOf (const juce::var& v) const noexcept
    {
        if (typeWord (v) != arrayWord)
            return nullptr;

        return reinterpret_cast<juce::Array<juce::var>*> (
            reinterpret_cast<char*> (read<juce::ReferenceCountedObject*> (v)) + arrayListOffset);
    }

    bool knowsArrayLists() const noexcept { return arrayWord != 0 && arrayListOffset >= 0; }

    /** True for a var holding a plain object or an array (read without the type table). */
    bool isObjectOrArray (const juce::var& v) const noexcept
    {
        const auto word = typeWord (v);
        return word != 0 && (word == objectWord || word == arrayWord);
    }

    /** Makes a var that holds an object void, letting the object go as the var's own clean-up
        would (the var is void before the count drops); false, with nothing changed, for a var
        holding anything else. */
    bool releaseObject (juce::var& v) const noexcept
    {
        if (objectWord == 0 || typeWord (v) != objectWord)
            return false;

        auto* o = read<juce::ReferenceCountedObject*> (v);
        std::memcpy (static_cast<void*> (&v), &words[(int) Type::voidValue - 1], sizeof (std::uintptr_t));

        if (o != nullptr)
            o->decReferenceCount();

        return true;
    }

    /** For a target known to be void (a pooled call scope's values), without the framework's
        calls or a test of what the target holds: the object o stored (counted) as var (o)
        would; source moved in as the bytes that it is, leaving it void; a source that holds
        nothing to count copied. False, with nothing changed, when the layout was not learnt
        or (for the copy) the source holds something to count. Stored uncounted, o is borrowed:
        the var must be made void without its destructor (moveIntoVoid) before o could go. */
    bool storeObjectIntoVoid (juce::var& v, juce::ReferenceCountedObject* o, bool counted = true) const noexcept
    {
        if (objectWord == 0)
            return false;

        if (o != nullptr && counted)
            o->incReferenceCount();

        std::memcpy (static_cast<void*> (&v), &objectWord, sizeof (objectWord));
        write (v, o);
        return true;
    }

    bool moveIntoVoid (juce::var& target, juce::var& source) const noexcept
    {
        if (!valid)
            return false;

        std::memcpy (static_cast<void*> (&target), static_cast<const void*> (&source), sizeof (juce::var));
        std::memcpy (static_cast<void*> (&source), &words[(int) Type::voidValue - 1], sizeof (std::uintptr_t));
        return true;
    }

    bool copyPlainIntoVoid (juce::var& target, const juce::var& source) const noexcept
    {
        if (!valid || typeOf (source) == Type::none)
            return false;

        std::memcpy (static_cast<void*> (&target), static_cast<const void*> (&source), sizeof (juce::var));
        return true;
    }

    /** True for a var whose clean-up does nothing (a number, bool, void or undefined): its
        destructor, a call through the framework's type table, may be left out. */
    bool holdsNothingToRelease (const juce::var& v) const noexcept { return valid && typeOf (v) != Type::none; }

    /** Two compares where typeOf takes six for these two. */
    bool isVoidOrUndefined (const juce::var& v) const noexcept
    {
        const auto word = typeWord (v);
        return valid && (word == words[(int) Type::voidValue - 1] || word == words[(int) Type::undefinedValue - 1]);
    }

    /** Makes a var that holds nothing to release (a number, bool, void or undefined) void
        without the framework's calls; false, with nothing changed, for any other kind. */
    bool clearPlain (juce::var& v) const noexcept
    {
        if (!valid || typeOf (v) == Type::none)
            return false;

        std::memcpy (static_cast<void*> (&v), &words[(int) Type::voidValue - 1], sizeof (std::uintptr_t));
        return true;
    }

    /** The object of a var holding one, with held set; held is false for anything else. */
    forcedinline juce::ReferenceCountedObject* heldObjectOf (const juce::var& v, bool& held) const noexcept
    {
        held = objectWord != 0 && typeWord (v) == objectWord;
        return held ? read<juce::ReferenceCountedObject*> (v) : nullptr;
    }

    /** The text a var holds, read where the var keeps it (var::toString() copies it, counting
        its storage up and down); null for any other kind or when the layout was not learnt. */
    const juce::String* textOf (const juce::var& v) const noexcept
    {
        if (stringWord == 0 || typeWord (v) != stringWord)
            return nullptr;

        return std::launder (reinterpret_cast<const juce::String*> (
            reinterpret_cast<const char*> (static_cast<const void*> (&v)) + valueOffset));
    }

    /** The native function a method var holds, read where the var keeps it (the framework's
        accessor copies it); null for any other kind or when the layout was not learnt. */
    const juce::var::NativeFunction* methodOf (const juce::var& v) const noexcept
    {
        if (methodWord == 0 || typeWord (v) != methodWord)
            return nullptr;

        return read<const juce::var::NativeFunction*> (v);
    }

    /** Makes a var that holds nothing to release (a number, bool, void or undefined) hold
        the number, with that number's type, as a var made from it would. */
    void makeInt64 (juce::var& v, juce::int64 x) const noexcept { make (v, Type::int64, x); }
    void makeInt32 (juce::var& v, int x) const noexcept { make (v, Type::int32, x); }
    void makeDouble (juce::var& v, double x) const noexcept { make (v, Type::floating, x); }

    /** Replaces the number in a var of that number's type (whose value needs no clean-up). */
    void setInt64 (juce::var& v, juce::int64 x) const noexcept { write (v, x); }
    void setInt32 (juce::var& v, int x) const noexcept { write (v, x); }
    void setDouble (juce::var& v, double x) const noexcept { write (v, x); }

private:
    static constexpr int numTypes = 6; // voidValue .. floating
    static constexpr size_t valueOffset = sizeof (void*);

    // Until the layout is learnt (while the program or the plug-in's library starts up)
    // nothing is known, and every accessor takes the framework's path.
    constexpr VarBytes() noexcept = default;

    static VarBytes instance;
    static const bool learnt;

    void learn()
    {
        static_assert (sizeof (juce::var) >= valueOffset + sizeof (juce::int64));

        const juce::var samples[numTypes] = { juce::var(),
                                              juce::var::undefined(),
                                              juce::var (true),
                                              juce::var (0x12345678),
                                              juce::var ((juce::int64) 0x0123456789abcdefLL),
                                              juce::var (1.5) };

        for (int k = 0; k < numTypes; ++k)
            words[k] = typeWord (samples[k]);

        bool distinct = true;

        for (int a = 0; a < numTypes; ++a)
            for (int b = a + 1; b < numTypes; ++b)
                distinct = distinct && words[a] != words[b];

        const juce::var sameTypes[] = { juce::var (false), juce::var (-7), juce::var ((juce::int64) -7),
                                        juce::var (-2.0) };
        const bool stable = typeWord (sameTypes[0]) == words[2] && typeWord (sameTypes[1]) == words[3] &&
                            typeWord (sameTypes[2]) == words[4] && typeWord (sameTypes[3]) == words[5];

        const bool values = read<juce::uint8> (samples[2]) == 1 && read<juce::uint8> (sameTypes[0]) == 0 &&
                            read<int> (samples[3]) == 0x12345678 && read<int> (sameTypes[1]) == -7 &&
                            read<juce::int64> (samples[4]) == 0x0123456789abcdefLL &&
                            read<juce::int64> (sameTypes[2]) == -7 && read<double> (samples[5]) == 1.5 &&
                            read<double> (sameTypes[3]) == -2.0;

        valid = distinct && stable && values;

        // The object kind is learnt apart: a var holding one is never taken for a number. Only
        // with the number layout known, so that a known object word tells both.
        juce::DynamicObject::Ptr object (new juce::DynamicObject());
        const juce::var holdsObject (object.get()), holdsOther (new juce::DynamicObject());

        if (valid && typeWord (holdsObject) == typeWord (holdsOther) &&
            read<juce::ReferenceCountedObject*> (holdsObject) == object.get() &&
            read<juce::ReferenceCountedObject*> (holdsOther) == holdsOther.getObject())
        {
            objectWord = typeWord (holdsObject);

            for (auto w : words)
                objectWord = w == objectWord ? 0 : objectWord;
        }

        // An array var keeps its counted holder where an object var keeps its object: learnt
        // from the count a copy adds, and only once the object layout is known.
        if (objectWord != 0)
        {
            const juce::var array (juce::Array<juce::var>{ 1 });
            auto* holder = read<juce::ReferenceCountedObject*> (array);
            bool counts = holder != nullptr && typeWord (array) != objectWord && holder->getReferenceCount() == 1;

            if (counts)
            {
                const juce::var copy (array);
                counts = read<juce::ReferenceCountedObject*> (copy) == holder && holder->getReferenceCount() == 2;
            }

            if (counts && holder->getReferenceCount() == 1)
                arrayWord = typeWord (array);

            for (auto w : words)
                arrayWord = w == arrayWord ? 0 : arrayWord;

            // The list sits at one offset in every holder: learnt from two arrays of different
            // sizes, each checked through the framework's accessor.
            const juce::var other (juce::Array<juce::var>{ 1, 2, 3 });

            if (arrayWord != 0 && typeWord (other) == arrayWord)
            {
                auto offsetOf = [] (const juce::var& a)
                {
                    return reinterpret_cast<const char*> (a.getArray()) -
                           reinterpret_cast<const char*> (read<juce::ReferenceCountedObject*> (a));
                };

                const auto offset = offsetOf (array);

                if (offset >= 0 && offset < 256 && offset == offsetOf (other) && array.getArray()->size() == 1 &&
                    other.getArray()->size() == 3)
                    arrayListOffset = offset;
            }
        }

        // A text var keeps its juce::String where the numbers are kept: learnt from two texts
        // whose storage the var and its text share, and only with the number layout known.
        const juce::var textSample ("sample"), otherText (juce::String ("other text"));

        if (valid && typeWord (textSample) == typeWord (otherText))
        {
            const auto sampleText = textSample.toString(), other = otherText.toString();

            if (read<const char*> (textSample) == sampleText.toRawUTF8() &&
                read<const char*> (otherText) == other.toRawUTF8() && sizeof (juce::String) == sizeof (const char*))
            {
                stringWord = typeWord (textSample);

                for (auto w : words)
                    stringWord = w == stringWord || w == objectWord || w == arrayWord ? 0 : stringWord;
            }
        }

        // A method var keeps a pointer to its own copy of the function: learnt from two
        // methods, each called through the pointer found.
        using NativeFunction = juce::var::NativeFunction;
        const NativeFunction first = [] (const juce::var::NativeFunctionArgs&) { return juce::var (11); };
        const juce::var firstMethod (first),
            secondMethod (NativeFunction ([] (const juce::var::NativeFunctionArgs&) { return juce::var (22); }));

        if (valid && firstMethod.isMethod() && typeWord (firstMethod) == typeWord (secondMethod))
        {
            const auto* a = read<const NativeFunction*> (firstMethod);
            const auto* b = read<const NativeFunction*> (secondMethod);
            const juce::var::NativeFunctionArgs noArguments (juce::var(), nullptr, 0);

            if (a != nullptr && b != nullptr && a != b && a != &first && *a && *b &&
                (*a) (noArguments) == juce::var (11) && (*b) (noArguments) == juce::var (22))
            {
                methodWord = typeWord (firstMethod);

                for (auto w : words)
                    methodWord =
                        w == methodWord || w == objectWord || w == arrayWord || w == stringWord ? 0 : methodWord;
            }
        }
    }

    static std::uintptr_t typeWord (const juce::var& v) noexcept
    {
        std::uintptr_t w;
        std::memcpy (&w, static_cast<const void*> (&v), sizeof (w));
        return w;
    }

    template <typename T> static T read (const juce::var& v) noexcept
    {
        T x;
        std::memcpy (&x, reinterpret_cast<const char*> (static_cast<const void*> (&v)) + valueOffset, sizeof (T));
        return x;
    }

    template <typename T> static void write (juce::var& v, T x) noexcept
    {
        std::memcpy (reinterpret_cast<char*> (static_cast<void*> (&v)) + valueOffset, &x, sizeof (T));
    }

    template <typename T> void make (juce::var& v, Type t, T x) const noexcept
    {
        std::memcpy (static_cast<void*> (&v), &words[(int) t - 1], sizeof (std::uintptr_t));
        write (v, x);
    }

    std::uintptr_t words[numTypes] = {};
    std::uintptr_t objectWord = 0; // only with valid: its test is both
    std::uintptr_t arrayWord = 0;
    std::ptrdiff_t arrayListOffset = -1;
    std::uintptr_t stringWord = 0;
    std::uintptr_t methodWord = 0;
    bool valid = false;
};

forcedinline VarBytes::Type VarBytes::typeOf (const juce::var& v) const noexcept
{
    const auto word = typeWord (v);

    // Every operand read comes here: kept as six compares, not a loop over a table.
#pragma GCC unroll 6
    for (const auto t :
         { Type::int64, Type::floating, Type::int32, Type::boolean, Type::voidValue, Type::undefinedValue })
        if (word == words[(int) t - 1])
            return t;

    return Type::none;
}

inline VarBytes VarBytes::instance;
inline const bool VarBytes::learnt = (VarBytes::instance.learn(), true);

/** The kind keeps the var type the number came from (or becomes): void and undefined count
    as the integer 0, a bool as 0 or 1. Kind none marks a value that is no number. The
    constructors take what juce::var's do, so `return x;` picks the var type var (x) would. */
struct ScriptNumber
{
    using Kind = VarBytes::Type;

    ScriptNumber() noexcept = default;
    ScriptNumber (int x) noexcept : i (x), kind (Kind::int32) {}
    ScriptNumber (juce::int64 x) noexcept : i (x), kind (Kind::int64) {}
    ScriptNumber (bool x) noexcept : i (x ? 1 : 0), kind (Kind::boolean) {}
    ScriptNumber (double x) noexcept : d (x), kind (Kind::floating) {}

    static ScriptNumber voidNumber() noexcept { return withKind (Kind::voidValue); }
    static ScriptNumber undefinedNumber() noexcept { return withKind (Kind::undefinedValue); }

    /** fromVar where the layout was learnt: no call of the framework's, so a caller's fast
        path that reads only through it needs no frame for the calls. */
    forcedinline static ScriptNumber fromLearntVar (const VarBytes& bytes, const juce::var& v) noexcept
    {
        switch (bytes.typeOf (v))
        {
        case VarBytes::Type::int64:
            return bytes.int64Of (v);
        case VarBytes::Type::floating:
            return bytes.doubleOf (v);
        case VarBytes::Type::int32:
            return bytes.int32Of (v);
        case VarBytes::Type::boolean:
            return bytes.boolOf (v);
        case VarBytes::Type::voidValue:
            return voidNumber();
        case VarBytes::Type::undefinedValue:
            return undefinedNumber();
        case VarBytes::Type::none:
            break;
        }

        return {};
    }

    /** The number a var holds, or kind none when it holds no number. */
    forcedinline static ScriptNumber fromVar (const juce::var& v) noexcept
    {
        if (const auto& bytes = VarBytes::get(); bytes.isValid())
            return fromLearntVar (bytes, v);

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
    int toInt() const noexcept { return isFloating() ? truncatedToInt (d) : (int) i; }

    /** A double truncated to int as the processor's conversion does it, the smallest int for
        what no int holds (NaN, the infinities, beyond the range), where a plain cast of those
        is undefined. */
    static int truncatedToInt (double v) noexcept
    {
#if defined(__SSE2__)
        return _mm_cvttsd_si32 (_mm_set_sd (v)); // the one instruction, defined for every input
#else
        return v > -2147483649.0 && v < 2147483648.0 ? (int) v : std::numeric_limits<int>::min();
#endif
    }

    /** A value's int as juce::var gives it, with a double truncated as truncatedToInt does:
        the framework's own conversion of a double is the plain cast. */
    static int intOf (const juce::var& v) noexcept
    {
        return v.isDouble() ? truncatedToInt ((double) v) : (int) v;
    }

    /** The truth value juce::var gives the same number. */
    bool toBool() const noexcept
    {
        return isFloating() ? d != 0.0 : i != 0;
    }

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

/** target = n.toVar(), but a var that already holds a number of n's type only has its value
    replaced: building, copying and destroying a var each cost calls through the framework. */
/** storeNumber for a target that holds a number, void or undefined and a number of an int or
    double kind, made by its bytes without a call; false, with nothing changed, otherwise. */
forcedinline bool storeNumberWithoutCall (const VarBytes& bytes, juce::var& target, const ScriptNumber& n) noexcept
{
    const auto type = bytes.typeOf (target);

    if (type == VarBytes::Type::none)
        return false;

    if (n.kind == ScriptNumber::Kind::int64)
        type == VarBytes::Type::int64 ? bytes.setInt64 (target, n.i) : bytes.makeInt64 (target, n.i);
    else if (n.kind == ScriptNumber::Kind::floating)
        type == VarBytes::Type::floating ? bytes.setDouble (target, n.d) : bytes.makeDouble (target, n.d);
    else if (n.kind == ScriptNumber::Kind::int32)
        type == VarBytes::Type::int32 ? bytes.setInt32 (target, (int) n.i) : bytes.makeInt32 (target, (int) n.i);
    else
        return false;

    return true;
}

forcedinline void storeNumber (juce::var& target, const ScriptNumber& n)
{
    if (const auto& bytes = VarBytes::get(); bytes.isValid())
    {
        const auto type = bytes.typeOf (target);

        if (n.kind == ScriptNumber::Kind::int64 && type == VarBytes::Type::int64)
            return bytes.setInt64 (target, n.i);

        if (n.kind == ScriptNumber::Kind::floating && type == VarBytes::Type::floating)
            return bytes.setDouble (target, n.d);

        if (n.kind == ScriptNumber::Kind::int32 && type == VarBytes::Type::int32)
            return bytes.setInt32 (target, (int) n.i);

        // A var holding another number, void or undefined (a call's fresh result) takes the
        // type too, as its bytes.
        if (type != VarBytes::Type::none)
        {
            if (n.kind == ScriptNumber::Kind::int64)
                return bytes.makeInt64 (target, n.i);

            if (n.kind == ScriptNumber::Kind::floating)
                return bytes.makeDouble (target, n.d);

            if (n.kind == ScriptNumber::Kind::int32)
                return bytes.makeInt32 (target, (int) n.i);
        }
    }

    target = n.toVar();
}

/** target = source, but when neither holds anything to count or free (numbers, bools, void
    and undefined) the bytes are copied: the framework's assignment is two calls through its
    type table. */
inline void assignPlain (juce::var& target, const juce::var& source)
{
    if (const auto& bytes = VarBytes::get(); bytes.isValid() && bytes.typeOf (source) != VarBytes::Type::none &&
                                             bytes.typeOf (target) != VarBytes::Type::none)
    {
        std::memcpy (static_cast<void*> (&target), static_cast<const void*> (&source), sizeof (juce::var));
        return;
    }

    target = source;
}

/** A juce::var made only when first asked for: the operators' spare value for operands that
    are no numbers, so that numeric paths build and destroy none. */
class LazyVar
{
public:
    LazyVar() noexcept = default;

    // Forced: called out of line, its clean-up kept each operator's spare address in a
    // register of its own across the operand reads.
    forcedinline ~LazyVar()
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

    /** get() = v, but made as a copy (or a move) when nothing was made yet: one call through
        the framework instead of two. */
    template <typename Value> juce::var& set (Value&& v)
    {
        if (constructed)
            return get() = std::forward<Value> (v);

        auto* made = new (storage) juce::var (std::forward<Value> (v));
        constructed = true;
        return *made;
    }

    bool isConstructed() const noexcept { return constructed; }

private:
    alignas (juce::var) unsigned char storage[sizeof (juce::var)];
    bool constructed = false;

    JUCE_DECLARE_NON_COPYABLE (LazyVar)
};

} // namespace vezu
