/*
 * Checks the script array class from two sides. Plain methods such as push and insert are looked
 * up by name on an ArrayClass object and run through callMethod, while the methods that take a
 * function are called directly as static functions with a TestCaller, which runs the function
 * values and records how each was called. Results are mostly compared as the typed text from
 * describe, so the number 1 and the string '1' count as different. Because a juce::var shares its
 * array when copied, the tests can look at a list after a call and see what was changed in place.
 */
#include "BuiltinTestSupport.h"

namespace vezu::test
{

namespace
{
using builtins::ArrayClass;

// One row of the method table. Both result and arrayAfter are describe text: the first for the
// returned value, the second for the list once the call is over, so a method that returns the
// right value but damages the list still fails.
struct ArrayCase
{
    juce::var initial;
    const char* method;
    juce::Array<juce::var> arguments;
    const char* result;
    const char* arrayAfter;
};

// The returned juce::var takes a counted reference to the new object, so no caller has to delete
// it.
juce::var obj()
{
    return new juce::DynamicObject();
}
} // namespace

TEST (ArrayClass, MethodsGiveTheirResultsAndChangeTheListInPlace)
{
    const juce::var nan (std::numeric_limits<double>::quiet_NaN());

    // The rows fix the less obvious rules. concat takes array arguments and skips others, so 4 is
    // missing from its result. indexOf compares loosely, finding "1" at the int 1, unless its
    // third argument asks for equal types; a negative start means the beginning. insert moves its
    // position on by one per value: at -1, the 8 is appended, then 9 goes in at 0, giving 9, 1, 2,
    // 8. remove drops each match, so 1, 2, 1 leaves 2.
    const ArrayCase cases[] = {
        { array ({ 1, 2, 3 }), "push", { 4, 5 }, "int 5", "[int 1, int 2, int 3, int 4, int 5]" },
        { array ({ 1, 2, 3, 4, 5, 6, 7 }),
          "push",
          { 8, 9 },
          "int 9",
          "[int 1, int 2, int 3, int 4, int 5, int 6, int 7, int 8, int 9]" },
        { array ({ 1, 2 }), "pushIfNotAlreadyThere", { 2, 3, 3 }, "int 3", "[int 1, int 2, int 3]" },
        { array ({ 1, 2, 1 }), "remove", { 1 }, "void", "[int 2]" },
        { array ({ 1, 2, 3 }), "removeElement", { -1 }, "void", "[int 1, int 2, int 3]" },
        { array ({ 1, 2, 3 }), "removeElement", { 3 }, "void", "[int 1, int 2, int 3]" },
        { array ({ 1, 2, 3 }), "removeElement", { 1 }, "void", "[int 1, int 3]" },
        { array ({}), "pop", {}, "void", "[]" },
        { array ({ 1, 2 }), "pop", {}, "int 2", "[int 1]" },
        { array ({}), "shift", {}, "void", "[]" },
        { array ({ 1, 2 }), "shift", {}, "int 1", "[int 2]" },
        { array ({ 1, 2 }),
          "concat",
          { array ({ 3 }), 4, array ({ 5, 6 }) },
          "void",
          "[int 1, int 2, int 3, int 5, int 6]" },
        { array ({ 1, "1" }), "indexOf", { "1" }, "int 0", "[int 1, string '1']" },
        { array ({ 1, "1" }), "indexOf", { "1", 0, 1 }, "int 1", "[int 1, string '1']" },
        { array ({ 1, 2, 3 }), "indexOf", { 1, 1 }, "int -1", "[int 1, int 2, int 3]" },
        { array ({ 1, 2 }), "indexOf", { 2, -5 }, "int 1", "[int 1, int 2]" },
        { array ({ 1, 2 }), "indexOf", { 2, 10 }, "int -1", "[int 1, int 2]" },
        { array ({ 1, 2 }), "contains", { 2 }, "bool true", "[int 1, int 2]" },
        { array ({ 1, 2 }), "contains", { "2" }, "bool true", "[int 1, int 2]" },
        { array ({ 1, 2 }), "contains", { 3 }, "bool false", "[int 1, int 2]" },
        { array ({ 1, 2 }), "join", {}, "string '12'", "[int 1, int 2]" },
        { array ({ 1, 2 }), "join", { ", " }, "string '1, 2'", "[int 1, int 2]" },
        { array ({}), "join", { ", " }, "string ''", "[]" },
        { array ({ 1, 2 }), "insert", { 1, "x", "y" }, "void", "[int 1, string 'x', string 'y', int 2]" },
        { array ({ 1, 2 }), "insert", { -1, 8, 9 }, "void", "[int 9, int 1, int 2, int 8]" },
        { array ({ 1, 2 }), "insert", { 5, 8, 9 }, "void", "[int 1, int 2, int 8, int 9]" },
        { array ({ 1, 2, 3 }), "reverse", {}, "void", "[int 3, int 2, int 1]" },
        { array ({ 1, 2 }), "clear", {}, "void", "[]" },
        { array ({ 1 }), "reserve", { 100 }, "void", "[int 1]" },
        { array ({ 1 }), "reserve", { std::numeric_limits<int>::max() }, "void", "[int 1]" },
        // An index no int holds reads as the smallest int, as the processor truncates it.
        { array ({ 1, 2, 3 }), "removeElement", { 1.0e308 }, "void", "[int 1, int 2, int 3]" },
        { array ({ 1, 2 }), "insert", { 1.0e308, 8, 9 }, "void", "[int 1, int 2, int 8, int 9]" },
        { array ({ 1, 2 }), "indexOf", { 2, nan }, "int 1", "[int 1, int 2]" },
        { array ({ 1 }), "reserve", { 1.0e308 }, "void", "[int 1]" },
        { array ({ "b10", "B2", "a1" }),
          "sortNatural",
          {},
          "[string 'a1', string 'B2', string 'b10']",
          "[string 'a1', string 'B2', string 'b10']" },
        { array ({ "file10", "file9", "File1" }),
          "sortNatural",
          {},
          "[string 'File1', string 'file9', string 'file10']",
          "[string 'File1', string 'file9', string 'file10']" },
        { array ({}), "isArray", { array ({ 1 }) }, "bool true", "[]" },
        { array ({ 1 }), "isArray", { 5 }, "bool false", "[int 1]" },
    };

    // One object can serve every row because the list being worked on is handed over as the
    // this-object, not kept in the class object.
    ArrayClass arrays;

    for (const auto& c : cases)
    {
        // A plain copy would share the elements with c.initial, and the failure messages below
        // would then print the changed list instead of the starting one.
        const auto list = c.initial.clone();
        const auto result = callMethod (arrays, c.method, list, c.arguments);
        EXPECT_EQ (describe (result), c.result) << c.method << " on " << describe (c.initial);
        EXPECT_EQ (describe (list), c.arrayAfter) << c.method << " on " << describe (c.initial);
    }
}

// push reserves room by powers of two past eight elements: lists grown one and several values
// at a time across those steps keep every value in order.
TEST (ArrayClass, PushAcrossTheRoomStepsKeepsEveryValue)
{
    // Describes one growth run: the list starts with initialSize values, then gets valuesPerPush
    // more in each of the pushes calls.
    struct Case
    {
        int initialSize;
        int valuesPerPush;
        int pushes;
    };

    // The sizes are picked around powers of two. 7 growing by 1 passes 8 and 16 on its way to 19,
    // 15 growing by 2 jumps from 15 to 17, 63 plus 4 skips over 64 in a single push, and an empty
    // list given 9 values passes 8 at once.
    const Case cases[] = { { 0, 1, 70 }, { 7, 1, 12 }, { 8, 1, 10 }, { 15, 2, 10 }, { 16, 3, 7 },
                           { 30, 5, 8 }, { 63, 4, 1 }, { 64, 1, 1 }, { 0, 9, 4 } };

    ArrayClass arrays;

    for (const auto& c : cases)
    {
        juce::Array<juce::var> values;

        for (int i = 0; i < c.initialSize; ++i)
            values.add (i);

        // The var makes its own copy of the values and shares it with later copies of itself, so
        // push can grow the list although the variable is const.
        const juce::var list (values);
        // Serves as both the next value to push and the expected size. This works because element
        // i always holds i, which the last loop relies on.
        auto next = c.initialSize;

        for (int p = 0; p < c.pushes; ++p)
        {
            juce::Array<juce::var> arguments;

            for (int k = 0; k < c.valuesPerPush; ++k)
                arguments.add (next++);

            // push returns the new size, and next has already moved past the values just added.
            // Starting at 7 with one value per push, next is 8 when the first call must return 8.
            EXPECT_EQ ((int) callMethod (arrays, "push", list, arguments), next) << c.initialSize;
        }

        // Stops the test on a wrong size, since the loop below reads every index up to next.
        ASSERT_EQ (list.getArray()->size(), next) << c.initialSize;

        for (int i = 0; i < next; ++i)
            EXPECT_EQ ((int) list[i], i) << c.initialSize << " at " << i;
    }
}

TEST (ArrayClass, MethodsOnAValueThatIsNoArrayChangeNothing)
{
    // The expected results for a this-object that is the string "abc". Most methods give void, but
    // contains, join and indexOf keep their usual kind of result, and sortNatural hands the string
    // back as it came.
    const std::pair<const char*, const char*> cases[] = {
        { "contains", "bool false" },
        { "remove", "void" },
        { "removeElement", "void" },
        { "join", "string ''" },
        { "push", "void" },
        { "pushIfNotAlreadyThere", "void" },
        { "pop", "void" },
        { "shift", "void" },
        { "sortNatural", "string 'abc'" },
        { "insert", "void" },
        { "concat", "void" },
        { "indexOf", "int -1" },
        { "isArray", "bool false" },
        { "reverse", "void" },
        { "reserve", "void" },
        { "clear", "void" },
    };

    ArrayClass arrays;

    // Each method gets the arguments 0 and 1 whether it uses them or not. isArray gives false here
    // because it judges the 0, not the string.
    for (const auto& [method, expected] : cases)
        EXPECT_EQ (describe (callMethod (arrays, method, "abc", { 0, 1 })), expected) << method;

    // isArray looks at its argument, so it works on the class object itself.
    const juce::var classObject (new ArrayClass());
    EXPECT_EQ (describe (callMethod (arrays, "isArray", classObject, { array ({}) })), "bool true");
}

TEST (ArrayClass, ConcatWithItselfDoublesTheArray)
{
    ArrayClass arrays;
    auto list = array ({ 1, 2 });
    // The this-object and the argument share one array, so concat reads from the very list it is
    // growing. It has to take just the two elements present at the start, giving four in total.
    callMethod (arrays, "concat", list, { list });
    EXPECT_EQ (describe (list), "[int 1, int 2, int 1, int 2]");
}

TEST (ArrayClass, VisitorMethodsGiveTheirResults)
{
    // The limit is captured by value, as the function value outlives this call. With one declared
    // parameter the function is given the element alone.
    const auto above = [] (int limit)
    { return makeFunction (1, [limit] (const juce::var* a, int) -> juce::var { return (int) a[0] > limit; }); };
    const auto identity = makeFunction (1, [] (const juce::var* a, int) { return a[0]; });
    const auto twice = makeFunction (1, [] (const juce::var* a, int) -> juce::var { return (int) a[0] * 2; });
    // With identity, map turns this into [int 5]: the undefined element leaves no slot behind in
    // the result, so positions are not kept.
    const auto undefinedThenFive = array ({ juce::var::undefined(), 5 });

    // The method is called through its pointer; name appears just in failure messages.
    struct VisitCase
    {
        ArrayClass::FunctionTakingMethod method;
        const char* name;
        juce::var list;
        juce::var f;
        const char* result;
    };

    // The rows separate "nothing matched" from "nothing to visit". On 1, 2, 3 without a match,
    // find and findIndex give void (not -1), some gives false and filter gives an empty array. A
    // list that is empty, or holds just void and undefined values, gives void.
    const VisitCase cases[] = {
        { ArrayClass::find, "find", array ({ 1, 2, 3 }), above (1), "int 2" },
        { ArrayClass::find, "find", array ({ 1, 2, 3 }), above (5), "void" },
        { ArrayClass::findIndex, "findIndex", array ({ 1, 2, 3 }), above (1), "int 1" },
        { ArrayClass::findIndex, "findIndex", array ({ 1, 2, 3 }), above (5), "void" },
        { ArrayClass::some, "some", array ({ 1, 2, 3 }), above (2), "bool true" },
        { ArrayClass::some, "some", array ({ 1, 2, 3 }), above (5), "bool false" },
        { ArrayClass::every, "every", array ({ 1, 2, 3 }), above (0), "bool true" },
        { ArrayClass::every, "every", array ({ 1, 2, 3 }), above (1), "bool false" },
        { ArrayClass::map, "map", array ({ 1, 2 }), twice, "[int 2, int 4]" },
        { ArrayClass::map, "map", undefinedThenFive, identity, "[int 5]" },
        { ArrayClass::filter, "filter", array ({ 1, 2, 3 }), above (1), "[int 2, int 3]" },
        { ArrayClass::filter, "filter", array ({ 1, 2, 3 }), above (5), "[]" },
        { ArrayClass::forEach, "forEach", array ({ 1, 2, 3 }), identity, "void" },
        // Nothing to visit gives void from every method, not an empty array, true or false.
        { ArrayClass::map, "map", array ({}), identity, "void" },
        { ArrayClass::filter, "filter", array ({}), identity, "void" },
        { ArrayClass::some, "some", array ({}), identity, "void" },
        { ArrayClass::every, "every", array ({}), identity, "void" },
        { ArrayClass::every, "every", array ({ juce::var(), juce::var::undefined() }), identity, "void" },
        // Not an array: void, and the function is never asked.
        { ArrayClass::map, "map", "abc", juce::var (5), "void" },
    };

    for (const auto& c : cases)
    {
        TestCaller caller;
        // NativeFunctionArgs keeps a pointer and a count, not a copy, so the arguments need a
        // named array that lives through the call.
        const juce::var arguments[] = { c.f };
        EXPECT_EQ (describe (c.method (juce::var::NativeFunctionArgs (c.list, arguments, 1), caller)), c.result)
            << c.name << " on " << describe (c.list);
    }
}

TEST (ArrayClass, VisitorsRefuseWhatCannotBeCalled)
{
    // A number, a string, a plain object, an array and void. The object and the array matter
    // because they are not simple values, yet still cannot be called.
    const juce::var notFunctions[] = { 5, "f", obj(), array ({ 1 }), juce::var() };

    for (auto method : { ArrayClass::find, ArrayClass::findIndex, ArrayClass::some, ArrayClass::map, ArrayClass::filter,
                         ArrayClass::forEach, ArrayClass::every })
    {
        for (const auto& f : notFunctions)
        {
            TestCaller caller;
            const juce::var arguments[] = { f };

            try
            {
                // The list has one element, so there is something to visit: an empty list gives
                // void from several of these methods.
                method (juce::var::NativeFunctionArgs (array ({ 1 }), arguments, 1), caller);
                ADD_FAILURE() << "no error for " << describe (f);
            }
            catch (const juce::String& message)
            {
                // Script errors travel as a thrown juce::String. An exception of another type
                // would not be caught here and would fail the test.
                EXPECT_EQ (message, "not a function");
            }
        }
    }
}

TEST (ArrayClass, VisitorCallsShareOneScopeObjectAndPassTheParameterCount)
{
    TestCaller caller;
    juce::Array<juce::var> seenArrays;
    const auto list = array ({ 10, 20 });
    // Declares five parameters although forEach has three values to offer, to show that the count
    // passed is the smaller of the two.
    const auto f = makeFunction (5,
                                 [&] (const juce::var* a, int)
                                 {
                                     // Reading a[2] depends on three values being passed, which
                                     // the argument count check below confirms.
                                     seenArrays.add (a[2]);
                                     return juce::var();
                                 });
    const juce::var thisForFunction ("self");
    // The second argument becomes the this value of the called function. It is checked both as the
    // "this" property of the scope object and as the object passed to the call.
    const juce::var arguments[] = { f, thisForFunction };

    ArrayClass::forEach (juce::var::NativeFunctionArgs (list, arguments, 2), caller);

    // Two elements mean two calls. The check ends the test before the index reads below if a call
    // is missing.
    ASSERT_EQ (caller.scopeObjects.size(), 2);
    EXPECT_EQ (caller.scopeObjects[0], caller.scopeObjects[1]);
    EXPECT_EQ (caller.scopeThisValues[0], thisForFunction);
    EXPECT_EQ (caller.thisObjects[0], thisForFunction);
    EXPECT_EQ (caller.argumentCounts[0], 3) << "never more than the three slots";
    // Compares addresses, not contents: the function must receive the visited array itself, so
    // that changes it makes reach the original.
    EXPECT_EQ (seenArrays[0].getArray(), list.getArray()) << "the third value is the array itself";

    const auto one = makeFunction (1, [] (const juce::var*, int) { return juce::var(); });
    const juce::var oneArgument[] = { one };
    ArrayClass::forEach (juce::var::NativeFunctionArgs (list, oneArgument, 1), caller);
    // The caller keeps adding to its records, so entries 0 and 1 belong to the first forEach and
    // the last entry to this one.
    EXPECT_EQ (caller.argumentCounts.getLast(), 1);
}

TEST (ArrayClass, AVisitorThatShortensTheArrayIsNotCalledForTheMissingTail)
{
    TestCaller caller;
    auto list = array ({ 1, 2, 3, 4 });
    juce::Array<int> visited;

    const auto f = makeFunction (1,
                                 [&] (const juce::var* a, int)
                                 {
                                     visited.add ((int) a[0]);
                                     // Cuts the array while forEach is walking it. From 1, 2, 3, 4
                                     // the visit to 1 leaves 1, 2, and the visit to 2 leaves
                                     // nothing, so the walk has to check the current size before
                                     // each step and stop after two calls.
                                     list.getArray()->removeLast (2);
                                     return juce::var();
                                 });

    const juce::var arguments[] = { f };
    ArrayClass::forEach (juce::var::NativeFunctionArgs (list, arguments, 1), caller);
    EXPECT_EQ (visited, juce::Array<int> ({ 1, 2 }));
}

TEST (ArrayClass, NativeMethodsAreVisitedWithOneValue)
{
    TestCaller caller;
    juce::Array<int> counts;
    // Wraps a C++ function directly instead of a TestFunction, which takes a different path
    // through map.
    const juce::var native (juce::var::NativeFunction (
        [&] (const juce::var::NativeFunctionArgs& a) -> juce::var
        {
            counts.add (a.numArguments);
            return (int) a.arguments[0] + 1;
        }));

    const juce::var arguments[] = { native };
    EXPECT_EQ (describe (ArrayClass::map (juce::var::NativeFunctionArgs (array ({ 1, 2 }), arguments, 1), caller)),
               "[int 2, int 3]");
    // A native function receives the element alone, once per element.
    EXPECT_EQ (counts, juce::Array<int> ({ 1, 1 }));
    // TestCaller notes a scope object in every call it runs, so an empty record proves that the
    // native function was run without it.
    EXPECT_TRUE (caller.scopeObjects.isEmpty());
}

TEST (ArrayClass, SortOrders)
{
    // A positive answer puts the first value after the second. For 1 and 3 it gives 2, so 3 comes
    // first.
    const auto descending =
        makeFunction (2, [] (const juce::var* a, int) -> juce::var { return (int) a[1] - (int) a[0]; });
    const auto nothing = makeFunction (2, [] (const juce::var*, int) { return juce::var(); });
    // Integer division makes values with the same tens digit equal: 31 and 35 both give 3. Equal
    // values must keep their incoming order, so 12, 11, 18 stay in that order ahead of 31, 35.
    const auto byTens =
        makeFunction (2, [] (const juce::var* a, int) -> juce::var { return (int) a[0] / 10 - (int) a[1] / 10; });
    const auto asText =
        makeFunction (2, [] (const juce::var* a, int) -> juce::var { return (int) a[0] < (int) a[1] ? "-1" : "1"; });
    const auto asObject = makeFunction (2, [] (const juce::var*, int) -> juce::var { return array ({ -1 }); });
    const juce::var nan (std::numeric_limits<double>::quiet_NaN());

    // Without a function, numbers and booleans are ordered by value, with true counting as 1,
    // while strings count as equal and stay put. A comparison answer of "-1" is read as a number;
    // void or an array as an answer leaves the order alone, as does an object given in place of
    // the function. The NaN row has no expected text because its order is not fixed.
    const std::tuple<juce::var, juce::var, const char*> cases[] = {
        { array ({ 3, 1, 2 }), juce::var(), "[int 1, int 2, int 3]" },
        { array ({ 3, 1.5, true }), juce::var(), "[bool true, double 1.5, int 3]" },
        { array ({ "b", "a" }), juce::var(), "[string 'b', string 'a']" },
        { array ({ 3, 1, 2 }), descending, "[int 3, int 2, int 1]" },
        { array ({ 3, 1, 2 }), nothing, "[int 3, int 1, int 2]" },
        { array ({ 31, 12, 35, 11, 18 }), byTens, "[int 12, int 11, int 18, int 31, int 35]" },
        { array ({ 3, 1, 2 }), asText, "[int 1, int 2, int 3]" },
        { array ({ 3, 1, 2 }), asObject, "[int 3, int 1, int 2]" },
        { array ({ 3, 1, 2 }), obj(), "[int 3, int 1, int 2]" },
        { array ({ 2, nan, 1 }), juce::var(), nullptr },
    };

    for (const auto& [initial, f, expected] : cases)
    {
        TestCaller caller;
        ArrayClass arrays;
        const auto list = initial.clone();
        const juce::var arguments[] = { f };
        const auto result = ArrayClass::sort (juce::var::NativeFunctionArgs (list, arguments, 1), caller);

        // sort works in place and returns the same array, so the addresses are compared instead of
        // the contents.
        EXPECT_EQ (result.getArray(), list.getArray()) << "gives the this-object";

        if (expected != nullptr)
        {
            EXPECT_EQ (describe (list), expected) << describe (initial) << " with " << describe (f);
        }
        else
        {
            EXPECT_EQ (list.getArray()->size(), 3) << "no element is lost to an inconsistent order";
        }
    }
}

TEST (ArrayClass, SortComparisonsShareOneScopeObject)
{
    TestCaller caller;
    const auto f = makeFunction (2, [] (const juce::var* a, int) -> juce::var { return (int) a[0] - (int) a[1]; });
    const juce::var arguments[] = { f };
    ArrayClass::sort (juce::var::NativeFunctionArgs (array ({ 4, 3, 2, 1 }), arguments, 1), caller);

    ASSERT_FALSE (caller.scopeObjects.isEmpty());
    // The recorded pointers may be compared but not followed, because the scope objects no longer
    // exist once the sort has returned.
    EXPECT_TRUE (std::all_of (caller.scopeObjects.begin(), caller.scopeObjects.end(),
                              [&] (auto* s) { return s == caller.scopeObjects[0]; }));
    EXPECT_TRUE (
        std::all_of (caller.argumentCounts.begin(), caller.argumentCounts.end(), [] (int n) { return n == 2; }));
    EXPECT_TRUE (caller.thisObjects[0].isVoid());
}

TEST (ArrayClass, DefaultSortRefusesArraysAndObjectsAndLosesNoElement)
{
    TestCaller caller;
    const auto list = array ({ 1, obj() });

    try
    {
        // Passing no arguments selects the built-in order, which throws on meeting the object.
        ArrayClass::sort (juce::var::NativeFunctionArgs (list, nullptr, 0), caller);
        ADD_FAILURE() << "no error";
    }
    catch (const juce::String& message)
    {
        EXPECT_EQ (message, "Can't compare arrays or objects");
    }

    // The throw comes in the middle of the sort, and both elements must still be in the list
    // afterwards.
    EXPECT_EQ (describe (list), "[int 1, object]");
}

TEST (ArrayClass, TheSortHelpersCompareNumbersAndLeaveOtherValuesEqual)
{
    // The pairs show the built-in order: true against 0 gives 1, undefined comes before a number,
    // and two strings are equal whatever their text. An object on the right of a number gives 0,
    // whereas the check after the loop has the object on the left and expects a throw.
    const juce::var undefined = juce::var::undefined();

    struct Case
    {
        juce::var a, b;
        int expected;
    } const cases[] = {
        { 1, 2, -1 },    { 2, 1, 1 },          { 1.5, 1, 1 },   { 2, 2.0, 0 },
        { true, 0, 1 },  { undefined, 1, -1 }, { "b", "a", 0 }, { undefined, juce::var(), 0 },
        { 1, obj(), 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (builtins::ArraySortHelpers::compareElements (c.a, c.b), c.expected)
            << c.a.toString() << " / " << c.b.toString();

    EXPECT_THROW (builtins::ArraySortHelpers::compareElements (obj(), 1), juce::String);
}

TEST (ArrayClass, AComparisonThatIsNoOrderStaysInsideTheArray)
{
    // Answers at random: a sort that trusted the order to be consistent would run off the end.
    juce::Random random (42);
    TestCaller caller;
    // Gives -1, 0 or 1 without regard to the values compared. The fixed seed makes each run repeat
    // the same answers.
    const auto chaos = makeFunction (2, [&] (const juce::var*, int) -> juce::var { return random.nextInt (3) - 1; });
    juce::Array<juce::var> values;

    for (int i = 0; i < 200; ++i)
        values.add (i);

    const juce::var list (values);
    const juce::var arguments[] = { chaos };
    ArrayClass::sort (juce::var::NativeFunctionArgs (list, arguments, 1), caller);

    // No particular order can be expected, so a copy is put in ascending order and compared with
    // the starting values. That shows a lost, doubled or overwritten element.
    auto sorted = *list.getArray();
    std::sort (sorted.begin(), sorted.end(), [] (const juce::var& a, const juce::var& b) { return (int) a < (int) b; });
    EXPECT_EQ (sorted, values);
}

TEST (ArrayClass, ErrorsOfTheCalledFunctionPassThroughAndLoseNoElement)
{
    TestCaller caller;
    const auto throwing = makeFunction (2,
                                        [] (const juce::var* a, int) -> juce::var
                                        {
                                            // Fails whenever 2 takes part, so sort gets as far as
                                            // comparing it and map as far as the second element
                                            // before the error leaves the call.
                                            if ((int) a[0] == 2 || (int) a[1] == 2)
                                                throw juce::String ("boom");

                                            return 0;
                                        });

    const juce::var arguments[] = { throwing };
    const auto list = array ({ 3, 2, 1 });

    // Both methods run on the same list, so sort must leave 3, 2, 1 untouched for the check after
    // map to hold as well.
    for (auto method : { ArrayClass::sort, ArrayClass::map })
    {
        try
        {
            method (juce::var::NativeFunctionArgs (list, arguments, 1), caller);
            ADD_FAILURE() << "the error was swallowed";
        }
        catch (const juce::String& message)
        {
            EXPECT_EQ (message, "boom");
        }

        EXPECT_EQ (describe (list), "[int 3, int 2, int 1]");
    }
}

TEST (ArrayClass, FunctionTakingMethodsAreFoundByName)
{
    for (auto* name : { "find", "findIndex", "some", "map", "filter", "forEach", "every", "sort" })
        EXPECT_NE (ArrayClass::getFunctionTakingMethod (name), nullptr) << name;

    // Plain methods are not in this lookup and give a null pointer, so a caller must test the
    // result before using it.
    EXPECT_EQ (ArrayClass::getFunctionTakingMethod ("push"), nullptr);
}

} // namespace vezu::test
