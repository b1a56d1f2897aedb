// The engine running real script text: callbacks with their arguments, errors raised by native
// methods, calls from native code and the time limits.

#include "scripting/interpreter/SyntaxTreeNodes.h"
#include "scripting/interpreter/TextLimit.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>
#include <thread>
#include <utility>

namespace vezu::test
{
namespace
{
using Engine = VezuJavascriptEngine;
using R = Engine::RootObject;

/** "Test.fail(text)" throws the text as native methods do; "Test.twice(x)" gives 2x. */
class ThrowingApi : public ApiClass
{
public:
    // The lambdas capture nothing and get the API object as their first argument, so a method that
    // needs state has to go through that pointer, as "keep" does.
    ThrowingApi() : ApiClass (0)
    {
        // The text is thrown as a plain juce::String. The engine catches it and turns it into a
        // failed Result, adding the script location in the places the error tests below spell out.
        addFunction1 ("fail", [] (ApiClass*, const juce::var& message) -> juce::var { throw message.toString(); });
        // The cast to int drops a fraction before doubling, so an argument of 2.5 would give 4.
        // The tests pass whole numbers: twice(4) gives 8.
        addFunction1 ("twice", [] (ApiClass*, const juce::var& x) -> juce::var { return (int) x * 2; });
        addFunction1 ("keep",
                      [] (ApiClass* self, const juce::var& f) -> juce::var
                      {
                          // Whatever the script hands over is passed on unchecked. The debug list
                          // test calls this with a function and then with the number 5, and
                          // neither may show up as an entry of its own.
                          self->addDebugChildObject (f);
                          return {};
                      });
        addFunction0 ("stop",
                      [] (ApiClass*) -> juce::var
                      {
                          Engine::Breakpoint b;
                          b.lineNumber = 2;
                          b.columnNumber = 3;
                          b.index = 1;
                          throw b;
                      });
    }

    juce::Identifier getObjectTypeName() const override { return "Test"; }
};

// GoogleTest builds a new fixture for each test, so a script's variables, errors and callback
// parameters cannot leak from one test into the next.
struct ScriptEngine : public ::testing::Test
{
    // Registration comes before a test compiles its script, so the names Test and Globals and the
    // callbacks are known when the script text is read.
    ScriptEngine()
    {
        engine.registerApiClass (new ThrowingApi());
        engine.registerGlobalStorage (globals.get());
        // Callbacks are addressed by the order of their registration. onInit takes index 0 and
        // onControl index 1, which is the 1 passed to setCallbackParameter() and executeCallback()
        // below. Swapping these two lines would send the tests' arguments to the wrong callback.
        engine.registerCallbackName ("onInit", 0, 0.0);
        engine.registerCallbackName ("onControl", 2, 0.0);
    }

    // Reads the variable straight from the root object without running script code, so checking a
    // value cannot disturb the error state or the time limits of the engine under test.
    juce::var rootValue (const char* name) { return engine.getRootObject()->getProperty (name); }

