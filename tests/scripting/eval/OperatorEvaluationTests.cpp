// The value and kind every operator gives for each kind of operand.

#include "scripting/eval/EvalTestSupport.h"

#include <gtest/gtest.h>

namespace vezu::test
{

namespace
{
struct ExpressionCase
{
    const char* expression;
    const char* expected;
};

class OperatorValues : public ::testing::TestWithParam<ExpressionCase>
{
};

TEST_P (OperatorValues, GiveTheLanguagesKindsAndValues)
{
    EvalFixture f;
    const auto& c = GetParam();
    EXPECT_EQ (f.run (juce::String ("var r = ") + c.expression + ";"), c.expected) << c.expression;
}

const ExpressionCase operatorCases[] = {
    // Integer arithmetic stays 64-bit; doubles win; division is always a double.
    { "1 + 2", "int64 3" },
    { "9223372036854775807 + 1", "int64 -9223372036854775808" },
    { "1.5 + 2", "double 3.5" },
    { "1 + true", "int64 2" },
    { "undefined + 1", "int64 1" },
    { "7 - 10", "int64 -3" },
    { "6 * 7", "int64 42" },
    { "7 / 2", "double 3.5" },
    { "8 / 2", "double 4" },
    { "7 / 0", "double inf" },
    { "-7 / 0", "double inf" },
    { "0 / 0", "double inf" },
    { "-7.5 / 0.0", "double inf" },
    // Remainder: integers keep 64 bits; a double operand rounds both to 32-bit ints.
    { "-7 % 3", "int64 -1" },
    { "7 % 0", "double inf" },
    { "7 % -1", "int64 0" },
    { "7.0 % 0.4", "double inf" },
    { "5.5 % 2", "int 0" },
    { "2.5 % 2", "int 0" },
    { "7.5 % 3", "int 2" },
    // Bitwise operators and shifts.
    { "6 & 3", "int64 2" },
    { "6 | 3", "int64 7" },
    { "6 ^ 3", "int64 5" },
    { "1.0 & 1", "void" },
    { "1 << 33", "int 2" },
    { "-8 >> 1", "int -4" },
    { "-8 >>> 1", "int 2147483644" },
    { "-1 >>> 0", "int -1" },
    { "1.5 << 1", "void" },
    // Strings: concatenation and code-point order; numbers meet strings as strings.
    { "\"a\" + 1", "string a1" },
    { "1 + \"a\"", "string 1a" },
    { "\"abc\" < \"abd\"", "bool true" },
    { "\"10\" < \"9\"", "bool true" },
    { "\"5\" == 5", "bool true" },
    { "\"a\" - 1", "void" },
    // A text literal is read where the literal keeps it, on either side, with every kind.
    { "\"a\" + \"b\"", "string ab" },
    { "\"\" + \"\"", "string " },
    { "\"a\" + 2.5", "string a2.5" },
    { "0.25 + \" dB\"", "string 0.25 dB" },
    { "\"a\" + true", "string a1" },
    { "\"a\" + undefined", "string aundefined" },
    { "\"a\" + [1, 2]", "string a[Array]" },
    { "[1] + \"a\"", "void" },
    { "\"a\" + (\"b\" + \"c\")", "string abc" },
    { "true + \" dB\"", "string 1 dB" },
    { "undefined + \"a\"", "string undefineda" },
    // Comparisons and equality.
    { "2 < 3", "bool true" },
    { "3 <= 3", "bool true" },
    { "2.5 > 3", "bool false" },
    { "3 >= 2.5", "bool true" },
    { "1 == 1.0", "bool true" },
    { "1 != 2", "bool true" },
    { "0 / 0 == 1 / 0", "bool true" },
    // Strict equality tells integer widths and kinds apart.
    { "1 === 1", "bool true" },
    { "2 === 1 + 1", "bool true" },
    { "(1 << 1) === 2", "bool false" },
    { "(1 << 1) == 2", "bool true" },
    { "1 === 1.0", "bool false" },
    { "undefined === undefined", "bool true" },
    { "1 !== \"1\"", "bool true" },
    // Logical operators give bools; the conditional gives the branch's value.
    { "0 || 5", "bool true" },
    { "1 && 0", "bool false" },
    { "true ? 4 : 5", "int64 4" },
    { "0 ? 4 : \"no\"", "string no" },
    // Arrays and objects on the left of arithmetic give void; on the right they join as text.
    { "[1] - 1", "void" },
    { "{} * 2", "void" },
    { "1 - [1]", "void" },
    // Literals.
    { "[]", "array []" },
    { "[1, \"x\", [2]]", "array [int64 1, string x, array [int64 2]]" },
    { "{\"a\": 1, \"a\": 2}.a", "int64 2" },
    { "isDefined(undefined)", "bool false" },
    { "isDefined(0)", "bool true" },
    { "isDefined(\"\")", "bool true" },
};

INSTANTIATE_TEST_SUITE_P (Evaluation, OperatorValues, ::testing::ValuesIn (operatorCases));

TEST (OperatorEvaluation, ShortCircuitOperatorsSkipTheRightOperand)
{
    EvalFixture f;
    EXPECT_EQ (f.run ("var n = 0; function bump() { n = n + 1; return true; }"
                      "var a = false && bump(); var b = true || bump(); var r = n;"),
               "int64 0");
    EXPECT_EQ (f.run ("var n = 0; function bump() { n = n + 1; return true; } var a = true && bump(); var r = n;"),
               "int64 1");
}

} // namespace
} // namespace vezu::test

