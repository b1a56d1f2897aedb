// Text and array methods called on the value where it is stored, and values moved into the
// variable they are assigned to, give what the general path gives: each program runs as
// written and with every ID(...) turned into a call of id(...), whose call result makes the
// arguments impure and the values temporaries, so that the general path runs instead (id's
// body does more than return, so that no call path reads its value in place).

#include "scripting/eval/EvalTestSupport.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
// The programs write ID(x) for a value that is x, or id(x) on the general path.
juce::String runWith (const juce::String& program, bool generalPath)
{
    EvalFixture f;
    const juce::String prelude ("function id(v) { var w = v; return w; }\n");
    return f.run (prelude + program.replace ("ID(", generalPath ? "id(" : "("));
}

class StoredValueCalls : public ::testing::TestWithParam<ProgramCase>
{
};

TEST_P (StoredValueCalls, GiveWhatTheGeneralPathGives)
{
    const auto& c = GetParam();
    EXPECT_EQ (runWith (c.program, false), c.expected) << c.program;
    EXPECT_EQ (runWith (c.program, true), c.expected) << c.program << " (general path)";
}

const ProgramCase storedValueCases[] = {
    // Array methods on a variable: pushes reach every holder of the array.
    { "var a = []; var b = a; for (var i = 0; i < 5; i++) { a.push(ID(i * 2)); } var r = b.join(',');",
      "string 0,2,4,6,8" },
    { "var a = [1]; a.push(ID(a)); var r = a.length + a[1].length; a.clear();", "int64 4" },
    { "var a = [3, 1, 2]; var r = a.indexOf(ID(2)) + a.contains(ID(1));", "int64 3" },
    { "var b = [[1]]; b[0].push(ID(2)); var r = b[0].length;", "int 2" },
    { "var a = [1]; a.push(ID(a)); a[1].push(ID(5)); var r = a.length + a[2]; a.clear();", "int64 8" },
    // Texts under names, elements and members, and temporaries.
    { "var t = 'a,b,c'; var p = t.split(ID(',')); var r = p[1].indexOf(ID('b')) + t.indexOf(ID('c'));", "int64 4" },
    { "var o = {s: 'xyz'}; var r = o.s.indexOf(ID('z'));", "int 2" },
    { "var r = ID('abc').indexOf(ID('c')) + ID([1, 2]).indexOf(ID(2));", "int64 3" },
    { "var t = 'abc'; var r = 0; for (var i = 0; i < 3; i++) { r = r + t.indexOf(ID('c')); t = 'z' + t; }", "int64 9" },
    // Arguments handed over where they are stored: the receiver itself, values the method
    // keeps or removes, a name nothing declared.
    { "var t = 'abcabc'; var r = t.indexOf(t) + t.lastIndexOf(ID('c'));", "int64 5" },
    { "var a = []; var o = {k: 2}; a.push(o); o = ID(0); var r = a[0].k + o;", "int64 2" },
    { "var a = [{k: 1}]; var x = a[0]; a.removeElement(x); var r = a.length * 10 + x.k;", "int64 1" },
    { "var a = ['x']; var t = a[0]; a.clear(); var r = t.indexOf(t) + a.length;", "int64 0" },
    { "var r = 'abc'.indexOf(ID(nothingDeclared));", "int -1" },
    { "var r = 'a-b'.split('-').length + 'abc'.length + [1, 2].length;", "int64 7" },
    // Scopes: locals shadow globals, captured arrays (one function value, so g and h share
    // the last capture), recursion.
    { "var a = [1]; function f() { var a = [5, 6]; a.push(ID(7)); return a.length; } var r = f() * 10 + a.length;",
      "int64 31" },
    { "function mk() { var list = []; return function [list](v) { list.push(ID(v)); return list.length; }; }"
      " var g = mk(); var h = mk(); g(1); h(1); var r = g(2) * 10 + h(5);",
      "int64 34" },
    { "function f(t, n) { var parts = t.split(ID('-')); if (n > 0) { return f(t + '-x', n - 1); }"
      " return parts.length; } var r = f('a', 3);",
      "int 4" },
    // A text method's arguments read from array elements where they are stored.
    { "var p = ['ab', 'b']; var t = 'xab'; var r = t.indexOf(p[0]) * 10 + t.indexOf(p[ID(1)]);", "int64 12" },
    { "var p = ['abc', 'c']; var r = p[0].indexOf(p[1]) + p[1].indexOf(p[ID(1)]);", "int64 2" },
    { "var p = ['a']; var r = 0; for (var i = 0; i < 3; i++) { p.push('b' + i); r = r + 'ab0b1'.indexOf(p[i]); }",
      "int64 4" },
    { "var p = ['a']; var o = {k: 'c'}; var r = ['abc'.indexOf(p[5]), 'abc'.indexOf(p[0.5]), 'abc'.indexOf(p[-1]),"
      " 'abc'.indexOf(o['k']), 'abc'.indexOf(ID(p)[0])].join(',');",
      "string 0,0,0,2,0" },
    // Text methods of one argument, called with the text and the argument where they are:
    // arguments of every kind, none and two, a method put under another name, a text that the
    // call's result replaces, an argument whose call has an effect.
    { "var t = 'a,b,,c'; var r = [t.indexOf(ID(',')), t.lastIndexOf(ID(',')), t.split(ID(',')).length,"
      " t.charAt(ID(2)), t.charCodeAt(ID(0)), t.contains(ID('b,')), t.contains(ID('x'))].join('|');",
      "string 1|4|4|b|97|1|0" },
    { "var t = 'a.b.c'; var r = [t.fromFirstOccurrenceOf(ID('.')), t.fromLastOccurrenceOf(ID('.')),"
      " t.upToFirstOccurrenceOf(ID('.')), t.upToLastOccurrenceOf(ID('.')), "
      "t.upToFirstOccurrenceOf(ID('x'))].join('|');",
      "string b.c|c|a|a.b|a.b.c" },
    { "var t = 'a1b2'; var r = [t.indexOf(ID(2)), t.charAt(ID(1.9)), t.charAt(ID('3')), t.charCodeAt(ID(-1)),"
      " t.charCodeAt(ID(9)), t.split(ID(1)).length, t.indexOf(ID([2]))].join('|');",
      "string 3|1|2|0|0|2|-1" },
    { "var p = ['\\u00e9', 'b']; var t = 'a\\u00e9b\\u00e9'; var r = [t.indexOf(ID(p[0])), t.lastIndexOf(p[0]),"
      " t.charAt(p.length), t.split(p[ID(1)])[1].charCodeAt(0), p[0].indexOf(p[0])].join('|');",
      "string 1|3|b|233|0" },
    { "var t = 'abc'; var r = [t.indexOf(), t.indexOf(ID('c'), 0), t.charAt(), t.split().length].join('|');",
      "string 0|2|a|3" },
    { "String.indexOf = String.lastIndexOf; var r = 'abca'.indexOf(ID('a'));", "int 3" },
    { "var t = 'abab'; t = t.split(t.charAt(ID(1)))[1]; var r = t + t.length;", "string a1" },
    { "var n = 0; function c() { n = n + 1; return 'b'; } var r = 'abc'.indexOf(c()) * 10 + n;", "int64 11" },
    // Arguments moved into a call's scope (array elements read in and out of range, keys),
    // and locals a call declares.
    { "function f(a, s) { a.push(1); var t = s + '!'; return t + a.length; } var arr = [];"
      " var r = f(arr, ID('x')) + f(ID(arr), 'y') + arr.length;",
      "string x!1y!22" },
    { "function f(v) { return v; } var p = [4, 'b', [2]]; var o = {k: 3}; var i = 2;"
      " var r = [f(ID(p)[0]), f(ID(p)[1.5]), f(ID(p)[i])[0], f(ID(p)[5]), f(ID(p)[-1]), f(ID(o)['k']), f(ID(i)[0])];",
      "array [int64 4, string b, int64 2, void, void, int64 3, undefined]" },
    { "var o = {k: 1}; function g(p) { p.k = p.k + 1; return p; } var q = g(ID(o)); var r = o.k * 10 + q.k;",
      "int64 22" },
    { "var obj = {n: 0, add: function(v, w) { this.n = this.n + v.length + w; return this.n; }}; var l = [1, 2];"
      " var r = obj.add(l, 3) * 100 + obj.add(ID(l), 1) + l.length;",
      "int64 510" },
    { "function rep(s, n) { var t = s; if (n == 0) { return t; } return rep(t + s.charAt(0), n - 1); }"
      " var r = rep(ID('ab'), 3);",
      "string abaaa" },
    // Values moved into variables: declarations in loops, assignments, values from inside
    // the value they replace.
    { "var pts = [[1, 2], [3, 4]]; var s = 0; for (var i = 0; i < 2; i++) { var p = ID(pts[i]);"
      " s = s + p[0] * p[1]; } var r = s + pts[0][0] + pts[1][1];",
      "int64 19" },
    { "var p = [1, 2]; var q = p; p = ID([3]); var r = q[0] + p[0] + q.length;", "int64 6" },
    { "var a = [[[1]]]; a = ID(a[0]); a = ID(a[0]); var r = a.length + a[0];", "int64 2" },
    { "var o = {k: {m: 'v'}}; o = ID(o.k); var r = o.m;", "string v" },
    { "function f(t) { var x = t.split(ID('-')); x = ID(x[0]) + x[1]; return x; } var r = f('a-b');", "string ab" },
    { "var s = ''; for (var i = 0; i < 3; i++) { var t = ID(s + i); s = t; } var r = s;", "string 012" },
};

