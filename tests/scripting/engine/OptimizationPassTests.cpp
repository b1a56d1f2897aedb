// The walk of the optimisation passes over every tree an engine keeps after a compilation:
// function and inline function bodies, function constants, namespaces and callbacks.

#include "scripting/interpreter/OptimizationPass.h"
#include "scripting/interpreter/SyntaxTreeNodes.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

using R = VezuJavascriptEngine::RootObject;

/** Puts a literal 40 in place of every literal 2, and counts the nodes it was offered. */
struct TwoBecomesForty : OptimizationPass
{
    explicit TwoBecomesForty (juce::String n = "Twos") : name (std::move (n)) {}

    juce::String getPassName() const override { return name; }

    Statement::Ptr getOptimizedStatement (Statement*, Statement* child) override
    {
        ++offered;

        if (auto* literal = dynamic_cast<R::LiteralValue*> (child); literal != nullptr && replace)
            if (literal->value == juce::var (2))
                return std::make_unique<R::LiteralValue> (child->location, 40);

        return nullptr;
    }

    juce::String name;
    bool replace = true;
    int offered = 0;
};

const char* const optimizationScript = "var v = 0;\n"
                                       "function f() { return 2; }\n"
                                       "inline function g() { return 1 + 2; }\n"
                                       "const var h = function() { return [2, 2]; };\n"
                                       "namespace N { inline function k() { if (true) { return 2; } } }\n"
                                       "function onNoteOn() { v = 2; }\n";

TEST (OptimizationPasses, EveryKeptTreeIsWalkedAndItsReplacedNodesRun)
{
    VezuJavascriptEngine engine;
    engine.registerCallbackName ("onNoteOn", 0, 0.0);
    auto& data = engine.getRootObject()->getSpecialData();
    auto* pass = new TwoBecomesForty();
    data.optimizationPasses.add (pass);

    ASSERT_TRUE (engine.execute (optimizationScript, true).wasOk());

    EXPECT_EQ ((int) engine.evaluate ("f()"), 40);
    EXPECT_EQ ((int) engine.evaluate ("g()"), 41);
    EXPECT_EQ (engine.evaluate ("h()").toString(), juce::var (juce::Array<juce::var>{ 40, 40 }).toString());
    EXPECT_EQ ((int) engine.evaluate ("N.k()"), 40);
    engine.executeCallback (0, nullptr);
    EXPECT_EQ ((int) engine.evaluate ("v"), 40);

    EXPECT_TRUE (data.optimizationReport.startsWith ("Twos: 6\nOptimization Duration: ")) << data.optimizationReport;
    EXPECT_TRUE (data.optimizationReport.endsWith ("ms"));

    // A second execute walks the same trees again: nothing is left to replace.
    ASSERT_TRUE (engine.execute ("v = 1;", false).wasOk());
    EXPECT_TRUE (data.optimizationReport.isEmpty()) << data.optimizationReport;
}

TEST (OptimizationPasses, PassesWithoutReplacementsOrWithoutANameLeaveNoReport)
{
    VezuJavascriptEngine engine;
    engine.registerCallbackName ("onNoteOn", 0, 0.0);
    auto& data = engine.getRootObject()->getSpecialData();
    auto* counting = new TwoBecomesForty ("Counting");
    counting->replace = false;
    auto* unnamed = new TwoBecomesForty (juce::String());
    data.optimizationPasses.add (counting);
    data.optimizationPasses.add (unnamed);

    ASSERT_TRUE (engine.execute (optimizationScript, true).wasOk());
    EXPECT_GT (counting->offered, 10);
    EXPECT_EQ (unnamed->offered, counting->offered); // the same trees, in order
    EXPECT_TRUE (data.optimizationReport.isEmpty()) << data.optimizationReport;
    EXPECT_EQ ((int) engine.evaluate ("f()"), 40); // the unnamed pass still replaced

    // Without passes nothing is walked and nothing reported.
    VezuJavascriptEngine plain;
    ASSERT_TRUE (plain.execute ("function f() { return 2; }", true).wasOk());
    EXPECT_EQ ((int) plain.evaluate ("f()"), 2);
    EXPECT_TRUE (plain.getRootObject()->getSpecialData().optimizationReport.isEmpty());
}

