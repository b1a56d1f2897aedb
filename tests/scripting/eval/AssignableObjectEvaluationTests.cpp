// Subscripts and members of native objects that accept indexed or dotted access reach the
// object's own reading and writing, with keys resolved by the object.

#include "scripting/eval/EvalTestSupport.h"
#include "runtime/scripting/AssignableObject.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
/** Four slots addressed by number or by the names "a" to "d"; dotted names map to the same slots,
    and "locked" refuses every value. */
struct SlotObject : public juce::ReferenceCountedObject, public AssignableObject, public AssignableDotObject
{
    void assignByIndex (int index, const juce::var& v) override
    {
        if (!juce::isPositiveAndBelow (index, 4))
            throw juce::String ("index out of range");

        slots[index] = v;
    }

    juce::var getByIndex (int index) const override
    {
        return juce::isPositiveAndBelow (index, 4) ? slots[index] : juce::var::undefined();
    }

    int getIndexForKey (const juce::var& key) const override
    {
        if (key.isString())
            return juce::String ("abcd").indexOf (key.toString());

        return (int) key;
    }

    bool assignDotProperty (const juce::Identifier& name, const juce::var& v) override
    {
        const auto i = getIndexForKey (name.toString());

        if (i < 0)
            return false;

        slots[i] = v;
        return true;
    }

    juce::var getDotProperty (const juce::Identifier& name) const override
    {
        return getByIndex (getIndexForKey (name.toString()));
    }

    juce::var slots[4];
};

TEST (AssignableObjectEvaluation, SubscriptsAndMembersReachTheObjectsSlots)
{
    struct Case
    {
        const char* code;
        const char* expected;
    };

    const Case cases[] = {
        { "o[1] = 5; var r = o[1];", "int64 5" },
        { "o[\"c\"] = 7; var r = o[2];", "int64 7" },
        { "o.b = \"x\"; var r = o[\"b\"];", "string x" },
        { "o[3] = [1, 2]; var r = o.d;", "array [int64 1, int64 2]" },
        { "o[0] = 1; o[0] += 4; var r = o.a;", "int64 5" },
        { "o.locked = 3; var r = o.locked;", "undefined" },
        { "var r = o[9];", "undefined" },
        { "o[9] = 1; var r = 0;", "error: Line 1, column 4: index out of range" },
    };

    for (const auto& c : cases)
    {
        EvalFixture f;
        juce::ReferenceCountedObjectPtr<SlotObject> object (new SlotObject());
        f.root->setProperty ("o", object.get());
        const auto result = f.run (c.code);
        EXPECT_TRUE (result.startsWith (c.expected)) << c.code << " -> " << result;
    }
}
} // namespace
} // namespace vezu::test