    // Declared before the engine, so it is constructed first and destroyed last: the storage
    // registered with the engine is still there while the engine is torn down.
    juce::DynamicObject::Ptr globals{ new juce::DynamicObject() };
    Engine engine;
};

TEST_F (ScriptEngine, CallbacksRunWithTheirArgumentsAndGiveTheirReturnValue)
{
    // `seen` lives at the root and outlasts the calls, while `sum` is local to one call. Together
    // they show both the side effect and the return value of a callback.
    const auto compiled = engine.execute ("var seen = [];\n"
                                          "function onControl(number, value)\n"
                                          "{\n"
                                          "    local sum = number + value;\n"
                                          "    seen.push(sum);\n"
                                          "    return sum * 10;\n"
                                          "}\n",
                                          true);
    ASSERT_TRUE (compiled.wasOk()) << compiled.getErrorMessage();

    // Two rounds show that the second call uses the new arguments: 1 and 2 give the sum 3 and the
    // return value 30, then 5 and 6 give 11 and 110.
    for (const auto& [a, b] : { std::pair{ 1, 2 }, { 5, 6 } })
    {
        // The arguments are the callback's index, the parameter's position and the value.
        // Parameters are stored in the engine ahead of the call, since executeCallback() itself
        // takes none.
        engine.setCallbackParameter (1, 0, a);
        engine.setCallbackParameter (1, 1, b);
        // Starting from a failed result proves that executeCallback() writes success into it. With
        // an ok start, a call that left the result untouched would pass as well.
        auto result = juce::Result::fail ("before");
        const auto value = engine.executeCallback (1, &result);

        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_EQ ((int) value, (a + b) * 10);
    }

    // The array holds the sums of both rounds in call order, so one callback run did not reset
    // what the other had stored.
    EXPECT_EQ (juce::JSON::toString (rootValue ("seen"), true), "[3, 11]");
}

TEST_F (ScriptEngine, NativeMethodErrorsAreLocatedInCallbacksAndBareInInitialisationCode)
{
    // The call is located at its argument list.
    const juce::String failingLine = "    x = Test.fail(\"M\");\n";

    // The failing line is the fourth one, after the variable, the function header and the brace.
    // Its opening parenthesis is at column 18: four spaces, four characters of "x = " and nine of
    // "Test.fail" come before it.
    ASSERT_TRUE (engine.execute ("var x = 0;\nfunction onControl(a, b)\n{\n" + failingLine + "}\n", true).wasOk());

    auto result = juce::Result::ok();
    // A callback that fails gives back a void value, so a caller has to look at the result to tell
    // failure from a callback that returns nothing.
    EXPECT_TRUE (engine.executeCallback (1, &result).isVoid());
    EXPECT_EQ (result.getErrorMessage(), "onControl() - Line 4, column 18: M ");

    const auto init = engine.execute ("\n\n\n" + failingLine);
    EXPECT_EQ (init.getErrorMessage(), "M");
    EXPECT_EQ (engine.getLastErrorText(), "Line 4, column 18: M ");

    EXPECT_EQ (engine.execute ("Test.fail(\"\");").getErrorMessage(), "Unknown Error");
    // Naming a callback as the third argument does not change this: the Result of execute() still
    // carries the bare text. Breakpoints differ, as the next test shows.
    EXPECT_EQ (engine.execute (failingLine, false, "onControl").getErrorMessage(), "M");
}

TEST_F (ScriptEngine, BreakpointsInCodePiecesNameThePiece)
{
    // Unlike a thrown text, a breakpoint arrives in the Result with its location. The third
    // argument of execute() supplies the "onControl() - " prefix, and without it the message
    // starts at the line number.
    EXPECT_EQ (engine.execute ("Test.stop();").getErrorMessage(), "Line 2, column 3: Breakpoint 2 was hit ");
    EXPECT_EQ (engine.execute ("Test.stop();", false, "onControl").getErrorMessage(),
               "onControl() - Line 2, column 3: Breakpoint 2 was hit ");
}

TEST_F (ScriptEngine, ABreakpointWithoutLocalsInACodePieceLeavesTheDebugInformationAlone)
{
    ASSERT_TRUE (engine.execute ("var before = 1;").wasOk());
    // The list is built on request, so it has to be rebuilt once to get a count that the later
    // comparison can rest on.
    engine.rebuildDebugInformation();
    const auto listed = engine.getNumDebugObjects();

    // `after` is a new root variable, so a rebuild triggered by the breakpoint would change the
    // count. The assignment comes before the stop and therefore has to survive the failure, which
    // the evaluate() call confirms.
    EXPECT_TRUE (engine.execute ("var after = 2;\nTest.stop();").failed());
    EXPECT_EQ (engine.getNumDebugObjects(), listed) << "nothing was rebuilt";
    EXPECT_EQ ((int) engine.evaluate ("after"), 2);
}

// A function handed to an API object is no entry of the listing of its own.
TEST_F (ScriptEngine, TheDebugListHoldsOneEntryPerApiObjectAndNothingItWasHanded)
{
    ASSERT_TRUE (engine.execute ("function handed(a) { return a; }\nTest.keep(handed);\nTest.keep(5);").wasOk());
    engine.rebuildDebugInformation();

    // Collects the shown names from the current entries. It has to run after
    // rebuildDebugInformation(), because it reads the list as it stands.
    auto names = [this]
    {
        juce::StringArray list;

        for (int i = 0; i < engine.getNumDebugObjects(); ++i)
            if (auto e = engine.getDebugInformation (i))
                list.add (e->getTextForName());

        return list;
    };

    const auto listed = names();
    // indexOf() gives -1 for a missing name. Without the check that follows, a list that lacks the
    // API object altogether would satisfy the loop below.
    const auto at = listed.indexOf ("Test");
    ASSERT_GE (at, 0);

    // Something listed as a child of the API object would carry its name and a dot in front, so
    // the prefix is enough to spot a handed function or number.
    for (const auto& name : listed)
        EXPECT_FALSE (name.startsWith ("Test.")) << listed.joinIntoString (", ");
}

TEST_F (ScriptEngine, EngineStaysUsableAfterAFailedCallback)
{
    // `count` is raised before the call that may fail, so a failed run counts too. The argument 1
    // selects the failing path and 2 the normal one.
    ASSERT_TRUE (engine
                     .execute ("var count = 0;\n"
                               "function onControl(a, b)\n"
                               "{\n"
                               "    count += 1;\n"
                               "    if (a == 1) Test.fail(\"bad\");\n"
                               "}\n",
                               true)
                     .wasOk());

    auto result = juce::Result::ok();
    engine.setCallbackParameter (1, 0, 1);
    engine.executeCallback (1, &result);
    EXPECT_TRUE (result.failed());

    // The same result object is used again, so the second call has to replace the failure left by
    // the first. The count of 2 shows that both runs got past the increment and that the first
    // one's change was kept.
    engine.setCallbackParameter (1, 0, 2);
    engine.executeCallback (1, &result);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ ((int) rootValue ("count"), 2);
}

TEST_F (ScriptEngine, NativeCodeCallsScriptFunctionsWithItsThisObject)
{
    // `f` is an ordinary function that reads `this`, while `g` is an inline function. `h` stores
    // `g` as a value, which lets the test fetch it from the root like any variable.
    ASSERT_TRUE (engine
                     .execute ("var f = function(a) { return a + this.offset; };\n"
                               "inline function g(a) { return a * 3; }\n"
                               "var h = g;\n",
                               true)
                     .wasOk());

    // The offset sits on the native object and nowhere in the script, so 5 + 100 = 105 comes out
    // right just when the object is really bound to `this`.
    juce::DynamicObject::Ptr thisObject (new juce::DynamicObject());
    thisObject->setProperty ("offset", 100);
    const juce::var five (5);
    // The failed start makes the first check after the calls meaningful: success has to be written
    // by callExternalFunction().
    auto result = juce::Result::fail ("before");

    EXPECT_EQ ((int) engine.callExternalFunction (rootValue ("f"),
                                                  juce::var::NativeFunctionArgs (thisObject.get(), &five, 1), &result),
               105);
    EXPECT_TRUE (result.wasOk());

    // callExternalFunction() takes inline functions as well as ordinary ones. Here no `this`
    // object is given, and 5 * 3 = 15 needs none.
    EXPECT_EQ (
        (int) engine.callExternalFunction (rootValue ("h"), juce::var::NativeFunctionArgs ({}, &five, 1), &result), 15);
    // The direct route for inline functions takes a bare pointer to the arguments, with neither a
    // count nor a `this` object, so the caller has to supply as many values as the function has
    // parameters.
    EXPECT_EQ ((int) engine.callInlineFunction (rootValue ("h"), &five, &result), 15);
    EXPECT_TRUE (result.wasOk());
}

TEST_F (ScriptEngine, ANativeThisObjectStaysForABareThisOnThatThread)
{
    ASSERT_TRUE (engine.execute ("inline function g() { return 1; }\nvar h = g;\n", true).wasOk());

    // The return value is dropped on purpose. What matters is the 42 passed as `this`: it remains
    // set after the call, so the separate evaluate() on the same thread still reads it. Code that
    // relies on a bare `this` has to reckon with the last native call.
    engine.callExternalFunction (rootValue ("h"), juce::var::NativeFunctionArgs (42, nullptr, 0));
    EXPECT_EQ ((int) engine.evaluate ("this"), 42);
}

TEST_F (ScriptEngine, ErrorsInFunctionsCalledFromNativeCodeNameTheFunction)
{
    ASSERT_TRUE (engine.execute ("var f = function()\n{\n    Test.fail(\"M\");\n};\n", true).wasOk());

    auto result = juce::Result::ok();
    EXPECT_TRUE (engine.callExternalFunction (rootValue ("f"), juce::var::NativeFunctionArgs ({}, nullptr, 0), &result)
                     .isVoid());
    // The located text arrives directly in the result, as it does for callbacks, but without a
    // "name() - " prefix in front. The function has no name of its own here; it is merely stored
    // in `f`.
    EXPECT_EQ (result.getErrorMessage(), "Line 3, column 14: M ");
}

TEST_F (ScriptEngine, EachCompilationStartsFromAnEmptyGlobalScope)
{
    // One value goes to the root scope and one to the shared storage, so the second engine can
    // tell the two apart.
    ASSERT_TRUE (engine.execute ("var fromFirst = 1; Globals.shared = 2;").wasOk());

    // Both engines are alive at once and share the one storage object. The root variable must not
    // cross over, while Globals.shared has to arrive as 2.
    Engine second;
    second.registerGlobalStorage (globals.get());
    ASSERT_TRUE (second.execute ("var a = typeof(fromFirst); var b = Globals.shared;").wasOk());

    EXPECT_EQ (second.getRootObject()->getProperty ("a").toString(), "undefined");
    EXPECT_EQ ((int) second.getRootObject()->getProperty ("b"), 2);
}

TEST_F (ScriptEngine, ConstantsArePreRegisteredOnlyForInitialisationCode)
{
    // The initialiser calls a native method, so the constant gets its value by running code:
    // twice(4) makes `k` 8. The later expression then uses it as an argument, 8 * 2 + 1 = 17.
    EXPECT_TRUE (engine.execute ("const var k = Test.twice(4);", true).wasOk());
    EXPECT_EQ ((int) engine.evaluate ("k"), 8);
    EXPECT_EQ ((int) engine.evaluate ("Test.twice(k) + 1"), 17);
}

TEST_F (ScriptEngine, AnEndlessLoopEndsWithALocatedTimeoutWithinASecondOfTheLimit)
{
    // `limit` is in seconds and gives the lower end of the accepted run time. `expected` is the
    // full located message, including its trailing space.
    struct Case
    {
        const char* name;
        juce::String code;
        double limit;
        juce::String expected;
    };

    const Case cases[] = {
        { "init", "var i = 0;\nwhile(true){}\n", 2.0, "Line 2, column 1: Execution timeout " },
        { "callback", "function onControl(a, b)\n{\n    while(true){}\n}\n", 1.0,
          "onControl() - Line 3, column 5: Execution timeout " },
        { "native calls in a loop", "function onControl(a, b)\n{\n    while (true) { Test.twice(1); }\n}\n", 1.0,
          "onControl() - Line 3, column 5: Execution timeout " },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A separate engine per case keeps a timeout in one case from affecting the next. Here
        // onControl is the sole registered callback and so has index 0, not the 1 it has in the
        // fixture.
        Engine e;
        e.registerApiClass (new ThrowingApi());
        e.registerCallbackName ("onControl", 2, 0.0);
        // Initialisation code and callbacks have separate limits. The "init" case ends under this
        // one, and its expected 2.0 seconds therefore has to match what getCompileTimeLimit()
        // gives for 0.0. The other cases end under the callback limit set next.
        e.setMaximumExecutionTime (Engine::getCompileTimeLimit (0.0));
        e.setCallbackTimeLimit (c.limit);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto compiled = e.execute (c.code, true);
        // Seeded with the compile result, so the "init" case, whose loop ends inside execute(),
        // keeps its failure while the callback step is skipped.
        auto result = compiled;

        if (compiled.wasOk())
            e.executeCallback (0, &result);

        // The clock started before compiling, so for the callback cases the span includes the
        // short compile as well as the loop.
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

        EXPECT_TRUE (result.failed());
        // Where compilation failed, the Result would hold the bare text without a place, so the
        // located form is read from the engine. A failed callback has the location in its own
        // result.
        EXPECT_EQ (compiled.wasOk() ? result.getErrorMessage() : e.getLastErrorText(), c.expected);
        // The 50 milliseconds below the limit allow for clock differences. The full second above
        // it leaves room for the interval between time checks and for a busy machine.
        EXPECT_GE (seconds, c.limit - 0.05);
        EXPECT_LT (seconds, c.limit + 1.0);
    }
}

// The programs reach the limit along different paths: adding, adding in place, chained adding,
// concat(), replace() and join(). Doubling two bytes 40 times would need 2^41 bytes, so the loops
// cannot finish. The last program doubles 26 times, giving 2 * 2^26 = 134217728 bytes, and then
// appends two bytes at a time. Its `j` is not changed, so the error is what ends that loop.
TEST_F (ScriptEngine, TextsThatWouldPassTheLimitFailWithALocatedErrorAndTheScriptKeepsItsLastText)
{
    // Each program grows a text past the limit in a few steps; all of them would take gigabytes.
    const char* programs[] = {
        "var s = \"aB\";\nfor (var i = 0; i < 40; i++)\n    s = s + s;\n",
        "var s = \"aB\";\nfor (var i = 0; i < 40; i++)\n    s += s;\n",
        "var s = \"aB\";\nfor (var i = 0; i < 40; i++)\n    s = \"\" + s + s;\n",
        "var s = \"aB\";\nfor (var i = 0; i < 40; i++)\n    s = s.concat(s);\n",
        "var s = \"aB\";\nfor (var i = 0; i < 40; i++)\n    s = s.replace(\"a\", \"aa\" + s);\n",
        "var s = \"aB\";\nfor (var i = 0; i < 40; i++)\n    s = [s, s].join(s);\n",
        // Grown to the limit itself, then by a literal suffix (which grows the text where it is stored).
        "var s = \"aB\"; for (var i = 0; i < 26; i++) s = s + s;\nvar j = 0;\nwhile (j < 4) s = s + \"cd\";\n",
    };

    for (const auto* program : programs)
    {
        SCOPED_TRACE (program);
        Engine e;
        const auto result = e.execute (program);

        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (e.getLastErrorText().startsWith ("Line 3, column ")) << e.getLastErrorText();
        EXPECT_TRUE (e.getLastErrorText().contains ("Text too long")) << e.getLastErrorText();

        // The last text that fitted is still there, whole.
        const auto s = e.getRootObject()->getProperty ("s").toString();
        // The lower bound is loose because the last text that fits depends on the growth step:
        // doubling stops above half the limit, while [s, s].join(s) triples the text and may stop
        // nearer a third.
        EXPECT_GT (s.getNumBytesAsUTF8(), (size_t) 50000);
        // The limit is inclusive, so a text of exactly maxBytes is allowed and the error comes
        // with the first byte beyond it.
        EXPECT_LE (s.getNumBytesAsUTF8(), textlimit::maxBytes);
        EXPECT_TRUE (s.startsWith ("a"));
    }
}

} // namespace
} // namespace vezu::test

