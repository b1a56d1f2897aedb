// The answers debuggable objects and the object-wrapping entries give when nothing overrides
// them, and what happens once a wrapped object is gone.

#include "runtime/scripting/ApiClass.h"
#include "runtime/scripting/DebugInformationBase.h"
#include "support/MouseEvents.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{
// The least an object must provide here. All other answers in the tests that use it come from the
// base class.
struct NamedOnly : public DebugableObjectBase
{
    juce::Identifier getObjectTypeName() const override { return "Thing"; }
};

struct Typed : public NamedOnly
{
    int getTypeNumber() const override
    {
        ++typeQueries;
        return 5;
    }

    // Counts how often an entry asks the object for its type. Mutable because getTypeNumber is
    // const.
    mutable int typeQueries = 0;
};

struct ThreeConstants : public ApiClass
{
    ThreeConstants() : ApiClass (3)
    {
        addConstant ("A", 1);
        addConstant ("B", "text");
        addConstant ("C", 2.5);
    }

    juce::Identifier getObjectTypeName() const override { return "Consts"; }
};

TEST (DebugableObjectBase, AnObjectWithOnlyATypeNameDescribesItselfByIt)
{
    NamedOnly o;
    EXPECT_EQ (o.getInstanceName(), "Thing");
    EXPECT_EQ (o.getDebugName(), "Thing");
    EXPECT_EQ (o.getDebugDataType(), "Thing");
    EXPECT_EQ (o.getDebugValue(), "");
    // -1 differs from 0 at this level: the object lists no children of its own accord, and the
    // entry below turns that into 0.
    EXPECT_EQ (o.getNumChildElements(), -1);
    EXPECT_EQ (o.getChildElement (0), nullptr);
    EXPECT_TRUE (o.isWatchable());
    // Undefined rather than void, so a missing child can be told from an empty value.
    EXPECT_TRUE (o.getChildValue (0).isUndefined());
    EXPECT_EQ (o.getLocation(), DebugableObjectBase::Location());

    // An entry over it reads the same answers; the -1 child count counts as none.
    const DebugInformationBase::Ptr entry (new ObjectDebugInformation (&o));
    EXPECT_EQ (entry->getTextForName(), "Thing");
    EXPECT_EQ (entry->getCodeToken(), "Thing");
    EXPECT_EQ (entry->getNumChildElements(), 0);
    EXPECT_EQ (entry->getTextForType(), "unknown");
}

TEST (ObjectDebugInformation, AnEntryWhoseObjectIsGoneNeverTouchesIt)
{
    auto o = std::make_unique<Typed>();
    // A type of -1 makes the entry ask the object each time, while the 3 below is fixed in the
    // entry.
    const DebugInformationBase::Ptr fromObject (new ObjectDebugInformation (o.get(), -1));
    const DebugInformationBase::Ptr ownType (new ObjectDebugInformation (o.get(), 3));

    EXPECT_EQ (fromObject->getType(), 5);
    EXPECT_EQ (ownType->getType(), 3);
    // Only fromObject asked. The entry with its own type answered without touching the object.
    EXPECT_EQ (o->typeQueries, 1);

    o.reset();

    // The type falls back to 0 instead of the 5 read earlier, so the answer was not kept. The
    // fixed 3 needs no object and survives.
    EXPECT_EQ (fromObject->getType(), 0);
    EXPECT_EQ (ownType->getType(), 3);
    EXPECT_EQ (fromObject->getObject(), nullptr);
    EXPECT_EQ (fromObject->getValueObject(), nullptr);
    // The texts turn into placeholders, but the code token becomes empty.
    EXPECT_EQ (fromObject->getTextForName(), "undefined");
    EXPECT_EQ (fromObject->getTextForValue(), "empty");
    EXPECT_EQ (fromObject->getCodeToken(), "");
}

TEST (ObjectDebugInformation, ADoubleClickHandsTheEventAndTheComponentToTheObject)
{
    struct Clicked : public NamedOnly
    {
        void performDebugAction (const juce::MouseEvent& e, juce::Component* c) override
        {
            positions.add (e.position);
            components.add (c);
        }

        juce::Array<juce::Point<float>> positions;
        juce::Array<juce::Component*> components;
    };

    auto o = std::make_unique<Clicked>();
    // Two components, so the test can tell the one passed along with the click from the one the
    // event was made for.
    juce::Component table, other;
    const DebugInformationBase::Ptr entry (new ObjectDebugInformation (o.get()));
    entry->doubleClicked (test::mouseEventAt (table, { 12.0f, 34.0f }, { 12.0f, 34.0f }, false, false, 2), &other);

    ASSERT_EQ (o->components.size(), 1);
    // The object gets the component given to doubleClicked, not the event's own, which is table.
    EXPECT_EQ (o->components[0], &other);
    EXPECT_EQ (o->positions[0], juce::Point<float> (12.0f, 34.0f));

    // Once the object is gone the click goes nowhere.
    o.reset();
    // The entry has to notice by itself that its object is gone, as nobody tells it.
    entry->doubleClicked (test::mouseEventAt (table, {}, {}, false, false, 2), &table);
}

