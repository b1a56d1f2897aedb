// The root object's global functions and constants, the built-in classes an engine installs,
// the Console output text and the script object base.

#include "scripting/interpreter/SyntaxTreeNodes.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "scripting/api/engine/ScriptingConsole.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
using Engine = VezuJavascriptEngine;
using R = Engine::RootObject;

// NativeFunctionArgs keeps only a pointer to the arguments. The array is taken by value and so
// lives until the call has returned.
juce::var callGlobal (R& root, const char* name, juce::Array<juce::var> args, juce::var thisObject = {})
{
    return root.invokeMethod (name, juce::var::NativeFunctionArgs (thisObject, args.getRawDataPointer(), args.size()));
}

// Calls with no arguments at all, a null pointer and a count of zero, to reach what a function
// does when its argument is missing.
juce::var callGlobal (R& root, const char* name)
{
    return root.invokeMethod (name, juce::var::NativeFunctionArgs ({}, nullptr, 0));
}

TEST (RootObject, TypeofNamesTheKindOfEachValue)
{
    // A whole engine is needed because dump is read from the built-in Object class, which the
    // engine installs.
    Engine engine;
    auto& root = *engine.getRootObject();
    juce::DynamicObject::Ptr object (new juce::DynamicObject());
    const auto dump = root.getProperty ("Object").getDynamicObject()->getProperty ("dump");

    // Some answers differ from what a script author may expect: a bool is a number, an array is an
    // object, and undefined and void are two kinds. 1 << 40 is 1099511627776, too large for a
    // 32-bit int. Functions are tried both as a built-in method and as a FunctionObject.
    const std::pair<juce::var, const char*> cases[] = {
        { 1, "number" },
        { true, "number" },
        { 1.5, "number" },
        { (juce::int64) 1 << 40, "number" },
        { "text", "string" },
        { juce::Array<juce::var>{ 1, 2 }, "object" },
        { object.get(), "object" },
        { juce::var::undefined(), "undefined" },
        { juce::var(), "void" },
        { dump, "function" },
        { juce::var (new R::FunctionObject()), "function" },
    };

    for (const auto& [value, expected] : cases)
        EXPECT_EQ (callGlobal (root, "typeof", { value }).toString(), expected) << value.toString();

    // A missing argument counts as void, not as undefined.
    EXPECT_EQ (callGlobal (root, "typeof").toString(), "void");
}

TEST (RootObject, TraceAndCharToIntConvertTheirArgument)
{
    R::Ptr rootPtr (new R());
    auto& root = *rootPtr;

    EXPECT_EQ (callGlobal (root, "trace", { 1.5 }).toString(), "1.5");
    // The expected text comes from the same JSON call, so the test states that a missing argument
    // is traced like a void value without fixing how JSON writes it.
    EXPECT_EQ (callGlobal (root, "trace").toString(), juce::JSON::toString (juce::var(), false, 15));
    EXPECT_EQ ((int) callGlobal (root, "charToInt", { "" }), 0);
    // The two bytes are one UTF-8 character: 3 * 64 + 36 = 228. Reading the first byte alone would
    // give 195. The letters after it are ignored.
    EXPECT_EQ ((int) callGlobal (root, "charToInt", { juce::String (juce::CharPointer_UTF8 ("\xc3\xa4xyz")) }), 228);
    EXPECT_EQ ((int) callGlobal (root, "charToInt", { "A" }), 65);
    // The cast above would also accept a double or an int64 of 65, so the type is checked
    // separately.
    EXPECT_TRUE (callGlobal (root, "charToInt", { "A" }).isInt());
}

TEST (RootObject, GlobalFunctionsAndNotificationConstantsExistFromTheStart)
{
    R::Ptr rootPtr (new R());
    auto& root = *rootPtr;

    for (auto* name : { "exec", "eval", "trace", "charToInt", "parseInt", "parseFloat", "typeof" })
        EXPECT_TRUE (root.hasMethod (name)) << name;

    for (const auto& [name, value] :
         { std::pair{ "SyncNotification", 911 }, { "AsyncNotification", 912 }, { "AsyncHiPriorityNotification", 913 } })
    {
        EXPECT_TRUE (root.getProperty (name).isInt()) << name;
        EXPECT_EQ ((int) root.getProperty (name), value) << name;
    }

    // The prefix makes the text hexadecimal, and the next line shows that blanks around a number
    // do no harm. 2.5 has an exact binary form, so it can be compared directly.
    EXPECT_EQ ((int) callGlobal (root, "parseInt", { "0x10" }), 16);
    EXPECT_EQ ((double) callGlobal (root, "parseFloat", { " 2.5 " }), 2.5);
}

