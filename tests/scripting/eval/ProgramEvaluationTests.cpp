// Short programs: names, assignment, subscripts, functions, control flow and declarations.

#include "scripting/eval/EvalTestSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <thread>

namespace vezu::test
{

namespace
{
// Runs short script programs and checks what comes back, mostly as text: a kind followed by a
// value, such as int64 3, or a line beginning with error: that tells where a program failed. Two
// tables feed the parameterised tests, one of results and one of errors; the tests after them need
// several runs, threads, reference counts or allocation counts. A fixture keeps its root between
// runs, so a test can declare functions in one run and call them in the next. Tests that must not
// see earlier names make a new fixture for each case. Programs leave their answer in r, and one
// that sets no r reads void.
class ProgramValues : public ::testing::TestWithParam<NamedProgramCase>
{
};

// GoogleTest runs this body once for each row of programCases. A row passes when the text of r
// after the program equals the row's expected text in full, so a right number of the wrong kind
// still fails: int 2 is not int64 2.
TEST_P (ProgramValues, GiveTheExpectedResult)
{
    // The fixture is made in the body, not kept by the class, so each row starts from a root of
    // its own. The rows reuse names like f, o and r freely, and a shared root would carry one
    // row's values into the next; the row that reads a bare var r as undefined depends on starting
    // fresh.
    EvalFixture f;
    const auto& c = GetParam();
    // The name is written only when the comparison fails. It is what leads back to the row,
    // because the test itself carries just a number.
    EXPECT_EQ (f.run (c.program), c.expected) << c.name;
}

// Each row holds a name, a program and the expected text. Kinds matter as much as values: integer
// literals and their sums give int64, a length read by itself gives int, and the same length used
// as an operand gives int64. Remainder and bit operators can give int as well. In the shift row a
// goes 1, 16 (<<= 4), 19 (|= 3), 18 (&= 18), 19 (^= 1) and 9 (>>= 1), hence int 9. Void and
// undefined are separate results: a missing property is void, an unknown name undefined. Nested
// arrays are written out in full.
const NamedProgramCase programCases[] = {
    // Names and assignment.
    { "unknown name reads undefined", "var r = nothingDefinesThis;", "undefined" },
    { "missing property reads void", "var o = {}; var r = o.missing;", "void" },
    { "post-increment gives the old value", "var i = 0; var j = i++; var r = [j, i];", "array [int64 0, int64 1]" },
    { "pre-increment gives the new value", "var i = 0; var j = ++i; var r = [j, i];", "array [int64 1, int64 1]" },
    { "post-decrement", "var i = 5; var j = i--; var r = [j, i];", "array [int64 5, int64 4]" },
    { "compound assignment yields the stored value", "var i = 1; var k = (i += 2); var r = [k, i];",
      "array [int64 3, int64 3]" },
    { "compound operators", "var a = 10; a -= 3; a *= 2; a /= 7; a %= 3; var r = a;", "int 2" },
    { "shift and bit compounds", "var a = 1; a <<= 4; a |= 3; a &= 18; a ^= 1; a >>= 1; var r = a;", "int 9" },
    // Texts extended by a = a + b.
    { "appending leaves other holders of the text alone",
      "var s = \"a\"; var t = s; s = s + \"b\"; s += \"c\"; var r = [s, t];", "array [string abc, string a]" },
    { "appending uses the text read before the right side ran",
      "var s = \"a\"; function f() { s = \"x\"; return \"b\"; } s = s + f(); var r = s;", "string ab" },
    { "appending numbers to a text", "var s = \"n\"; s = s + 1; s += 2.5; var r = s;", "string n12.5" },
    { "many appends keep every part",
      "var s = \"\"; for (var i = 0; i < 300; i++) s = s + i % 10; var r = [s.length, s.substring(295, 300)];",
      "array [int 300, string 56789]" },
    { "appends to two texts in turn keep both whole",
      "var a = \"\xc3\xa9\"; var b = \"\"; for (var i = 0; i < 40; i++) { a = a + \"\xc3\xbc\"; b += i % 10; }"
      " var c = a; a += \"!\"; var r = [a.length, b.length, c.length, a.substring(82, 83), b.substring(38, 40)];",
      "array [int 83, int 40, int 82, string !, string 89]" }, // the source is read as Latin-1
    { "a text shared while a loop grows it keeps what it held then",
      "var s = \"\"; var kept = \"\"; for (var i = 0; i < 20; i++) { s = s + \"ab\"; if (i == 4) kept = s; }"
      " s += \"c\"; var r = [kept, s.length, s.substring(38, 41)];",
      "array [string ababababab, int 41, string abc]" },
    // Subscripts and members.
    { "array index in range", "var a = [1, 2]; var r = a[1];", "int64 2" },
    { "array index past the end is void", "var a = [1, 2]; var r = [a[2], a[-1]];", "array [void, void]" },
    { "array grows on write past the end", "var a = [1, 2]; a[4] = 7; var r = a;",
      "array [int64 1, int64 2, undefined, undefined, int64 7]" },
    { "array write at size appends", "var a = [1]; a[1] = 2; var r = a;", "array [int64 1, int64 2]" },
    { "numbers written to elements and properties reach every holder with their own type",
      "var a = [1, 2.5, \"x\", 4]; var b = a; a[0] = 7; a[1] = 3; a[2] = 4.5; a[3.5] = 0.5; a[4] = 1;"
      " var o = {\"p\": 1}; var q = o; o.p = 0.25; o.n = 2; var r = [b, q.p, q.n];",
      "array [array [int64 7, int64 3, double 4.5, double 0.5, int64 1], double 0.25, int64 2]" },
    { "elements and properties read as operands, present or not",
      "var a = [1, 2.5]; var o = {\"x\": 3, \"length\": 4}; var i = 1;"
      " var r = [a[0] + a[i], a[5] + 1, a[0.5] * 4, o.x * 2, o.length + 1, o.missing + 1];",
      "array [double 3.5, int64 1, int64 4, int64 6, int64 5, int64 1]" },
    // In a function's loop the names are found where they were found last from the second
    // pass on: elements and members of every kind read and written as numbers there.
    { "elements of every kind read as operands in a loop",
      "function f() { var a = [1, 2.5, \"x\", true, [3], undefined]; var j = 1.5; var s = [];"
      " for (var k = 0; k < 2; k++) { for (var i = 0; i < 7; i++) s.push(a[i] * 2); s.push(a[j] + 1); }"
      " return s; } var r = f();",
      "array [int64 2, double 5, void, int64 2, void, int64 0, int64 0, double 3.5, int64 2, double 5, void, int64 2, "
      "void, int64 0, int64 0, double 3.5]" },
    { "members of every kind read and written as numbers in a loop",
      "function f() { var o = {\"n\": 1, \"d\": 2.5, \"s\": \"x\", \"b\": true, \"u\": undefined, \"a\": [1],"
      " \"length\": 4}; var s = [];"
      " for (var k = 0; k < 2; k++) { s.push(o.n + 1, o.d * 2, o.s + 1, o.b + 1, o.u + 1, o.a + 1, o.length + 1,"
      " o.missing + 1); o.n = k + 0.5; o.d = k; o.s = k; o.b = k * 2; o.u = k; o.a = k; o.length = k; }"
      " s.push(o.n, o.d, o.s, o.b, o.u, o.a, o.length); return s; } var r = f();",
      "array [int64 2, double 5, string x1, int64 2, int64 1, void, int64 5, int64 1, double 1.5, int64 0, int64 1, "
      "int64 1, int64 1, int64 1, int64 1, int64 1, double 1.5, int64 1, int64 1, int64 2, int64 1, int64 1, int64 "
      "1]" },
    { "conditions over elements and members of every kind in a loop",
      "function f() { var a = [1, 2.5, \"3\", true, undefined, [2]]; var o = {\"x\": 2, \"s\": \"2.5\", \"d\": 0.5};"
      " var s = []; for (var k = 0; k < 2; k++) { for (var i = 0; i < 7; i++) { if (a[i] > o.x) s.push(i);"
      " if (a[i] == o.s) s.push(-i); if (o.d < a[i]) s.push(i * 10); if (a[i] != i) s.push(i + 0.5); } }"
      " return s; } var r = f();",
      "array [int64 0, double 0.5, int64 1, int64 -1, int64 10, double 1.5, int64 2, int64 20, double 2.5, int64 30, "
      "double 3.5, double 4.5, int64 50, double 5.5, double 6.5, int64 0, double 0.5, int64 1, int64 -1, int64 10, "
      "double 1.5, int64 2, int64 20, double 2.5, int64 30, double 3.5, double 4.5, int64 50, double 5.5, double "
      "6.5]" },
    { "negative array write changes nothing", "var a = [1, 2]; a[-1] = 9; var r = a;", "array [int64 1, int64 2]" },
    { "length of arrays and strings", "var r = [[1, 2].length, \"hello\".length];", "array [int 2, int 5]" },
    { "a length read as an operand follows the array as it grows, and other values keep theirs",
      "var a = []; var n = 0; for (var i = 0; i < 5; i++) { if (a.length < 3) a.push(i); n = n + a.length; }"
      " var o = {\"length\": 7}; var s = \"abc\"; var r = [n, o.length + 1, s.length * 2, a.length, a.length - 0.5];",
      "array [int64 12, int64 8, int64 6, int 3, double 2.5]" },
    { "strings cannot be indexed", "var s = \"abc\"; var r = s[0];", "undefined" },
    { "object subscript and dot read one property", "var o = {}; o[\"k\"] = 3; var r = [o.k, o[\"k\"]];",
      "array [int64 3, int64 3]" },
    { "computed keys are not cached",
      "var o = {\"a\": 1, \"b\": 2}; var r = []; var keys = [\"a\", \"b\"];"
      "for (k in keys) r[r.length] = o[k];",
      "array [int64 1, int64 2]" },
    { "dot write sets a property", "var o = {}; o.x = 4; o.x += 1; var r = o.x;", "int64 5" },
    { "one member site reads and writes objects whose members lie in other orders",
      "function get(o) { return o.b; } function num(o) { return o.b * 2; } function put(o, v) { o.b = v; return o; }"
      " function bump(o) { o.b = o.b + 1; return o.b; } var x = {\"a\": 1, \"b\": 2}; var y = {\"b\": 3};"
      " var z = {\"c\": 1, \"a\": 2, \"b\": 4}; var w = {\"a\": 1};"
      " var r = [get(x), get(y), get(z), get(w), num(z), num(y), num(w), put(w, 5).b, put(y, 6).b, get(w), bump(x),"
      " bump(z), bump(y), w.a, z.c];",
      "array [int64 2, int64 3, int64 4, void, int64 8, int64 6, int64 0, int64 5, int64 6, int64 5, int64 3, int64 5,"
      " int64 7, int64 1, int64 1]" },
    // Functions.
    { "missing arguments are undefined", "function f(a, b) { return b; } var r = f(1);", "undefined" },
    { "surplus arguments are dropped", "function f(a) { return a; } var r = f(1, 2, 3);", "int64 1" },
    { "a function without return gives void", "function f() { } var r = f();", "void" },
    { "recursion", "function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); } var r = fib(10);", "int64 55" },
    { "calls read as numbers give what their bodies return, numbers or not",
      "function t() { return \"a\"; } function none() { return; } function yes() { return 2 > 1; }"
      " function steps(x) { var y = x * 2; return y; } var sq = (x) => x * x; inline function inl(x) { return x + 1; }"
      " function half(x) { return x / 2; } function big() { return 4000000000 * 2; }"
      " var r = [1 + t(), 1 + none(), 1 + yes(), 1 + steps(3), 1 + sq(4), 1 + inl(2), 1 + half(3), 1 + big(),"
      " t() + 1, -sq(3)];",
      "array [string 1a, int64 1, int64 2, int64 7, int64 17, int64 4, double 2.5, int64 8000000001, string a1,"
      " int64 -9]" },
    { "method call binds this", "var o = {\"v\": 3, \"get\": function() { return this.v; }}; var r = o.get();",
      "int64 3" },
    { "prototype methods are found",
      "var p = {\"get\": function() { return 7; }}; var o = {\"prototype\": p}; var r = o.get();", "int64 7" },
    { "own properties win over the prototype's",
      "var p = {\"get\": function() { return 7; }}; var o = {\"prototype\": p, \"get\": function() { return 8; }}; var "
      "r = o.get();",
      "int64 8" },
    { "functions see the caller's names", "var base = 10; function f(x) { return base + x; } var r = f(1);",
      "int64 11" },
    { "a name read in a loop follows its call's storage as it grows and is reused",
      "function f(a, b) { var s = 0; for (var i = 0; i < 3; i++) { s = s + a; var x0 = 1; var x1 = 2; var x2 = 3;"
      " var x3 = 4; var x4 = 5; var x5 = 6; var x6 = 7; var x7 = 8; s = s + b; } return s; }"
      " function g(b, a) { return a * 10 + b; } var r = [f(1, 2), g(1, 2), f(3, 4), g(5, 6)];",
      "array [int64 9, int64 21, int64 21, int64 65]" },
    { "a name read from the caller until the call declares its own",
      "function inner() { var r = []; for (var k = 0; k < 2; k++) { r[k] = v; var v = 5; } return r; }"
      " function outer() { var v = 1; return inner(); } var r = outer();",
      "array [int64 1, int64 5]" },
    { "a plain call's this is its caller's scope",
      "function g(v) { this.seen = v; } function f() { g(7); var a = seen; g(8.5); return [a, seen]; }"
      " var r = [f(), f()];",
      "array [array [int64 7, double 8.5], array [int64 7, double 8.5]]" },
    { "a global name is found past callers' scopes, and a caller's own one shadows it",
      "var depth = 1; function leaf() { return depth; } function mid(n) { return n == 0 ? leaf() : mid(n - 1); }"
      " function shadow(depth) { return mid(3); } var r = [mid(3), shadow(9), mid(3)];",
      "array [int64 1, int64 9, int64 1]" },
    { "a name a plain call adds to its caller's scope is found by the caller's later calls",
      "var gv = 1; function read() { return gv; } function put() { this.gv = 2; }"
      " function f() { var a = read(); put(); var b = read(); return [a, b]; } var r = [f(), read(), f()];",
      "array [array [int64 1, int64 2], int64 1, array [int64 1, int64 2]]" },
    { "a caller's var shadows a global for the calls made after it ran",
      "var gv = 1; function read() { return gv; }"
      " function f() { var a = read(); var gv = 3; return [a, read()]; } var r = [f(), read()];",
      "array [array [int64 1, int64 3], int64 1]" },
    { "a name read from a caller's caller follows the nearest scope that holds it on every call",
      "function read() { return v; } function mid() { return read(); } function a() { var v = 1; return mid(); }"
      " function own() { var v = 3; return read(); } function b() { var v = 2; return own(); }"
      " function c() { var w = 0; var x = 0; return own(); } function d() { var v = 4; return c(); }"
      " var r = [a(), b(), a(), own(), c(), d(), a()];",
      "array [int64 1, int64 3, int64 1, int64 3, int64 3, int64 3, int64 1]" },
    { "a callback reads its caller's caller's locals while they change",
      "function each(n, f) { for (var i = 0; i < n; i++) { f(i); } }"
      " function run(k) { var acc = {\"t\": 0}; var scale = k; each(3, function(i) { acc.t = acc.t + i * scale; });"
      " return acc.t; } function nested() { var scale = 100; return run(1); } var r = [run(2), run(3), nested(), "
      "run(2)];",
      "array [int64 6, int64 9, int64 3, int64 6]" },
    { "a function that replaces what named it runs to its end",
      "var f = function (n) { f = 0; var a = [n, n + 1]; return a[1]; }; var r = [f(4), f];",
      "array [int64 5, int64 0]" },
    // A function called from a function's body stays alive while that call runs, however the
    // name that held it changes meanwhile: by the function itself, by the call's arguments or
    // by a recursion (also past the first few functions a body calls, and for methods). The
    // functions are copies: nothing else holds them, where a function literal's tree does.
    { "functions that replace what named them while a body calls them run to their end",
      "var p = function (x) { f = 0; return x + 1; }; var f = p.clone();"
      " function g() { var a = f(1); f = p.clone(); var b = f(2); return [a, b]; } var r = [g(), f];",
      "array [array [int64 2, int64 3], int64 0]" },
    { "a function its own call's arguments replace runs to its end",
      "var p = function (a, b) { return b; }; var h = p.clone(); var k = function () { h = 0; return 7; };"
      " function g() { var first = h(h = 1, 5); h = p.clone(); return [first, h(k(), 6)]; } var r = [g(), h];",
      "array [array [int64 5, int64 6], int64 0]" },
    { "functions that each replace what named them, more of them than a body keeps",
      "var q1 = function () { f1 = 0; return 1; }; var q2 = function () { f2 = 0; return 2; };"
      " var q3 = function () { f3 = 0; return 3; }; var q4 = function () { f4 = 0; return 4; };"
      " var q5 = function () { f5 = 0; return 5; }; var q6 = function () { f6 = 0; return 6; };"
      " var f1 = q1.clone(); var f2 = q2.clone(); var f3 = q3.clone(); var f4 = q4.clone(); var f5 = q5.clone();"
      " var f6 = q6.clone(); function g() { return f1() + f2() + f3() + f4() + f5() + f6(); } var r = [g(), f1, f6];",
      "array [int64 21, int64 0, int64 0]" },
    { "a recursion that replaces its own name finishes the calls it started",
      "var p = function (n) { if (n == 2) { d = function (n) { return 100; }; } return n == 0 ? 0 : 1 + d(n - 1); };"
      " var d = p.clone(); function g() { return d(4); } var r = [g(), d(4)];",
      "array [int64 103, int64 100]" },
    { "a method its object replaces while it runs runs to its end",
      "var p = function (x) { o.m = 0; return x + 1; }; var o = {\"m\": p.clone()};"
      " function g() { var a = o.m(1); o.m = p.clone(); var b = o.m(2); return [a, b, o.m]; } var r = g();",
      "array [int64 2, int64 3, int64 0]" },
    { "a number stored over a text, an array and an object takes their place",
      "function f() { var v = 'a'; var out = []; for (var i = 0; i < 3; i++) { out[i] = v; v = i * 2; }"
      " v = [1]; v = 2.5; var o = {k: 1}; o = 3; v++; return [out, v, o]; } var r = f();",
      "array [array [string a, int64 0, int64 2], double 3.5, int64 3]" },
    { "a text grown by literal suffixes leaves the literals and other holders unchanged",
      "function f() { var s = 'x'; var kept = s; for (var i = 0; i < 3; i++) { s = s + 'x'; } s += 1; s = s + 2.5;"
      " return [s, kept]; } var t = 'ab'; var u = t; u = u + 'cd'; var r = [f(), f(), t, u];",
      "array [array [string xxxx12.5, string x], array [string xxxx12.5, string x], string ab, string abcd]" },
    { "functions whose parameters have other names, called in turn, each read their own",
      "function a(x) { var t = x; return t; } function b(y) { return y; } function c(x, y) { return x - y; }"
      " var r = [a(1), a(2), b(3), a(4), b(5), b(6), c(9, 5), a(7), c(8, 1), c(7, 1), b(8)];",
      "array [int64 1, int64 2, int64 3, int64 4, int64 5, int64 6, int64 4, int64 7, int64 7, int64 6, int64 8]" },
    { "var inside a function stays local", "var v = 1; function f() { var v = 2; return v; } var r = [f(), v];",
      "array [int64 2, int64 1]" },
    { "captures copy values at each evaluation",
      "var fs = []; for (var i = 0; i < 3; i++) { fs[i] = function [i] () { return i; }; } var r = [fs[0](), fs[2]()];",
      "array [int64 2, int64 2]" },
    { "arrow functions", "var add = (a, b) => a + b; var r = add(2, 3);", "int64 5" },
    // Methods of the built-in classes.
    { "array visitor methods call script functions",
      "var a = [3, 1, 2]; a.sort(); var r = a.map(function(x) { return x * 2; });",
      "array [int64 2, int64 4, int64 6]" },
    { "sort with a comparison function", "var a = [1, 3, 2]; a.sort(function(x, y) { return y - x; }); var r = a;",
      "array [int64 3, int64 2, int64 1]" },
    { "array visitors take inline functions",
      "inline function even(x) { return x % 2 == 0; } var r = [1, 2, 3, 4].filter(even);", "array [int64 2, int64 4]" },
    { "array methods of the class object", "var a = [1]; a.push(2); var r = a;", "array [int64 1, int64 2]" },
    { "a push appends numbers, texts and objects as they are when read",
      "var a = [1]; var o = {\"k\": 2}; var s = \"t\"; for (var i = 0; i < 2; i++) { a.push(a.length); a.push(s);"
      " a.push(o); } o.k = 3; var r = [a.length, a[1], a[2], a[3].k, a[4], a[6] == o];",
      "array [int 7, int 1, string t, int64 3, int 4, bool true]" },
    { "a push keeps the kind of the number it appends",
      "var a = []; var d = 0.5; for (var i = 0; i < 2; i++) { a.push(i); a.push(d * 3); a.push(a.length); a.push(true);"
      " a.push(undefined); } var r = a;",
      "array [int64 0, double 1.5, int 2, int 1, undefined, int64 1, double 1.5, int 7, int 1, undefined]" },
    { "a push reaches the array its name holds at each pass",
      "var a = []; var b = a; var r = []; for (var i = 0; i < 4; i++) { r.push(a.push(i * 2 + 1));"
      " if (i == 1) a = [7, 8, 9]; } r.push(b.length);",
      "array [int 1, int 2, int 4, int 5, int 2]" },
    { "a push statement reaches a replaced class member",
      "var a = [1, 2]; var seen = 0; for (var i = 0; i < 3; i++) { a.push(i); if (i == 0) Array.push = Array.pop;"
      " if (i == 1) Array.push = function(x) { seen = seen + x + 10; }; } var r = [a, seen];",
      "array [array [int64 1, int64 2], int64 12]" },
    { "a push whose argument replaces the array appends to the array read before it",
      "var a = [1]; var old = a; function f() { a = [5]; return 2; } for (var i = 0; i < 2; i++) a.push(f());"
      " var r = [a, old];",
      "array [array [int64 5], array [int64 1, int64 2]]" },
    { "string methods of the class object", "var r = \"a,b\".split(\",\");", "array [string a, string b]" },
    // Control flow.
    { "if and else", "var r = 0; if (r == 0) r = 1; else r = 2;", "int64 1" },
    { "for loop", "var r = 0; for (var i = 0; i < 5; i++) r += i;", "int64 10" },
    { "while with break", "var r = 0; while (true) { r++; if (r == 4) break; }", "int64 4" },
    { "for loop continue", "var r = 0; for (var i = 0; i < 5; i++) { if (i % 2 == 0) continue; r += i; }", "int64 4" },
    { "a counting loop leaves its counter at the limit", "var i = 0; for (i = 0; i < 5; i++) {} var r = i;",
      "int64 5" },
    { "a counting loop steps down with i--",
      "var n = 0; for (var i = 10; i < 20; i--) { n++; if (n == 3) break; } var r = i;", "int64 8" },
    { "a counting loop reads a limit the body changes",
      "var n = 3; var r = 0; for (var i = 0; i < n; i++) { r++; if (i == 1) n = 5; }", "int64 5" },
    { "a counting loop reads the length of an array the body grows",
      "var a = [1]; var r = 0; for (var i = 0; i < a.length; i++) { r++; if (a.length < 4) a.push(0); }", "int64 4" },
    { "a counting loop compares 64-bit counters exactly",
      "var n = 0; for (var i = 9223372036854775806; i < 9223372036854775807; i++) n++; var r = [n, i];",
      "array [int64 1, int64 9223372036854775807]" },
    { "a counting loop's counter may become a double", "var r = 0; for (var i = 0; i < 2; i++) { r++; i = i + 0.5; }",
      "int64 2" },
    { "a counting loop's limit may be a double", "var r = 0; for (var i = 0; i < 2.5; i++) r++;", "int64 3" },
    { "a loop that steps one name and tests another reads the tested one",
      "var j = 0; var n = 0; for (var i = 10; j < 3; i++) { j++; n++; } var r = [n, i, j];",
      "array [int64 3, int64 13, int64 3]" },
    { "a counting loop's counter may be a text",
      "var r = 0; for (var i = \"a\"; i < \"c\"; ++i) { r++; if (r > 5) break; }", "int64 6" },
    { "a counting loop in a function and its recursion",
      "function f(n) { var s = 0; for (var i = 0; i < n; i++) s += i + (n > 3 ? f(n - 1) : 0); return s; }"
      " var r = f(5);",
      "int64 100" },
    { "counting loops compare with <=, > and >=",
      "var r = []; for (var i = 0; i <= 2; i++) r.push(i); for (var j = 2; j > 0; j--) r.push(j);"
      " for (var k = 1; k >= 0.5; k--) r.push(k); var n = 0; for (var m = 0; m <= 1.5; ++m) n++; r.push(n);",
      "array [int64 0, int64 1, int64 2, int64 2, int64 1, int64 1, int64 2]" },
    { "do loop runs once with a false condition", "var r = 0; do { r++; } while (false);", "int64 1" },
    { "return from inside a loop",
      "function f() { for (var i = 0; i < 10; i++) if (i == 3) return i; return -1; } var r = f();", "int64 3" },
    { "switch picks the case", "var r = 0; switch (2) { case 1: r = 1; break; case 2: r = 2; break; default: r = 9; }",
      "int64 2" },
    { "switch falls into default without break",
      "var r = []; switch (1) { case 1: r[r.length] = 1; case 2: r[r.length] = 2; default: r[r.length] = 3; }",
      "array [int64 1, int64 3]" },
    { "return inside default",
      "function f() { switch (5) { case 1: return 1; default: return 2; } return 3; } var r = f();", "int64 2" },
    { "for-in over an array", "var r = []; for (x in [3, 4, 5]) r[r.length] = x;",
      "array [int64 3, int64 4, int64 5]" },
    { "for-in over an object gives names", "var r = []; for (k in {\"a\": 1, \"b\": 2}) r[r.length] = k;",
      "array [string a, string b]" },
    { "for-in over a string runs no pass", "var r = 0; for (x in \"abc\") r++;", "int64 0" },
    { "for-in appended elements add no pass", "var a = [1, 2]; var r = 0; for (x in a) { a[a.length] = 0; r++; }",
      "int64 2" },
    { "assigning the loop variable writes the element", "var r = [1, 2]; for (x in r) x = x * 10;",
      "array [int64 10, int64 20]" },
    { "nested for-in writes the outer element", "var r = [1, 2]; for (x in r) { for (y in [0]) { x = 5; } }",
      "array [int64 5, int64 5]" },
    { "assignments to a captured name stay in the call",
      "var v = 1; var f = function [v] () { v = v + 1; return v; }; var r = [f(), f(), v];",
      "array [int64 2, int64 2, int64 1]" },
    // Declarations and storages.
    { "var without initialiser is undefined", "var r; ", "undefined" },
    { "var twice overwrites", "var r = 1; var r = 2;", "int64 2" },
    { "const keeps its value", "const var c = 3; var r = c;", "int64 3" },
    { "assigning a constant keeps its value", "const var c = 3; c = 4; var r = c;", "int64 3" },
    { "global variables", "global g = 4; var r = g + 1;", "int64 5" },
    { "register variables", "reg x = 5; x += 1; var r = x;", "int64 6" },
    { "inline function call", "inline function add(a, b) { return a + b; } var r = add(2, 3);", "int64 5" },
    { "inline function without return gives void", "inline function f(a) { a; } var r = f(1);", "void" },
    { "inline locals start void on each call",
      "inline function g(n) { if (n == 0) { local x = 5; return x; } return x; } var first = g(0); var r = [first, "
      "g(1)];",
      "array [int64 5, void]" },
    { "a local's initialiser reads the name as it was before the declaration",
      "var x = 5; inline function f() { local x = x + 1; return x; } var r = [f(), x];", "array [int64 6, int64 5]" },
    { "inline parameters ignore assignment", "inline function f(a) { a = 7; return a; } var r = f(1);", "int64 1" },
    { "inline recursion keeps the outer parameters",
      "inline function f(n) { if (n > 0) { local inner = f(n - 1); return n + inner; } return 0; } var r = f(3);",
      "int64 6" },
    { "inline recursion through two call sites",
      "inline function fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); } var r = fib(10);", "int64 55" },
    { "inline function as a value", "inline function twice(a) { return a * 2; } var h = twice; var r = h(4);",
      "int64 8" },
    { "api call", "var r = Math.max(2, 3);", "double 5" },
    { "api constant", "var r = Math.NUM;", "int 7" },
    { "api method used as a value", "var h = Math.max; var r = h(1, 2);", "double 3" },
    { "api calls read as operands and conditions keep their results' kinds",
      "var r = [Math.abs(2) * 3, Math.abs(1.5) + 1, Math.abs(\"x\") + 1, Math.random() + 1, Math.max(1, 2) * 2,"
      " Math.abs(2) < Math.abs(3), Math.abs([4, 5]) + 1, Math.abs(0) ? 1 : 2, -Math.abs(2)];",
      "array [int64 6, double 2.5, string x1, int64 1, double 6, bool true, void, int64 2, int64 -2]" },
    { "operators over names give the kinds they give over literals",
      "function f() { var a = 1.5; var b = 2; var u; var t = true; var s = \"x\";"
      " return [a + b, b * b, b / b, u + b, t + b, s + b, b % 0, a % b, a & b, b < a, b - g]; }"
      " var g = 0.5; f(); var r = f();",
      "array [double 3.5, int64 4, double 1, int64 2, int64 3, string x2, double inf, int 0, void, bool false, "
      "double 1.5]" },
    { "arguments keep their values' kinds",
      "function k(a, b, c, d, e, f, g) { return [a, b, c, d, e, f, g]; } var n = 2.5; var i = 7; var t = \"s\";"
      " var r = k(n, n * 2, i - 1, t + i, i < 2, [n], undefined);",
      "array [double 2.5, double 5, int64 6, string s7, bool false, array [double 2.5], undefined]" },
    // Scoped statements.
    { "set restores after the block", "var v = 1; var inside = 0; { .set(v, 2); inside = v; } var r = [inside, v];",
      "array [int64 2, int64 1]" },
    { "set restores after return", "var v = 1; function f() { .set(v, 2); return v; } var got = f(); var r = [got, v];",
      "array [int64 2, int64 1]" },
    { "call runs before and after",
      "var log = []; function note(x) { log[log.length] = x; }"
      "function f() { .call(note, \"edge\"); log[log.length] = \"body\"; } f(); var r = log;",
      "array [string edge, string body, string edge]" },
    { "set restores after each pass of a loop body",
      "var v = 1; var seen = []; for (var i = 0; i < 2; i++) { .set(v, 5 + i); seen[seen.length] = v; }"
      " var r = [seen, v];",
      "array [array [int64 5, int64 6], int64 1]" },
    { "set restores after a branch",
      "var v = 1; var inside = 0; if (true) { .set(v, 2); inside = v; } var r = [inside, v];",
      "array [int64 2, int64 1]" },
    { "a false condition skips set-up and clean-up",
      "var v = 1; var inside = 0; { .if(false): set(v, 2); inside = v; } var r = [inside, v];",
      "array [int64 1, int64 1]" },
    // Methods of texts and arrays come from their class objects, then from "Object".
    { "text and array methods", "var a = [3]; a.push(4); var r = [\"a,b\".split(\",\"), \"abc\".indexOf(\"c\"), a];",
      "array [array [string a, string b], int 2, array [int64 3, int64 4]]" },
    { "a text and an array reach the Object class", "var r = [\"ab\".clone(), [1].clone()];",
      "array [string ab, array [int64 1]]" },
    { "script members of the classes are called with the value as this",
      "String.twice = function() { return this + this; }; Array.first = function() { return this[0]; };"
      " var r = [\"ab\".twice(), [7, 8].first()];",
      "array [string abab, int64 7]" },
    { "a replaced class member is what the next call reaches",
      "var a = []; var r = [0, 0]; for (var i = 0; i < 2; i++) { r[i] = a.push(1); Array.push = function(x) { return "
      "9; }; }",
      "array [int 1, int64 9]" },
    { "a class member replaced by another native method is what the next call reaches",
      "var t = \"abc\"; var r = [0, 0]; for (var i = 0; i < 2; i++) { r[i] = t.indexOf(\"c\");"
      " String.indexOf = String.toUpperCase; }",
      "array [int 2, string ABC]" },
    { "a replaced class object is what the next call reaches",
      "var t = \"abc\"; var own = {\"indexOf\": String.toUpperCase}; var r = [0, 0];"
      " for (var i = 0; i < 2; i++) { r[i] = t.indexOf(\"c\"); String = own; }",
      "array [int 2, string ABC]" },
    // A plain call's "this" is its caller's scope; a pooled call object keeps that count
    // between the calls of one caller.
    { "repeated plain calls read their caller's scope through this",
      "function inner() { return this.x; } function outer() { var x = 5; var a = inner(); var b = inner();"
      " return [a, b]; } var r = outer();",
      "array [int64 5, int64 5]" },
    { "a caller's scope kept by its callees outlives the caller",
      "var kept = []; function keep() { kept.push(this); } function outer() { var n = 3; keep(); keep(); }"
      " outer(); outer(); var r = [kept[0].n, kept[3].n, kept[0] == kept[1], kept[1] == kept[2], kept.length];",
      "array [int64 3, int64 3, bool true, bool false, int 4]" },
    { "a method call between plain calls has its own this",
      "function one() { return 1; } var o = {\"m\": function() { return this.k; }, \"k\": 7};"
      " function outer() { var a = one(); var b = o.m(); var c = one(); return [a, b, c]; } var r = outer();",
      "array [int64 1, int64 7, int64 1]" },
    { "assigning to this in a repeated plain call",
      "function f() { this = 5; return this; } function g() { return [f(), f(), typeof this]; } var r = g();",
      "array [int64 5, int64 5, string object]" },
    { "a recursion deeper than the pool of call objects",
      "function d(n) { return n == 0 ? 0 : 1 + d(n - 1); } var r = [d(300), d(300)];", "array [int64 300, int64 300]" },
    { "each level of a recursion reads its own caller's scope",
      "function thisN() { return this.n; } function c(n) { return n == 0 ? thisN() : [thisN(), c(n - 1), thisN()]; }"
      " var r = c(2);",
      "array [int64 2, array [int64 1, int64 0, int64 1], int64 2]" },
};

// No name generator is given, so the tests are numbered by their position in the table. A row put
// in the middle shifts the number of those after it, which matters to anyone who picks a test by a
// filter.
INSTANTIATE_TEST_SUITE_P (Evaluation, ProgramValues, ::testing::ValuesIn (programCases));

//==============================================================================
struct ErrorCase
{
    // Shown when the row fails; it takes no part in the check.
    const char* name;
    // Line breaks and leading blanks in the program are part of the case, since the expected text
    // names a line and a column. Reformatting a program here means counting its columns again.
    const char* code;
    // The complete text that run returns, with the error prefix, the position and the message. A
    // row may also expect a plain result: the recursion to depth 900 does, to show that the call
    // limit does not strike early.
    const char* expected;
};

// A second suite class is needed because the parameter type differs from that of ProgramValues,
// and a suite takes one parameter type. It holds no state of its own.
class ProgramErrors : public ::testing::TestWithParam<ErrorCase>
{
};

// Checks position and message together. Lines and columns count from 1. For a failed call the
// column is that of the opening parenthesis: in the second line var r = a(); the name a is at
// column 9 and the error is reported at column 10.
TEST_P (ProgramErrors, AreLocated)
{
    EvalFixture f;
    // Gives the programs a native class under the name api. Its max wants two arguments, so
    // api.max(1) yields the count mismatch, and api.nothing is no method of it. These properties
    // have to be on the root before the program runs, because the programs find them there by
    // name.
    f.root->setProperty ("api", new TestApiClass ("Engine"));
    f.root->setProperty ("fail", juce::var::NativeFunction ([] (const juce::var::NativeFunctionArgs&) -> juce::var
                                                            { throw juce::String ("refused"); }));
    // Lets a program take elements away from an array while a for-in loop is walking it. With [1,
    // 2, 3] the first pass shrinks it to two elements and still reads index 0; the second pass
    // shrinks it to one, so reading the loop variable at index 1 fails.
    f.root->setProperty ("shrink", juce::var::NativeFunction (
                                       [] (const juce::var::NativeFunctionArgs& a)
                                       {
                                           // The argument must be an array, as getArray gives a
                                           // null pointer for other kinds. The pointer leads to
                                           // the array that the script's own variable shares, so
                                           // the removal is seen by the running loop and not just
                                           // by a copy.
                                           a.arguments[0].getArray()->removeLast();
                                           return juce::var();
                                       }));
    // Four samples of 0.5, which is where the size, maximum and RMS in the expected messages come
    // from. Valid indices run from 0 to 3, so the rows probe 4 and -1, the nearest ones outside on
    // either side.
    f.addBuffer ("b", 4, 0.5f);
    const auto& c = GetParam();
    EXPECT_EQ (f.run (c.code), c.expected) << c.name;
}

const ErrorCase errorCases[] = {
    { "assignment to an undeclared name", "var a = 1;\nundeclaredName = 5;",
      "error: Line 2, column 1: Assignment to undeclared variable undeclaredName" },
    { "undeclared name inside a function", "function f() { missing = 1; } f();",
      "error: Line 1, column 16: Assignment to undeclared variable missing" },
    { "call of a number", "var a = 5;\nvar r = a();", "error: Line 2, column 10: function not found: a" },
    { "call of a name nothing defines", "nothing(1);", "error: Line 1, column 8: function not found: nothing" },
    { "method an object lacks", "var o = {};\n  o.run();", "error: Line 2, column 8: function not found: o.run" },
    { "method a text lacks", "var r = \"ab\".nothing();", "error: Line 1, column 21: function not found: nothing" },
    { "method an array lacks", "var r = [1].nothing(1);", "error: Line 1, column 20: function not found: nothing" },
    { "method an api object lacks", "var r = api.nothing();",
      "error: Line 1, column 20: function not found: api.nothing" },
    { "api method with the wrong argument count", "var r = api.max(1);",
      "error: Line 1, column 16: argument amount mismatch: 1 (Expected: 2)" },
    { "native method that throws", "var r = fail();", "error: Line 1, column 13: refused" },
    { "runaway recursion", "function f(n) { return f(n + 1); }\nf(0);",
      "error: Line 1, column 17: Maximum call depth exceeded: 1000 nested calls" },
    { "runaway inline recursion", "inline function g(n) { return g(n + 1); }\ng(0);",
      "error: Line 1, column 31: Maximum call depth exceeded: 1000 nested calls" },
    { "an error leaving a body that holds the functions it called",
      "var p = function () { f = 0; return 1; };\nvar f = p.clone();\n"
      "function g() { f(); return nothing(); }\nvar r = g();",
      "error: Line 3, column 35: function not found: nothing" },
    { "deep recursion below the limit", "function d(n) { return n == 0 ? 0 : 1 + d(n - 1); } var r = d(900);",
      "int64 900" },
    { "api method used as a value with a wrong count", "var h = Math.abs;\nvar r = h(1, 2);",
      "error: Line 1, column 17: Expected num arguments: 1" },
    { "for-in variable past a shrunk array", "var a = [1, 2, 3];\nvar r = 0; for (x in a) { shrink(a); r = x; }",
      "error: Line 2, column 43: Loop iterator index invalid. Do not change the array in a for...in loop" },
    { "buffer read past the end", "var r = b[4];",
      "error: Line 1, column 12: Buffer (size: 4), Max: 0.500, RMS: 0.500 Error: Invalid sample index: 4" },
    { "buffer write before the start", "b[-1] = 1.0;",
      "error: Line 1, column 5: Buffer (size: 4), Max: 0.500, RMS: 0.500 Error: Invalid sample index: -1" },
    { "bypass of something that is no broadcaster", "function f() {\n  .bypass(5, true);\n  return 1; }\nvar r = f();",
      "error: Line 2, column 4: expression is not a broadcaster" },
};

// The prefix Evaluation can be used twice because the full test name also contains the suite,
// which keeps Evaluation/ProgramErrors apart from Evaluation/ProgramValues.
INSTANTIATE_TEST_SUITE_P (Evaluation, ProgramErrors, ::testing::ValuesIn (errorCases));

//==============================================================================
TEST (TextAppends, SuffixesOfEveryShortLengthKeepEveryByte)
{
    // A literal suffix is copied where the text grows by moves of a fixed size (or a call past
    // fifteen bytes): each length takes its own moves, and a text grows past its room on the way.
    const juce::String letters ("abcdefghijklmnopqrstu");

    // Runs n from 1 to 21, the full length of letters, so the suffix lengths lie on both sides of
    // the fifteen bytes at which the copying changes. The bound is inclusive, or the longest
    // suffix would be left out.
    for (int n = 1; n <= letters.length(); ++n)
    {
        // The first n letters, abc for n = 3. No letter occurs twice, so a byte that is dropped,
        // doubled or copied from the wrong place changes the text and cannot go unnoticed.
        const auto suffix = letters.substring (0, n);
        EvalFixture f;
        // The suffix is pasted into the program as a literal, which works without escaping because
        // it has letters only. The leading < marks the start, so growth that damages the bytes
        // already there shows too. After 40 passes the text has 1 + 40 * n characters: 41 for n =
        // 1 and 841 for n = 21.
        const auto code = "var s = \"<\"; for (var i = 0; i < 40; i++) s = s + \"" + suffix + "\"; var r = s;";
        // The expected text is built in C++ by repeating the suffix, with no use of the script's
        // own appending. The length is written on failure, since that is what separates one pass
        // of this loop from the next.
        EXPECT_EQ (f.run (code), "string <" + juce::String::repeatedString (suffix, 40)) << n;
    }
}

// Each case builds a text in a script and compares it with the same text put together by
// juce::String. The case that keeps a copy midway shows what is at stake: t is taken when s has 41
// characters, s then grows by q and twenty more xy to 82, and t must still have its 41.
TEST (TextAppends, GrowOnlyTheTextTheyNameAndLeaveItsCopiesAsTheyWere)
{
    // The text grown last is grown where it is while it, its suffix and its holders stay the
    // same; any change between passes (another text, another suffix, a copy kept, a new scope)
    // takes the other path, and every pass must give the plain sum.
    const auto rep = [] (const char* s, int n) { return juce::String::repeatedString (s, n); };

    // A local struct in place of NamedProgramCase, because the expected texts are computed with
    // rep when the test runs and need a String that owns its characters.
    const struct
    {
        const char* name;
        const char* code;
        // The bare text without its kind; the check below puts the word string in front.
        juce::String expected;
    } cases[] = {
        { "two texts grown in turn",
          "var s = \"a\"; var t = \"b\"; for (var i = 0; i < 30; i++) { s = s + \"xy\"; t = t + \"z\"; }"
          " var r = s + \"|\" + t;",
          "a" + rep ("xy", 30) + "|b" + rep ("z", 30) },
        { "suffixes in turn",
          "var s = \"<\"; for (var i = 0; i < 25; i++) { s = s + \"ab\"; s = s + \"c\"; } var r = s;",
          "<" + rep ("abc", 25) },
        { "a copy kept before the text grows on",
          "var s = \"a\"; for (var i = 0; i < 20; i++) { s = s + \"xy\"; } var t = s; s = s + \"q\";"
          " for (var i = 0; i < 20; i++) { s = s + \"xy\"; } var r = t + \"|\" + s;",
          "a" + rep ("xy", 20) + "|a" + rep ("xy", 20) + "q" + rep ("xy", 20) },
        { "a copy kept on every pass",
          "var s = \"a\"; var kept = []; for (var i = 0; i < 12; i++) { s = s + \"xy\"; kept.push(s); }"
          " var r = kept[2] + \"|\" + kept[11] + \"|\" + s;",
          "a" + rep ("xy", 3) + "|a" + rep ("xy", 12) + "|a" + rep ("xy", 12) },
        { "a text that starts empty", "var s = \"\"; for (var i = 0; i < 40; i++) { s = s + \"ab\"; } var r = s;",
          rep ("ab", 40) },
        { "a literal suffix between suffixes a name holds",
          "var s = \"<\"; var u = \"uv\"; for (var i = 0; i < 20; i++) { s = s + \"ab\"; s = s + u; } var r = s;",
          "<" + rep ("abuv", 20) },
        { "a local text in each of two calls",
          "function f(p) { var s = p; for (var i = 0; i < 30; i++) { s = s + \"ab\"; } return s; }"
          " var first = f(\"x\"); var r = first + \"|\" + f(\"y\") + \"|\" + first;",
          "x" + rep ("ab", 30) + "|y" + rep ("ab", 30) + "|x" + rep ("ab", 30) },
        { "the same literal text grown in two names",
          "var s = \"k\"; var t = s; for (var i = 0; i < 15; i++) { s = s + \"ab\"; t = t + \"ab\"; }"
          " var r = s + \"|\" + t;",
          "k" + rep ("ab", 15) + "|k" + rep ("ab", 15) },
    };

    for (const auto& c : cases)
    {
        // Most of these programs use the names s and i again, so each case gets its own root and
        // starts with no text left over from the case before.
        EvalFixture f;
        // The prefix makes the kind part of the check: a result that is anything but a text fails
        // even if it would print the same characters.
        EXPECT_EQ (f.run (c.code), "string " + c.expected) << c.name;
    }
}

// A function declared at the top level becomes a property of the root, and there the JSON writer
// finds it as a value like any other. What it writes is the source text as it stood, without
// quotes round it.
TEST (FunctionValues, WriteAsJsonWithTheirSourceText)
{
    EvalFixture f;
    f.run ("function f(a) { return a; }");
    // The flag asks for output on one line. Trimming drops blanks or line ends that the writer may
    // put round the value, so the comparison is about the function's text alone.
    EXPECT_EQ (juce::JSON::toString (f.root->getProperty ("f"), true).trim(), "function f(a) { return a; }");
}

// In a plain call this is the caller's scope, so keep stores the scope of whichever function
// called it. The test then looks at two such scopes after their calls are over: one left by a
// normal return and one left by an error. Their locals can still be read in both, but the entry
// named this is gone from the first and still there in the second.
TEST (FunctionScopes, AKeptScopeLosesItsThisWhenItsCallEndsButNotWhenAnErrorLeavesIt)
{
    EvalFixture f;
    // Declared in a run of their own, so that the functions and the array kept stay on the root
    // for the runs that follow. Both callers call keep after setting n, and failing calls it
    // before the call that fails; otherwise nothing would have been stored when the error leaves.
    f.run ("var kept = []; function keep() { kept.push(this); }"
           " function normal() { var n = 1; keep(); } function failing() { var n = 2; keep(); missing(); }");
    // Must come before the failing call: the order of these two runs decides that kept[0] belongs
    // to normal and kept[1] to failing.
    f.run ("normal();");
    // Just the beginning of the text is compared, as this test is about what the error leaves
    // behind and not about its position.
    EXPECT_TRUE (f.run ("failing();").startsWith ("error: "));
    // The entry is read as a subscript with the text this, which asks the stored scope for a
    // property of that name, where the bare word would mean the scope of the running program. The
    // values 1 and 2 of n prove that the two stored scopes are separate objects and that each kept
    // its local.
    EXPECT_EQ (f.run ("var r = [kept[0].n, typeof kept[0][\"this\"], kept[1].n, typeof kept[1][\"this\"]];"),
               "array [int64 1, string void, int64 2, string object]");
    f.run ("kept = [];"); // the failed call's scope holds the root that holds it
}

// Repeats the check on kept scopes with the calls used as operands of a sum. Here the result goes
// into an addition instead of a variable, and the scope has to be kept or let go just the same.
TEST (FunctionScopes, ACallReadAsANumberKeepsAndLetsGoItsScopeAsAnyCall)
{
    EvalFixture f;
    // keep returns what push returns, the new size of the array, so its result can be added. In
    // failing it is the left operand and runs before missing is reached; the scope is therefore
    // already stored when the error comes.
    f.run ("var kept = []; function keep() { return kept.push(this); } function normal() { var n = 1; return 1 +"
           " keep(); } function failing() { var n = 2; return keep() + missing(); }");
    // The first push makes the size 1, normal adds 1 to give 2, and the outer sum gives 3. The
    // result is int64 although push by itself gives an int, since a sum of integers is int64.
    EXPECT_EQ (f.run ("var r = 1 + normal();"), "int64 3");
    EXPECT_TRUE (f.run ("var r = 1 + failing();").startsWith ("error: "));
    // The same text as for plain calls is expected, so both ways of calling must treat the scope's
    // this entry alike, after a return and after an error.
    EXPECT_EQ (f.run ("var r = [kept[0].n, typeof kept[0][\"this\"], kept[1].n, typeof kept[1][\"this\"]];"),
               "array [int64 1, string void, int64 2, string object]");
    f.run ("kept = [];"); // the failed call's scope holds the root that holds it
}

// Looks at a caller that fails after some of its callees have already finished. Those callees had
// the caller's scope as their this, and the later calls must work with scopes that carry nothing
// over from the failed ones.
TEST (FunctionScopes, AnErrorLeavingACallerAfterItsCalleesLeavesNothingHeld)
{
    EvalFixture f;
    // The parameter k chooses whether the script itself holds on to the failing scope. The two
    // calls of one come first in both cases, so the scope has already served as this for finished
    // calls when missing raises the error. In fine the kept call lies between two plain ones.
    f.run ("var kept = []; function one() { return 1; } function keep() { kept.push(this); }"
           " function failing(k) { var n = 2; one(); one(); if (k) { keep(); } missing(); }"
           " function fine() { var n = 3; one(); keep(); one(); return n; }");
    // With false nothing is stored, so no script value refers to the failed scope afterwards. The
    // array stays empty, which is why the next run's scope ends up at index 0.
    EXPECT_TRUE (f.run ("failing(false);").startsWith ("error: "));
    // With true the failing scope is stored before the error, as kept[0] with n = 2.
    EXPECT_TRUE (f.run ("failing(true);").startsWith ("error: "));
    // Elements are evaluated from left to right, so both calls of fine have stored their scopes
    // before the length is read: one from the failed run and two from here make 3. The values 2,
    // 3, 3 show that the later calls did not write into the scope that the failed one left.
    EXPECT_EQ (f.run ("var r = [fine(), fine(), kept.length, kept[0].n, kept[1].n, kept[2].n, one()];"),
               "array [int64 3, int64 3, int 3, int64 2, int64 3, int64 3, int64 1]");
    f.run ("kept = [];"); // the failed call's scope holds the root that holds it
}

// Runs one fixture's functions on four threads, one after the other, and then on the thread that
// declared them. The second program exhausts the call depth on purpose, and the deep calls after
// it show that the limit is counted afresh.
TEST (FunctionScopes, EachThreadCountsItsOwnCallDepthAndLetsGoItsScopesWhenItEnds)
{
    // Each thread's calls keep their depth and spare scope objects in a block of their own:
    // a thread that ends lets go its spare scopes, and a thread left by a runaway recursion
    // leaves no depth behind for the next one.
    EvalFixture f;
    // The three declarations form a single line of source, and the expected error depends on that:
    // the first two take up 127 columns, and the return inside runaway begins at column 151. Any
    // edit to the text before it moves that number.
    f.run ("function d(n) { return n == 0 ? 0 : 1 + d(n - 1); }"
           " function s(n) { var k = n; if (n == 0) { return 0; } return s(n - 1) + k; }"
           " function runaway(n) { return runaway(n + 1); }");

    // The order matters: the runaway call sits between calls that must succeed. d(999) is the
    // sharpest of them, with 1000 calls nested from n = 999 down to 0, right at the limit named in
    // the error. s keeps a local in each call and adds up 1 to 800, which is 800 * 801 / 2 =
    // 320400.
    const char* const programs[] = { "var r = d(900);", "var r = runaway(0);", "var r = s(800);", "var r = d(999);" };
    // Matched to the programs by index, so the two arrays must keep the same length and order.
    const char* const expected[] = { "int64 900",
                                     "error: Line 1, column 151: Maximum call depth exceeded: 1000 nested calls",
                                     "int64 320400", "int64 999" };

    for (int i = 0; i < 4; ++i)
    {
        juce::String result;
        // The lambda takes result and the fixture by reference. That works because the thread is
        // joined within the same pass, so both outlive it and no two threads run on the fixture at
        // once.
        std::thread t ([&] { result = f.run (programs[i]); });
        // Has to come before result is read and before the thread object goes out of scope, as
        // destroying a thread that can still be joined ends the process. It also makes sure that
        // the thread has ended, with its own storage released, before the next one starts.
        t.join();
        EXPECT_EQ (result, expected[i]) << programs[i];
    }

    // Back on the thread that ran the declarations: the calls made elsewhere must not have used up
    // any of its depth.
    EXPECT_EQ (f.run ("var r = d(999);"), "int64 999");
}

// Detects values left behind by reading the reference count of one object before and after a
// failing call. Each row reaches the call by another route, and an argument that is not released
// would show as a count one higher than before.
TEST (FunctionScopes, AnErrorInALaterArgumentLetsGoTheArgumentsMadeBeforeIt)
{
    struct Case
    {
        const char* call;
    };

    // Each call makes a counted copy of o as its first argument, then fails in its second.
    const Case cases[] = {
        { "f(o, missing());" },             // a script function
        { "f(o, 1, missing());" },          // with a surplus argument
        { "o.m(o, missing());" },           // a script method
        { "native(o, missing());" },        // a native function
        { "[1].indexOf(o, missing());" },   // an array's method
        { "var t = f(o, missing()) + 1;" }, // a call read as a number
    };

    for (const auto& c : cases)
    {
        EvalFixture f;
        // The object o is given f as its method m, and native holds a method taken from Math as a
        // value, so the rows can name each kind of callee directly. All of this has to happen
        // before the count is taken, because setting up may add references of its own.
        f.run ("var o = {}; function f(a, b) { return 1; } o.m = f; var native = Math.max;");
        // A plain pointer that holds no reference, so the test does not disturb the number it
        // measures. It stays valid because the root goes on holding o to the end of the case.
        auto* o = f.root->getProperty ("o").getObject();
        ASSERT_NE (o, nullptr);
        // Includes the references that remain after the setup, the root's among them. The test
        // therefore compares with this number and does not assume a fixed one.
        const auto countBefore = o->getReferenceCount();
        // The error has to be confirmed first: if the call went through, an unchanged count would
        // say nothing about arguments that were already made when a later one failed.
        EXPECT_TRUE (f.run (c.call).startsWith ("error: ")) << c.call;
        EXPECT_EQ (o->getReferenceCount(), countBefore) << c.call;
    }
}

// Several rows call the same function again while its arguments are still being made. In f(f(1,
// 2), f(3, 4)) the inner calls give 12 and 34 and the outer one 12 * 10 + 34 = 154; an inner call
// that wrote over the outer call's first argument would change that sum. In the row for a surplus
// argument, n = 5 is evaluated although f has no parameter for it.
TEST (FunctionScopes, ArgumentsMadeInTheCalleesScopeAreTheCallersValuesInOrder)
{
    // A call's arguments are made where the callee's scope object keeps them, before its call
    // runs: each is still evaluated in the caller's scope, in order, once.
    const NamedProgramCase cases[] = {
        { "caller's names", "function f(a, b) { return [a, b]; } function h(a, b) { return f(b, a); } var r = h(1, 2);",
          "array [int64 2, int64 1]" },
        { "missing", "function f(a, b) { return typeof b; } var r = f(1);", "string undefined" },
        { "surplus runs", "var n = 0; function f(a) { return a; } var r = [f(1, n = 5), n];",
          "array [int64 1, int64 5]" },
        { "order",
          "var s = \"\"; function t(x) { s += x; return x; } function f(a, b, c) { return s + a + b + c; }"
          " var r = f(t(\"a\"), t(\"b\"), t(\"c\"));",
          "string abcabc" },
        { "nested calls", "function f(a, b) { return a * 10 + b; } var r = f(f(1, 2), f(3, 4));", "int64 154" },
        { "nested as number", "function f(a, b) { return a * 10 + b; } var r = 1 + f(f(1, 2), f(3, 4));", "int64 155" },
        { "recursion in an argument", "function d(n) { return n == 0 ? 0 : 1 + d(d(n - 1)); } var r = d(5);",
          "int64 5" },
        { "method", "var o = {k: 5, m: function(a, b) { return this.k + a - b; }}; var r = o.m(1, 2);", "int64 4" },
        { "helper in an argument",
          "function h(x) { return x + 1; } function g(a, b) { return a + b; }"
          " var r = 0; for (var i = 0; i < 3; i++) { r = r + g(h(i), h(i)); }",
          "int64 12" },
    };

    for (const auto& c : cases)
    {
        EvalFixture f;
        EXPECT_EQ (f.run (c.program), c.expected) << c.name;
    }

    // A call whose later argument fails leaves no value made before it to the next call.
    const char* failing[] = { "g({}, missing());", "g({}, 1, missing());", "var t = 1 + g({}, missing());" };

    // The rows fail with the first argument already made: once plainly, once with a surplus
    // argument on top, and once inside a sum.
    for (const auto* call : failing)
    {
        EvalFixture f;
        // Returning the type of a turns the function into a probe: called without arguments it
        // tells whether its first parameter holds anything.
        f.run ("function g(a, b) { return typeof a; }");
        EXPECT_TRUE (f.run (call).startsWith ("error: ")) << call;
        // A call without arguments must find a undefined. Had the empty object of the failed call
        // stayed in the parameter's place, the answer would be string object.
        EXPECT_EQ (f.run ("var r = g();"), "string undefined") << call;
    }
}

// The rows cover what a subscript passed as an argument can meet. Indices are cut to whole
// numbers, so 0.5 reads element 0 and 1.5 element 1. An index beyond the int range wraps:
// 4294967296 is 2 to the power 32, and adding it to 0 or 1 reads elements 0 and 1 again. In the
// row where the callee changes the array, x keeps the 1 it was given although arr[0] becomes 100
// during the call; the next pass then reads 100.
TEST (FunctionScopes, AnElementArgumentIsTheElementsValueWhateverItHoldsOrWhereverItIs)
{
    // Each argument a[i] is read on several passes, so that the names are where they were
    // found last: plain values are copied as they are, anything else and every index the
    // element read does not take (out of range, not an integer, past int) reads as before.
    const char* const prelude =
        "function each(a, f) { for (var i = 0; i < a.length; i++) { f(a[i], i); } }"
        " function keep(x) { r.push(x); } function id(x) { return x; } function pair(x, y) { return [x, y]; }"
        " var r = [];";

    const NamedProgramCase cases[] = {
        { "plain kinds", "var a = [1, 2.5, true, undefined, 0, -3]; each(a, function(v, i) { r.push(v); });",
          "array [int64 1, double 2.5, int 1, undefined, int64 0, int64 -3]" },
        { "counted kinds",
          "var a = [\"x\", [1], {}]; each(a, function(v, i) { r.push(v === a[i]); r.push(typeof v); });",
          "array [bool true, string string, bool true, string object, bool true, string object]" },
        { "out of range", "var a = [1, 2]; for (var i = 0; i < 2; i++) { r.push(pair(a[i - 1], a[i + 1])); }",
          "array [array [void, int64 2], array [int64 1, void]]" },
        { "index no integer", "var a = [7, 8, 9]; for (var i = 0; i < 2; i++) { keep(a[i + 0.5]); }",
          "array [int64 7, int64 8]" },
        { "index past int", "var a = [7, 8, 9]; for (var i = 0; i < 2; i++) { keep(a[i + 4294967296]); }",
          "array [int64 7, int64 8]" },
        { "element of a text", "var a = \"ab\"; for (var i = 0; i < 3; i++) { keep(a[i]); }",
          "array [undefined, undefined, undefined]" },
        { "element of an object", "var a = {\"0\": 5, \"1\": 6}; for (var i = 0; i < 3; i++) { keep(a[i]); }",
          "array [int64 5, int64 6, void]" },
        { "no array", "var a = 5; for (var i = 0; i < 2; i++) { keep(a[i]); }", "array [undefined, undefined]" },
        { "another array",
          "var a = [1, 2, 3]; for (var i = 0; i < 3; i++) { keep(a[i]); if (i == 0) a = [10, 20, 30]; }",
          "array [int64 1, int64 20, int64 30]" },
        { "callee changes the array",
          "function set0(x, arr) { arr[0] = 100; arr.push(5); return x; } var a = [1];"
          " for (var i = 0; i < 3; i++) { r.push(set0(a[0], a)); }",
          "array [int64 1, int64 100, int64 100]" },
        { "pushed call", "var a = [1, 2.5, 3]; for (var i = 0; i < 3; i++) { r.push(id(a[i])); }",
          "array [int64 1, double 2.5, int64 3]" },
        { "read as a number",
          "var a = [1, 2.5, 3]; var s = 0; for (var i = 0; i < 3; i++) { s = s + id(a[i]); } r = s;", "double 6.5" },
        { "method",
          "var o = {m: function(x, y) { return [x, y]; }}; var a = [1, true];"
          " for (var i = 0; i < 2; i++) { r.push(o.m(a[i], a[1 - i])); }",
          "array [array [int64 1, int 1], array [int 1, int64 1]]" },
    };

    for (const auto& c : cases)
    {
        EvalFixture f;
        // Must run before the row's program and on the same fixture: it declares the helpers and
        // makes r an empty array, into which most rows push without declaring it.
        f.run (prelude);
        EXPECT_EQ (f.run (c.program), c.expected) << c.name;
    }

    // An element that holds an object is handed over counted, and let go after each call.
    EvalFixture f;
    // Besides the root's own reference, the array a holds the object twice, so each pass over a
    // hands over the same object and a single count covers both elements.
    f.run (juce::String (prelude) + " var o = {}; var a = [o, o]; var n = 0;");
    auto* o = f.root->getProperty ("o").getObject();
    ASSERT_NE (o, nullptr);
    // Taken after o and a exist, so the two array elements are part of the baseline and just the
    // references added by the calls show up below.
    const auto countBefore = o->getReferenceCount();
    // The first each only counts its passes and must leave no reference behind. The second pushes
    // both elements into r. The array is then given a second name before r is overwritten with its
    // length; without that step the assignment to r would drop the array, and the two references
    // with it.
    EXPECT_EQ (f.run ("each(a, function(v, i) { n = n + 1; }); each(a, keep); var kept = r; r = kept.length;"),
               "int 2");
    // Exactly two more, one for each element of the kept array. A higher number would mean that an
    // argument of one of the four calls was not let go.
    EXPECT_EQ (o->getReferenceCount(), countBefore + 2);
    // r no longer refers to the array, so kept is its last holder and storing 0 there frees it
    // with both references. The result, n, confirms that the first each ran twice.
    EXPECT_EQ (f.run ("kept = 0; r = n;"), "int64 2");
    // Back at the baseline, which closes the account over all the calls made since it was taken.
    EXPECT_EQ (o->getReferenceCount(), countBefore);
}

// Names are looked up through the chain of callers, so which acc the function cb means depends on
// who called it. The test calls cb by changing routes in turn, because a place remembered from one
// route would be wrong on the next.
TEST (NameLookUps, AMemberOfAnOuterCallsObjectFollowsWhichCallHoldsTheName)
{
    // cb reads and writes acc.t where a caller's scope holds acc, one or two calls out, or
    // where a nearer caller holds it as well (whose acc is then the one meant).
    EvalFixture f;
    // The multiplications by 1 make the member an operand, so it is read as a number and not just
    // passed on. hop puts one more call between the holder of acc and its reader, inner declares
    // an acc nearer than that of shadowed, and replaced swaps the whole object between two reads.
    f.run ("function cb() { return acc.t * 1; } function bump() { acc.t = acc.t + 10; return acc.t * 1; }"
           " function hop(g) { return g(); }"
           " function viaOne() { var acc = {t: 1}; return cb(); }"
           " function viaTwo() { var acc = {t: 2}; return hop(cb); }"
           " function shadowed() { var acc = {t: 3}; return inner(); }"
           " function inner() { var acc = {t: 4}; return cb(); }"
           " function replaced() { var acc = {t: 5}; var a = cb(); acc = {t: 6}; return a * 10 + cb(); }"
           " function bumped() { var acc = {t: 7}; var a = bump(); return [a, hop(bump), acc.t]; }");
    // shadowed gives 4 and not 3, since the acc of inner is nearer to cb. replaced reads 5,
    // changes the object and reads 6, which makes 5 * 10 + 6 = 56; holding on to the first object
    // would give 55. The repeated viaOne and viaTwo must give their first results again.
    EXPECT_EQ (f.run ("var r = [viaOne(), viaTwo(), viaOne(), shadowed(), viaTwo(), replaced(), viaOne()];"),
               "array [int64 1, int64 2, int64 1, int64 4, int64 2, int64 56, int64 1]");
    // Both writes must reach the same object, one from a direct call and one through hop: 7 + 10 =
    // 17, then 27, and the last element reads the 27 back from the scope that owns acc.
    EXPECT_EQ (f.run ("var r = bumped();"), "array [int64 17, int64 27, int64 27]");
}

// The call inside callsG is a single place in the source that must reach three different
// functions, depending on the caller and on what the root holds at that moment.
TEST (NameLookUps, ACalledGlobalFunctionIsTheNearestOneOfItsName)
{
    // g() read as a number finds the root's g where it was found last, unless a caller's scope
    // holds a g of its own (dynamic scoping) or the root's was replaced.
    EvalFixture f;
    // shadow declares its g with var and so hides the root's for the calls it makes, and that ends
    // with shadow itself. replace assigns without var, finds no g among the callers and therefore
    // changes the root's, which lasts.
    f.run ("function g() { return 1; } function callsG() { return g() + 0; }"
           " function shadow() { var g = function() { return 2; }; return callsG(); }"
           " function replace() { g = function() { return 3; }; return callsG(); }");
    // Read in order: 1 from the root, 2 from the caller's own g, 1 again once shadow is over, 3
    // from the replacement, 3 because the replacement stays, and 2 because a caller's own g still
    // comes first.
    EXPECT_EQ (f.run ("var r = [callsG(), shadow(), callsG(), replace(), callsG(), shadow()];"),
               "array [int64 1, int64 2, int64 1, int64 3, int64 3, int64 2]");
}

// The row with swap shows the rule best. h(5) adds 1 at n = 5 and at n = 4; at n = 3 it first
// calls swap, which stores another function under h, then adds 1 and looks up h anew, getting 100.
// That makes 103, while the second h(5) meets the new function at once and gives 100.
TEST (NameLookUps, ARecursionCallsWhatItsNameHoldsWhenCalled)
{
    // A call of the function running innermost takes it and what its body returns from the
    // running frame; a name replaced while the recursion runs, a body that does more than
    // return, a frame entered by a plain call and two functions calling each other are
    // still told apart.
    struct Case
    {
        const char* program;
        const char* expected;
    };

    // The sums with 0 make the outermost call an operand as well, so the same recursion is run
    // both as a plain value and as a number. For two functions calling each other, a(4) adds 1, 2,
    // 1 and 2 before reaching 0, which gives 6. The last row returns a text from the bottom, and
    // adding 0 to it joins them to end0.
    const Case cases[] = {
        { "function f(n) { return n < 1 ? 0 : 1 + f(n - 1); } var r = f(10);", "int64 10" },
        { "function f(n) { return n < 1 ? 0 : 1 + f(n - 1); } var r = 0 + f(10);", "int64 10" },
        { "function f(n) { if (n < 1) return 0; return 2 + f(n - 1); } var r = f(5) + 0;", "int64 10" },
        { "function f(n) { var m = n - 1; return n < 1 ? 0 : 3 + f(m); } var r = f(4) + 0;", "int64 12" },
        { "function a(n) { return n < 1 ? 0 : 1 + b(n - 1); } function b(n) { return n < 1 ? 0 : 2 + a(n - 1); }"
          " var r = a(4) + 0;",
          "int64 6" },
        { "function swap() { h = function(m) { return 100; }; return 0; }"
          " function h(n) { return n < 1 ? 0 : (n == 3 ? swap() : 0) + 1 + h(n - 1); }"
          " var r = [h(5) + 0, h(5) + 0];",
          "array [int64 103, int64 100]" },
        { "function f(n) { return n < 1 ? 'end' : f(n - 1); } var r = f(3) + 0;", "string end0" },
    };

    for (const auto& c : cases)
    {
        EvalFixture f;
        // These rows have no name of their own, so the program text identifies a failing one.
        EXPECT_EQ (f.run (c.program), c.expected) << c.program;
    }
}

// The root changes between the runs in three ways: a property is removed from C++, values are
// assigned by script, and a name is declared again after it was removed. The functions stay the
// same ones throughout, so a place they remembered in the root has to be checked again at each
// read.
TEST (NameLookUps, AGlobalReadWhereItWasFoundLastFollowsTheRootAsItChanges)
{
    EvalFixture f;
    // first is declared ahead of g and pts so that removing it later moves both of them. shadowing
    // has a parameter called g and calls f, which gives f a nearer g than the root's. In sum, p
    // and pts[i][1] read one array by two routes.
    f.run ("var first = 0; var g = 1; var pts = [[1, 2], [3, 4]];"
           " function f() { var s = 0; for (var i = 0; i < 3; i++) { s = s + g; } return s; }"
           " function sum() { var t = 0; for (var i = 0; i < pts.length; i++) { var p = pts[i];"
           " t = t + p[0] * 10 + p[1] + pts[i][1]; } return [t, pts[i], p[2]]; }"
           " function readG() { return g; } function shadowing(g) { return f(); }");
    // f adds 1 three times. sum takes 1 * 10 + 2 + 2 = 14 from the first pair and 3 * 10 + 4 + 4 =
    // 38 from the second, 52 together. After the loop i is 2, one past the end, so pts[i] is void,
    // as is p[2] in an array of two.
    EXPECT_EQ (f.run ("var r = [f(), sum()];"), "array [int64 3, array [int64 52, void, void]]");

    // Names move in the root when one before them goes, and a name that goes reads undefined.
    f.root->removeProperty ("first");
    // Nothing the functions use has changed its value, so the same text is expected although the
    // names now lie one place further forward in the root.
    EXPECT_EQ (f.run ("var r = [f(), sum()];"), "array [int64 3, array [int64 52, void, void]]");
    // With g at 5, f gives 15; under shadowing(7) the parameter is nearer and gives 21; and the
    // following f must be back at 15. sum now has one row, 1 * 10 + 1 + 1 = 12, and as that row
    // has a third element p[2] is 7 instead of void.
    EXPECT_EQ (f.run ("g = 5; pts = [[1, 1, 7]]; var r = [f(), shadowing(7), f(), sum()];"),
               "array [int64 15, int64 21, int64 15, array [int64 12, void, int64 7]]");
    f.root->removeProperty ("g");
    // Reading the removed name is no error and gives undefined. A value of 5 here would mean that
    // readG still used the place where g had been.
    EXPECT_EQ (f.run ("var r = readG();"), "undefined");
    // Declaring g again makes it readable by the functions that existed before: 2 directly, 3 * 2
    // = 6 in the loop, and 3 * 1 = 3 where the parameter of shadowing hides it.
    EXPECT_EQ (f.run ("var g = 2; var r = [readG(), f(), shadowing(1)];"), "array [int64 2, int64 6, int64 3]");
}

// Inline functions are what audio callbacks call: a call allocates nothing, whatever its arity,
// also when it recurses (once a recursion as deep has run).
TEST (InlineCalls, AllocateNothingWhateverTheirParameterCount)
{
    struct Case
    {
        // The counts 8 and 9 are neighbours on purpose, as are the larger ones beyond them: the
        // rule must hold for each arity and not just for short parameter lists.
        int numParameters;
        // Selects the body that calls itself, in which several sets of parameters are alive at the
        // same time.
        bool recursive;
    } cases[] = { { 2, false }, { 8, false }, { 9, false }, { 16, false }, { 9, true }, { 12, true } };

    for (const auto& c : cases)
    {
        juce::StringArray names, arguments;

        for (int i = 0; i < c.numParameters; ++i)
        {
            names.add ("p" + juce::String (i));
            // Parameter number i receives i + 1, so p0 is 1 and the last one equals the parameter
            // count. The sum then depends on each argument arriving.
            arguments.add (juce::String (i + 1));
        }

        // The recursion starts at p0 = 4, passes p0 - 1 first and keeps the other parameters.
        if (c.recursive)
            arguments.set (0, "4");

        // A copy, since names is still needed unchanged for the declaration. The recursive call
        // replaces just the first entry and hands the other parameters on under their own names.
        auto inner = names;
        inner.set (0, "p0 - 1");
        // With nine parameters the recursive body reads: if (p0 <= 1) return p8; return p0 + f(p0
        // - 1, p1, ..., p8). The last parameter comes back from the deepest call, so it must have
        // been passed intact through each level.
        const auto body = c.recursive ? "if (p0 <= 1) return p" + juce::String (c.numParameters - 1) +
                                            "; return p0 + f(" + inner.joinIntoString (", ") + ");"
                                      : "return " + names.joinIntoString (" + ") + ";";
        // r is assigned without var, so the program is a declaration followed by one assignment.
        // That requires an r to exist on the root already.
        const auto program = "inline function f(" + names.joinIntoString (", ") + ") { " + body + " } r = f(" +
                             arguments.joinIntoString (", ") + ");";
        // Adds the generated program to the text of a failure in this pass, as the row itself
        // gives just a number and a flag.
        SCOPED_TRACE (program);

        EvalFixture f;
        // Without this the assignment in the program would be one to an undeclared name, which is
        // an error.
        f.root->setProperty ("r", 0);
        // Parsed once and performed twice. Going through run for the second pass would include
        // parsing and the building of the result text in the count.
        auto tree = f.parseTree (program);
        ASSERT_NE (tree, nullptr);
        const RootObject::Scope scope (nullptr, f.root, f.root.get());
        juce::var result;
        // The first pass is not counted: whatever storage the calls set up on first use, such as
        // that for the depth of the recursion, is made here and is there for the second pass.
        tree->perform (scope, &result);
        // Kept before the second pass stores into the same property, so that both results can be
        // checked at the end.
        const auto first = f.root->getProperty ("r");

        // Placed directly before the counted call, so nothing but that call lies between here and
        // the two checks. Work added in between would be counted with it.
        ScopedAllocationCounter allocations;
        tree->perform (scope, &result);
        EXPECT_EQ (allocations.getCount(), 0);
        // Releases are checked as well as allocations: a call that gives back memory taken earlier
        // would leave the first count at 0 and still go to the allocator.
        EXPECT_EQ (allocations.getFreeCount(), 0);

        // 1 + 2 + ... + n, or 4 + 3 + 2 and then the last parameter, n.
        const auto n = (juce::int64) c.numParameters;
        // For two parameters 2 * 3 / 2 = 3. For nine in a recursion 4 + 3 + 2 are added on the way
        // down and the last call returns 9, so the result is 9 + 9 = 18.
        const auto expected = c.recursive ? 9 + n : n * (n + 1) / 2;
        EXPECT_EQ (describeValue (first), "int64 " + juce::String (expected));
        // Proves that the counted pass did the whole work; a call that ended early would also have
        // allocated nothing.
        EXPECT_EQ (describeValue (f.root->getProperty ("r")), "int64 " + juce::String (expected));
    }
}

// What a native holder keeps of a function's captured values: nothing for a function without a
// capture clause, whatever the holder's list holds; the values for one with captures.
TEST (FunctionCaptures, OnlyAFunctionWithACaptureClauseStoresOrTakesCapturedValues)
{
    struct Case
    {
        const char* program;
        // Tells which of the two behaviours to expect; the checks below are written once and take
        // their expected values from it.
        bool captures;
    } cases[] = { { "var v = 1; var f = function (a) { return a; };", false },
                  { "var v = 1; var f = function [v] (a) { return a + v; };", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.program);
        EvalFixture f;
        ASSERT_EQ (f.run (c.program), "void"); // no r
        // The test needs the function object itself, not the result of calling it, because it
        // stores and reads the captured values directly from C++.
        auto* function = RootObject::FunctionObject::fromVar (f.root->getProperty ("f"));
        ASSERT_NE (function, nullptr);

        // Out: the holder's list is left alone without captures, else it gets {v: 1}.
        juce::NamedValueSet list;
        // An entry the function knows nothing of, put in beforehand to see whether the list is
        // left as it was or replaced.
        list.set ("stranger", 5);
        // With true the values go from the function to the list. With false, further down, they go
        // the other way.
        function->storeCapturedLocals (list, true);
        // Writing out replaces the list and does not add to it: with captures the foreign entry is
        // gone, without them it is still there.
        EXPECT_EQ (list.contains ("stranger"), !c.captures);
        // Reading a name that the list lacks gives a void value, so the same expression serves
        // both rows. The 1 is what v held when the function expression was evaluated.
        EXPECT_EQ (describeValue (list["v"]), c.captures ? "int64 1" : "void");

        // In: a list of another function's values is not taken in without captures.
        juce::NamedValueSet other;
        other.set ("v", 10);
        // A name that the capture clause does not mention, so that the size checked below tells
        // whether the list is taken over as a whole.
        other.set ("w", 3);
        function->storeCapturedLocals (other, false);
        // Both entries are stored, w included, so taking in does not filter by the names in the
        // clause. The function without a clause stays at 0.
        EXPECT_EQ (function->capturedValues.size(), c.captures ? 2 : 0);
        // The call must use the value just taken in: 1 + 10 = 11, where the value captured at
        // first would give 2. The other function returns its argument as before.
        EXPECT_EQ (f.run ("var r = f(1);"), c.captures ? "int64 11" : "int64 1");
    }
}

// The inner call runs the same loop in the source as the outer one, so each call needs a loop
// position and element of its own. The outer loop writes 1 and 2, the inner one 1, 2, 3, and the
// outer goes on with 3, which gives 121233.
TEST (ControlFlowFaults, RecursionDoesNotDisturbAnEnclosingForInLoop)
{
    EvalFixture f;
    EXPECT_EQ (f.run ("var r = \"\"; function visit(depth) { for (x in [1, 2, 3]) { r += x; if (depth > 0 && x == 2) "
                      "visit(depth - 1); } }"
                      "visit(1);"),
               "string 121233");
}

TEST (ControlFlowFaults, ContinueInsideASwitchCaseContinuesTheLoop)
{
    EvalFixture f;
    // For i = 1 and i = 3 the continue must skip the addition behind the switch. For 0, 2 and 4
    // the break leaves just the switch, and 10 is added each time, hence 30. If continue merely
    // ended the switch, the result would be 50.
    EXPECT_EQ (f.run ("var r = 0; for (var i = 0; i < 5; i++) { switch (i) { case 1: case 3: continue; default: break; "
                      "} r += 10; }"),
               "int64 30");
    // The same for a for-in loop and for a continue in the default branch: all three passes skip
    // the addition.
    EXPECT_EQ (f.run ("var r = 0; for (x in [0, 1, 2]) { switch (x) { default: continue; } r += 1; }"), "int64 0");
}

TEST (ControlFlowFaults, DoLoopEndingInContinueStillTestsItsCondition)
{
    EvalFixture f;
    // The body ends with continue on each pass, so the loop can only finish properly if continue
    // leads to the condition. It holds for r = 1 and 2 and fails at 3. The break beyond 100 keeps
    // the test from running forever should the condition be skipped.
    EXPECT_EQ (f.run ("var r = 0; do { r++; if (r > 100) break; continue; } while (r < 3);"), "int64 3");
}

TEST (ControlFlowFaults, CaseLabelsFollowTheCurrentValueOfTheirNames)
{
    EvalFixture f;
    EXPECT_EQ (f.run ("var k = 1; var r = 0; function test(v) { switch (v) { case k: r++; break; } }"
                      "test(1); k = 2; test(2); test(1);"),
               "int64 2");
}

} // namespace
} // namespace vezu::test