// A loop finds its counting form (counter, limit, step) again when a pass replaces a node of
// its condition or step: the replaced nodes are gone, and the new ones count.
TEST (OptimizationPasses, LoopsCountWithTheNodesAPassPutIn)
{
    struct Case
    {
        const char* body;
        int expected;
    };

    const Case cases[] = {
        { "var n = 0; for (var i = 0; i < 2; i++) { n++; } return n;", 40 },
        { "var n = 0; for (var i = 0; i <= 2; ++i) { n++; } return n;", 41 },
        { "var n = 0; for (var i = 42; i > 2; i--) { n++; } return n;", 2 },
        { "var n = 0; var k = 2; for (var i = 0; i < k; i++) { n++; } return n;", 40 },
        { "var n = 0; for (var i = 0; i < 80; i = i + 2) { n++; } return n;", 2 },
        { "var n = 0; var i = 0; do { n++; i++; } while (i < 2); return n;", 40 },
        { "var n = 0; for (var i = 0; i < 2; i++) { for (var j = 0; j < 2; j++) { n++; } } return n;", 1600 },
    };

    for (const auto& c : cases)
    {
        VezuJavascriptEngine engine;
        engine.getRootObject()->getSpecialData().optimizationPasses.add (new TwoBecomesForty());

        ASSERT_TRUE (engine.execute (juce::String ("function f() { ") + c.body + " }", true).wasOk()) << c.body;

        // Twice: a run after the first must count the same.
        EXPECT_EQ ((int) engine.evaluate ("f()"), c.expected) << c.body;
        EXPECT_EQ ((int) engine.evaluate ("f()"), c.expected) << c.body;
    }
}

/** Puts the name y in place of every name x that is an operator's operand. */
struct XBecomesY : OptimizationPass
{
    juce::String getPassName() const override { return "Names"; }

    Statement::Ptr getOptimizedStatement (Statement* parent, Statement* child) override
    {
        if (dynamic_cast<R::BinaryOperatorBase*> (parent) == nullptr)
            return nullptr;

        if (auto* name = dynamic_cast<R::UnqualifiedName*> (child); name != nullptr && name->name.toString() == "x")
            return std::make_unique<R::UnqualifiedName> (child->location, juce::Identifier ("y"), false);

        return nullptr;
    }
};

// x += b and x++ keep their target as the operator's left operand, and a = a + b is known as
// an append only while both are the same name: a pass that replaces the operand changes both.
TEST (OptimizationPasses, AssignmentsStoreWhereTheirNewOperandsSay)
{
    struct Case
    {
        const char* body;
        const char* expected;
    };

    const Case cases[] = {
        { "var x = 1; var y = 5; x += 1; return [x, y];", "[1, 6]" },
        { "var x = 1; var y = 5; x++; return [x, y];", "[1, 6]" },
        { "var x = 1; var y = 5; ++x; return [x, y];", "[1, 6]" },
        { "var x = \"\"; var y = \"a\"; x += \"b\"; return [x, y];", "[\"\", \"ab\"]" },
        { "var x = \"\"; var y = \"a\"; x = x + \"b\"; return [x, y];", "[\"ab\", \"a\"]" },
        { "var x = \"\"; var y = \"a\"; for (var i = 0; i < 3; i++) { x += \"b\"; } return [x, y];",
          "[\"\", \"abbb\"]" },
    };

    for (const auto& c : cases)
    {
        VezuJavascriptEngine engine;
        engine.getRootObject()->getSpecialData().optimizationPasses.add (new XBecomesY());

        ASSERT_TRUE (engine.execute (juce::String ("function f() { ") + c.body + " }", true).wasOk()) << c.body;

        for (int run = 0; run < 2; ++run)
            EXPECT_EQ (juce::JSON::toString (engine.evaluate ("f()"), true), juce::String (c.expected)) << c.body;
    }
}

/** Puts literals in place of the operands x (40) and t (a text) of operators. */
struct NamesBecomeLiterals : OptimizationPass
{
    juce::String getPassName() const override { return "Literals"; }