TEST (RootObject, EvalAndExecDoNothingWhenNotCalledOnARoot)
{
    // The root is reference counted, and the var made from its address below takes and releases a
    // reference. Without this owner, that release would delete the root.
    R::Ptr rootPtr (new R());
    auto& root = *rootPtr;
    juce::DynamicObject::Ptr other (new juce::DynamicObject());

    // The object a function is called on decides where code runs. With a plain object the text is
    // not run: the result is undefined instead of 3, and x is not created on the root.
    EXPECT_TRUE (callGlobal (root, "eval", { "1 + 2" }, other.get()).isUndefined());
    EXPECT_TRUE (callGlobal (root, "exec", { "var x = 1;" }, other.get()).isUndefined());
    EXPECT_FALSE (root.hasProperty ("x"));

    // Called on the root, a text that does not parse reaches the caller as a located error.
    EXPECT_THROW (callGlobal (root, "exec", { "var = ;" }, juce::var (&root)), R::Error);
}

TEST (RootObject, ThisObjectsAreKeptPerThread)
{
    R::Ptr rootPtr (new R());
    auto& root = *rootPtr;
    root.setCurrentThisObject (5);

    // The start value is neither 5 nor void, so the void expected below must have been read by the
    // other thread. The join comes before the check, so the two threads do not touch the variable
    // at the same time.
    juce::var seenOnOtherThread = "unset";
    std::thread t ([&] { seenOnOtherThread = root.getCurrentThisObject(); });
    t.join();

    EXPECT_EQ ((int) root.getCurrentThisObject(), 5);
    EXPECT_TRUE (seenOnOtherThread.isVoid());
}

TEST (RootObject, InlineFunctionNamesByParameterCountRootFirstThenEachNamespace)
{
    Engine engine;
    // Namespace A stands before the root's functions in the script, so the expected order shows
    // that the root's names come first whatever the order of declaration.
    const auto r = engine.execute ("namespace A { inline function one(x) {} inline function two(x, y) {} }\n"
                                   "inline function first(v) {}\n"
                                   "inline function none() {}\n"
                                   "namespace B { inline function other(z) {} }\n",
                                   true);
    ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();

    struct Case
    {
        // The number must match exactly, and -1 takes functions with any number of parameters.
        int numParameters;
        juce::StringArray names;
    };

    const Case cases[] = {
        { 1, { "kept", "first", "A.one", "B.other" } },
        { 2, { "kept", "A.two" } },
        { 0, { "kept", "none" } },
        { 3, { "kept" } },
        { -1, { "kept", "first", "none", "A.one", "A.two", "B.other" } },
    };

    for (const auto& c : cases)
    {
        // The list already has an entry to show that names are appended. With 3 parameters nothing
        // matches and the list stays as it was.
        juce::StringArray names{ "kept" };
        engine.getRootObject()->getSpecialData().collectInlineFunctionNames (c.numParameters, names);
        EXPECT_EQ (names, c.names) << c.numParameters;
    }
}

TEST (Engine, InstallsTheBuiltInClassesInTheirOrder)
{
    Engine engine;
    auto& root = *engine.getRootObject();
    juce::StringArray names;

    for (const auto& p : root.getProperties())
        names.add (p.name.toString());

    const auto builtins = juce::StringArray::fromTokens ("Object Array String JSON Integer", false);
    int last = -1;

    for (const auto& name : builtins)
    {
        const auto index = names.indexOf (name);
        // Only the relative order counts, so other properties may lie between. A missing class has
        // index -1, which is never greater than last and fails too.
        EXPECT_GT (index, last) << name.toStdString();
        last = index;
    }

    // Math is registered as an API class in the special data, so it is not found among the root's
    // properties like the five above.
    EXPECT_FALSE (root.hasProperty ("Math"));
    EXPECT_NE (root.getSpecialData().getApiClass ("Math"), nullptr);
    // The arguments are passed by address, so the value needs a variable of its own.
    const juce::var two (2);
    auto* json = root.getProperty ("JSON").getDynamicObject();
    ASSERT_NE (json, nullptr);
    EXPECT_EQ (json->invokeMethod ("stringify", juce::var::NativeFunctionArgs ({}, &two, 1)).toString(), "2");
}