namespace vezu::test
{
namespace
{
// Writes an entry as type, colon and name, followed by "=" and the value if there is one to show,
// with spaces between entries. A single comparison of the result thus covers the kinds, the names,
// the values and their order. Indices below getNumDebugObjects() have to give an entry, since it
// is dereferenced at once.
juce::String listDebugInformation (const VezuJavascriptEngine& engine)
{
    juce::StringArray entries;

    for (int i = 0; i < engine.getNumDebugObjects(); ++i)
    {
        auto info = engine.getDebugInformation (i);
        const auto value = info->getTextForValue();
        const auto showValue = value.isNotEmpty() && !value.startsWith ("Object"); // no addresses
        entries.add (juce::String (info->getType()) + ":" + info->getTextForName() +
                     (showValue ? "=" + value : juce::String()));
    }

    return entries.joinIntoString (" ");
}

TEST (EngineDebugInformation, ListsTheStorageKindsInTheirOrderAndHidesGlobalFunctions)
{
    VezuJavascriptEngine engine;
    juce::DynamicObject::Ptr globals (new juce::DynamicObject());
    engine.registerGlobalStorage (globals.get());
    engine.registerCallbackName ("onNoteOn", 0, 0.0);
    engine.registerCallbackName ("onControl", 2, 0.0);

    // The declarations are mixed on purpose, so that the expected order cannot come from the
    // source order alone. `Engine` and the empty onControl have no entry in the expected text,
    // while Math, Array, String and the notification constants appear without being declared here.
    ASSERT_TRUE (engine
                     .execute ("const var k = 1;\n"
                               "reg r = 2;\n"
                               "global g = 3;\n"
                               "var v = 4;\n"
                               "var Engine = 5;\n"
                               "namespace N { const var inner = 1; }\n"
                               "inline function f(a) { return a; }\n"
                               "function onNoteOn() { v = 1; }\n"
                               "function onControl(a, b) {}\n",
                               true)
                     .wasOk());

    engine.rebuildDebugInformation();
    // The number before the colon is the entry's type: 2 for constants, 0 for registers, 4 for
    // globals, 7 for root variables, 8 for namespaces, 3 for inline functions and 5 for callbacks.
    // Changing these numbers or the order of the groups breaks this comparison.
    EXPECT_EQ (
        listDebugInformation (engine),
        "2:k=1 0:r=2 6:Math 4:g=3 7:AsyncNotification=912 7:AsyncHiPriorityNotification=913 7:SyncNotification=911 "
        "7:Array 7:String 7:v=4 8:N 3:InlineFunction 5:onNoteOn=0.00% 0:g 0:event");

    // Entries read current values.
    engine.execute ("v = 40;");
    EXPECT_TRUE (listDebugInformation (engine).contains ("7:v=40"));
}

TEST (EngineDebugInformation, EveryStorageKindHasItsCategoryTextAndNamespacesListTheirMembers)
{
    VezuJavascriptEngine engine;
    juce::DynamicObject::Ptr globals (new juce::DynamicObject());
    engine.registerGlobalStorage (globals.get());
    engine.registerCallbackName ("onNoteOn", 0, 0.0);

    // `v` has six elements and `w` four, to cover both sides of the point where an array's text is
    // cut. The namespace declares a constant before its inline function, so grouping by kind can
    // be told from source order.
    ASSERT_TRUE (
        engine
            .execute (
                "/** The answer. */\n"
                "const var k = 42;\n"
                "reg r = 2;\n"
                "global g = 3;\n"
                "var v = [1, 2, 3, 4, 5, 6];\n"
                "var w = [1, 2, 3, 4];\n"
                "var o = { a: 1 };\n"
                "namespace N { reg nr = 5; const var nc = 6; inline function nf(x) { return x; } const var nd = 7; }\n"
                "/** Doubles. */\n"
                "inline function f(a, b) { return a; }\n"
                "function onNoteOn() { r = 1; }\n",
                true)
            .wasOk());

    engine.rebuildDebugInformation();

    // Expected properties of one entry, looked up by its shown name. A null `value` means that the
    // text is not compared, as for the plain object `o`.
    struct Row
    {
        const char* name;
        int type;
        const char* category;
        const char* dataType;
        const char* value;
    };

    // An array shows its first four elements: [1, 2, 3, 4] appears whole, whereas six elements end
    // in "(...)". An inline function is found under "InlineFunction", not under its script name.
    const Row rows[] = {
        { "k", 2, "Constant", "int", "42" },
        { "r", 0, "Register", "int", "2" },
        { "g", 4, "Globals", "int", "3" },
        { "v", 7, "ExternalFunction", "Array", "[1, 2, 3, 4, (...)]" },
        { "w", 7, "ExternalFunction", "Array", "[1, 2, 3, 4]" },
        { "o", 7, "ExternalFunction", "Object", nullptr },
        { "N", 8, "Namespace", "Namespace", "" },
        { "InlineFunction", 3, "InlineFunction", "function", "" },
        { "onNoteOn", 5, "Callback", "Callback", "0.00%" },
    };

    for (const auto& row : rows)
    {
        DebugInformationBase::Ptr entry;

        // The search stops at the first entry with the name, because the loop condition requires
        // that nothing has been found yet.
        for (int i = 0; i < engine.getNumDebugObjects() && entry == nullptr; ++i)
            if (auto e = engine.getDebugInformation (i); e->getTextForName() == row.name)
                entry = e;

        ASSERT_NE (entry, nullptr) << row.name;
        EXPECT_EQ (entry->getType(), row.type) << row.name;
        EXPECT_EQ (entry->getCategory(), row.category) << row.name;
        EXPECT_EQ (entry->getTextForDataType(), row.dataType) << row.name;

        if (row.value != nullptr)
        {
            EXPECT_EQ (entry->getTextForValue(), row.value) << row.name;
        }
    }

    // A native method among the root variables is a variable (type 1).
    engine.getRootObject()->setProperty (
        "native", juce::var::NativeFunction ([] (const juce::var::NativeFunctionArgs&) { return juce::var(); }));
    // The list does not pick up the new property by itself, so it has to be rebuilt before the
    // native function can be found.
    engine.rebuildDebugInformation();
    // The checks sit inside a condition and would be skipped if no entry matched. The flag turns a
    // missing entry into a failure.
    bool foundNative = false;

    for (int i = 0; i < engine.getNumDebugObjects(); ++i)
        if (auto e = engine.getDebugInformation (i); e->getTextForName() == "native")
        {
            foundNative = true;
            EXPECT_EQ (e->getCategory(), "Variables");
            EXPECT_EQ (e->getTextForDataType(), "function");
        }

    EXPECT_TRUE (foundNative);

    // The comment of a constant is its description; an inline function describes its parameters.
    for (int i = 0; i < engine.getNumDebugObjects(); ++i)
    {
        auto e = engine.getDebugInformation (i);

        if (e->getTextForName() == "k")
        {
            EXPECT_TRUE (e->getDescription().getText().contains ("The answer.")) << e->getDescription().getText();
        }

        // The same text is expected of whatever top-level entry has type 3, so the namespace's
        // `nf` must not be listed here. It belongs to the children of N, checked further down.
        if (e->getType() == 3)
        {
            EXPECT_EQ (e->getDescription().getText(), "Description: Doubles.\nParameters: a, b");
        }
    }

    // The namespace's children: registers, inline functions, then constants, named after it.
    auto& ns = *engine.getRootObject()->getSpecialData().findNamespace ("N");
    EXPECT_EQ (ns.getObjectTypeName().toString(), "Namespace");
    EXPECT_EQ (engine.getRootObject()->getSpecialData().getObjectTypeName().toString(), "RootNamespace");
    EXPECT_EQ (engine.getRootObject()->getSpecialData().id.toString(), "root");
    // The four members are nr, nc, nf and nd. Valid child indices run from 0 to 3, and index 4
    // gives a null pointer.
    ASSERT_EQ (ns.getNumChildElements(), 4);
    EXPECT_EQ (ns.getChildElement (4), nullptr);

    juce::StringArray children;

    for (int i = 0; i < ns.getNumChildElements(); ++i)
    {
        auto c = ns.getChildElement (i);
        // Category, name and value are joined so that one string shows the grouping: `nc` is
        // declared before `nf` but comes after it in the list.
        children.add (c->getCategory() + ":" + c->getTextForName() + "=" + c->getTextForValue());
    }

    EXPECT_EQ (children.joinIntoString (" "), "Register:N.nr=5 InlineFunction:N.nf= Constant:N.nc=6 Constant:N.nd=7");
}
} // namespace
} // namespace vezu::test

