// Parse trees and parse errors of source snippets, printed in the compact form of
// ScriptTestSupport: (op a b) for operators and calls, {a; b} for blocks, "error: Line L,
// column C: message" for the first error.

#include "support/ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace vezu::test
{

// Checks what a snippet parses to, or its first error, in two ways. ParseCase rows go through the
// one ParseTrees body, which parses the source in a new ScriptFixture and compares the printed
// text. The Parser tests further down mostly call parseTree, so that they can look at things the
// text form leaves out: node fields, shared targets, locations and the tables in f.data() that
// parsing fills. Where they cast a node, the index into the statements follows the order in the
// snippet, so a changed snippet needs changed indexes as well.
struct ParseCase
{
    const char* source;
    // The expected print, or the whole "error: ..." text for a source that is refused. Both
    // members point at string literals here, so the struct owns nothing.
    const char* tree;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of ParseCase. It makes a failing row show its source instead of a dump of the raw bytes.
void PrintTo (const ParseCase& c, std::ostream* os)
{
    *os << c.source;
}

// The empty class ties the parameter type to the suite name. Each INSTANTIATE_TEST_SUITE_P below
// adds its rows under its own prefix, so a failure reads like
// Statements/ParseTrees.MatchTheGrammar/3, counted from 0 within that block.
class ParseTrees : public testing::TestWithParam<ParseCase>
{
};

// Trees and errors need no separate path, since parse returns either of them as text.
TEST_P (ParseTrees, MatchTheGrammar)
{
    // A new fixture for each row keeps declarations apart: a const or reg from one snippet would
    // otherwise be known in the next.
    ScriptFixture f;
    // The source is decoded as UTF-8, but the expected text goes through the plain juce::String
    // constructor, which is meant for ASCII, so trees and messages should stay within ASCII.
    EXPECT_EQ (f.parse (juce::String::fromUTF8 (GetParam().source)), juce::String (GetParam().tree))
        << GetParam().source;
}

// Every operator's level and grouping.
INSTANTIATE_TEST_SUITE_P (
    Precedence, ParseTrees,
    testing::Values (
        ParseCase{ "a || b && c", "{(&& (|| a b) c)}" },
        ParseCase{ "a & b | c ^ d && e || f", "{(|| (&& (^ (| (& a b) c) d) e) f)}" },
        ParseCase{ "a == b < c", "{(< (== a b) c)}" },
        ParseCase{ "a != b === c !== d <= e > f >= g", "{(>= (> (<= (!== (=== (!= a b) c) d) e) f) g)}" },
        ParseCase{ "a + b == c && d", "{(&& (== (+ a b) c) d)}" }, ParseCase{ "1 + 2 * 3", "{(+ 1 (* 2 3))}" },
        ParseCase{ "a - b - c + d", "{(+ (- (- a b) c) d)}" }, ParseCase{ "a / b * c % d", "{(% (* (/ a b) c) d)}" },
        ParseCase{ "1 << 2 + 3", "{(<< 1 (+ 2 3))}" }, ParseCase{ "1 << 2 + 3 == 32", "{(<< 1 (== (+ 2 3) 32))}" },
        ParseCase{ "x = 1 << 2 == 4", "{(= x (<< 1 (== 2 4)))}" }, ParseCase{ "a >> b >>> c", "{(>> a (>>> b c))}" },
        ParseCase{ "a << b ? c : d", "{(<< a (? b c d))}" }, ParseCase{ "a = b = 3", "{(= a (= b 3))}" },
        ParseCase{ "c ? x : d ? y : z", "{(? c x (? d y z))}" },
        ParseCase{ "a || b ? c = 1 : d", "{(? (|| a b) (= c 1) d)}" }, ParseCase{ "-x * y", "{(* (- i0 x) y)}" },
        ParseCase{ "x = !x", "{(= x (== i0 x))}" }, ParseCase{ "- -x", "{(- i0 (- i0 x))}" },
        ParseCase{ "x = !!y", "{(= x (== i0 (== i0 y)))}" },
        ParseCase{ "y = typeof x + 1", "{(= y (+ (call typeof x) 1))}" },
        ParseCase{ "a.b.c(1)[2]", "{([] (call (. (. a b) c) 1) 2)}" }, ParseCase{ "f(1)(2)", "{(call (call f 1) 2)}" },
        ParseCase{ "-a.b", "{(- i0 (. a b))}" }, ParseCase{ "x++", "{(post= (+ x i1))}" },
        ParseCase{ "x--", "{(post= (- x i1))}" }, ParseCase{ "++x", "{(self= (+ x i1))}" },
        ParseCase{ "--x.y", "{(self= (- (. x y) i1))}" }, ParseCase{ "y = ++x * 2", "{(= y (* (self= (+ x i1)) 2))}" },
        ParseCase{ "x += f()", "{(self= (+ x (call f)))}" },
        ParseCase{ "x -= 1; x *= 2; x /= 3; x %= 4",
                   "{(self= (- x 1)); (self= (* x 2)); (self= (/ x 3)); (self= (% x 4))}" },
        ParseCase{ "x <<= 1; x >>= 2; x &= 3; x |= 4; x ^= 5",
                   "{(self= (<< x 1)); (self= (>> x 2)); (self= (& x 3)); (self= (| x 4)); (self= (^ x 5))}" },
        ParseCase{ "x += y += 1", "{(self= (+ x (self= (+ y 1))))}" },
        ParseCase{ "a >>>= b", "error: Line 1, column 6: Found '=' when expecting an expression" },
        ParseCase{ "(a) + b;", "error: Line 1, column 5: Found '+' when expecting ';'" }));

// Positions count from 1, and an unexpected end lies one past the text: "x = " has four
// characters, so eof is in column 5. An error is placed at the token the parser has reached, which
// may lie after the cause: in function[x, 1 + 2] the capture is read whole and column 26 is the
// "]". One trailing comma is accepted in objects, arrays, parameters and plain calls, but an empty
// element as in [1,, 2] is not. A leading zero means octal, so 017 is 1 * 8 + 7 = 15.
INSTANTIATE_TEST_SUITE_P (
    Expressions, ParseTrees,
    testing::Values (
        ParseCase{ "x = true; x = false; x = null; x = undefined",
                   "{(= x i1); (= x i0); (= x void); (= x undefined)}" },
        ParseCase{ "x = 1.5; x = 'a'; x = 017", "{(= x d1.5); (= x \"a\"); (= x 15)}" },
        ParseCase{ "x = (a, b, c)", "{(= x (list a b c))}" }, ParseCase{ "x = (a)", "{(= x a)}" },
        ParseCase{ "x = (a, b", "error: Line 1, column 10: Found eof when expecting ','" },
        ParseCase{ "x = {a: 1, \"b\": 2, }", "{(= x (object a:1 b:2))}" },
        ParseCase{ "x = {a: 1, a: 2}", "{(= x (object a:1 a:2))}" }, ParseCase{ "x = {}.a", "{(= x (. (object) a))}" },
        ParseCase{ "x = {1: 2}", "error: Line 1, column 6: Found literal when expecting identifier" },
        ParseCase{ "x = {if: 2}", "error: Line 1, column 6: Found 'if' when expecting identifier" },
        ParseCase{ "x = {a 1}", "error: Line 1, column 8: Found literal when expecting ':'" },
        ParseCase{ "x = [1, 2, ]", "{(= x (array 1 2))}" }, ParseCase{ "x = []", "{(= x (array))}" },
        ParseCase{ "x = [1,, 2]", "error: Line 1, column 8: Found ',' when expecting an expression" },
        ParseCase{ "f(1, 2, )", "{(call f 1 2)}" },
        ParseCase{ "f(1 2)", "error: Line 1, column 5: Found literal when expecting ','" },
        ParseCase{ "x = isDefined(x.y)", "{(= x (isDefined (. x y)))}" },
        ParseCase{ "x = isDefined(x).z", "error: Line 1, column 17: Found '.' when expecting ';'" },
        ParseCase{ "x = new Foo()", "error: Line 1, column 5: new is not supported anymore" },
        ParseCase{ "x = ", "error: Line 1, column 5: Found eof when expecting an expression" },
        ParseCase{ "x = )", "error: Line 1, column 5: Found ')' when expecting an expression" },
        ParseCase{ "x = a.", "error: Line 1, column 7: Found eof when expecting identifier" },
        ParseCase{ "x = a[1", "error: Line 1, column 8: Found eof when expecting ']'" },
        // functions
        ParseCase{ "var f = function(a, b) { return a; };", "{(var f (function - (a b) {(return a)}))}" },
        ParseCase{ "var f = function(a, ) {};", "{(var f (function - (a) {}))}" },
        ParseCase{ "var f = function(1) {};", "error: Line 1, column 18: Found literal when expecting identifier" },
        ParseCase{ "var g = function h() {};",
                   "error: Line 1, column 18: Inline functions definitions cannot have a name" },
        ParseCase{ "var f = function[x, y](a) { return x + a; };",
                   "{(var f (capturing (function - (a) [x y] {(return (+ x a))})))}" },
        ParseCase{ "var f = function[x, 1 + 2](a) {};",
                   "error: Line 1, column 26: Can't capture anonymous expressions" },
        ParseCase{ "var f = function() {}();", "error: Line 1, column 22: Found '(' when expecting ';'" },
        ParseCase{ "var f = (a, b) => a + b;", "{(var f (= def:unusedArrow (function - (a b) (return (+ a b)))))}" },
        ParseCase{ "var f = a => { return a; };", "{(var f (= def:unusedArrow (function - (a) {(return a)})))}" },
        ParseCase{ "var f = () => 1;", "error: Line 1, column 10: Found ')' when expecting an expression" },
        ParseCase{ "(a, b) => a + b;", "error: Line 1, column 8: Found '=>' when expecting ';'" },
        ParseCase{ "function f(a) { return a; }", "{(= def:f (function f (a) {(return a)}))}" },
        ParseCase{ "function () {}",
                   "error: Line 1, column 15: Functions defined at statement-level must have a name" },
        // Console calls vanish from the tree
        ParseCase{ "Console.print(a); b = 1;", "{undefined; (= b 1)}" },
        ParseCase{ "f(Console.print(a))", "{(call f undefined)}" },
        ParseCase{ "x = Console.print(a)", "{(= x undefined)}" }));

// Parts left out are filled in: an if without else gets nop, a while becomes a for with nop as
// start and step, and a missing for condition becomes true. The start of a for cannot be left out.
// break and continue are complete without their semicolon, which then prints as a nop of its own.
// Labels in a row share one body and print last first, so case 1: case 2: gives [2 1]. A for-in
// name means the iterator inside its loop only; after the loop, x is a plain name again.
INSTANTIATE_TEST_SUITE_P (
    Statements, ParseTrees,
    testing::Values (
        ParseCase{ "x = 1", "{(= x 1)}" },
        ParseCase{ "x = 1 y = 2", "error: Line 1, column 7: Found identifier when expecting ';'" },
        ParseCase{ "x = 1;\n  y = 2 z", "error: Line 2, column 9: Found identifier when expecting ';'" },
        ParseCase{ ";;", "{nop; nop}" }, ParseCase{ "{ x; { y; } }", "{{x; {y}}}" },
        ParseCase{ "{ x;", "error: Line 1, column 5: Found eof when expecting '}'" },
        ParseCase{ "x; } y;", "error: Line 1, column 4: Found '}' when expecting eof" },
        ParseCase{ "!x;", "error: Line 1, column 1: Found '!' when expecting a statement" },
        ParseCase{ "else", "error: Line 1, column 1: Found 'else' when expecting a statement" },
        ParseCase{ "true;", "error: Line 1, column 1: Found 'true' when expecting a statement" },
        ParseCase{ "extern", "error: Line 1, column 1: Found 'extern' when expecting a statement" },
        ParseCase{ "#", "error: Line 1, column 1: Found '#' when expecting a statement" },
        ParseCase{ "[1, 2].x;", "{(. (array 1 2) x)}" }, ParseCase{ "-1;", "{(- i0 1)}" },
        ParseCase{ "'s'.length;", "{(. \"s\" length)}" }, ParseCase{ "if (a) b; else c;", "{(if a b c)}" },
        ParseCase{ "if (a) b;", "{(if a b nop)}" }, ParseCase{ "if (a) if (b) c; else d;", "{(if a (if b c d) nop)}" },
        ParseCase{ "if a", "error: Line 1, column 4: Found identifier when expecting '('" },
        ParseCase{ "while (a) { break; continue; }", "{(for nop a nop {break; nop; continue; nop})}" },
        ParseCase{ "do { x++; } while (x < 3)", "{(do {(post= (+ x i1))} (< x 3))}" },
        ParseCase{ "do x++; while (x < 3)", "error: Line 1, column 4: Found identifier when expecting '{'" },
        ParseCase{ "for (;;) x();", "error: Line 1, column 6: Found ';' when expecting an expression" },
        ParseCase{ "for (i = 0; ; i++) x;", "{(for (= def:i 0) true (post= (+ i i1)) x)}" },
        ParseCase{ "for (i = 0; i < 4; i++) x;", "{(for (= def:i 0) (< i 4) (post= (+ i i1)) x)}" },
        ParseCase{ "for (i = 0; i < 4;) x;", "{(for (= def:i 0) (< i 4) nop x)}" },
        ParseCase{ "function f() { for (i = 0; i < 4; i++) {} }",
                   "{(= def:f (function f () {(for (var i 0) (< i 4) (post= (+ i i1)) {})}))}" },
        ParseCase{ "for (x in list) { x; } x;", "{(for-in list {iterator}); x}" },
        ParseCase{ "for (x in a) for (y in b) { x; y; }", "{(for-in a (for-in b {iterator; iterator}))}" },
        ParseCase{ "for (var x in list) {}", "error: Line 1, column 19: Found ')' when expecting ';'" },
        ParseCase{ "return;", "{(return undefined)}" },
        ParseCase{ "function f() { return x }", "{(= def:f (function f () {(return x)}))}" },
        ParseCase{ "switch (v) { case 1: case 2: { f(); } default: g(); }",
                   "{(switch v (case [2 1] {(call f)}) (default [] {(call g)}))}" },
        ParseCase{ "switch (v) { default: case 1: x; }", "{(switch v (case [1] {x}))}" },
        ParseCase{ "switch (v) { case 1: {} case 2: }", "{(switch v (case [1] {}))}" },
        ParseCase{ "switch (v) { case 1: x; y; default: z; default: w; }",
                   "{(switch v (case [1] {x; y}) (default [] {w}))}" },
        ParseCase{ "switch (v) { case 1 x; }", "error: Line 1, column 21: Found identifier when expecting ':'" },
        ParseCase{ "switch (v) { x; }", "error: Line 1, column 14: Found identifier when expecting '}'" }));

// Statements that start with a dot are kept apart from the ordinary ones and print before the "|".
// They must open their block, which is checked once the statement has been read: in "{ x = 1;
// .lock(0); }" column 20 is the closing brace, not the dot. The .print, .trace and .dump family
// leaves nothing in a block's tree, though its syntax is still checked, as the empty .dump()
// shows. In a switch case, .print leaves a .debug-only entry.
INSTANTIATE_TEST_SUITE_P (
    ScopedStatements, ParseTrees,
    testing::Values (
        ParseCase{ "{ .print(\"a\"); x = 1; }", "{{(= x 1)}}" },
        ParseCase{ "{ x = 1; .lock(0); }",
                   "error: Line 1, column 20: Scoped block statements must be added at the scope start." },
        ParseCase{ "x; .trace(\"t\");",
                   "error: Line 1, column 16: Scoped block statements must be added at the scope start." },
        ParseCase{ ".if(a > 1): set(obj, 2);", "{.if((> a 1)):set(obj 2) | }" },
        ParseCase{ ".set(a, 1); .call(f, 1, 2); .defer(\"k\"); .bypass(b, 1); .profile(\"p\"); .lock(4); x;",
                   "{.set(a 1) .call(f 1 2) .defer(\"k\") .bypass(b 1) .profile .lock(4) | x}" },
        ParseCase{ ".call(f); .call(g, ); .call(h, 1 2)", "{.call(f) .call(g) .call(h 1 2) | }" },
        ParseCase{ ".trace(\"t\"); .count(\"c\"); .sample(x); .before(a, b); .after(a, b); .dump(a, b); .print(1); x;",
                   "{x}" },
        ParseCase{ ".noop(1, 2)); x;", "{x}" },
        ParseCase{ ".dump();", "error: Line 1, column 8: expected expressions" },
        ParseCase{ ".foo(1)", "error: Line 1, column 5: unknown scope statement type foo" },
        ParseCase{ ".set(a);", "error: Line 1, column 7: Found ')' when expecting ','" },
        ParseCase{ ".defer(x);", "error: Line 1, column 8: Found identifier when expecting literal" },
        ParseCase{ "switch (v) { case 1: .print(\"x\"); y; }", "{(switch v (case [1] {.debug-only; y}))}" }));

// A pass over the declarations comes before the main parse, so "k; const k = 2;" already binds the
// first k. It also decides which line is blamed: in "reg r; const var r = 1;" the const is known
// first, and the error is at the reg, in column 6. In a list, just the first name gets the
// keyword's kind: "reg a = 1, b = 2" makes b a var. Inline calls read all their arguments before
// counting them, so f(1) for two parameters fails at the ")" in column 46. Namespace members are
// looked up first, then outer names.
INSTANTIATE_TEST_SUITE_P (
    Declarations, ParseTrees,
    testing::Values (
        ParseCase{ "var a = 1, b;", "{{(var a 1); (var b undefined)}}" },
        ParseCase{ "var a", "error: Line 1, column 6: Found eof when expecting ';'" },
        ParseCase{ "const var c = 1, d = 2;", "{{(const c 1); (var d 2)}}" },
        ParseCase{ "const var x = 1 const var y = 2", "{(const x 1); (const y 2)}" },
        ParseCase{ "const k = 2; k;", "{(const k 2); nop; const:k}" },
        ParseCase{ "k; const k = 2;", "{const:k; (const k 2); nop}" },
        ParseCase{ "function f() { const var k = 2; }",
                   "error: Line 1, column 26: Can't declare const var statement inside function body" },
        ParseCase{ "var g; global g;", "{(var g undefined); (global g undefined)}" },
        ParseCase{ "global g = 1; g = 2;", "{(global g 1); (= global:g 2)}" },
        ParseCase{ "reg r; var r;", "error: Line 1, column 13: Identifier r is already defined as register variable" },
        ParseCase{ "const var c = 1; var c;",
                   "error: Line 1, column 23: Identifier c is already defined as const variable" },
        ParseCase{ "global g; var g;", "error: Line 1, column 16: Identifier g is already defined as global variable" },
        ParseCase{ "global g; const var g = 1;",
                   "error: Line 1, column 26: Identifier g is already defined as global variable" },
        ParseCase{ "global g; reg g;", "error: Line 1, column 16: Identifier g is already defined as global variable" },
        ParseCase{ "reg r; const var r = 1;",
                   "error: Line 1, column 6: Identifier r is already defined as const variable" },
        ParseCase{ "var v; var v;", "{(var v undefined); (var v undefined)}" },
        ParseCase{ "reg a = 1, b = 2; a = b;", "{{(reg a 1); (var b 2)}; (= reg:a@0 b)}" },
        ParseCase{ "reg : int r = 1; r;", "{(reg r 1); reg:r@0}" },
        ParseCase{ "reg x; reg x;", "error: Line 1, column 12: x: error at definition" },
        ParseCase{ "namespace N { reg x; reg x; }", "error: Line 1, column 26: N.x: error at definition" },
        ParseCase{ "local t = 1;",
                   "error: Line 1, column 9: Cannot define local variables outside of inline functions or callbacks." },
        ParseCase{ "function onNoteOn(x) {}", "error: Line 1, column 19: Found identifier when expecting ')'" },
        ParseCase{ "function onControl(a) {}", "error: Line 1, column 21: Found ')' when expecting ','" },
        ParseCase{ "function onControl(a, b, c) {}", "error: Line 1, column 24: Found ',' when expecting ')'" },
        ParseCase{ "function onControl(a, 1) {}", "error: Line 1, column 23: Found literal when expecting identifier" },
        ParseCase{ "function onNoteOn() { x; }", "{nop}" },
        // inline functions
        ParseCase{ "inline function f(a, b) { return a + b; } f(1, 2); var h = f;",
                   "{nop; (inline f 1 2); (var h inline-object:f)}" },
        ParseCase{ "inline function f(a, b) { return a + b; } f(1);",
                   "error: Line 1, column 46: Inline function call f: parameter amount mismatch: 1 (Expected: 2)" },
        ParseCase{ "inline function f(a, b) { return a + b; } f(1, 2, 3);",
                   "error: Line 1, column 52: Inline function call f: parameter amount mismatch: 3 (Expected: 2)" },
        ParseCase{ "inline function f() {}; f();", "{nop; (inline f)}" },
        ParseCase{ "inline function f(a) { return a; } f(1,);",
                   "error: Line 1, column 40: Found ')' when expecting an expression" },
        ParseCase{ "inline function f() { inline function g() {} }",
                   "error: Line 1, column 30: No nested inline functions allowed." },
        ParseCase{ "inline function f(a) { var x = 1; }",
                   "error: Line 1, column 28: Can't declare var statement in inline function" },
        ParseCase{ "inline function f(a) { for (var i = 0; i < 1; i++) {} }",
                   "error: Line 1, column 29: Can't use var initialiser inside inline function" },
        ParseCase{ "inline function f(a) { local g = function() { return a; }; }",
                   "error: Line 1, column 54: Can't reference inline function parameters in nested function body" },
        ParseCase{ "inline function f(a) { local l = 1; local g = function() { return l; }; }",
                   "error: Line 1, column 67: Can't reference local variables in nested function body" },
        ParseCase{ "inline function f(a b) {}", "error: Line 1, column 21: Found identifier when expecting ','" },
        // namespaces
        ParseCase{ "namespace A { const var x = 1; } x; A.x;", "{{(const A.x 1); nop}; x; const:A.x}" },
        ParseCase{ "namespace N { const var c = 1; N.c; c; } root.c;",
                   "{{(const N.c 1); nop; const:N.c; const:N.c}; c}" },
        ParseCase{ "const var c = 1; namespace N { c; } root.c;", "{(const c 1); nop; {const:c}; const:c}" },
        ParseCase{ "namespace N { inline function f() {} f(); } N.f();", "{{nop; (inline f)}; (inline f)}" },
        ParseCase{ "namespace N { reg r; r; } r; N.r;", "{{(reg r undefined); reg:r@0}; r; reg:r@0}" },
        ParseCase{ "namespace N { var v; } v;", "{{(var v undefined)}; v}" },
        ParseCase{ "namespace Engine { }", "error: Line 1, column 18: Illegal namespace ID" },
        ParseCase{ "namespace A { namespace B {} }", "error: Line 1, column 25: Nested namespaces are not allowed" },
        ParseCase{ "namespace A { const var x = 1; } namespace A { const var y = x; } A.y;",
                   "{{(const A.x 1); nop}; {(const A.y const:A.x); nop}; const:A.y}" },
        ParseCase{ "namespace N { include(\"x.js\"); }",
                   "error: Line 1, column 22: Including files inside namespaces is not supported" },
        ParseCase{ "namespace N { x", "error: Line 1, column 16: Found eof when expecting '}'" }));

// Argument counts are checked while parsing, at two different moments. Too few is noticed at the
// closing bracket, so Math.max(1) fails in column 11; too many is noticed where the extra argument
// starts, so Math.max(1, 2, 3) fails in column 16, at the 3. A trailing comma adds no argument. A
// constant is replaced by its value, hence i7 for Math.NUM, and a method named without a call
// gives a function value. The class name alone is no expression: a '.' must follow.
INSTANTIATE_TEST_SUITE_P (
    ApiReferences, ParseTrees,
    testing::Values (
        ParseCase{ "x = Math.NUM", "{(= x apiconst:i7)}" },
        ParseCase{ "x = Math.abs(1); Engine.random()", "{(= x (api Math.abs 1)); (api Engine.random)}" },
        ParseCase{ "Math.max(1, 2, )", "{(api Math.max 1 2)}" }, ParseCase{ "Math.twice(1)", "{(api Math.twice 1)}" },
        ParseCase{ "f = Math.abs;", "{(= f native-function)}" },
        ParseCase{ "Math.max(1)",
                   "error: Line 1, column 11: Call to Math.max(): argument number mismatch : 1 (Expected : 2)" },
        ParseCase{ "Math.max()",
                   "error: Line 1, column 10: Call to Math.max(): argument number mismatch : 0 (Expected : 2)" },
        ParseCase{ "Math.max(1, 2, 3)",
                   "error: Line 1, column 16: Too many arguments in API call Math.max(). Expected: 2" },
        ParseCase{ "Math.twice(1, 2)",
                   "error: Line 1, column 15: Too many arguments in API call Math.twice(). Expected: 1" },
        ParseCase{ "Math.max(1,, 2)", "error: Line 1, column 12: Found ',' when expecting an expression" },
        ParseCase{ "Math.nope(1)", "error: Line 1, column 10: Function / constant not found: Math.nope" },
        ParseCase{ "Math + 1", "error: Line 1, column 6: Found '+' when expecting '.'" },
        ParseCase{ "Math.", "error: Line 1, column 6: Found eof when expecting identifier" },
        ParseCase{ "Math.abs(1).x", "{(. (api Math.abs 1) x)}" }));

// JavaScript that the language leaves out is a wrong token like any other; the words are ordinary
// names.
INSTANTIATE_TEST_SUITE_P (
    LeftOutJavaScript, ParseTrees,
    testing::Values (ParseCase{ "try { f(); } catch (e) {}", "error: Line 1, column 5: Found '{' when expecting ';'" },
                     ParseCase{ "let x = 1;", "error: Line 1, column 5: Found identifier when expecting ';'" },
                     ParseCase{ "delete o.a;", "error: Line 1, column 8: Found identifier when expecting ';'" },
                     ParseCase{ "x = 2 ** 3;", "error: Line 1, column 8: Found '*' when expecting an expression" },
                     ParseCase{ "x **= 3;", "error: Line 1, column 4: Found '*=' when expecting an expression" },
                     ParseCase{ "x = `a${b}`;", "error: Line 1, column 5: Unexpected character '`' in source" },
                     ParseCase{ "let = try;", "{(= let try)}" }, ParseCase{ "delete(1);", "{(call delete 1)}" }));

// A callback leaves just nop in the tree because its body is kept with the callback in f.data().
// Locals are accepted in such a body, while the same "local t = 1;" at the top level is refused in
// the Declarations rows.
INSTANTIATE_TEST_SUITE_P (Callbacks, ParseTrees,
                          testing::Values (ParseCase{ "function onControl(c, v) { local t; v; }", "{nop}" },
                                           ParseCase{ "function onNoteOn() { local t = 1, u; }", "{nop}" }));

//==============================================================================
TEST (Parser, NamesInsideBodiesBindToTheirStorage)
{
    ScriptFixture f;
    // The tree itself is not kept, as it would print nop for both definitions; the bodies are
    // reached through f.data() below.
    ASSERT_NE (
        f.parseTree ("function onControl(c, v) { local t = 1; v; c; t; w; }\n"
                     "inline function g(a, b) { local l = a; local h = function[a]() { return a; }; return l + b; }"),
        nullptr);

    auto* onControl = f.data().findCallback ("onControl");
    // Callback parameters print without a name, so this text cannot tell v from c. The undeclared
    // w stays a plain name to be looked up later.
    EXPECT_EQ (printTree (onControl->getBody()), "{(cblocal t 1); cbparam; cbparam; cblocal:t; w}");
    EXPECT_TRUE (onControl->hasCode);
    EXPECT_EQ (onControl->parameters[0].toString(), "c");
    EXPECT_EQ (onControl->parameters[1].toString(), "v");

    auto* g = f.data().getInlineFunction ("g");
    ASSERT_NE (g, nullptr);
    // The capture list is resolved in the inline function, where a is a parameter, but inside the
    // nested body a is a plain name that the capture supplies. Without [a] the parse fails, as the
    // Declarations rows show for nested functions.
    EXPECT_EQ (printTree (g->body.get()), "{(local l param:a); (local h (capturing (function - () [param:a] {(return "
                                          "a)}))); (return (+ local:l param:b))}");
    // The definition text has the name and parameters but neither the keywords nor the body.
    EXPECT_EQ (g->functionDef, "g(a, b)");
}

// The same header without a keyword gives def:i at the top level and var i in an ordinary
// function. Here it has to be a local, since var is refused in inline functions, and the condition
// and step must bind to that local too.
TEST (Parser, ForHeadersInsideInlineFunctionsDeclareLocals)
{
    ScriptFixture f;
    ASSERT_NE (f.parseTree ("inline function g() { for (i = 0; i < 4; i++) {} }"), nullptr);
    EXPECT_EQ (printTree (f.data().getInlineFunction ("g")->body.get()),
               "{(for (local i 0) (< local:i 4) (post= (+ local:i i1)) {})}");
}

// hasCode depends on real statements, so text between the braces is not enough to set it. The test
// above covers the opposite case with onControl.
TEST (Parser, CallbacksWithOnlyCommentsHaveNoCode)
{
    ScriptFixture f;
    ASSERT_NE (f.parseTree ("function onNoteOn() { /* nothing */ }"), nullptr);
    EXPECT_FALSE (f.data().findCallback ("onNoteOn")->hasCode);
}

TEST (Parser, CompoundAssignmentsShareTheirTargetWithTheOperator)
{
    ScriptFixture f;
    auto tree = f.parseTree ("x += 1; y++;");
    ASSERT_NE (tree, nullptr);

    auto* self = dynamic_cast<RootObject::SelfAssignment*> (tree->statements[0]);
    auto* post = dynamic_cast<RootObject::PostAssignment*> (tree->statements[1]);
    ASSERT_TRUE (self != nullptr && post != nullptr);
    // These compare addresses, not contents. The target has to be the very node that is the
    // operator's left operand; a second node for x would print the same and still fail here.
    EXPECT_EQ (self->target, dynamic_cast<RootObject::BinaryOperatorBase*> (self->newValue.get())->lhs.get());
    EXPECT_EQ (post->target, dynamic_cast<RootObject::BinaryOperatorBase*> (post->newValue.get())->lhs.get());
}

TEST (Parser, DeclarationsRegisterConstantsGlobalsAndComments)
{
    ScriptFixture f;
    ASSERT_NE (f.parseTree ("/** the constant */ const var c = 1;\n"
                            "/** the register */ reg r;\n"
                            "global g;\n"
                            "/** plain */ /* cleared */ const var d = 2;"),
               nullptr);

    auto& d = f.data();
    // Parsing declares the constant but runs nothing, so the table holds a marker text and not the
    // 1 from the source.
    EXPECT_EQ (d.constObjects["c"].toString(), "uninitialised");
    EXPECT_EQ (d.comments["c"].toString(), "the constant");
    EXPECT_EQ (d.comments["r"].toString(), "the register");
    // The ordinary comment between the doc comment and the declaration clears the doc text, so d
    // gets an empty one.
    EXPECT_EQ (d.comments["d"].toString(), "");
    EXPECT_TRUE (d.globals->hasProperty ("g"));
    // Checked together with the line above: the property must exist and hold undefined, which in
    // JUCE is a different value from the void var that a missing property gives.
    EXPECT_TRUE (d.globals->getProperty ("g").isUndefined());
    EXPECT_EQ (d.registers.getRegisterIndex ("r"), 0);
    EXPECT_EQ (d.registerLocations.size(), 1);
}

TEST (Parser, ThirtyTwoRegistersFitAndTheThirtyThirdIsRefused)
{
    juce::String code;

    for (int i = 0; i < 32; ++i)
        code << "reg r" << i << ";\n";

    ScriptFixture ok;
    // The table is exactly full here and that must not be an error yet.
    EXPECT_FALSE (ok.parse (code).startsWith ("error"));

    ScriptFixture full;
    // The refused name is r32 because numbering starts at 0, which makes it the 33rd register.
    EXPECT_EQ (full.parse (code + "reg r32;"), "error: Line 33, column 5: r32: error at definition");

    // A name already in a full table is a duplicate, not one too many.
    ScriptFixture again;
    EXPECT_EQ (again.parse (code + "reg r5;"), "error: Line 33, column 5: r5: error at definition");
}

TEST (Parser, FunctionObjectsKeepTheirSourceNameAndComment)
{
    ScriptFixture f;
    auto tree = f.parseTree ("/** doc */ function f(a, b) { return a; } x = 1;");
    ASSERT_NE (tree, nullptr);

    auto* assignment = dynamic_cast<RootObject::Assignment*> (tree->statements[0]);
    // A function statement is parsed as an assignment to its name, and the function object sits in
    // the var of a literal value. That is why three casts are needed to reach it.
    auto* literal = dynamic_cast<RootObject::LiteralValue*> (assignment->newValue.get());
    auto* fn = dynamic_cast<RootObject::FunctionObject*> (literal->value.getObject());
    ASSERT_NE (fn, nullptr);
    // The text starts at the name, without the keyword, and runs up to the next token, so the
    // space before x belongs to it.
    EXPECT_EQ (fn->functionCode, "f(a, b) { return a; } ");
    EXPECT_EQ (fn->signature, "f(a, b)");
    EXPECT_EQ (fn->commentDoc, "doc");
    EXPECT_EQ (fn->locationFile, "f");
    EXPECT_EQ (fn->charOffset, 21); // the "(" after the name
}

TEST (Parser, LockStatementsFixTheirKindWhenParsed)
{
    ScriptFixture f;
    auto tree = f.parseTree (".lock(3); .lock(\"2\"); x;");
    ASSERT_NE (tree, nullptr);
    // Locks go into a list of their own, so x is not counted here and the indexes below start at
    // the first lock.
    ASSERT_EQ (tree->scopedStatements.size(), 2);
    EXPECT_EQ (dynamic_cast<RootObject::ScopedLocker*> (tree->scopedStatements[0])->lockType, 3);
    // The kind may be given as a number or as a string; the string "2" has become the integer 2 by
    // the end of the parse.
    EXPECT_EQ (dynamic_cast<RootObject::ScopedLocker*> (tree->scopedStatements[1])->lockType, 2);
}

TEST (Parser, ApiConstantsAreFrozenAtParseTime)
{
    ScriptFixture f;
    auto tree = f.parseTree ("x = Math.NUM;");
    ASSERT_NE (tree, nullptr);
    f.data().getApiClass ("Math")->addConstant ("LATE", 1); // a later change is not seen by the tree
    auto* assignment = dynamic_cast<RootObject::Assignment*> (tree->statements[0]);
    auto* constant = dynamic_cast<RootObject::ApiConstant*> (assignment->newValue.get());
    ASSERT_NE (constant, nullptr);
    // All three scope members are null, which works because the constant returns its stored value
    // without looking at the scope.
    EXPECT_EQ ((int) constant->getResult ({ nullptr, nullptr, nullptr }), 7);
}

TEST (Parser, NodesPointAtTheirFirstToken)
{
    ScriptFixture f;
    // The four statements start at different indents, and the last one follows a tab. Its for has
    // an empty step, which the grammar accepts.
    auto tree = f.parseTree ("x = 1;\n  if (a) y;\nvar v = 2;\n\tfor (i = 0;x;) {}");
    ASSERT_NE (tree, nullptr);

    // Joins line and column into one text, so that a failure shows both at once.
    auto lineAndColumn = [] (RootObject::Statement* s)
    {
        const auto lc = s->location.getLineAndColumn();
        return juce::String (lc.line) + ":" + juce::String (lc.column);
    };

    EXPECT_EQ (lineAndColumn (tree.get()), "1:1");
    EXPECT_EQ (lineAndColumn (tree->statements[1]), "2:3");
    // A var declaration points at the declared name and not at the keyword: in "var v = 2;" the v
    // is in column 5.
    EXPECT_EQ (lineAndColumn (tree->statements[2]), "3:5");
    // The tab counts as one column, so the for after it is in column 2.
    EXPECT_EQ (lineAndColumn (tree->statements[3]), "4:2");
    // The outer block ends right behind the last byte of the source, so its end position equals
    // the length in bytes.
    EXPECT_EQ (tree->endLocation.position, tree->endLocation.program.getNumBytesAsUTF8());
}

} // namespace vezu::test