namespace vezu::test
{
namespace
{
// A deadline already in the past must end endless loops, endless recursion and deeply nested short
// loops alike. The four nested loops would make 100 * 100 * 100 * 100 passes, a hundred million,
// though none of them alone goes beyond 100, so the check has to count passes across loops.
TEST (ControlFlowDeadline, LoopsAndCallsEndOnceTheEnginesDeadlineHasPassed)
{
    EvalFixture f;
    // Expired once, before the first run, and it must hold for each of the runs that follow on
    // this fixture.
    f.root->expireDeadline();
    EXPECT_TRUE (f.run ("while (true) { }").contains ("Execution timeout"));
    // This recursion would also hit the limit of 1000 nested calls. Looking for the timeout text
    // makes sure that the deadline is noticed within the calls before that limit ends them.
    EXPECT_TRUE (f.run ("function f() { return f(); } f();").contains ("Execution timeout"));

    // Loops too short to reach a periodic check, nested: their passes multiply.
    EXPECT_TRUE (f.run ("for (var a = 0; a < 100; a++) for (var b = 0; b < 100; b++)"
                        " for (var c = 0; c < 100; c++) for (var d = 0; d < 100; d++) { }")
                     .contains ("Execution timeout"));
}
} // namespace
} // namespace vezu::test