namespace vezu::test
{
namespace
{
TEST (EngineHover, ShowsValuesThatDifferFromTheirToken)
{
    VezuJavascriptEngine engine;
    ASSERT_TRUE (engine.execute ("var x = \"x\"; var y = 5;").wasOk());

    // The variable `x` holds the text "x", so the hover would merely repeat the word under the
    // cursor and is left out. `y` differs from its value 5 and is shown. An unfinished expression
    // such as "y +" yields no hover text and does not throw.
    EXPECT_EQ (engine.getHoverString ("x"), "");
    EXPECT_EQ (engine.getHoverString ("y"), "y: 5");
    EXPECT_EQ (engine.getHoverString ("y +"), "");
}

TEST (CallbackDebugEntries, ListParametersThenLocalsAndReadVoidPastThem)
{
    // The callback is built directly, without an engine, so its parameter names, values and locals
    // are set by hand in the lines below.
    VezuJavascriptEngine::RootObject::Callback::Ptr callback (
        new VezuJavascriptEngine::RootObject::Callback ("onControl", 2, 10.0));
    callback->parameters[0] = "number";
    callback->parameters[1] = "value";
    callback->setParameterValue (1, 0.5);
    callback->localProperties.set ("sum", 3);

    // Two parameters and one local make three children. Indices 0 and 1 are the parameters and
    // index 2 is `sum`, so adding a parameter shifts the locals.
    ASSERT_EQ (callback->getNumChildElements(), 3);
    EXPECT_EQ (callback->getChildElement (1)->getTextForName(), "%PARENT%.value");
    EXPECT_EQ (callback->getChildElement (1)->getTextForValue(), "0.5");
    EXPECT_EQ (callback->getChildElement (2)->getTextForName(), "%PARENT%.sum");
    EXPECT_EQ (callback->getChildElement (2)->getType(), 5);

    // One past the end still gives an entry, without a name or value. A namespace answers the same
    // request with a null pointer, so callers cannot treat the two alike.
    auto past = callback->getChildElement (3);
    EXPECT_EQ (past->getTextForName(), "%PARENT%.");
    EXPECT_EQ (past->getTextForValue(), "");

    // The entry is kept while the last reference to the callback is dropped. It does not keep the
    // callback alive, and asking it for a value afterwards has to be harmless.
    auto kept = callback->getChildElement (2);
    callback = nullptr;
    EXPECT_EQ (kept->getTextForValue(), ""); // the callback is gone

    EXPECT_EQ (VezuJavascriptEngine::RootObject::Callback ("onNoteOn", 0, 2.0).getDebugValue(), "0.00%");
}
} // namespace
} // namespace vezu::test

