// Method calls on the script object a constant holds: resolved once per call site, and found
// again whenever the constant comes to hold another object, even one made where a freed one was.

#include "runtime/scripting/ConstScriptingObject.h"
#include "scripting/interpreter/SyntaxTreeNodes.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

/** "kind()" answers the object's kind; the other names of its tables answer -1. The two kinds
    are the same size and keep "kind" in different slots, so a slot resolved on one kind calls
    a filler on the other. "add(a, b)" gives a + b. */
class SlotProbe final : public ConstScriptingObject
{
public:
    SlotProbe (int kindToAnswer, int fillers) : ConstScriptingObject (nullptr, 0), kind (kindToAnswer)
    {
        for (int i = 0; i < fillers; ++i)
            addFunction0 ("filler" + juce::String (i), [] (ApiClass*) { return juce::var (-1); });

        addFunction0 ("kind", [] (ApiClass* o) { return juce::var (as<SlotProbe> (o).kind); });
        addFunction2 ("add",
                      [] (ApiClass*, const juce::var& a, const juce::var& b) { return juce::var ((int) a + (int) b); });
    }

    juce::Identifier getObjectTypeName() const override { return "SlotProbe"; }

    const int kind;
};

struct ConstCallScript
{
    ConstCallScript()
    {
        // make(k) gives a new object of kind k: kind 1 has "kind" in slot 0, kind 2 in slot 3.
        engine.getRootObject()->setMethod ("make",
                                           [] (const juce::var::NativeFunctionArgs& a)
                                           {
                                               const auto k = a.numArguments > 0 ? (int) a.arguments[0] : 1;
                                               return juce::var (new SlotProbe (k, k == 1 ? 0 : 3));
                                           });
    }

    /** The program's r as JSON after it ran, or "error: " and the message. */
    juce::String run (const juce::String& code)
    {
        if (const auto result = engine.execute (code, true); result.failed())
            return "error: " + result.getErrorMessage();

        return juce::JSON::toString (engine.getRootObject()->getProperty ("r"), true);
    }

    VezuJavascriptEngine engine;
};

TEST (ConstObjectCalls, FollowWhatTheConstantHoldsNow)
{
    const struct
    {
        const char* name;
        const char* code;
        const char* expected;
    } cases[] = {
        { "a call site run many times", "const var c = make(2); var r = 0; for (var i = 0; i < 5; i++) r += c.kind();",
          "10" },
        { "a constant declared anew in a loop",
          "var r = []; for (var i = 0; i < 4; i++) { const var c = make(1 + i % 2); r.push(c.kind()); }",
          "[1, 2, 1, 2]" },
        // Kind 1 is resolved, then replaced twice without a call: the second kind 2 is made
        // where the first kind 1 was freed, at the address the call site resolved.
        { "an object made where the resolved one was freed",
          "var r = []; var kinds = [1, 2, 2, 1, 2, 2, 1, 2, 2];\n"
          "for (var i = 0; i < kinds.length; i++) { const var c = make(kinds[i]); if (i % 3 != 1) r.push(c.kind()); }",
          "[1, 2, 1, 2, 1, 2]" },
        { "a function calling a constant declared after it",
          "function f() { return c.kind(); }\nconst var c = make(2);\nvar r = f() + f();", "4" },
        { "arguments of a resolved method", "const var c = make(2); var r = c.add(2, 3) + c.add(c.kind(), 1);", "8" },
        { "a constant holding a plain object",
          "const var o = {\"f\": function() { return 7; }}; var r = o.f() + o.f();", "14" },
        { "a constant holding an array", "const var a = []; a.push(1); a.push(2); var r = a;", "[1, 2]" },
    };

    for (const auto& c : cases)
    {
        ConstCallScript fresh;
        EXPECT_EQ (fresh.run (c.code), juce::String (c.expected)) << c.name;
    }
}

TEST (ConstObjectCalls, ACallSiteResolvedBeforeARecompileCallsTheNewObject)
{
    ConstCallScript script;

    // The function of the first text keeps its call site; the second text declares the
    // constant anew, and the first object is gone.
    ASSERT_EQ (script.run ("const var c = make(1);\nfunction f() { return c.kind(); }\nvar r = f();"),
               juce::String ("1"));
    EXPECT_EQ (script.run ("const var c = make(2);\nvar r = f();"), juce::String ("2"));
    EXPECT_EQ (script.run ("const var c = make(1);\nvar r = f();"), juce::String ("1"));
}

TEST (ConstObjectCalls, AMissingMethodIsNotFoundAndTheMethodTakesItsOwnCount)
{
    // Each case runs with the object held by a constant and by a plain variable.
    const struct
    {
        const char* code; // "holder" stands for the declaration
        const char* expected;
    } cases[] = {
        { "holder c = make(1);\nvar r = [c.nothing(), 1];", "error: function not found: c.nothing" },
        { "holder c = make(1);\nvar r = c.add(5);", "5" },
        // Too many: the first two, every one evaluated.
        { "holder c = make(1);\nvar n = 0;\nvar r = [c.add(1, 2, n++, n++, n++, n++, n++), n];", "[3, 5]" },
        // The second run of the call site takes what the first resolved.
        { "holder c = make(1);\nvar r = 0; for (var i = 0; i < 2; i++) r += c.add(1);", "2" },
    };

    for (const auto* holder : { "const var", "var" })
    {
        for (const auto& c : cases)
        {
            ConstCallScript fresh;
            const auto code = juce::String (c.code).replace ("holder", holder);
            EXPECT_EQ (fresh.run (code), juce::String (c.expected)) << code;
        }

        // The arguments of a missing method are evaluated before the report.
        ConstCallScript evaluated;
        EXPECT_EQ (evaluated.run (juce::String (holder) + " c = make(1);\nvar n = 0;\nc.nothing(n++, n++);"),
                   "error: function not found: c.nothing");
        EXPECT_EQ (evaluated.run ("var r = n;"), "2") << holder;

        // A call site that found no such method reports it again on its next run.
        ConstCallScript script;
        EXPECT_EQ (script.run (juce::String (holder) + " c = make(2);\nfunction f() { return c.nothing(); }"), "null");
        EXPECT_EQ (script.run ("var r = f();"), "error: function not found: c.nothing") << holder;
        EXPECT_EQ (script.run ("var r = f();"), "error: function not found: c.nothing") << holder;
    }
}

} // namespace
} // namespace vezu::test
