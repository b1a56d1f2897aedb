// Programs run through the engine object: values, located errors as results, and the
// this-object native callers hand to script and inline functions.

#include "scripting/eval/EvalTestSupport.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
// Values are read back as properties of the root object, since that is where top-level vars land;
// 1 + 2 stays 64-bit, and "n" + 3 joins as text to n3.
TEST (EngineEvaluation, ProgramsRunAndTheirErrorsBecomeFailedResults)
{
    VezuJavascriptEngine engine;
    EXPECT_TRUE (engine.execute ("var x = 1 + 2; var s = \"n\" + x;").wasOk());
    EXPECT_EQ (describeValue (engine.getRootObject()->getProperty ("x")), "int64 3");
    EXPECT_EQ (describeValue (engine.getRootObject()->getProperty ("s")), "string n3");

    // A script error comes back in the Result instead of escaping as an exception; contains leaves
    // room for location text around the message.
    const auto failed = engine.execute ("var a = 1;\nnotDeclared = 2;");
    EXPECT_TRUE (failed.failed());
    EXPECT_TRUE (failed.getErrorMessage().contains ("Assignment to undeclared variable notDeclared"))
        << failed.getErrorMessage();
}

TEST (EngineEvaluation, NativeCallersHandTheirThisObjectToScriptAndInlineFunctions)
{
    VezuJavascriptEngine engine;
    const auto defined =
        engine.execute ("function f(a) { return this.v + a; } inline function g() { return this; }", true);
    ASSERT_TRUE (defined.wasOk()) << defined.getErrorMessage();

    juce::DynamicObject::Ptr object (new juce::DynamicObject());
    object->setProperty ("v", 40);
    const juce::var thisObject (object.get());
    // NativeFunctionArgs keeps only a pointer to its arguments, so this var must outlive the call.
    const juce::var two (2);

    juce::Result result = juce::Result::ok();
    // Both operands arrive as 32-bit ints, 40 from the object and 2 as a, yet script addition
    // gives int64 42.
    const auto sum = engine.callExternalFunction (engine.getRootObject()->getProperty ("f"),
                                                  juce::var::NativeFunctionArgs (thisObject, &two, 1), &result);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (describeValue (sum), "int64 42");

    // An inline function is fetched from the root's special data, not as a property like f; the
    // assertion stops the test if the lookup finds nothing.
    const juce::var g (engine.getRootObject()->getSpecialData().getInlineFunction ("g"));
    ASSERT_NE (g.getObject(), nullptr);
    const auto self = engine.callExternalFunction (g, juce::var::NativeFunctionArgs (thisObject, nullptr, 0), &result);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    // Compares pointers: g must return the caller's very object, not a copy of it.
    EXPECT_EQ (self.getObject(), object.get());
}
TEST (EngineEvaluation, EvaluateInsideAnInlineFunctionSeesItsParametersAndLocals)
{
    VezuJavascriptEngine engine;
    auto root = engine.getRootObject();
    juce::var seen;
    // The lambda captures root and seen by reference, so peek may run only while this test's
    // locals exist.
    root->setProperty ("peek", juce::var::NativeFunction (
                                   [&root, &seen] (const juce::var::NativeFunctionArgs&)
                                   {
                                       // Runs while f is still active, so a is 5 and x is 10,
                                       // neither of them a root variable; the sum is 15.
                                       seen = root->evaluate ("a + x");
                                       return juce::var();
                                   }));

    const auto ran = engine.execute ("inline function f(a) { local x = 10; peek(); return a; } var r = f(5);", true);
    EXPECT_TRUE (ran.wasOk()) << ran.getErrorMessage();
    EXPECT_EQ (describeValue (seen), "int64 15");
    // Once f has returned it must not remain the current local scope.
    EXPECT_EQ (root->getCurrentLocalScopeCreator(), nullptr);
}
TEST (EngineEvaluation, CallbacksReadTheirParametersAndKeepTheirLocalsApart)
{
    VezuJavascriptEngine engine;
    // Registration order gives the indices used below: onInit is 0 and onControl is 1, with two
    // parameters.
    engine.registerCallbackName ("onInit", 0, 0.0);
    engine.registerCallbackName ("onControl", 2, 0.0);
    ASSERT_TRUE (engine.execute ("var total = 0;", true).wasOk());
    const auto defined = engine.execute ("function onControl(a, b) { local sum = a + b; total += sum; }");
    ASSERT_TRUE (defined.wasOk()) << defined.getErrorMessage();

    // The arguments are callback index, parameter index and value; they are set before
    // executeCallback, so a = 2, b = 3 and total goes from 0 to 5.
    engine.setCallbackParameter (1, 0, 2);
    engine.setCallbackParameter (1, 1, 3);
    juce::Result result = juce::Result::ok();
    engine.executeCallback (1, &result);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (describeValue (engine.getRootObject()->getProperty ("total")), "int64 5");
    // A callback's local must not leak into the root, unlike a top-level var.
    EXPECT_FALSE (engine.getRootObject()->hasProperty ("sum"));
}
} // namespace
} // namespace vezu::test