namespace vezu::test
{
namespace
{
TEST (EngineDebugInformation, TheDebugObjectOfATokenComesFromTheEntriesOrItsValue)
{
    VezuJavascriptEngine engine;
    engine.registerCallbackName ("onNoteOn", 0, 0.0);
    ASSERT_TRUE (engine.execute ("var plain = { a: 1 };\nvar n = 3;\nfunction onNoteOn() { n = 1; }\n", true).wasOk());
    engine.rebuildDebugInformation();

    // Receives ownership when the engine has to create an object for a token. If the token matches
    // an entry's own object, that object is returned instead, and the engine side keeps it.
    std::unique_ptr<DebugableObjectBase> wrapper;
    EXPECT_EQ (engine.getDebugObject ({}, wrapper), nullptr);

    auto* math = engine.getDebugObject ("Math", wrapper);
    ASSERT_NE (math, nullptr);
    EXPECT_EQ (math->getObjectTypeName().toString(), "Math");

    // Entries are matched by their objects' type and instance names, not by the names they show
    // ("onNoteOn()"): a callback's type name is its own name.
    auto* callback = engine.getDebugObject ("onNoteOn", wrapper);
    ASSERT_NE (callback, nullptr);
    EXPECT_EQ (callback->getObjectTypeName().toString(), "onNoteOn");
    EXPECT_EQ (engine.getDebugObject ("onNoteOn()", wrapper), nullptr);

    // A plain script object is not a debug object itself, so one is created around it and placed
    // in `wrapper`. The returned pointer is valid for as long as `wrapper` holds it.
    auto* object = engine.getDebugObject ("plain", wrapper);
    ASSERT_NE (object, nullptr);
    EXPECT_EQ (object, wrapper.get());
    EXPECT_EQ (object->getInstanceName(), "plain");

    // A number has no object to show, and the other two tokens cannot be evaluated. In these cases
    // the answer is null, no exception escapes and the wrapper remains empty.
    for (const char* token : { "n", "notDefined(", "1 +" })
    {
        std::unique_ptr<DebugableObjectBase> none;
        EXPECT_EQ (engine.getDebugObject (token, none), nullptr) << token;
        EXPECT_EQ (none, nullptr);
    }
}

TEST (EngineDebugInformation, EachWatcherIsHandedTheNewEntryOfItsObjectAfterARebuild)
{
    VezuJavascriptEngine engine;
    ASSERT_TRUE (engine.execute ("var n = 3;\n", true).wasOk());
    engine.rebuildDebugInformation();

    std::unique_ptr<DebugableObjectBase> wrapper;
    auto* math = engine.getDebugObject ("Math", wrapper);
    ASSERT_NE (math, nullptr);
    // The watchers below are keyed by this pointer. An object held by `wrapper` would belong to
    // the test and could not be found again in the rebuilt list.
    ASSERT_EQ (wrapper, nullptr) << "Math must be an entry's own object";

    // An object that appears in no entry of the engine, used to show that its watcher is passed
    // over.
    struct Unlisted : public DebugableObjectBase
    {
        juce::Identifier getObjectTypeName() const override { return "Unlisted"; }
    } unlisted;

    juce::StringArray seen;
    // Makes a watcher that notes its label and the type name of the object it was handed. The
    // label is copied, since the watcher is called long after record() has returned, while `seen`
    // is shared by reference and has to outlive the watchers' calls.
    const auto record = [&seen] (const juce::String& who)
    {
        return [&seen, who] (DebugInformationBase::Ptr e)
        {
            seen.add (
                who + ":" +
                (e != nullptr && e->getObject() != nullptr ? e->getObject()->getObjectTypeName().toString() : ""));
        };
    };

    engine.addCallbackSource (math, record ("first"));
    // Placed between the two Math watchers, so a missing match has to be skipped without stopping
    // the round before "second".
    engine.addCallbackSource (&unlisted, record ("unlisted"));
    engine.addCallbackSource (math, record ("second"));

    engine.rebuildDebugInformation();
    // Two watchers on one object are both called, in the order in which they were added.
    EXPECT_EQ (seen.joinIntoString ("|"), "first:Math|second:Math");

    // Each rebuild hands out the new entries again.
    engine.rebuildDebugInformation();
    // Two calls per rebuild and two rebuilds make four: a watcher stays registered after it has
    // been called.
    EXPECT_EQ (seen.size(), 4);
}
} // namespace
} // namespace vezu::test