TEST (ObjectDebugInformation, TheManualHolderOwnsItsObject)
{
    struct Counted : public NamedOnly
    {
        // Counts living instances, so alive shows both that the holder keeps the object and that
        // it deletes it.
        explicit Counted (int& c) : count (c) { ++count; }
        ~Counted() override { --count; }
        int& count;
    };

    // Declared outside the inner scope, because the object's destructor still writes to it when
    // the holder goes.
    int alive = 0;
    {
        const DebugInformationBase::Ptr holder (new ManualDebugObject::Holder (std::make_unique<Counted> (alive)));
        EXPECT_EQ (alive, 1);
        EXPECT_NE (holder->getObject(), nullptr);
        // The held object is its own value object.
        EXPECT_EQ (holder->getObject(), holder->getValueObject());
    }
    EXPECT_EQ (alive, 0);
}

TEST (ApiClassDebugInformation, ConstantsAreTheChildrenWithParentCodeTokens)
{
    ThreeConstants api;
    EXPECT_EQ (api.getDebugName(), "Consts");
    ASSERT_EQ (api.getNumChildElements(), 3);

    // The token starts with a placeholder for the parent's name, which replaceParentWildcard fills
    // in. The value is the constant as text, so 2.5 reads "2.5".
    const char* const expected[][2] = { { "%PARENT%.A", "1" }, { "%PARENT%.B", "text" }, { "%PARENT%.C", "2.5" } };

    for (int i = 0; i < 3; ++i)
    {
        const auto child = api.getChildElement (i);
        ASSERT_NE (child, nullptr);
        EXPECT_EQ (child->getCodeToken(), expected[i][0]);
        EXPECT_EQ (child->getTextForValue(), expected[i][1]);
        EXPECT_FALSE (child->isWatchable());
        EXPECT_FALSE (child->isAutocompleteable());
    }

    // An index past the last constant still gives an entry, with nothing after the dot, so callers
    // must go by the child count and not wait for a null.
    EXPECT_EQ (api.getChildElement (3)->getCodeToken(), "%PARENT%.");
}

TEST (ApiClassDebugInformation, DebugChildObjectsAreListedOnceWhileTheyLive)
{
    // Needs both bases: the reference count lets a var hold it, and the debug interface makes it
    // fit for the list.
    struct Child : public juce::ReferenceCountedObject, public NamedOnly
    {
    };

    ThreeConstants api;
    juce::ReferenceCountedObjectPtr<Child> a (new Child()), b (new Child());
    api.addDebugChildObject (a.get());
    // The same object again: the list must not grow, hence 2 entries after three valid calls.
    api.addDebugChildObject (a.get());
    api.addDebugChildObject (b.get());
    api.addDebugChildObject (juce::var (3)); // not an object: ignored

    ASSERT_EQ (api.getDebugChildObjects().size(), 2);
    EXPECT_EQ (api.getDebugChildObjects()[0].getObject(), a.get());

    // This was the only lasting reference. If the list owned its children, the object would live
    // on and the size would stay 2.
    a = nullptr;
    // The result is a list of vars that hold references themselves, so it is fetched only after
    // the release.
    const auto remaining = api.getDebugChildObjects();
    ASSERT_EQ (remaining.size(), 1);
    EXPECT_EQ (remaining[0].getObject(), b.get());
}

TEST (DebugHelpers, ValueTypeNamesAndPlaceholders)
{
    NamedOnly o;
    juce::DynamicObject::Ptr plain (new juce::DynamicObject());
    const juce::var method (
        juce::var::NativeFunction ([] (const juce::var::NativeFunctionArgs&) { return juce::var(); }));

    // An int64 beyond the range of int is still called "int", and a void var gets the same name as
    // an undefined one. An array, an object and a function are each told apart although none is a
    // plain value.
    const std::pair<juce::var, const char*> types[] = {
        { juce::var::undefined(), "undefined" },
        { juce::var (juce::Array<juce::var>()), "Array" },
        { juce::var (true), "bool" },
        { juce::var (3), "int" },
        { juce::var ((juce::int64) 1 << 40), "int" },
        { juce::var (plain.get()), "Object" },
        { juce::var (1.5), "double" },
        { juce::var ("s"), "String" },
        { method, "function" },
        { juce::var(), "undefined" },
    };

    for (const auto& [value, name] : types)
        EXPECT_EQ (getVarTypeName (value), name) << name;

    EXPECT_EQ (replaceParentWildcard ("%PARENT%.x", "Synth"), "Synth.x");
    // Only what follows the last placeholder survives: "a." and the first placeholder are dropped,
    // and the parent's name is put before "[2]".
    EXPECT_EQ (replaceParentWildcard ("a.%PARENT%.%PARENT%[2]", "P"), "P[2]");
    EXPECT_EQ (replaceParentWildcard ("plain", "P"), "plain");
    // Elements use the same placeholder but with brackets and no dot, so replacing it gives an
    // expression such as "P[4]".
    EXPECT_EQ (DebugHelpers::getArrayElementName (4).toString(), "%PARENT%[4]");
}

TEST (DebugInformationBase, VisitRecursiveGoesDepthFirstAndStopsAtTheFirstMatch)
{
    ThreeConstants api;
    const DebugInformationBase::Ptr entry (new ObjectDebugInformation (&api, 6));

    juce::StringArray visited;
    const auto found = entry->visitRecursive (
        [&] (DebugInformationBase& e)
        {
            visited.add (e.getCodeToken());
            // Returning true ends the walk. The entry itself comes first, then its children in
            // order: "A" has the value "1", "B" matches, and "C" is never visited.
            return e.getTextForValue() == "text";
        });

    EXPECT_TRUE (found);
    EXPECT_EQ (visited.joinIntoString (" "), "Consts %PARENT%.A %PARENT%.B");
}
} // namespace
} // namespace vezu
