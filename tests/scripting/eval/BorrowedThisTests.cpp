// A plain call of a function whose text never names "this" stores the caller's scope object as
// its "this" without a count, and so does a method call this.m() of a function that names
// "this" only before a member access, for the object its caller's "this" holds. Each case
// reaches or keeps such a value some other way: a callee that reads, replaces or keeps its
// this-object (one or more calls down), an assignment to "this", an inline function naming
// "this" in the caller's scope, an array callback, a scope kept past its call, and a call left
// by an error. Each gives its value, and the root's count is what it was: a borrowed value let
// go with a count it never took would show there.

#include "scripting/eval/EvalTestSupport.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
class BorrowedThis : public ::testing::TestWithParam<NamedProgramCase>
{
};

TEST_P (BorrowedThis, GivesTheValueAndLeavesTheCountsAsTheyWere)
{
    const auto& c = GetParam();
    EvalFixture f;
    const auto countBefore = f.root->getReferenceCount();

    // Twice: the second run reuses the pooled scope objects the first one laid out.
    EXPECT_EQ (f.run (c.program), c.expected) << c.program;
    EXPECT_EQ (f.run (c.program), c.expected) << c.program << " (second run)";

    f.root->removeProperty ("r");
    f.root->removeProperty ("kept");
    EXPECT_EQ (f.root->getReferenceCount(), countBefore) << c.program;
}

const NamedProgramCase borrowedThisCases[] = {
    { "Recursion", "function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); } var r = fib(12);", "int64 144" },
    { "CalleeReadsTheCallersScope",
      "function inner() { return this.x; } function outer() { var x = 7; return inner(); } var r = outer();",
      "int64 7" },
    { "CalleeReadsThroughTwoScopes",
      "var tag = 'root'; function peek() { return this.this.this.tag; } function a() { return peek(); }"
      " function b() { return a(); } var r = b();",
      "string root" },
    { "CalleeReplacesTheCallersThis",
      "function inner() { this.this = 5; return 1; } function outer() { return inner() + 1; } var r = outer();",
      "int64 2" },
    { "CalleeReplacesTheCallersThisInPlace",
      "function inner() { this.this += 1; this['this'] = 2; return 1; } function outer() { return inner() + 1; }"
      " var r = outer();",
      "int64 2" },
    { "CalleeReplacesAThisTwoCallsUp",
      "function inner() { this.this.this = 5; return 1; } function mid() { return inner(); }"
      " function outer() { return mid() + 1; } var r = outer();",
      "int64 2" },
    { "CalleeAssignsItsOwnThis", "function f() { this = 3; return this; } function g() { return f(); } var r = g();",
      "int64 3" },
    { "CalleeKeepsTheCallersScope",
      "var kept; function keep() { kept = this; } function outer() { var y = 4; keep(); return 1; }"
      " outer(); var r = kept.y;",
      "int64 4" },
    { "CalleeKeepsAScopeWhoseThisIsBorrowed",
      "var kept; function keep() { kept = this; } function mid() { var y = 6; keep(); return 0; }"
      " function outer() { return mid(); } outer(); var r = kept.y;",
      "int64 6" },
    { "ThisReadAtTheBottomOfARecursion",
      "function leaf() { return this.n; } function rec(n) { if (n == 0) { return leaf(); } return rec(n - 1) + n; }"
      " var r = rec(5);",
      "int64 15" },
    { "ArrayCallbackAssignsThis",
      "function outer() { var a = [1, 2]; a.forEach(function(v) { this = v; }); return 5; } var r = outer();",
      "int64 5" },
    { "InlineFunctionAssignsThisInTheCallersScope",
      "inline function setThis() { this = 6; } function outer() { setThis(); return 1; } var r = outer();", "int64 1" },
    { "CallbackCalledFromALoop",
      "function forEach(a, f) { for (var i = 0; i < a.length; i++) { f(a[i], i); } }"
      " var acc = {total: 0}; forEach([1, 2, 3], function(v, i) { acc.total = acc.total + v * i; }); var r = "
      "acc.total;",
      "int64 8" },
    { "TheWordInATextCounts",
      "function inner() { return this.q; } function outer() { var q = 'this'; return inner(); } var r = outer();",
      "string this" },
    // Method calls through the caller's own "this": a callee that names "this" only before a
    // member borrows the object.
    { "MethodCalledThroughThis",
      "var o = {v: 2, get: function() { return this.v; }, loop: function(n) { var s = 0;"
      " for (var i = 0; i < n; i++) { s = s + this.get(); } return s; }}; var r = o.loop(3);",
      "int64 6" },
    { "MethodLetsGoTheNameOfItsObject",
      "var o = {v: 4, m: function() { o = 0; return this.v; }, run: function() { return this.m(); }}; var r = o.run();",
      "int64 4" },
    { "MethodReadsThisAsAValue",
      "var o = {v: 3, m: function() { var me = this; return me.v; }, run: function() { return this.m(); }};"
      " var r = o.run();",
      "int64 3" },
    { "MethodHandsItsScopeToACalleeThatKeepsIt",
      "var kept; function grab() { kept = this; } var o = {v: 7, m: function() { grab(); return this.v; },"
      " run: function() { return this.m(); }}; var r = o.run();",
      "int64 7" },
    { "MethodOfACallerWhoseScopeWasKept",
      "var kept; function grab() { kept = this; } var o = {v: 5, m: function() { kept.this = 0; o = 0; return this.v; "
      "},"
      " run: function() { grab(); return this.m(); }}; var r = o.run();",
      "int64 5" },
    { "CallLeftByAnError",
      "function bad(n) { return n.missing(); } function outer() { return bad(1); } var r = 1; outer();",
      "error: Line 1, column 35: function not found: n.missing" },
};

INSTANTIATE_TEST_SUITE_P (Cases, BorrowedThis, ::testing::ValuesIn (borrowedThisCases),
                          [] (const auto& info) { return std::string (info.param.name); });

} // namespace
} // namespace vezu::test