INSTANTIATE_TEST_SUITE_P (Evaluation, StoredValueCalls, ::testing::ValuesIn (storedValueCases));

// r.push (f (x)) with f a script function: the array is read where r holds it when f's body
// only returns a value whose reading changes nothing, and is copied before f runs otherwise.
// Either way the value goes to the array r held when the push began, after whatever f did.
// Each program runs as written and, unless it ends in an error (whose column would move), with
// a statement before every body's first return, a body that does more, so that the general
// path runs instead.
juce::String runPushing (const juce::String& program, bool generalPath)
{
    EvalFixture f;
    const juce::String prelude (
        "function map(a, f) { var r = []; for (var i = 0; i < a.length; i++) { r.push(f(a[i])); } return r; }\n");
    return f.run (prelude + (generalPath ? program.replace ("{ return ", "{ if (true) {} return ") : program));
}

class PushOfCallResult : public ::testing::TestWithParam<ProgramCase>
{
};

TEST_P (PushOfCallResult, GoesToTheArrayHeldBeforeTheCall)
{
    const auto& c = GetParam();
    EXPECT_EQ (runPushing (c.program, false), c.expected) << c.program;

    if (!juce::String (c.expected).startsWith ("error:"))
    {
        EXPECT_EQ (runPushing (c.program, true), c.expected) << c.program << " (general path)";
    }
}