namespace vezu::test
{
namespace
{

TEST (InlineFunctionBreakpoints, ABreakpointInsideAnInlineCallShowsTheCallsParametersAndLocals)
{
    VezuJavascriptEngine engine;
    engine.registerCallbackName ("onNoteOn", 0, 0.0);

    // A plain object with a native method serves here in place of an API class, so the breakpoint
    // takes the route of registerNativeObject().
    juce::DynamicObject::Ptr stopper (new juce::DynamicObject());
    stopper->setMethod ("stop",
                        [] (const juce::var::NativeFunctionArgs&) -> juce::var
                        {
                            // The line and column are left unset, which is why the message is
                            // checked for a part of its text further down. Index 2 reads
                            // "Breakpoint 3".
                            VezuJavascriptEngine::Breakpoint b;
                            b.index = 2;
                            throw b;
                        });
    engine.registerNativeObject ("Stopper", stopper.get());

    // `doubled` is computed before the stop, so with g(21) the scope holds a = 21 and doubled = 42
    // when the breakpoint is thrown. The return statement is not reached.
    ASSERT_TRUE (engine
                     .execute ("inline function g(a) { local doubled = a * 2; Stopper.stop(); return doubled; }\n"
                               "function onNoteOn() { g(21); }\n",
                               true)
                     .wasOk());

    juce::Result r = juce::Result::ok();
    engine.executeCallback (0, &r);
    EXPECT_TRUE (r.failed());
    EXPECT_TRUE (r.getErrorMessage().contains ("Breakpoint 3 was hit")) << r.getErrorMessage();

    // The record reached the engine with the inline call's scope, copied into the root.
    EXPECT_EQ ((int) engine.evaluate ("a"), 21);
    EXPECT_EQ ((int) engine.evaluate ("doubled"), 42);

    // The call was unwound: a later call starts clean.
    ASSERT_TRUE (engine.execute ("inline function h(x) { return x + 1; }\nvar y = h(1);", true).wasOk());
    EXPECT_EQ ((int) engine.evaluate ("y"), 2);
}

} // namespace
} // namespace vezu::test

