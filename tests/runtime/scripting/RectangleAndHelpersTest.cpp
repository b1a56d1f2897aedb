// The rectangle object: its shared method table and the 35 methods, indexed and dotted access and
// its copy; the property-slot helper and the names of the typed-parameter kinds.

#include "runtime/scripting/RectangleDynamicObject.h"
#include "runtime/scripting/VarTypeChecker.h"

#include <gtest/gtest.h>

#include <thread>

namespace vezu
{
namespace
{
using Rect = juce::ReferenceCountedObjectPtr<RectangleDynamicObject>;

// The debug text and the JSON form differ on purpose: the first drops the fraction of whole
// numbers and separates with spaces, the second is an array of doubles, so 10 becomes "10" in one
// and "10.0" in the other.
TEST (RectangleDynamicObject, DescribesItselfAndWritesItsFourNumbers)
{
    Rect r (new ScriptingObjects::ScriptRectangle ({ 10.0, 20.5, 100.0, 50.0 }));
    EXPECT_EQ (r->getObjectTypeName().toString(), "Rectangle");
    EXPECT_EQ (r->getDebugValue(), "10 20.5 100 50");
    EXPECT_EQ (ObjectWithJSONConverter::toJSONString (juce::var (r.get())), "[10.0, 20.5, 100.0, 50.0]");

    // Inside other values too.
    juce::DynamicObject::Ptr o (new juce::DynamicObject());
    // The property holds the rectangle itself, so the writer has to recognise it while walking
    // another object's values. Without that, the result would not be the same four-number array as
    // at the top level.
    o->setProperty ("area", r.get());
    EXPECT_EQ (ObjectWithJSONConverter::toJSONString (juce::var (o.get())), "{\"area\": [10.0, 20.5, 100.0, 50.0]}");
}

// The table's life is tied to the rectangles: the first one creates it, the last one to go takes
// it away. The test therefore needs a process in which no rectangle is alive when it starts, and a
// rectangle kept in a static or leaked by another test would make the first assertion fail.
TEST (RectangleDynamicObject, AllRectanglesShareOneMethodTableWhileAnyLives)
{
    ASSERT_EQ (RectangleDynamicObject::getSharedMethodTable(), nullptr);

    // Each thread fills its own vector, so the vectors need no lock and the creation of the shared
    // table is the thing the two threads compete for.
    std::vector<Rect> a, b;
    std::thread t1 (
        [&]
        {
            for (int i = 0; i < 100; ++i)
                a.push_back (new ScriptingObjects::ScriptRectangle ({}));
        });
    std::thread t2 (
        [&]
        {
            for (int i = 0; i < 100; ++i)
                b.push_back (new ScriptingObjects::ScriptRectangle ({}));
        });
    // Both joins come before the vectors are read, since reading one while its thread still pushes
    // would be a data race.
    t1.join();
    t2.join();

    // One address from the first vector is the measure for both. If the two threads had each built
    // a table, the rectangles of the second vector would show another address.
    auto* table = &a.front()->getMethodTable();

    for (const auto& r : a)
        EXPECT_EQ (&r->getMethodTable(), table);

    for (const auto& r : b)
        EXPECT_EQ (&r->getMethodTable(), table);

    // The vectors are emptied one after the other: after the first, 100 rectangles are left and
    // must keep the table alive, after the second none is left and the table must be gone. From
    // then on the address taken above must not be used.
    a.clear();
    EXPECT_NE (RectangleDynamicObject::getSharedMethodTable(), nullptr);
    b.clear();
    EXPECT_EQ (RectangleDynamicObject::getSharedMethodTable(), nullptr);

    // The table can be built again after it was dropped. Just its presence is checked, because a
    // new table may well land at the old address.
    Rect fresh (new ScriptingObjects::ScriptRectangle ({}));
    EXPECT_NE (RectangleDynamicObject::getSharedMethodTable(), nullptr);
}

// A method's result as text: a rectangle as "x y w h" (with "same" when it is the object
// itself), anything else as its value text.
juce::String callMethod (const Rect& r, const char* name, const juce::Array<juce::var>& args)
{
    const juce::var::NativeFunctionArgs call (juce::var (r.get()), args.begin(), args.size());
    const auto result = r->invokeMethod (name, call);

    // The cast gives null for results that are not rectangles, including those that hold no object
    // at all. Comparing addresses tells a method that hands back its own object from one that
    // returns a new rectangle with equal numbers.
    if (auto* other = dynamic_cast<RectangleDynamicObject*> (result.getDynamicObject()))
        return (other == r.get() ? "same " : "") + other->getDebugValue();

    // Arrays are written as JSON so that their elements show up in the compared text, as in the
    // "toArray" row.
    if (result.isArray())
        return ObjectWithJSONConverter::toJSONString (result);

    // A bool var turns into "1" or "0" as text, which could not be told from a number, so it is
    // spelled out.
    if (result.isBool())
        return (bool) result ? "true" : "false";

    // An undefined result gets its own word, while a void one would come out as an empty string.
    // The rows that expect "undefined" thus tell the two apart.
    return result.isUndefined() ? "undefined" : result.toString();
}

// Each row checks two things: what the method returns and what the object holds afterwards. The
// "removeFrom" and "set" methods change the object, while the other rows expect the starting
// numbers again.
TEST (RectangleDynamicObject, MethodsGiveTheirResultsAndChangeOnlyWhatTheySay)
{
    using A = juce::Array<juce::var>;
    // These two are passed as a single argument, whereas other rows give a rectangle as four
    // numbers. Both forms must work.
    const juce::var square (new ScriptingObjects::ScriptRectangle ({ 0.0, 0.0, 10.0, 10.0 }));
    // The zero width makes it empty, and its place at 500, 500 makes a mistake visible: a union
    // that counted it would stretch far beyond "10 20 100 50".
    const juce::var empty (new ScriptingObjects::ScriptRectangle ({ 500.0, 500.0, 0.0, 10.0 }));

    struct Case
    {
        juce::Rectangle<double> start;
        const char* method;
        A args;
        // The text that callMethod makes of the returned value, with "same " in front when the
        // object itself comes back.
        const char* result;
        const char* after; // the object afterwards
    };

    // Its right edge is at 110, its bottom at 70 and its centre at 60, 45, from which most
    // expected numbers follow. For example, withRight 60 leaves a width of 60 - 10 = 50, and
    // reduced by 60 moves the corner to 70, 80 and stops both sizes at 0.
    const juce::Rectangle<double> r{ 10.0, 20.0, 100.0, 50.0 };
    // Limits differ by method. removeFromTop 80 takes just the 50 there are, but -5 is not clamped
    // and grows the height to 55. withSize turns -5 into 0, while setSize keeps -1. The right and
    // bottom edges are outside: 110, 70 is not contained, 109, 69 is. Disjoint rectangles
    // intersect with a negative size: the left edge is max (0, 20) = 20, the right min (10, 20 +
    // 10) = 10, so the width is -10. Too few arguments for a rectangle give the unchanged object
    // or false.
    const Case cases[] = {
        { r, "removeFromTop", A{ 80 }, "10 20 100 50", "10 70 100 0" },
        { r, "removeFromTop", A{ 10 }, "10 20 100 10", "10 30 100 40" },
        { r, "removeFromTop", A{ -5 }, "10 20 100 -5", "10 15 100 55" },
        { r, "removeFromLeft", A{ 30 }, "10 20 30 50", "40 20 70 50" },
        { r, "removeFromRight", A{ 30 }, "80 20 30 50", "10 20 70 50" },
        { r, "removeFromBottom", A{ 20 }, "10 50 100 20", "10 20 100 30" },
        { r, "withX", A{ 5 }, "5 20 100 50", "10 20 100 50" },
        { r, "withX", A{}, "0 20 100 50", "10 20 100 50" },
        { r, "withY", A{ 5 }, "10 5 100 50", "10 20 100 50" },
        { r, "withLeft", A{ 60 }, "60 20 50 50", "10 20 100 50" },
        { r, "withLeft", A{ 200 }, "200 20 0 50", "10 20 100 50" },
        { r, "withRight", A{ 60 }, "10 20 50 50", "10 20 100 50" },
        { r, "withRight", A{ 0 }, "0 20 0 50", "10 20 100 50" },
        { r, "withBottom", A{ 40 }, "10 20 100 20", "10 20 100 50" },
        { r, "withBottomY", A{ 40 }, "10 -10 100 50", "10 20 100 50" },
        { r, "withWidth", A{}, "10 20 0 50", "10 20 100 50" },
        { r, "withWidth", A{ -4 }, "10 20 0 50", "10 20 100 50" },
        { r, "withHeight", A{ 7 }, "10 20 100 7", "10 20 100 50" },
        { r, "withCentre", A{ 0, 0 }, "-50 -25 100 50", "10 20 100 50" },
        { r, "withSize", A{ 5, -5 }, "10 20 5 0", "10 20 100 50" },
        { r, "withSizeKeepingCentre", A{ 20, 10 }, "50 40 20 10", "10 20 100 50" },
        { r, "withSizeKeepingCentre", A{ -20, 10 }, "70 40 -20 10", "10 20 100 50" },
        { r, "translated", A{}, "10 20 100 50", "10 20 100 50" },
        { r, "translated", A{ 1, 2 }, "11 22 100 50", "10 20 100 50" },
        { r, "withTrimmedBottom", A{ 60 }, "10 20 100 0", "10 20 100 50" },
        { r, "withTrimmedLeft", A{ 120 }, "130 20 0 50", "10 20 100 50" },
        { r, "withTrimmedRight", A{ 30 }, "10 20 70 50", "10 20 100 50" },
        { r, "withTrimmedTop", A{ 30 }, "10 50 100 20", "10 20 100 50" },
        { { 1, 1, 2, 2 }, "scaled", A{ 2 }, "2 2 4 4", "1 1 2 2" },
        { { 1, 1, 2, 2 }, "scaled", A{ -1 }, "-3 -3 2 2", "1 1 2 2" },
        { { 1, 1, 2, 2 }, "scaled", A{ 2, 3 }, "2 3 4 6", "1 1 2 2" },
        { { 1, 1, 2, 2 }, "scaled", A{}, "same 1 1 2 2", "1 1 2 2" },
        { r, "setPosition", A{}, "undefined", "0 0 100 50" },
        { r, "setSize", A{ -1, 3 }, "undefined", "10 20 -1 3" },
        { r, "setCentre", A{ 0, 0 }, "undefined", "-50 -25 100 50" },
        { r, "constrainedWithin", A{ 0, 0, 50, 60 }, "0 10 50 50", "10 20 100 50" },
        { { 40, 5, 10, 10 }, "constrainedWithin", A{ 0, 0, 30, 30 }, "20 5 10 10", "40 5 10 10" },
        { r, "constrainedWithin", A{ 1, 2 }, "same 10 20 100 50", "10 20 100 50" },
        { r, "contains", A{ 110, 70 }, "false", "10 20 100 50" },
        { r, "contains", A{ 10, 20, 5 }, "true", "10 20 100 50" },
        { r, "contains", A{ juce::Array<juce::var>{ 109, 69 } }, "true", "10 20 100 50" },
        { r, "contains", A{ 10, 20, 100, 50 }, "true", "10 20 100 50" },
        { r, "contains", A{ juce::Array<juce::var>{ 10, 20, 100, 51 } }, "false", "10 20 100 50" },
        { r, "contains", A{ 15 }, "false", "10 20 100 50" },
        { r, "intersects", A{ 20, 30, 0, 5 }, "false", "10 20 100 50" },
        { r, "intersects", A{ square }, "false", "10 20 100 50" },
        { r, "intersects", A{ 100, 60, 20, 20 }, "true", "10 20 100 50" },
        { r, "intersects", A{}, "false", "10 20 100 50" },
        { r, "getUnion", A{ empty }, "10 20 100 50", "10 20 100 50" },
        { { 5, 5, 0, 0 }, "getUnion", A{ square }, "0 0 10 10", "5 5 0 0" },
        { r, "getUnion", A{ square }, "0 0 110 70", "10 20 100 50" },
        { r, "getUnion", A{}, "same 10 20 100 50", "10 20 100 50" },
        { { 0, 0, 10, 10 }, "getIntersection", A{ 20, 0, 10, 10 }, "20 0 -10 10", "0 0 10 10" },
        { { 0, 0, 10, 10 }, "getIntersection", A{ 5, 5, 10, 10 }, "5 5 5 5", "0 0 10 10" },
        { { 0, 0, 10, 10 }, "getIntersection", A{ 5, 20, 10, 10 }, "5 20 5 -10", "0 0 10 10" },
        { r, "toString", A{}, "10 20 100 50", "10 20 100 50" },
        { r, "isEmpty", A{}, "false", "10 20 100 50" },
        { { 0, 0, 10, 0 }, "isEmpty", A{}, "true", "0 0 10 0" },
        { r, "toArray", A{}, "[10.0, 20.0, 100.0, 50.0]", "10 20 100 50" },
        { r, "reduced", A{ 60 }, "70 80 0 0", "10 20 100 50" },
        { r, "reduced", A{ 5, 10 }, "15 30 90 30", "10 20 100 50" },
        { r, "reduced", A{}, "10 20 100 50", "10 20 100 50" },
        { r, "expanded", A{ 5 }, "5 15 110 60", "10 20 100 50" },
        { r, "expanded", A{ 1, 2, 3 }, "10 20 100 50", "10 20 100 50" },
        { r, "withAspectRatioLike", A{ square }, "10 45 100 100", "10 20 100 50" },
        { r, "withAspectRatioLike", A{ 0, 0, 10, 20 }, "47.5 20 25 50", "10 20 100 50" },
        { r, "withAspectRatioLike", A{}, "10 20 100 50", "10 20 100 50" },
        { r, "noSuchMethod", A{}, "undefined", "10 20 100 50" },
    };

    for (const auto& c : cases)
    {
        // A new rectangle for each row keeps the changes of one method out of the next row.
        Rect rect (new ScriptingObjects::ScriptRectangle (c.start));
        // Method names repeat in the table, so the number of arguments helps to find the failing
        // row.
        const auto text = c.method + juce::String (" (") + juce::String (c.args.size()) + " arguments)";
        EXPECT_EQ (callMethod (rect, c.method, c.args), c.result) << text;
        EXPECT_EQ (rect->getDebugValue(), c.after) << text;
    }

    // 36 registrations, setSize twice.
    EXPECT_EQ (RectangleDynamicObject::getSharedMethodTable()->methods.size(), 35u);
}

TEST (RectangleDynamicObject, IndexedAndDottedAccessAndTheCopy)
{
    const juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptRectangle> r (
        new ScriptingObjects::ScriptRectangle ({ 10.0, 20.0, 100.0, 50.0 }));

    // The script's rectangle is a rectangle object with the two assignable parts.
    EXPECT_NE (dynamic_cast<RectangleDynamicObject*> (r.get()), nullptr);
    EXPECT_NE (dynamic_cast<AssignableObject*> (r.get()), nullptr);
    EXPECT_NE (dynamic_cast<AssignableDotObject*> (r.get()), nullptr);

    // Index 2 is the width, in the order x, y, width, height. The int given here is read back as a
    // double.
    r->assignByIndex (2, 10);
    EXPECT_EQ ((double) r->getByIndex (2), 10.0);
    EXPECT_EQ (r->getDebugValue(), "10 20 10 50");

    // Writing outside 0 to 3 is ignored: it neither fails nor adds a fifth number.
    r->assignByIndex (4, 1);
    r->assignByIndex (-1, 1);
    EXPECT_EQ (r->getDebugValue(), "10 20 10 50");
    for (const int outside : { 4, -1 })
        EXPECT_TRUE (r->getByIndex (outside).isVoid()) << "the empty value, not undefined: " << outside;

    // A key may be a number, a part's name or a number written as text. An unknown name gives -1,
    // which the indexed access above treats as outside, so it can be passed on without a check.
    EXPECT_EQ (r->getIndexForKey (3), 3);
    EXPECT_EQ (r->getIndexForKey ("height"), 3);
    EXPECT_EQ (r->getIndexForKey ("2"), 2);
    EXPECT_EQ (r->getIndexForKey ("z"), -1);

    // The text is converted when it is assigned, so the part stays a double and later reads do not
    // see a string.
    EXPECT_TRUE (r->assignDotProperty ("y", "7.5"));
    // An unknown name is refused and also leaves no property behind, which is why the object still
    // has exactly four below.
    EXPECT_FALSE (r->assignDotProperty ("z", 1));
    EXPECT_FALSE (r->hasProperty ("z"));
    EXPECT_TRUE (r->getDotProperty ("y").isDouble());
    EXPECT_EQ (r->getDebugValue(), "10 7.5 10 50");
    EXPECT_EQ (r->getProperties().size(), 4);

    // The copy is taken before the original changes and compared after it. If both shared their
    // numbers, the copy would read "1 2 3 4".
    auto copy = r->clone();
    // This has to stop the test on failure, because the static cast below relies on the copy being
    // a rectangle.
    ASSERT_NE (dynamic_cast<ScriptingObjects::ScriptRectangle*> (copy.get()), nullptr);
    r->setRectangle ({ 1.0, 2.0, 3.0, 4.0 });
    EXPECT_EQ (static_cast<RectangleDynamicObject*> (copy.get())->getDebugValue(), "10 7.5 10 50");
}

TEST (DynamicObjectHelpers, APropertySlotIsCreatedUndefinedOrReturnedUnchanged)
{
    juce::DynamicObject::Ptr o (new juce::DynamicObject());
    o->setProperty ("kept", 5);

    // The result is a reference into the object's own storage, so the assignment below reaches the
    // object without setProperty. It should be used before further properties are added, since
    // growing the list can move its elements.
    auto& created = DynamicObjectHelpers::getOrCreatePropertySlot (*o, "new");
    EXPECT_TRUE (created.isUndefined());
    EXPECT_TRUE (o->hasProperty ("new"));
    created = "filled";
    EXPECT_EQ (o->getProperty ("new").toString(), "filled");

    // A slot that exists keeps its value and is not added a second time, so the count stays at
    // two.
    auto& kept = DynamicObjectHelpers::getOrCreatePropertySlot (*o, "kept");
    EXPECT_EQ ((int) kept, 5);
    EXPECT_EQ (o->getProperties().size(), 2);
}

TEST (VarTypeChecker, EveryKindAndUnionHasItsName)
{
    // The kinds are bits, and some unions have names of their own: 1 | 2 = 3 is "number", 8 | 16 =
    // 24 is "AudioData", 4 | 8 | 16 = 28 is "ObjectWithLength" and 32 | 64 = 96 is "object". A
    // combination without a name, such as 1 | 4 = 5 or all eight bits, gives "Unknown" and not a
    // list of its parts.
    const std::pair<int, const char*> names[] = {
        { 0, "undefined" },
        { 1, "int" },
        { 2, "double" },
        { 3, "number" },
        { 4, "string" },
        { 7, "Colour" },
        { 8, "Array" },
        { 9, "IndexOrArray" },
        { 16, "Buffer" },
        { 24, "AudioData" },
        { 28, "ObjectWithLength" },
        { 32, "JSON" },
        { 64, "ScriptObject" },
        { 96, "object" },
        { 128, "Function" },
        { 252, "ComplexType" },
        { 5, "Unknown" },
        { 255, "Unknown" },
    };

    for (const auto& [type, name] : names)
        EXPECT_EQ (VarTypeChecker::getTypeName (type).toString(), name) << type;
}
} // namespace
} // namespace vezu