const ProgramCase pushOfCallResultCases[] = {
    // Callbacks that only return a value: numbers of each kind, texts, arrays, elements in and
    // out of range, missing arguments, r itself and its elements, captured values, a name
    // found in an outer scope, "this". Every push runs more than once: a call site takes its
    // own path from its second run.
    { "var r = map([1, 2, 3], function(v) { return v * 3 + 1; });", "array [int64 4, int64 7, int64 10]" },
    { "var r = map([1, 2.5, 2147483647], function(v) { return v * 2; });",
      "array [int64 2, double 5, int64 4294967294]" },
    { "var k = 'x'; var r = map([1, 2], function(v) { return k + v; });", "array [string x1, string x2]" },
    { "var r = map([[1], 'a', true], function(v) { return v; }); r = [r[0][0], r[1], r[2], r.length];",
      "array [int64 1, string a, int 1, int 3]" },
    { "var a = [1]; var r = []; function f(v, w) { return w; }"
      " for (var i = 0; i < 2; i++) { r.push(f(a[5])); r.push(f(a[0], a[i - 1])); }",
      "array [undefined, void, undefined, int64 1]" },
    { "var r = [1]; function f() { return 7; } for (var i = 0; i < 2; i++) { r.push(f(1, 2, 3)); r.push(f()); }",
      "array [int64 1, int64 7, int64 7, int64 7, int64 7]" },
    { "var r = [2]; function f(v) { return v; } for (var i = 0; i < 3; i++) { r.push(f(r[i * 2])); }",
      "array [int64 2, int64 2, void, void]" },
    { "var r = [1]; function f(v) { return r; } for (var i = 0; i < 2; i++) { r.push(f(i)); } r[1].push(5);"
      " var n = r.length; r.clear(); r = n;",
      "int 4" },
    { "var k = 2; var g = function [k](v) { return v * k; }; var r = [];"
      " for (var i = 0; i < 2; i++) { r.push(g(3)); k = 5; }",
      "array [int64 6, int64 6]" },
    { "var r = []; function f(v) { return v * 2; } function g() { for (var i = 0; i < 3; i++) { r.push(f(i)); } }"
      " g(); g();",
      "array [int64 0, int64 2, int64 4, int64 0, int64 2, int64 4]" },
    { "function f(v) { return this; } function g() { var r = [1]; var k = 5;"
      " for (var i = 0; i < 2; i++) { r.push(f(i)); } var n = r[2].k * 10 + r.length; r.clear(); return n; }"
      " var r = g();",
      "int64 53" },
    // What push gives, with its value used.
    { "var r = []; function f(v) { return v + 1; } var n = 0;"
      " for (var i = 0; i < 2; i++) { n = n * 10 + r.push(f(i)); } r = n;",
      "int64 12" },
    // Callbacks that replace r, keep the old array elsewhere, or push to r themselves, and a
    // call site whose callee becomes one that replaces r (what the callee does is asked on
    // each call).
    { "var r = [1]; function f(v) { r = [9]; return v; } for (var i = 0; i < 2; i++) { r.push(f(i)); }",
      "array [int64 9]" },
    { "var r = [1]; var old = r; function f(v) { return r = [v]; } for (var i = 2; i < 4; i++) { r.push(f(i)); }"
      " r = old.join(',') + '/' + r.join(',');",
      "string 1,[Array]/3" },
    { "function f(v) { this.r = [v]; return v; } function g() { var r = [1]; var keep = r;"
      " for (var i = 2; i < 4; i++) { r.push(f(i)); } return keep.join(',') + '/' + r.join(','); } var r = g();",
      "string 1,2/3" },
    { "var r = map([1, 2, 3], function(v) { r = [0]; return v; });", "array [int64 0]" },
    { "var r = [1]; function f(v) { r.push(v * 10); return v; } for (var i = 1; i < 3; i++) { r.push(f(i)); }",
      "array [int64 1, int64 10, int64 1, int64 20, int64 2]" },
    { "var r = []; function f(v) { return r.push(v); } for (var i = 5; i < 7; i++) { r.push(f(i)); }",
      "array [int64 5, int 1, int64 6, int 3]" },
    { "var r = []; var a = [1, 2]; function f(v) { a[0] = a[0] + 5; return v; }"
      " for (var i = 0; i < 2; i++) { r.push(f(a[0])); }",
      "array [int64 1, int64 6]" },
    { "var r = []; var f = function(v) { return v; }; var g = function(v) { r = [v]; return v; };"
      " for (var i = 0; i < 4; i++) { r.push(f(i)); if (i == 1) { f = g; } }",
      "array [int64 3]" },
    // Callees that are a function expression, an arrow function, an inline function, a body
    // that does more; arguments that are no element of a named array.
    { "var r = []; var o = {k: 3}; var s = 'ab'; function f(v) { return v; }"
      " for (var i = 0; i < 2; i++) { r.push(f(o['k'])); r.push(f(s[i])); r.push(f(f(i))); }",
      "array [int64 3, undefined, int64 0, int64 3, undefined, int64 1]" },
    { "var r = []; var a = [1, 2]; var b = a; for (var i = 0; i < 2; i++) { b.push((function(v) { return v; })(i)); }"
      " r = a;",
      "array [int64 1, int64 2, int64 0, int64 1]" },
    { "var r = []; var sq = (x) => x * x; inline function inl(x) { return x + 1; }"
      " for (var i = 2; i < 4; i++) { r.push(sq(i)); r.push(inl(i)); }",
      "array [int64 4, int64 3, int64 9, int64 4]" },
    { "var r = []; function f(v) { var w = v + 1; return w; } for (var i = 0; i < 2; i++) { r.push(f(i)); }",
      "array [int64 1, int64 2]" },
    { "var r = []; function f(v) { return v + missing; } for (var i = 0; i < 2; i++) { r.push(f(i)); }",
      "array [int64 0, int64 1]" },
    // Errors: the callee and the receiver, from the first run and after the site took its own
    // path.
    { "var r = []; var f = 5; r.push(f(1));", "error: Line 2, column 32: function not found: f" },
    { "var r = []; r.push(nothingDeclared(1));", "error: Line 2, column 35: function not found: nothingDeclared" },
    { "var r = {}; function f(v) { return v; } r.push(f(1));", "error: Line 2, column 47: function not found: r.push" },
    { "var r = 'ab'; function f(v) { return v; } r.push(f(1));",
      "error: Line 2, column 49: function not found: r.push" },
    { "var r; function f(v) { return v; } r.push(f(1));", "error: Line 2, column 42: function not found: r.push" },
    { "var r = []; var f = function(v) { return v; }; for (var i = 0; i < 3; i++) { r.push(f(i)); if (i == 1) { f = 5; "
      "} }",
      "error: Line 2, column 86: function not found: f" },
    { "var r = []; function f(v) { return v; } for (var i = 0; i < 3; i++) { r.push(f(i)); if (i == 1) { r = {}; } }",
      "error: Line 2, column 77: function not found: r.push" },
};

INSTANTIATE_TEST_SUITE_P (Evaluation, PushOfCallResult, ::testing::ValuesIn (pushOfCallResultCases));

// A callback past the call depth limit throws before its value is pushed: the array keeps what
// the calls before it pushed, on either path.
TEST (PushOfCallResultErrors, ACallPastTheDepthLimitPushesNothing)
{
    for (const char* body : { "return v;", "var w = v; return w;" })
    {
        EvalFixture f;
        const auto program =
            juce::String ("var r = []; function f(v) { ") + body + " } function g(n) { r.push(f(n)); g(n + 1); } g(1);";
        EXPECT_EQ (f.run (program), "error: Line 1, column 29: Maximum call depth exceeded: 1000 nested calls") << body;
        EXPECT_EQ (f.run ("r = [r.length, r[0], r[r.length - 1]];"), "array [int 999, int64 1, int64 999]") << body;
    }
}

} // namespace
} // namespace vezu::test