namespace vezu::test
{
namespace
{
// Arithmetic over member and element reads inside a function, where the operands are read where
// they were found on the pass before: a pass whose operand changed kind, object or layout
// must give what the operator gives for the new operand.
const ExpressionCase storedOperandCases[] = {
    { "function f(o, a) { var t = 0; for (var i = 0; i < 3; i++) { t = o.x + a[i]; } return t; } var r = f({x: 1}, [1, "
      "2, 3]);",
      "int64 4" },
    { "function f() { var o = {x: 1}; var s = ''; for (var i = 0; i < 3; i++) { s = s + (o.x + 1) + ','; o.x = 'a'; }"
      " return s; } var r = f();",
      "string 2,a1,a1," },
    { "function f(v) { var s = ''; for (var i = 0; i < 3; i++) {"
      " var t = v + ' dB'; s = s + t + (',' + i); v = i * 0.5; } return s + ' dB'; } var r = f('x');",
      "string x dB,00.0 dB,10.5 dB,2 dB" },
    { "function f(o) { var s = ''; for (var i = 0; i < 3; i++) {"
      " s = s + ('<' + o); o = i < 1 ? [i] : 'b'; } return s; } var r = f(2);",
      "string <2<[Array]<b" },
    { "function f() { var a = [5]; var t = 0; for (var i = 0; i < 2; i++) { t = t + (a[i] + 1); } return t; } var r = "
      "f();",
      "int64 7" },
    { "function f() { var o = {x: 2}; var t = 0; for (var i = 0; i < 2; i++) { t = t + o.x * 10; o = {y: 1, x: 3}; }"
      " return t; } var r = f();",
      "int64 50" },
    { "function f() { var o = {x: 1}; var t = 0; for (var i = 0; i < 2; i++) { t = o.x * 2; o = [4]; } return t; } var "
      "r = f();",
      "int64 0" },
    { "function f() { var o = {x: 1, y: 0}; var t = 0; for (var i = 0; i < 2; i++) { t = o.x % o.y; } return t; } var "
      "r = f();",
      "double inf" },
    { "function f() { var o = {x: 1}; var t = 0; for (var i = 0; i < 2; i++) { t = o.x - a[0]; o.x = 0.5; } return t; }"
      " var a = [2]; var r = f();",
      "double -1.5" },
};

class StoredOperands : public ::testing::TestWithParam<ExpressionCase>
{
};

TEST_P (StoredOperands, GiveWhatTheOperatorGivesForTheCurrentOperand)
{
    EvalFixture f;
    const auto& c = GetParam();
    EXPECT_EQ (f.run (c.expression), c.expected) << c.expression;
}

INSTANTIATE_TEST_SUITE_P (Evaluation, StoredOperands, ::testing::ValuesIn (storedOperandCases));
} // namespace
} // namespace vezu::test