namespace vezu::test
{
namespace
{

TEST (FunctionObjectDebugging, AnInlineFunctionShowsItsLastReturnValueOnTheAskingThread)
{
    VezuJavascriptEngine engine;
    ASSERT_TRUE (engine.execute ("inline function g(a) { return a * 3; }\nvar h = g;", true).wasOk());

    // The value returned by evaluate() is a temporary that is gone after this statement. The raw
    // pointer remains valid because the root variable `h` still refers to the function.
    auto* f =
        dynamic_cast<VezuJavascriptEngine::RootObject::InlineFunction::Object*> (engine.evaluate ("h").getObject());
    ASSERT_NE (f, nullptr);

    DebugableObjectBase& d = *f;
    EXPECT_EQ (d.getObjectTypeName().toString(), "InlineFunction");
    EXPECT_EQ (d.getDebugName(), "g(a)");
    EXPECT_EQ (d.getDebugDataType(), "function");
    EXPECT_EQ (d.getDebugValue(), "") << "never called";

    // 2 * 3 = 6 is kept as the last return value of the calling thread, although the result of
    // evaluate() itself is ignored.
    engine.evaluate ("g(2)");
    EXPECT_EQ (d.getDebugValue(), "6");

    // Another thread has returned nothing yet.
    juce::String otherThreadValue = "unset";
    // The last return value is kept per thread, so the new thread does not see the 6. Joining
    // before the check makes it sound to read the text written there.
    std::thread other ([&] { otherThreadValue = d.getDebugValue(); });
    other.join();
    EXPECT_EQ (otherThreadValue, "");
}

TEST (FunctionObjectDebugging, AScriptFunctionDescribesItselfAndShowsTheLastScopeStoredForIt)
{
    VezuJavascriptEngine engine;
    ASSERT_TRUE (engine.execute ("/** Adds two numbers. */\nfunction add(a, b) { return a + b; }", true).wasOk());

    // Holds a reference to the function for the whole test, so the raw pointer `f` below cannot
    // dangle.
    const auto value = engine.evaluate ("add");
    auto* f = VezuJavascriptEngine::RootObject::FunctionObject::fromVar (value);
    ASSERT_NE (f, nullptr);
    EXPECT_EQ (f, dynamic_cast<VezuJavascriptEngine::RootObject::FunctionObject*> (value.getObject()));
    // fromVar() looks at the value itself: an array or object that merely contains a function
    // gives null, and so does a number.
    EXPECT_EQ (VezuJavascriptEngine::RootObject::FunctionObject::fromVar (engine.evaluate ("[add]")), nullptr);
    EXPECT_EQ (VezuJavascriptEngine::RootObject::FunctionObject::fromVar (engine.evaluate ("({ f: add })")), nullptr);
    EXPECT_EQ (VezuJavascriptEngine::RootObject::FunctionObject::fromVar (juce::var (3)), nullptr);

    DebugableObjectBase& d = *f;
    EXPECT_EQ (d.getObjectTypeName().toString(), "Function");
    EXPECT_EQ (d.getDebugDataType(), "function");
    EXPECT_EQ (d.getDebugName(), "add(a, b)");
    EXPECT_EQ (d.getDebugValue(), "");
    EXPECT_TRUE (d.getDescription().getText().contains ("Parameters: a, b")) << d.getDescription().getText();
    EXPECT_EQ (d.getLocation().charNumber, f->charOffset);
    // No scope has been stored yet, so there are no children, and createLocalScope() gives an
    // object without properties.
    EXPECT_EQ (d.getNumChildElements(), 0);
    EXPECT_EQ (d.getChildElement (0), nullptr);
    EXPECT_EQ (f->createLocalScope()->getProperties().size(), 0);

    // Stands in for the scope a call would leave behind. The children follow the order in which
    // the properties are set: `this` at 0, `a` at 1 and `b` at 2.
    juce::DynamicObject::Ptr scope (new juce::DynamicObject());
    scope->setProperty ("this", 1);
    scope->setProperty ("a", 2);
    scope->setProperty ("b", 3);
    f->setLastScope (scope);

    ASSERT_EQ (d.getNumChildElements(), 3);
    auto a = d.getChildElement (1);
    EXPECT_EQ (a->getTextForName(), "%PARENT%.a");
    EXPECT_EQ (a->getType(), 7);
    EXPECT_EQ (a->getTextForValue(), "2");
    // `this` keeps its place in the count of three but reads as void, so the indices of the other
    // children are not shifted.
    EXPECT_TRUE (d.getChildElement (0)->getVariantCopy().isVoid()) << "\"this\" is not shown";

    scope->setProperty ("a", 20); // read again on demand
    EXPECT_EQ (a->getTextForValue(), "20");
    EXPECT_EQ ((int) f->createLocalScope()->getProperty ("b"), 3);

    // `scope` is still alive in the test, so the entry loses its value because the function let go
    // of the scope, not because the scope was destroyed.
    f->setLastScope (nullptr);
    EXPECT_EQ (d.getNumChildElements(), 0);
    EXPECT_EQ (a->getTextForValue(), "");

    // The calls that now go through the exact type check still reach the function.
    ASSERT_TRUE (engine
                     .execute ("var sorted = [3, 1, 2]; sorted.sort(function(x, y) { return x - y; });\n"
                               "var kind = typeof add; var same = add === add;")
                     .wasOk());
    EXPECT_EQ (engine.evaluate ("sorted").getArray()->getFirst().toString(), "1");
    EXPECT_EQ (engine.evaluate ("kind").toString(), "function");
    EXPECT_TRUE ((bool) engine.evaluate ("same"));

    juce::Result r = juce::Result::ok();
    const juce::var args[] = { 4, 5 };
    // The two native arguments are passed with their count, and 4 + 5 gives 9.
    EXPECT_EQ ((int) engine.callExternalFunction (value, juce::var::NativeFunctionArgs ({}, args, 2), &r), 9);
    EXPECT_TRUE (r.wasOk()) << r.getErrorMessage();
}

TEST (FunctionObjectDebugging, TheEnginesEntryForAFunctionVariableShowsTheFunction)
{
    VezuJavascriptEngine engine;
    ASSERT_TRUE (engine.execute ("var handler = function(event) { return event; };", true).wasOk());
    engine.rebuildDebugInformation();

    DebugInformationBase::Ptr entry;

    for (int i = 0; i < engine.getNumDebugObjects(); ++i)
        if (auto e = engine.getDebugInformation (i); e != nullptr && e->getTextForName() == "handler")
            entry = e;

    ASSERT_NE (entry, nullptr);
    // Leads from the entry to the function object behind the variable. An anonymous function has
    // no name, so its signature is just "(event)", even though the variable is called `handler`.
    auto* object = entry->getValueObject();
    ASSERT_NE (object, nullptr);
    EXPECT_EQ (object->getDebugName(), "(event)");
    EXPECT_EQ (entry->getTextForValue(), "");
}

/** Runs script text and reads results; every case starts from a fresh engine. */
struct FunctionCloneCase
{
    const char* description;
    const char* script;
    const char* expression;
    const char* expected;
};

TEST (FunctionObjectClone, ObjectCloneCopiesScriptFunctionsThatBehaveTheSameAndShareNothing)
{
    // The capture case needs care: `function [x]()` captures the array, and x[0] is set to 5 after
    // the copy is made. The original still shares the array and returns 5, the copy has its own
    // and returns 1, so 5 * 10 + 1 gives 51. A shared capture would give 55.
    const FunctionCloneCase cases[] = {
        { "an anonymous member", "var o = { f: function(a) { return a + 1; } }; var c = o.clone();", "c.f(1)", "2" },
        { "a copy is a new function", "var o = { f: function(a) { return a; } }; var c = o.clone();",
          "(c.f !== o.f) && (typeof c.f == 'function')", "1" },
        { "a named function", "function add(a, b) { return a + b; } var o = { g: add }; var c = o.clone();",
          "c.g(2, 3)", "5" },
        { "names bound through the declarations",
          "const var K = 3; var o = { f: function(a) { return a * K; } };"
          "var c = o.clone();",
          "c.f(2)", "6" },
        { "a namespace constant",
          "namespace N { const var Z = 7; } var o = { f: function() { return N.Z; } };"
          "var c = o.clone();",
          "c.f()", "7" },
        { "captured values are copies",
          "var x = [1]; var o = { f: function [x]() { return x[0]; } };"
          "var c = o.clone(); x[0] = 5;",
          "o.f() * 10 + c.f()", "51" },
        { "a nested function", "var o = { inner: { f: function(s) { return s + '!'; } } }; var c = o.clone();",
          "c.inner.f('a')", "a!" },
    };

    for (const auto& c : cases)
    {
        // The scripts reuse the names `o` and `c`, so a new engine per case keeps them apart.
        VezuJavascriptEngine engine;
        const auto result = engine.execute (c.script, true);
        ASSERT_TRUE (result.wasOk()) << c.description << ": " << result.getErrorMessage();

        juce::String text;

        // execute() reports errors through its result, whereas evaluate() throws. Catching the
        // error here turns it into text, so a broken case fails its comparison by name and the
        // remaining cases still run.
        try
        {
            const auto v = engine.evaluate (c.expression);
            // Booleans are written as 1 or 0, so that the identity case can expect "1".
            text = v.isBool() ? juce::String ((int) (bool) v) : v.toString();
        }
        catch (const VezuJavascriptEngine::RootObject::Error& e)
        {
            text = "error: " + e.errorMessage;
        }

        EXPECT_EQ (text, c.expected) << c.description;
    }
}

TEST (FunctionObjectClone, TheCopyKeepsTheFunctionsNameCommentAndLocation)
{
    VezuJavascriptEngine engine;
    ASSERT_TRUE (engine.execute ("/** Doubles. */\nfunction twice(v) { return v * 2; }", true).wasOk());

    const auto original = engine.evaluate ("twice");
    // Copies through juce::var, the way native code would, whereas the cases above use the
    // script's own clone() method.
    const auto copy = original.clone();
    auto* f = VezuJavascriptEngine::RootObject::FunctionObject::fromVar (original);
    auto* c = VezuJavascriptEngine::RootObject::FunctionObject::fromVar (copy);
    ASSERT_NE (c, nullptr);
    EXPECT_NE (c, f);
    EXPECT_EQ (c->getDebugName(), "twice(v)");
    EXPECT_EQ (c->commentDoc, f->commentDoc);
    EXPECT_EQ (c->getLocation(), f->getLocation());
    // The copy has its own statement tree, while its comment, location and parameter names equal
    // the original's.
    EXPECT_NE (c->body.get(), f->body.get());
    EXPECT_EQ (c->parameters, f->parameters);

    juce::Result r = juce::Result::ok();
    const juce::var args[] = { 21 };
    EXPECT_EQ ((int) engine.callExternalFunction (copy, juce::var::NativeFunctionArgs ({}, args, 1), &r), 42);
    // The temporary var holds a reference to the second copy until the expression ends, so
    // fromVar() inspects a live object.
    EXPECT_NE (VezuJavascriptEngine::RootObject::FunctionObject::fromVar (juce::var (c->clone().get())), nullptr)
        << "a copy copies again";
}

TEST (FunctionObjectClone, AFunctionThatOutlivedItsEngineCopiesAsAPlainObject)
{
    // Declared outside the block, so the function value is still held when the engine is destroyed
    // at the closing brace.
    juce::var kept;

    {
        VezuJavascriptEngine engine;
        ASSERT_TRUE (engine.execute ("var f = function(a) { return a; };", true).wasOk());
        kept = engine.evaluate ("f");
    }

    // Copying must not reach into the engine that is gone. The result is still an object, but it
    // is no longer recognised as a script function.
    const auto copy = kept.clone();
    EXPECT_EQ (VezuJavascriptEngine::RootObject::FunctionObject::fromVar (copy), nullptr);
    EXPECT_NE (copy.getDynamicObject(), nullptr);
}

// A wrong key gives the empty text rather than garbage; the author learns why on the console.
TEST (EngineConsole, AFailedDecryptIsReportedAtTheCallOnTheOwnersConsole)
{
    HeadlessModuleHost mc;
    // Throws away what the host wrote while starting, so the count of one line further down refers
    // to the script alone.
    mc.drainConsole();
    juce::String decoded = "unset";

    {
        Engine engine;
        // Connects the engine to the controller whose console the test reads. The first argument
        // is null, so the controller alone is enough for the report.
        engine.setOwner (nullptr, mc.controller());
        ASSERT_TRUE (engine
                         .execute ("var secret = \"hello\".encrypt(\"right\");\n"
                                   "var back = secret.decrypt(\"right\");\n"
                                   "var wrong = secret.decrypt(\"wrong\");")
                         .wasOk());
        EXPECT_EQ (engine.getRootObject()->getProperty ("back").toString(), "hello");
        // Copied out before the engine goes. The start value "unset" shows that the text checked
        // below was really read from the script.
        decoded = engine.getRootObject()->getProperty ("wrong").toString();
    }

    EXPECT_EQ (decoded, "");
    const auto lines = mc.drainConsole();
    ASSERT_EQ (lines.size(), 1) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines[0].contains ("Line 3")) << lines[0];
    EXPECT_TRUE (lines[0].contains ("decrypt: wrong key or damaged text")) << lines[0];

