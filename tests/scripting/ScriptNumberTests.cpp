// How the operators read and write vars: numbers through a var's bytes, array element lists
// without a cast.

#include "scripting/interpreter/Scope.h"
#include "scripting/interpreter/ScriptNumber.h"

#include <gtest/gtest.h>

namespace vezu
{

TEST (ScriptNumber, ReadsEveryVarKindAsTheAccessorsDo)
{
    // Without a valid layout every read takes the slow path: a framework change would go unseen.
    EXPECT_TRUE (VarBytes::get().isValid());

    using Kind = ScriptNumber::Kind;

    struct Case
    {
        // The number field is compared only for kinds that report themselves as numbers; for the
        // others its 0.0 is a filler.
        juce::var value;
        Kind kind;
        double number;
    };

    // The var built from this pointer in the table takes the reference that keeps the object
    // alive, so nothing here deletes it.
    auto* object = new juce::DynamicObject();
    const Case cases[] = {
        { juce::var(), Kind::voidValue, 0.0 },
        { juce::var::undefined(), Kind::undefinedValue, 0.0 },
        { juce::var (true), Kind::boolean, 1.0 },
        { juce::var (false), Kind::boolean, 0.0 },
        { juce::var (-123456), Kind::int32, -123456.0 },
        { juce::var ((juce::int64) 1 << 40), Kind::int64, 1099511627776.0 },
        { juce::var (-0.25), Kind::floating, -0.25 },
        { juce::var ("12"), Kind::none, 0.0 },
        { juce::var (juce::Array<juce::var>{ 1, 2 }), Kind::none, 0.0 },
        { juce::var (object), Kind::none, 0.0 },
        { juce::var (new juce::DynamicObject()), Kind::none, 0.0 },
        { juce::var (juce::var::NativeFunction ([] (const juce::var::NativeFunctionArgs&) { return juce::var(); })),
          Kind::none, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value.toString());
        // Reading a var must classify it by its stored type and not by what it could convert to:
        // the text "12" yields Kind::none, not 12.
        const auto n = ScriptNumber::fromVar (c.value);
        EXPECT_EQ (n.kind, c.kind);
        // These two checks run for all kinds, numbers included, so a byte read that took a
        // number's bits for a pointer would show up here.
        EXPECT_EQ (VarBytes::get().objectOf (c.value), c.value.getObject());
        EXPECT_EQ (VarBytes::get().methodOf (c.value) != nullptr, c.value.isMethod());

        if (n.isNumber())
        {
            // Exact comparison is fine because the table's values, such as 2 to the power 40 =
            // 1099511627776 and -0.25, have exact double forms.
            EXPECT_EQ (n.toDouble(), c.number);
            EXPECT_TRUE (n.toVar().equals (c.value));
            // Equality alone is too weak, since vars of different number types can compare equal;
            // the round trip must also keep the type, so an int64 may not come back as a double.
            EXPECT_TRUE (n.toVar().hasSameTypeAs (c.value));
        }
    }
}

// Pairs seven previous contents with six numbers. Storing has to release whatever the target held,
// and that differs between a plain number and a text or array with shared storage.
TEST (ScriptNumber, AStoredNumberEqualsItsVarWhateverTheTargetHeld)
{
    const juce::var targets[] = {
        juce::var(),      juce::var (3),      juce::var ((juce::int64) 1 << 40),      juce::var (2.5),
        juce::var (true), juce::var ("text"), juce::var (juce::Array<juce::var>{ 1 })
    };
    // The int64 value is minus 2 to the power 35, outside the 32-bit range, so a store that
    // narrowed it would change the result.
    const ScriptNumber numbers[] = { ScriptNumber (-9),          ScriptNumber ((juce::int64) -34359738368LL),
                                     ScriptNumber (0.125),       ScriptNumber (false),
                                     ScriptNumber::voidNumber(), ScriptNumber::undefinedNumber() };

    for (const auto& target : targets)
    {
        for (const auto& n : numbers)
        {
            SCOPED_TRACE (target.toString() + " <- " + n.toVar().toString());
            // A fresh copy per pair keeps the table's own vars unchanged for the following rounds.
            auto stored = target;
            const auto other = stored; // shares the target's text or array
            storeNumber (stored, n);
            EXPECT_TRUE (stored.hasSameTypeAs (n.toVar()));
            EXPECT_TRUE (stored.equals (n.toVar()));
            // The store may give up the target's share of a text or array but must not write into
            // it or free it, because other still refers to the same storage.
            EXPECT_TRUE (other.equals (target));
        }
    }
}

// Runs all 81 pairings of nine values, including a value assigned over its own kind, where old and
// new may share one array or object.
TEST (ScriptNumber, APlainAssignmentEqualsTheFrameworksWhateverEitherSideHeld)
{
    juce::DynamicObject::Ptr object (new juce::DynamicObject());
    const juce::var values[] = { juce::var(),
                                 juce::var::undefined(),
                                 juce::var (-3),
                                 juce::var ((juce::int64) 1 << 40),
                                 juce::var (2.5),
                                 juce::var (true),
                                 juce::var ("text"),
                                 juce::var (juce::Array<juce::var>{ 1 }),
                                 juce::var (object.get()) };

    for (const auto& target : values)
    {
        for (const auto& source : values)
        {
            SCOPED_TRACE (target.toString() + " <- " + source.toString());
            // Taken before the copies are made and compared after the inner block has destroyed
            // them. A reference the assignment forgot to take or to release leaves a difference,
            // even when the values themselves compare equal.
            const auto countBefore = object->getReferenceCount();
            {
                auto assigned = target;
                const auto other = assigned; // shares the target's text, array or object
                assignPlain (assigned, source);
                EXPECT_TRUE (assigned.hasSameTypeAs (source));
                // Two undefined vars are accepted by their type, so the check does not depend on
                // how equals treats them.
                EXPECT_TRUE (assigned.equals (source) || (source.isUndefined() && assigned.isUndefined()));
                EXPECT_TRUE (other.equals (target) || (target.isUndefined() && other.isUndefined()));
            }
            EXPECT_EQ (object->getReferenceCount(), countBefore);
        }
    }
}

TEST (ScriptNumber, AnObjectStoredAndReleasedByItsBytesCountsAsTheFrameworksVarDoes)
{
    const auto& bytes = VarBytes::get();
    juce::DynamicObject::Ptr object (new juce::DynamicObject());

    // A void var (a pooled call scope's value) takes an object as a var made from it would.
    {
        juce::var target;
        const auto countBefore = object->getReferenceCount();
        // The target must be void on entry, as the name says: there is then no earlier value whose
        // reference would need releasing first.
        ASSERT_TRUE (bytes.storeObjectIntoVoid (target, object.get()));
        EXPECT_TRUE (target.isObject());
        EXPECT_EQ (target.getDynamicObject(), object.get());
        EXPECT_EQ (object->getReferenceCount(), countBefore + 1);

        // Mixes both ways of counting on one object: the framework copies and drops a var, the
        // byte route stores and releases one. The count goes +1, +2, +1 and back to the start only
        // if both keep the same books.
        auto copy = target;
        EXPECT_EQ (object->getReferenceCount(), countBefore + 2);
        copy = juce::var();
        EXPECT_TRUE (bytes.releaseObject (target));
        // Releasing must also leave the var void; if it still held the pointer, its destructor
        // would release the object a second time.
        EXPECT_TRUE (target.isVoid());
        EXPECT_EQ (object->getReferenceCount(), countBefore);
    }

    // Moved into a void var, every kind arrives as it was and leaves its source void; only
    // kinds that hold nothing to count are copied or cleared by their bytes.
    auto same = [] (const juce::var& a, const juce::var& b)
    { return a.hasSameTypeAs (b) && (a.equals (b) || (a.isUndefined() && b.isUndefined())); };

    for (auto source : { juce::var(), juce::var::undefined(), juce::var (-3), juce::var (2.5), juce::var (true),
                         juce::var ("text"), juce::var (juce::Array<juce::var>{ 1 }), juce::var (object.get()) })
    {
        SCOPED_TRACE (source.toString());
        // The baseline already includes the references held by the list and by source, so just the
        // work of the block below is measured.
        const auto countBefore = object->getReferenceCount();
        // Texts, arrays and objects own counted storage. Copying or clearing their raw bytes would
        // skip the counting, so the two plain operations must refuse them.
        const bool plain = !(source.isString() || source.isArray() || source.isObject());
        {
            juce::var moved;
            auto from = source;
            // A move works for all kinds because the reference changes hands without being
            // counted; the source has to become void or both vars would release it.
            ASSERT_TRUE (bytes.moveIntoVoid (moved, from));
            EXPECT_TRUE (from.isVoid());
            EXPECT_TRUE (same (moved, source));

            juce::var copied;
            EXPECT_EQ (bytes.copyPlainIntoVoid (copied, source), plain);
            // A refusal leaves the destination void, so a caller can fall back to an ordinary
            // assignment.
            EXPECT_TRUE (plain ? same (copied, source) : copied.isVoid());

            auto cleared = source;
            EXPECT_EQ (bytes.clearPlain (cleared), plain);
            // On refusal the value must still be intact, not half cleared, for the caller to
            // release it the usual way.
            EXPECT_TRUE (plain ? cleared.isVoid() : same (cleared, source));
        }
        EXPECT_EQ (object->getReferenceCount(), countBefore);
    }

    // The last holder's release deletes the object, and other kinds are not released.
    struct Noted : public juce::DynamicObject
    {
        // Keeps a reference to the caller's flag, so the flag must outlive the object; that is why
        // deleted is declared before the var that owns it.
        explicit Noted (bool& d) : deleted (d) {}
        ~Noted() override { deleted = true; }
        bool& deleted;
    };

    bool held = false, deleted = false;
    juce::var sole (new Noted (deleted));
    // The second argument is an output, and the release below is tried only when it comes back
    // true.
    EXPECT_NE (bytes.heldObjectOf (sole, held), nullptr);

    if (held)
    {
        EXPECT_TRUE (bytes.releaseObject (sole));
        EXPECT_TRUE (sole.isVoid());
        EXPECT_TRUE (deleted);
    }

    for (auto other : { juce::var (1), juce::var ("text"), juce::var (juce::Array<juce::var>{ 1 }) })
    {
        EXPECT_FALSE (bytes.releaseObject (other));
        EXPECT_EQ (bytes.heldObjectOf (other, held), nullptr);
        // The flag may still be true from the call on sole, so false here proves that a null
        // answer writes it too.
        EXPECT_FALSE (held);
    }
}

TEST (ScriptNumber, ATextIsReadWhereItsVarKeepsIt)
{
    const auto& bytes = VarBytes::get();

    for (const auto& text :
         { juce::String(), juce::String ("gain"), juce::String (juce::CharPointer_UTF8 ("\xc3\xa4x")) })
    {
        const juce::var v (text);
        const auto* read = bytes.textOf (v);
        ASSERT_NE (read, nullptr);
        EXPECT_EQ (*read, text);
        // Compares addresses, not characters. Copies of a juce::String share their character
        // storage, so equal pointers mean that textOf reached the var's own text and did not build
        // another.
        EXPECT_EQ (read->toRawUTF8(), v.toString().toRawUTF8()); // the var's own storage
    }

    // Null is how a caller learns that the var is no text; no conversion takes place, so the
    // number 1 does not read as "1".
    for (const auto& other : { juce::var(), juce::var::undefined(), juce::var (1), juce::var (true), juce::var (2.5),
                               juce::var (juce::Array<juce::var>{ "a" }), juce::var (new juce::DynamicObject()) })
        EXPECT_EQ (bytes.textOf (other), nullptr) << other.toString();
}

// An answer remembered from an earlier read would go wrong when another var is read or when the
// same var gets a new array. The test does both.
TEST (ScriptNumber, ArrayListsFollowTheVarNotTheLastRead)
{
    juce::var a (juce::Array<juce::var>{ 1, 2, 3 });
    const juce::var sameArray = a;
    ASSERT_EQ (asArray (a), a.getArray());
    EXPECT_EQ (asArray (sameArray), a.getArray());

    juce::var b (juce::Array<juce::var>{ 4 });
    EXPECT_EQ (asArray (b), b.getArray());
    // Going back to a after reading b catches a remembered list that is matched by nothing but
    // recency.
    EXPECT_EQ (asArray (a), a.getArray());

    // A new array where the last one was read: the list is the new one's.
    a = juce::Array<juce::var>{ 5, 6 };
    ASSERT_NE (asArray (a), nullptr);
    EXPECT_EQ (asArray (a)->size(), 2);
    EXPECT_EQ (asArray (a), a.getArray());

    const juce::var empty (juce::Array<juce::var>{});
    // An empty array is still an array: callers must get a list of size 0 here, as null means "not
    // an array".
    ASSERT_NE (asArray (empty), nullptr);
    EXPECT_EQ (asArray (empty), empty.getArray());
    // Reads an array nested in a temporary one. The temporary lasts until the full expression
    // ends, and the inner list stays alive after that because b holds it as well.
    EXPECT_EQ (asArray ((*asArray (juce::var (juce::Array<juce::var>{ b })))[0]), b.getArray());

    for (const auto& other : { juce::var(), juce::var::undefined(), juce::var (1), juce::var (true), juce::var (2.5),
                               juce::var ("text"), juce::var (new juce::DynamicObject()) })
        EXPECT_EQ (asArray (other), nullptr);
}

} // namespace vezu