namespace vezu::test
{
namespace
{
struct NestedTreeCase
{
    const char* arguments; // a, b, c of f
    const char* change;    // run before the last pass, changing what a name holds
    const char* expression;
    const char* expected;   // the first pass, then the last
    const char* asArgument; // id(expression) - 0, the first pass, then the last
};

// A tree of operators over names and number literals is read without the general path once its
// names were found (the first pass takes the general path): each pass must give what the
// general path gives, for every kind the names hold, and for a kind that changed between passes.
class NestedNumberTrees : public ::testing::TestWithParam<NestedTreeCase>
{
};

TEST_P (NestedNumberTrees, GiveWhatTheGeneralPathGives)
{
    const auto& c = GetParam();

    // Read as an argument, as the value of an assignment to a name and to a member, and as a
    // condition, which must agree with the value's truth.
    for (const auto* use : { "out.push(#);", "t = #; out.push(t);", "o.x = #; out.push(o.x);",
                             "t = #; if (#) { if (!t) { t = 'cond'; } } else if (t) { t = 'cond'; } out.push(t);" })
    {
        EvalFixture f;
        const auto program = juce::String ("function f(a, b, c) { var out = []; var t = 0; var o = {x: 0};") +
                             " for (var k = 0; k < 3; k++) { if (k == 2) { " + c.change + " } " +
                             juce::String (use).replace ("#", c.expression) +
                             " } return [out[0], out[2]]; } var r = f(" + c.arguments + ");";
        EXPECT_EQ (f.run (program), c.expected) << program;
    }
}

const NestedTreeCase nestedTreeCases[] = {
    { "10, 3, 0", "", "a + b * 2 - (a % 7)", "array [int64 13, int64 13]", "array [int64 13, int64 13]" },
    { "10, 3, 0", "", "(a + b) * (a - b) - c", "array [int64 91, int64 91]", "array [int64 91, int64 91]" },
    { "4611686018427387904, 2, 1", "", "a * b + c", "array [int64 -9223372036854775807, int64 -9223372036854775807]",
      "array [int64 -9223372036854775807, int64 -9223372036854775807]" },
    { "1.5, 1, 0", "", "a * 2 + b", "array [double 4, double 4]", "array [double 4, double 4]" },
    { "10, 3, 0", "a = 0.5;", "a * 2 + b", "array [int64 23, double 4]", "array [int64 23, double 4]" },
    { "7, 0, 1", "", "a % b + c", "array [double inf, double inf]", "array [double inf, double inf]" },
    { "-7, 3, 0", "", "a % b * 1", "array [int64 -1, int64 -1]", "array [int64 -1, int64 -1]" },
    { "7, -1, 0", "", "a % b + c", "array [int64 0, int64 0]", "array [int64 0, int64 0]" },
    { "7.5, 3, 0", "", "a % b + c", "array [int64 2, int64 2]", "array [int64 2, int64 2]" },
    { "-1, 0, 0", "", "(a >>> b) - c", "array [int64 -1, int64 -1]", "array [int64 -1, int64 -1]" },
    { "1, 33, 0", "", "(a << b) + (c << 1)", "array [int64 2, int64 2]", "array [int64 2, int64 2]" },
    { "1, 33, 0", "", "a << b + c", "array [int 2, int 2]", "array [int64 2, int64 2]" },
    { "1, 2, 0", "", "(a < b) + 1", "array [int64 2, int64 2]", "array [int64 2, int64 2]" },
    { "1, 2, 3", "", "a < b == b < c", "array [bool true, bool true]", "array [int64 1, int64 1]" },
    { "1.5, 1, 0", "", "(a & b) + 1", "array [int64 1, int64 1]", "array [int64 1, int64 1]" },
    { "5, undefined, 0", "", "a + b * 2", "array [int64 5, int64 5]", "array [int64 5, int64 5]" },
    { "true, 2, 0", "", "a * b + a", "array [int64 3, int64 3]", "array [int64 3, int64 3]" },
    { "\"x\", 3, 0", "", "a + b * 2", "array [string x6, string x6]", "array [void, void]" },
    { "1, 3, 0", "a = \"x\";", "a + b * 2", "array [int64 7, string x6]", "array [int64 7, void]" },
    { "1, 3, 0", "b = [1];", "a + b * 2", "array [int64 7, int64 1]", "array [int64 7, int64 1]" },
    { "1, 3, 0", "b = 2.5;", "a + b * 2 - c / 2", "array [double 7, double 6]", "array [double 7, double 6]" },
    // Members of an object a name holds, read by the tree where the site found them last.
    { "{\"x\": 5}, 3, 0", "", "a.x * 2 + b", "array [int64 13, int64 13]", "array [int64 13, int64 13]" },
    { "{\"x\": 5}, 3, 0", "a.x = 2.5;", "b + (a.x - c) * 2", "array [int64 13, double 8]",
      "array [int64 13, double 8]" },
    { "{\"x\": 5}, 3, 0", "a.x = \"t\";", "a.x * 2 + b", "array [int64 13, int64 3]", "array [int64 13, int64 3]" },
    { "{\"x\": 5}, 3, 0", "a.x = undefined;", "a.x * 2 + b", "array [int64 13, int64 3]", "array [int64 13, int64 3]" },
    { "{\"x\": 5}, 3, 0", "", "a.y * 2 + b", "array [int64 3, int64 3]", "array [int64 3, int64 3]" },
    { "{\"x\": 5, \"y\": 1}, 3, 0", "a = {\"y\": 2, \"x\": 4};", "a.x * 2 + a.y * b", "array [int64 13, int64 14]",
      "array [int64 13, int64 14]" },
    { "{\"x\": 5, \"y\": 1}, 3, 0", "a.y = 0.5;", "a.x + a.y - b", "array [int64 3, double 2.5]",
      "array [int64 3, double 2.5]" },
    { "{\"x\": 5}, 3, 0", "a = 7;", "a.x * 2 + b", "array [int64 13, int64 3]", "array [int64 13, int64 3]" },
    { "{\"x\": 5}, 3, 0", "a = [1, 2];", "a.length * 2 + b", "array [int64 3, int64 7]", "array [int64 3, int64 7]" },
    { "[1, 2, 3], 3, 0", "", "a.length * 2 + b", "array [int64 9, int64 9]", "array [int64 9, int64 9]" },
    { "function() {}, 3, 0", "", "(a.x = 4) * 0 + a.x * 2 + b", "array [int64 11, int64 11]",
      "array [int64 11, int64 11]" },
    { "\"abc\", 3, 0", "", "a.length * 2 + b", "array [int64 9, int64 9]", "array [int64 9, int64 9]" },
    // A text's length, read where the name stores it, as the name comes to hold something else.
    { "\"\", 3, 0", "", "a.length * 2 + b", "array [int64 3, int64 3]", "array [int64 3, int64 3]" },
    { "\"abc\", 3, 0", "a = \"a b c d\";", "a.length * 2 + b", "array [int64 9, int64 17]",
      "array [int64 9, int64 17]" },
    { "[1, 2, 3], 3, 0", "a = \"ab\";", "a.length * 2 + b", "array [int64 9, int64 7]", "array [int64 9, int64 7]" },
    { "\"abc\", 3, 0", "a = [1];", "b - a.length", "array [int64 0, int64 2]", "array [int64 0, int64 2]" },
    { "\"abc\", 3, 0", "a = {\"length\": 0.5};", "a.length * 2 + b", "array [int64 9, double 4]",
      "array [int64 9, double 4]" },
    { "\"abc\", 3, 0", "a = 5;", "a.length * 2 + b", "array [int64 9, int64 3]", "array [int64 9, int64 3]" },
};

TEST_P (NestedNumberTrees, GiveWhatTheGeneralPathGivesAsArgumentsOfACallReadAsANumber)
{
    // The argument is made where the callee's parameter goes, by the same tree function.
    EvalFixture f;
    const auto& c = GetParam();
    const auto program = juce::String ("function id(x) { return x; }"
                                       " function f(a, b, c) { var out = []; for (var k = 0; k < 3; k++) {") +
                         " if (k == 2) { " + c.change + " } out.push(id(" + c.expression +
                         ") - 0); } return [out[0], out[2]]; } var r = f(" + c.arguments + ");";
    EXPECT_EQ (f.run (program), c.asArgument) << c.expression << " with " << c.arguments << ", " << c.change;
}

INSTANTIATE_TEST_SUITE_P (Evaluation, NestedNumberTrees, ::testing::ValuesIn (nestedTreeCases));

TEST (OperatorEvaluation, ATreeAssignedToANameReplacesWhatTheNameHeld)
{
    // name = tree stores the tree's number where the name was found last: whatever the name held
    // before (a text, an array or object another name keeps, a function, another number) is
    // replaced, for a local, a global and a name a callback captured, on every pass of the site.
    const char* const before[] = { "\"text\"", "keep", "{x: 1}", "undefined", "2.5", "7", "function() {}" };
    const char* const uses[] = {
        "function f(a, b) { var keep = [1]; var out = []; var t = 0;"
        " for (var k = 0; k < 3; k++) { t = #; t = a * 2 + b; out.push(t); } return [out, keep]; }",
        "var t = 0; function f(a, b) { var keep = [1]; var out = [];"
        " for (var k = 0; k < 3; k++) { t = #; t = a * 2 + b; out.push(t); } return [out, keep]; }",
        "function f(a, b) { var keep = [1]; var out = []; var t = 0; var g = function() { t = #; t = a * 2 + b; };"
        " for (var k = 0; k < 3; k++) { g(); out.push(t); } return [out, keep]; }",
    };

    for (const auto* use : uses)
    {
        for (const auto* value : before)
        {
            const auto program = juce::String (use).replace ("#", value);
            EvalFixture f;
            EXPECT_EQ (f.run (program + " var r = f(10, 3);"),
                       "array [array [int64 23, int64 23, int64 23], array [int64 1]]")
                << program;
            EXPECT_EQ (f.run (program + " var r = f(1.5, 1);"),
                       "array [array [double 4, double 4, double 4], array [int64 1]]")
                << program;
            // Past int64 the multiplication wraps as the general path's does.
            EXPECT_EQ (f.run (program + " var r = f(4611686018427387904, 1);"),
                       "array [array [int64 -9223372036854775807, int64 -9223372036854775807,"
                       " int64 -9223372036854775807], array [int64 1]]")
                << program;
            // A text operand gives no number: the general path makes the text.
            EXPECT_EQ (f.run (program + " var r = f(3, \"x\");"),
                       "array [array [string 6x, string 6x, string 6x], array [int64 1]]")
                << program;
        }
    }
}

TEST (OperatorEvaluation, ATreeAddedToItsOwnNameAppendsWhileTheNameHoldsAText)
{
    // t = t + x both appends to a text in place and stores a tree's number: the two must hand
    // over to each other as the name's value and the operand change kinds between passes.
    struct Case
    {
        const char* start;
        const char* change; // run before the second pass
        const char* expected;
    };

    const Case cases[] = {
        { "0", "", "int64 6" },
        { "\"s\"", "", "string s222" },
        { "0", "t = \"s\";", "string s22" },
        { "\"s\"", "t = 1;", "int64 5" },
        { "0.5", "", "double 6.5" },
        { "0", "a = \"y\"; o.x = \"y\";", "string 2yy" },
        { "[1]", "", "int64 4" }, // an array added to a number gives undefined, read as 0 after
    };

    for (const auto* operand : { "a", "o.x" })
    {
        for (const auto& c : cases)
        {
            const auto program = juce::String ("function f(a) { var o = {x: a}; var t = ") + c.start +
                                 "; for (var k = 0; k < 3; k++) { if (k == 1) { " + c.change + " } t = t + " + operand +
                                 "; } return t; } var r = f(2);";
            EvalFixture f;
            EXPECT_EQ (f.run (program), c.expected) << program;
        }
    }
}

TEST (OperatorEvaluation, ATreeAssignedToAMemberGoesToTheMembersOwnAssignment)
{
    // o.x = tree hands the tree's number to the member's assignment: whatever the member or its
    // parent is (a member holding another kind, a missing member, a nested or an element's
    // object, an array, a length, an object replaced or gone between passes), and wherever the
    // object is named from (a local, a global, a callback's maker, "this"), the result is the
    // general path's. A text operand gives no number, and the general path makes the text.
    struct Case
    {
        const char* setup; // run once before the loop; o is the object named below
        const char* target;
        const char* change; // run before the second pass
        const char* expectedInt;
        const char* expectedText;
    };

    const Case cases[] = {
        { "o = {x: 1};", "o.x", "", "array [int64 23, int64 23, int64 23]", "array [string 6x, string 6x, string 6x]" },
        { "o = {x: \"t\"};", "o.x", "", "array [int64 23, int64 23, int64 23]",
          "array [string 6x, string 6x, string 6x]" },
        { "o = {x: keep};", "o.x", "", "array [int64 23, int64 23, int64 23]",
          "array [string 6x, string 6x, string 6x]" },
        { "o = {};", "o.x", "", "array [int64 23, int64 23, int64 23]", "array [string 6x, string 6x, string 6x]" },
        { "o = {y: 1, x: 2};", "o.x", "o = {x: 5, y: 1};", "array [int64 23, int64 23, int64 23]",
          "array [string 6x, string 6x, string 6x]" },
        { "o = {x: 1};", "o.x", "o = {y: 1};", "array [int64 23, int64 23, int64 23]",
          "array [string 6x, string 6x, string 6x]" },
        { "o = {p: {x: 1}};", "o.p.x", "", "array [int64 23, int64 23, int64 23]",
          "array [string 6x, string 6x, string 6x]" },
        { "o = [{x: 1}];", "o[0].x", "", "array [int64 23, int64 23, int64 23]",
          "array [string 6x, string 6x, string 6x]" },
        // An array takes no member: the assignment is dropped and the read gives undefined.
        { "o = [];", "o.x", "", "array [undefined, undefined, undefined]", "array [undefined, undefined, undefined]" },
        { "o = {length: 1};", "o.length", "", "array [int64 23, int64 23, int64 23]",
          "array [string 6x, string 6x, string 6x]" },
        { "o = {x: 1};", "o.x", "o = undefined;", "array [int64 23, undefined, undefined]",
          "array [string 6x, undefined, undefined]" },
    };

    const char* const uses[] = {
        "function f(a, b) { var keep = [1]; var o; # var out = [];"
        " for (var k = 0; k < 3; k++) { if (k == 1) { ^ } @ = a * 2 + b; out.push(@); } return out; }",
        "var o; function f(a, b) { var keep = [1]; # var out = [];"
        " for (var k = 0; k < 3; k++) { if (k == 1) { ^ } @ = a * 2 + b; out.push(@); } return out; }",
        "function f(a, b) { var keep = [1]; var o; # var out = [];"
        " var g = function() { @ = a * 2 + b; };"
        " for (var k = 0; k < 3; k++) { if (k == 1) { ^ } g(); out.push(@); } return out; }",
        "var h = {o: 0, m: function(a, b) { var keep = [1]; var o; # this.o = o; var out = [];"
        " for (var k = 0; k < 3; k++) { if (k == 1) { ^ this.o = o; } this.@ = a * 2 + b; out.push(this.@); }"
        " return out; }}; function f(a, b) { return h.m(a, b); }",
    };

    for (const auto* use : uses)
    {
        for (const auto& c : cases)
        {
            const auto program =
                juce::String (use).replace ("#", c.setup).replace ("^", c.change).replace ("@", c.target);
            EvalFixture f;
            EXPECT_EQ (f.run (program + " var r = f(10, 3);"), c.expectedInt) << program;
            EXPECT_EQ (f.run (program + " var r = f(3, \"x\");"), c.expectedText) << program;
        }
    }
}

TEST (OperatorEvaluation, NestedTreesReadTheNamesOfTheFunctionThatMadeTheCallback)
{
    EvalFixture f;
    // One tree, read by a callback in calls whose name holds a different kind each time.
    EXPECT_EQ (f.run ("function forEach(a, g) { for (var i = 0; i < a.length; i++) { g(a[i]); } }"
                      " function run(s) { var out = []; forEach([1, 2, 3], function(v) { out.push(v * s + 1); });"
                      " return out; } var r = [run(3), run(0.5), run(\"x\")];"),
               "array [array [int64 4, int64 7, int64 10], array [double 1.5, double 2, double 2.5],"
               " array [int64 1, int64 1, int64 1]]");

    // A recursion read as a number whose argument is such a tree (x - 1), entered with each kind.
    EXPECT_EQ (f.run ("function forEach(a, g) { for (var i = 0; i < a.length; i++) { g(a[i]); } }"
                      " function down(x) { return x < 1 ? x : down(x - 1) + 0; }"
                      " function run(s) { var out = []; forEach([1, 2, 3], function(v) { out.push(down(v * s + 1)); });"
                      " return out; } var r = [run(3), run(0.5), run(\"x\")];"),
               "array [array [int64 0, int64 0, int64 0], array [double 0.5, double 0, double 0.5],"
               " array [int64 0, int64 0, int64 0]]");
}

} // namespace
} // namespace vezu::test