TEST (Engine, GlobalStorageIsTheSharedObject)
{
    juce::DynamicObject::Ptr globals (new juce::DynamicObject());

    // The second engine is made after the first is gone. The pointer held by the test keeps the
    // object alive, and comparing addresses shows that each engine uses this very object, not a
    // copy.
    for (int i = 0; i < 2; ++i)
    {
        Engine engine;
        engine.registerGlobalStorage (globals.get());
        EXPECT_EQ (engine.getRootObject()->getProperty ("Globals").getDynamicObject(), globals.get());
        EXPECT_EQ (engine.getRootObject()->getSpecialData().globals.get(), globals.get());
    }
}

TEST (ScriptingConsole, ReportsItsNameFromTheTypeNameTable)
{
    const ScriptingConsole console ({});
    EXPECT_EQ (console.getObjectTypeName(), ScriptObjectTypeNames::Console());
    EXPECT_EQ (console.getObjectTypeName().toString(), "Console");
    EXPECT_EQ (ScriptingConsole::getScriptObjectName().toString(), "Console");
}

TEST (ScriptingConsole, PrintWritesOneTextPerCall)
{
    juce::StringArray printed;
    ApiClass::Ptr console (new ScriptingConsole ([&] (const juce::String& t) { printed.add (t); }));

    // findFunction fills both values. The slot is then what callFunction takes in place of the
    // name.
    int slot = -1, numArgs = -1;
    ASSERT_TRUE (console->findFunction ("print", slot, numArgs));
    ASSERT_EQ (numArgs, 1);

    juce::DynamicObject::Ptr object (new juce::DynamicObject());
    object->setProperty ("a", 1);

    for (const auto& v :
         { juce::var ("text"), juce::var (3), juce::var (2.5), juce::var (object.get()), juce::var::undefined() })
        EXPECT_TRUE (console->callFunction (slot, &v, 1).isUndefined());

    // The count is asserted before the entries are read: five calls, five texts, none split or
    // joined.
    ASSERT_EQ (printed.size(), 5);
    EXPECT_EQ (printed[0], "text");
    EXPECT_EQ (printed[1], "3");
    EXPECT_EQ (printed[2], "2.5");
    // Objects are printed as JSON on a single line, unlike trace, which is compared with the form
    // that spans several lines.
    EXPECT_EQ (printed[3], juce::JSON::toString (juce::var (object.get()), true, 15));
    EXPECT_EQ (printed[4], "undefined");
}

TEST (ConstScriptingObject, IsValidOnlyWhenItsTargetExistsAndIsNotDeleted)
{
    // Both answers are set from outside, so each can be tried alone: a target that never existed,
    // and one that exists but is marked as deleted.
    struct Wrapper : public ConstScriptingObject
    {
        Wrapper (bool exists_, bool deleted_) : ConstScriptingObject (nullptr, 0), exists (exists_), deleted (deleted_)
        {
        }
        juce::Identifier getObjectTypeName() const override { return "Wrapper"; }
        bool objectExists() const override { return exists; }
        bool objectDeleted() const override { return deleted; }
        bool exists, deleted;
    };

    // Overrides only the type name, so the checks on it show the answers of the base class: an
    // object that does not report a target is not valid.
    struct Plain : public ConstScriptingObject
    {
        Plain() : ConstScriptingObject (nullptr, 0) {}
        juce::Identifier getObjectTypeName() const override { return "Plain"; }
    };

    EXPECT_TRUE (Wrapper (true, false).checkValidObject());
    EXPECT_FALSE (Wrapper (false, false).checkValidObject());
    EXPECT_FALSE (Wrapper (true, true).checkValidObject());
    EXPECT_FALSE (Plain().checkValidObject());

    Plain named;
    // Until a name is set, the type name stands in for it.
    EXPECT_EQ (named.getInstanceName(), "Plain");
    named.setName ("Gain1");
    EXPECT_EQ (named.getInstanceName(), "Gain1");
    // The base class refuses both by default, calls from any thread as well as registering a call
    // site.
    EXPECT_FALSE (named.allowsCallsFromAnyThread());
    EXPECT_FALSE (named.registerCallSite ("setValue", "file.js", 3));
}

} // namespace
} // namespace vezu::test
