// Value texts evaluated against a reference area: units, the four functions, and the fallbacks
// of texts that do not parse.

#include "ui/css/ExpressionParser.h"

#include <gtest/gtest.h>

#include <limits>

namespace vezu::simple_css
{

namespace
{
// Evaluates value texts against an area and a font size and checks the number that comes out.
// Tables of Case go through expectAll, which makes a context for each row. A text that fails to
// parse gives the font size, so the tests of failures choose sizes such as 13 or 9 that their
// texts would not give otherwise. As evaluate returns just a number, the error messages are
// checked one level lower, on parseNode.
struct Case
{
    const char* text;
    bool useWidth;
    float expected;
};

ExpressionParser::Context makeContext (bool useWidth, float w, float h, float fontSize = 16.0f)
{
    ExpressionParser::Context c;
    // Picks the side that percentages and "auto" refer to: in an area of 200 x 100, 50% is 100
    // with it and 50 without. The vh unit takes the height either way.
    c.useWidth = useWidth;
    c.fullArea = { 5.0f, 7.0f, w, h }; // the position must not matter
    c.fontSize = fontSize;
    return c;
}

// All rows of a table share one area and font size; only the axis varies by row.
void expectAll (const std::vector<Case>& cases, float w, float h, float fontSize = 16.0f)
{
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (
            ExpressionParser::evaluate (juce::CharPointer_UTF8 (c.text), makeContext (c.useWidth, w, h, fontSize)),
            c.expected)
            << "\"" << c.text << "\" useWidth " << c.useWidth;
}
} // namespace

TEST (ExpressionParser, LiteralsReadTheirUnitAgainstTheArea)
{
    // A literal is a leading number and then a unit, and without a number it counts as 0. Both em
    // and rem multiply the font size, so 2em is 2 * 16 = 32, and degrees are turned into radians.
    // The function is recognised from the very first character, which is why a blank before "calc"
    // already gives 0.
    expectAll ({ { "12px", true, 12.0f },        { "12", true, 12.0f },         { "-3.5px", true, -3.5f },
                 { "abc", true, 0.0f },          { "0px", true, 0.0f },         { "", true, 0.0f },
                 { "50%", true, 100.0f },        { "50%", false, 50.0f },       { "auto", true, 200.0f },
                 { "auto", false, 100.0f },      { "10vh", true, 10.0f },       { "10vh", false, 10.0f },
                 { "10vw", true, 10.0f }, // no viewport-width unit: the number alone
                 { "2em", true, 32.0f },         { "2rem", false, 32.0f },      { "90deg", true, 1.5707964f },
                 { "1rad", true, 1.0f },         { "0.5turn", true, 0.5f },     { "none", true, 0.0f },
                 { "inherit", true, 0.0f },      { "10px + 5px", true, 10.0f }, // not an expression: no leading letter
                 { " calc(3 * 4)", true, 0.0f }, { "foo(1px)", true, 0.0f },    { "1e3px", true, 1000.0f } },
               200.0f, 100.0f);
}

TEST (ExpressionParser, FunctionsNestAndCombineTwoOperands)
{
    // Function names may be cut short: "m" works as min, "ma" as max, "cal" as calc and "cl" as
    // clamp. Percentages are resolved before the functions combine them: 5% of 300 is 15, max(10,
    // 15) is 15, and 300 - 15 = 285. Dividing by zero gives 0, not infinity, and so does a clamp
    // with two arguments.
    expectAll ({ { "calc(100% - 20px)", true, 280.0f },
                 { "calc(100% - 20px)", false, 30.0f },
                 { "calc(10px / 0)", true, 0.0f },
                 { "calc(10px / -2)", true, 0.0f },
                 { "calc(10px / 4)", true, 2.5f },
                 { "calc(3 * 4)", true, 12.0f },
                 { "calc(3 ^ 4)", true, 0.0f },
                 { "calc(10px+5px)", true, 10.0f }, // an operator needs blanks before it
                 { "calc(10px +5px)", true, 15.0f },
                 { "calc(1px + 2px + 3px)", true, 1.0f }, // three children: the smallest
                 { "min(10px, 5px, 7px)", true, 5.0f },
                 { "max(10px, 5px)", true, 10.0f },
                 { "max(-4px, -2px)", true, -2.0f },
                 { "min()", true, 0.0f },
                 { "max()", true, 0.0f },
                 { "clamp(10px, 50px, 30px)", true, 30.0f },
                 { "clamp(10px, 5px, 30px)", true, 10.0f },
                 { "clamp(10px, 20px, 30px)", true, 20.0f },
                 { "clamp(10px, 20px)", true, 0.0f },
                 { "calc(100% - max(10px, 5%))", true, 285.0f },
                 { "calc(100% - calc(2 * 8px))", true, 284.0f },
                 { "calc (4px * 2)", true, 8.0f }, // blanks before "(" are skipped
                 { "cal(4px)", true, 4.0f },
                 { "m(4px, 2px)", true, 2.0f },
                 { "ma(4px, 2px)", true, 4.0f },
                 { "cl(1px, 2px, 3px)", true, 2.0f },
                 { "calc(5px", true, 5.0f }, // a missing ")" is accepted
                 { "calc", true, 0.0f },
                 { "calc(", true, 0.0f } },
               300.0f, 50.0f);
}

// The last row shows that a failure inside an argument fails the whole text: the result is 13, not
// the minimum of what could be read.
TEST (ExpressionParser, TextsThatDoNotParseGiveTheFontSize)
{
    // A word that ends the text is an empty node (0); followed by a blank or "(" it is looked up
    // as a function and fails.
    expectAll ({ { "cover", true, 0.0f },
                 { "contain", true, 0.0f },
                 { "center", true, 0.0f },
                 { "cover top", true, 13.0f },
                 { "center(2px)", true, 13.0f },
                 { "mini(2px)", true, 13.0f },
                 { "medium (1px)", true, 13.0f },
                 { "calc 10px", true, 13.0f },
                 { "calc ", true, 13.0f },
                 { "calculate(1px)", true, 13.0f },
                 { "min(cover, 2px)", true, 13.0f } },
               100.0f, 100.0f, 13.0f);
}

TEST (ExpressionParser, SyntaxErrorsNameWhatWasFound)
{
    struct ErrorCase
    {
        const char* text;
        const char* message;
    };

    // The message quotes the first character found where "(" was expected, after blanks are
    // skipped, or EOF if the text ended there. An unknown name is quoted whole, also from inside
    // an argument list.
    const ErrorCase cases[] = {
        { "calc 10px", "expected: (, got: 1" },
        { "calc ", "expected: (, got EOF" },
        { "mini(2px)", "Unknown expression type mini" },
        { "calc(1px, cover )", "Unknown expression type cover" },
    };

    for (const auto& c : cases)
    {
        // Keeps the text alive: the character pointers below point into this string.
        const juce::String text (c.text);
        auto position = text.getCharPointer();
        auto result = juce::Result::ok();
        // The returned node is of no interest here; the failure is reported through result, which
        // starts as ok.
        ExpressionParser::parseNode (position, position.findTerminatingNull(), result);
        EXPECT_EQ (result.getErrorMessage(), juce::String (c.message)) << c.text;
    }
}

// Whatever the text, the caller gets a finite number. 1e-40 lies below the smallest normal float,
// about 1.2e-38, and 1e76 above the largest, about 3.4e38, so both end as 0.
TEST (ExpressionParser, NonFiniteAndSubnormalResultsBecomeZero)
{
    const auto context = makeContext (true, 100.0f, 100.0f);
    EXPECT_EQ (ExpressionParser::evaluate ("inf", context), 0.0f);
    EXPECT_EQ (ExpressionParser::evaluate ("-inf", context), 0.0f);
    EXPECT_EQ (ExpressionParser::evaluate ("nan", context), 0.0f);
    EXPECT_EQ (ExpressionParser::evaluate ("1e-40px", context), 0.0f);
    EXPECT_EQ (ExpressionParser::evaluate ("calc(1e38 * 1e38)", context), 0.0f);
    EXPECT_EQ (ExpressionParser::evaluate ("auto", makeContext (true, 0.0f, 0.0f)), 0.0f);
    // The clean-up concerns only such values; an ordinary negative result passes through.
    EXPECT_FLOAT_EQ (ExpressionParser::evaluate ("calc(0px - 3px)", context), -3.0f);
}

TEST (ExpressionParser, DeepNestingFailsInsteadOfExhaustingTheStack)
{
    // A font size of 9 tells a refused text from the 4 that the nested calls would give.
    const auto context = makeContext (true, 100.0f, 100.0f, 9.0f);
    const auto nested = [] (int depth)
    { return juce::String::repeatedString ("max(", depth) + "4px" + juce::String::repeatedString (")", depth); };

    // The limit is inclusive: exactly maximumDepth nested calls still work, and one more falls
    // back to the font size.
    EXPECT_FLOAT_EQ (ExpressionParser::evaluate (nested (ExpressionParser::maximumDepth), context), 4.0f);
    EXPECT_FLOAT_EQ (ExpressionParser::evaluate (nested (ExpressionParser::maximumDepth + 1), context), 9.0f);

    // Half a million levels: this ran out of stack.
    EXPECT_FLOAT_EQ (ExpressionParser::evaluate (juce::String::repeatedString ("c(", 500000), context), 9.0f);
}

TEST (ExpressionParser, NonAsciiTextIsReadByCodePoint)
{
    // With a font size of 9, a result of 0 shows that the accented word was parsed as a value
    // without a number, not refused.
    const auto context = makeContext (true, 100.0f, 100.0f, 9.0f);
    // A letter outside ASCII starts a value node; a multi-byte character inside a function's
    // argument list is read whole.
    EXPECT_EQ (ExpressionParser::evaluate (juce::CharPointer_UTF8 ("\xc3\xa9t\xc3\xa9"), context), 0.0f);
    // The accented letter takes the place of a unit and is ignored, leaving max(2, 5) = 5.
    EXPECT_FLOAT_EQ (ExpressionParser::evaluate (juce::CharPointer_UTF8 ("max(2px, 5\xc3\xa9)"), context), 5.0f);
}

} // namespace vezu::simple_css
