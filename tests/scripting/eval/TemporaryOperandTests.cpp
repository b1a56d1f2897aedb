// Operands read from temporaries (array and object literals, call results, their elements and
// members) compare and compute with the value they held; nested values that contain
// themselves or go a million levels deep compare and are released without recursion.

#include "scripting/eval/EvalTestSupport.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
struct OperandCase
{
    const char* program;
    const char* expected; // the description of r, or "error: ..." for the start of the message
};

juce::String runProgram (const juce::String& program)
{
    VezuJavascriptEngine engine;
    const auto r = engine.execute ("var x = {a: 1}; var s = 'txt';\n"
                                   "function arrayOf(v) { return [v]; }\nfunction objectOf(v) { return {m: v}; }\n" +
                                       program,
                                   true);

    if (r.failed())
        return "error: " + r.getErrorMessage();

    return describeValue (engine.getRootObject()->getProperty ("r"));
}

class TemporaryOperands : public ::testing::TestWithParam<OperandCase>
{
};

TEST_P (TemporaryOperands, CompareAndComputeWithTheValueTheyHeld)
{
    const auto& c = GetParam();
    const auto result = runProgram (c.program);

    if (juce::String (c.expected).startsWith ("error: "))
        EXPECT_TRUE (result.startsWith (c.expected)) << c.program << " gave " << result;
    else
        EXPECT_EQ (result, c.expected) << c.program;
}

const OperandCase operandCases[] = {
    // The crash forms: an element of a temporary array that is no number.
    { "var o = {}; var r = [o][0] == o;", "bool true" },
    { "var r = arrayOf(x)[0] == x;", "bool true" },
    { "var r = objectOf(x).m == x;", "bool true" },
    { "var r = {k: x}.k == x;", "bool true" },
    { "var r = [[x]][0][0] == x;", "bool true" },
    { "var r = [x][0] != x;", "bool false" },
    { "var r = x == [x][0];", "bool true" },
    { "var r = [s][0] == s;", "bool true" },
    { "var r = arrayOf(s)[0] + '!';", "string txt!" },
    { "var r = objectOf('a').m + 1;", "string a1" },
    { "var r = ['s'][0] > 1;", "bool true" },
    { "var r = [[1, 2]][0][1] * 3;", "int64 6" },
    { "var r = {a: {b: [1, 2]}}.a.b[1] * 3;", "int64 6" },
    { "var r = [{}][0] ? 1 : 2;", "int64 1" },
    { "var r = ![[1]][0];", "bool false" },
    { "var r = [{}][0] && [x][0];", "bool true" },
    { "var r = arrayOf([1])[0].length;", "int 1" },
    { "var r = 0; if (objectOf(x).m) r = 1;", "int64 1" },
    { "var r = 0; r += [s][0];", "string 0txt" },
    { "var r = 0; switch ([x][0]) { case x: r = 1; }", "int64 1" },
    // The same inside inline functions and namespaces.
    { "inline function same(v) { return [v][0] == v; } var r = same({});", "bool true" },
    { "inline function neg(v) { return ![[v]][0]; } var r = neg(1);", "bool false" },
    { "namespace N { const var k = [{}][0] ? 3 : 4; inline function f() { return ['t'][0] + 1; } }\n"
      "var r = N.k + N.f();",
      "string 3t1" },
    // Nested arrays compare element by element; one that contains itself stops the walk.
    { "var r = [[1, [2]], 's'] == [[1, [2]], 's'];", "bool true" },
    { "var r = [[1, [2]]] == [[1, [3]]];", "bool false" },
    { "var a = []; a[0] = a; var b = []; b[0] = b; var r = a == b; a[0] = 0; b[0] = 0;", "bool true" },
    { "var a = [1]; a[1] = a; var b = [2]; b[1] = b; var r = a == b; a[1] = 0; b[1] = 0;", "bool false" },
    { "var a = []; a[0] = a; var r = 0; switch (a) { case a: r = 1; } a[0] = 0;", "int64 1" },
    // Storing one such array over another compares nothing.
    { "inline function h() { local a = []; a[0] = a; local k = a; local b = []; b[0] = b; a = b; local e = a == b; "
      "b[0] = 0; k[0] = 0; return e; } var r = h();",
      "bool true" },
    { "var o = {}; var a = []; a[0] = a; var b = []; b[0] = b; o.x = a; o.x = b; var r = o.x == b; a[0] = 0; b[0] = 0;",
      "bool true" },
    { "var a = []; a[0] = a; var k = a; var b = []; b[0] = b; var a = b; var r = a == b; b[0] = 0; k[0] = 0;",
      "bool true" },
    { "namespace M { const var c = [1]; } var r = M.c[0];", "int64 1" },
    // A method's this stays alive while its holder is replaced or moved by the arguments.
    { "var a = [[1]]; a[0].push(a.push(2, 3, 4, 5, 6, 7, 8, 9)); var r = a[0];", "array [int64 1, int 9]" },
    { "var o = {k: 1, f: function(v) { return this.k + v; }}; function drop() { o = 0; return 2; }"
      " var r = o.f(drop());",
      "int64 3" },
    { "var t = 'abc'; function drop() { t = 0; return 'c'; } var r = t.indexOf(drop());", "int 2" },
    { "var r = arrayOf([7, 8])[0].indexOf(8);", "int 1" },
    { "var a = []; var b = []; for (var i = 0; i < 200000; i++) { a = [a]; b = [b]; } var r = a == b;", "bool true" },
};

INSTANTIATE_TEST_SUITE_P (Evaluation, TemporaryOperands, ::testing::ValuesIn (operandCases));

TEST (NestedValues, AMillionDeepChainIsReleasedWithoutRecursion)
{
    // Held by a global until the engine goes, by a local until its call returns, replaced in
    // place, and as an array element.
    for (const char* program :
         { "var o = {}; for (var i = 0; i < 1000000; i++) o = {n: o};",
           "var o = []; for (var i = 0; i < 1000000; i++) o = [o]; o = 0;",
           "function f() { var o = {}; for (var i = 0; i < 1000000; i++) o = {n: o}; "
           "return 1; } var r = f();",
           "var h = [0]; for (var i = 0; i < 1000000; i++) h[0] = [h[0]]; h[0] = 1;",
           "const var c = {}; reg q = 0; for (var i = 0; i < 1000000; i++) q = {n: q};",
           "inline function g() { local o = []; local i = 0; for (i = 0; i < 1000000; i++) o = [o]; "
           "return 2; } var r = g();" })
    {
        auto engine = std::make_unique<VezuJavascriptEngine>();
        engine->setMaximumExecutionTime (60.0);
        const auto r = engine->execute (program, true);
        EXPECT_TRUE (r.wasOk()) << program << ": " << r.getErrorMessage();
        engine = nullptr;
    }
}

TEST (NestedValues, AReleaseKeepsWhatSomethingElseStillHolds)
{
    VezuJavascriptEngine engine;
    ASSERT_TRUE (engine
                     .execute ("var keep = {v: 7}; var o = {k: keep, list: [[keep]]};\n"
                               "for (var i = 0; i < 1000; i++) o = {n: o, k: keep};\n"
                               "var inner = o.n.n; o = 0; var r = keep.v + inner.k.v;")
                     .wasOk());
    EXPECT_EQ (describeValue (engine.getRootObject()->getProperty ("r")), "int64 14");
}
} // namespace
} // namespace vezu::test