    // Without an owner there is no console, and nothing else goes wrong.
    Engine unowned;
    // A failed decrypt is no script error: execute() succeeds with or without a console to report
    // to.
    EXPECT_TRUE (unowned.execute ("var x = \"a\".decrypt(\"k\");").wasOk());
}

TEST (FunctionObjectDebugging, AnInlineSignatureNamesEachTypedParameterByTheScriptTypeSystem)
{
    // A type code is a set of value kinds: 2 is double, 3 number, 4 string, 9 an index or array.
    using Object = R::InlineFunction::Object;
    // Code 0 stands for an untyped parameter and prints the bare name. Codes combine by adding: 3
    // is int (1) plus double (2) and prints as "number". The code 200 matches no known set and
    // prints as "Unknown".
    const std::pair<int, const char*> typed[] = { { 0, "a" }, { 1, "b" }, { 2, "c" },  { 3, "d" },
                                                  { 4, "e" }, { 9, "f" }, { 200, "g" } };
    juce::Array<Object::Parameter> parameters;

    for (const auto& [code, name] : typed)
        parameters.add ({ (juce::uint8) code, juce::Identifier (name) });

    // Built without an engine or script text, which allows a type code such as 200 that the test
    // could not count on writing in a script.
    const Object::Ptr f (new Object ("sig", parameters, {}, 0));

    EXPECT_EQ (static_cast<DebugableObjectBase&> (*f).getDebugName(),
               "sig(a, int b, double c, number d, string e, IndexOrArray f, Unknown g)");
}

TEST (EngineLifetime, InlineFunctionsThatCallThemselvesAreReleasedWithTheEngine)
{
    // A body that calls its own function holds a counted reference to it; at the root and in a
    // namespace alike, the function goes with the engine.
    R::InlineFunction::Object::Ptr atRoot, inNamespace;

    {
        // The block ends the engine's life while the two pointers declared outside it keep the
        // function objects reachable for the count.
        Engine engine;
        ASSERT_TRUE (engine
                         .execute ("inline function f(n) { if (n > 0) f(n - 1); return n; }\n"
                                   "namespace N { inline function g(n) { if (n > 0) g(n - 1); return n; } }\n"
                                   "f(2); N.g(2);",
                                   true)
                         .wasOk());
        auto& data = engine.getRootObject()->getSpecialData();
        // Taken after the script has run, so the bodies have been both compiled and executed: f(2)
        // calls itself with 1 and then 0, and N.g does the same.
        atRoot = data.getInlineFunction ("f");
        inNamespace = data.findNamespace ("N")->getInlineFunction ("g");
        ASSERT_NE (atRoot, nullptr);
        ASSERT_NE (inNamespace, nullptr);
    }

    // A count of one means that the test's own pointer is the last holder. If the body still held
    // its reference to the function, the count would be higher and the object would not be freed
    // once the test let go.
    EXPECT_EQ (atRoot->getReferenceCount(), 1);
    EXPECT_EQ (inNamespace->getReferenceCount(), 1);
}

} // namespace
} // namespace vezu::test