    Statement::Ptr getOptimizedStatement (Statement* parent, Statement* child) override
    {
        if (dynamic_cast<R::BinaryOperatorBase*> (parent) == nullptr)
            return nullptr;

        if (auto* name = dynamic_cast<R::UnqualifiedName*> (child))
        {
            if (name->name.toString() == "x")
                return std::make_unique<R::LiteralValue> (child->location, 40);

            if (name->name.toString() == "t")
                return std::make_unique<R::LiteralValue> (child->location, "ab");
        }

        return nullptr;
    }
};

// A tree of operators read without the general path is found again, at every operator above
// the node a pass replaced: a name that became a number or a text literal is read as one.
TEST (OptimizationPasses, NestedNumberTreesReadTheOperandsAPassPutIn)
{
    struct Case
    {
        const char* body;
        const char* expected;
    };

    const Case cases[] = {
        { "var x = 1; var r = 0; for (var i = 0; i < 3; i++) { r = x * 2 + (i % 2) * 0; } return r;", "80" },
        { "var t = 1; var r = 0; for (var i = 0; i < 3; i++) { r = (t + 1) + (i * 0); } return r;", "ab10" },
        { "var x = 1; var r = 0; for (var i = 0; i < 3; i++) { r = (i - x) * (x + 1) + 1; } return r;", "-1557" },
    };

    for (const auto& c : cases)
    {
        VezuJavascriptEngine engine;
        engine.getRootObject()->getSpecialData().optimizationPasses.add (new NamesBecomeLiterals());

        ASSERT_TRUE (engine.execute (juce::String ("function f() { ") + c.body + " }", true).wasOk()) << c.body;
        EXPECT_EQ (engine.evaluate ("f()").toString(), c.expected) << c.body;
        EXPECT_EQ (engine.evaluate ("f()").toString(), c.expected) << c.body;
    }
}

/** Once armed, puts the assignment r = v in place of a name v that is returned or an operand. */
struct ReturnedNameAssigns : OptimizationPass
{
    juce::String getPassName() const override { return "Assigns"; }

    Statement::Ptr getOptimizedStatement (Statement* parent, Statement* child) override
    {
        auto* name = dynamic_cast<R::UnqualifiedName*> (child);

        if (!armed || name == nullptr || name->name.toString() != "v" ||
            (dynamic_cast<R::ReturnStatement*> (parent) == nullptr &&
             dynamic_cast<R::BinaryOperatorBase*> (parent) == nullptr))
            return nullptr;

        const auto& l = child->location;
        return std::make_unique<R::Assignment> (
            l, std::make_unique<R::UnqualifiedName> (l, juce::Identifier ("r"), false),
            std::make_unique<R::UnqualifiedName> (l, juce::Identifier ("v"), false));
    }

    bool armed = false;
};

// r.push (f (x)) reads the array where r holds it only while f's body returns a value whose
// reading changes nothing: a body that a pass made replace r, directly or inside the returned
// operator, has the array held before f runs (or the push would go to the array r let go).
TEST (OptimizationPasses, PushesOfACallResultSeeTheBodyAPassChanged)
{
    for (const char* returned : { "v", "v + 0" })
    {
        VezuJavascriptEngine engine;
        auto* pass = new ReturnedNameAssigns();
        engine.getRootObject()->getSpecialData().optimizationPasses.add (pass);

        const auto program = juce::String ("var r = []; function f(v) { return ") + returned +
                             "; } function g() { r.push(f(5)); return r; }";
        ASSERT_TRUE (engine.execute (program, true).wasOk());

        // Twice: the first call classifies the push.
        EXPECT_EQ (juce::JSON::toString (engine.evaluate ("g()"), true), "[5]") << returned;
        EXPECT_EQ (juce::JSON::toString (engine.evaluate ("g()"), true), "[5, 5]") << returned;

        pass->armed = true;
        ASSERT_TRUE (engine.execute ("r = [];", false).wasOk());
        EXPECT_EQ (juce::JSON::toString (engine.evaluate ("g()"), true), "5") << returned;
    }
}

} // namespace
} // namespace vezu::test
