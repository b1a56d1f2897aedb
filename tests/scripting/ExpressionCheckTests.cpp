// The check that a text is one script expression and nothing more, for texts pasted into a
// script around other code.
#include "scripting/interpreter/ExpressionCheck.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

TEST (ExpressionCheck, AcceptsOneExpressionAndRefusesAnythingThatWouldChangeTheProgramAroundIt)
{
    const char* accepted[] = {
        "true",  "x > 3", "a.b[2] == \"){\"", "f(1, 2) && !g", "Engine.getSampleRate() * 0.5", "(a, b) => a + b",
        "value", "x = 5",
    };

    for (auto* text : accepted)
        EXPECT_TRUE (checkSingleExpression (text).wasOk())
            << text << ": " << checkSingleExpression (text).getErrorMessage();

    const char* refused[] = {
        "",                          // no expression at all
        "   ",                       //
        "x) { evil(); } if (true",   // closes the injected condition and opens another
        "x > 3; Console.stop(true)", // a second statement
        "x > 3;",                    //
        "a b",                       //
        "x > 3 }",                   //
        "\"unterminated",            //
        "(x",                        //
        "/* open comment",           //
        "var y = 2",                 // a declaration is no expression
    };

    for (auto* text : refused)
    {
        const auto r = checkSingleExpression (text);
        EXPECT_TRUE (r.failed()) << "[" << text << "]";
        EXPECT_TRUE (r.getErrorMessage().isNotEmpty());
    }

    EXPECT_TRUE (checkSingleExpression ("x > 3 }").getErrorMessage().startsWith ("Line 1, column ")) << "located";
}

} // namespace
} // namespace vezu::test
