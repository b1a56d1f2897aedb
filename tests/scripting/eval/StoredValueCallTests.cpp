// Text and array methods called on the value where it is stored, and values moved into the
// variable they are assigned to, give what the general path gives: each program runs as
// written and with every ID(...) turned into a call of id(...), whose call result makes the
// arguments impure and the values temporaries, so that the general path runs instead.

#include "scripting/eval/EvalTestSupport.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
struct StoredValueCase
{
    const char* program; // sets r; ID(x) is x, or id(x) for the general path
    const char* expected;
};

juce::String runWith (const juce::String& program, bool generalPath)
{
    EvalFixture f;
    const juce::String prelude ("function id(v) { return v; }\n");
    return f.run (prelude + program.replace ("ID(", generalPath ? "id(" : "("));
}

class StoredValueCalls : public ::testing::TestWithParam<StoredValueCase>
{
};

TEST_P (StoredValueCalls, GiveWhatTheGeneralPathGives)
{
    const auto& c = GetParam();
    EXPECT_EQ (runWith (c.program, false), c.expected) << c.program;
    EXPECT_EQ (runWith (c.program, true), c.expected) << c.program << " (general path)";
}

const StoredValueCase storedValueCases[] = {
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

} // namespace
} // namespace vezu::test
