// Stores into array elements at integer indexes (a[k + 1] = a[k], a[k + 1] = v), run twice in
// a function so that the second pass finds its names where they were found last.

#include "scripting/eval/EvalTestSupport.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
struct ElementStoreCase
{
    const char* body;     // the body of a loop run twice; it makes b from a and the other names
    const char* expected; // the description of b, or "error: ..." for the start of the message
};

juce::String runBody (const juce::String& body)
{
    VezuJavascriptEngine engine;
    const auto r = engine.execute ("function f() { var b = []; for (var pass = 0; pass < 2; pass++) {"
                                   " var a = [1, 2.5, true, undefined, 'x', {}, 4294967296];"
                                   " var k = 1; var big = 4294967296; var o = {m: 1};\n" +
                                       body + "\n} return b; } var r = f();",
                                   true);

    if (r.failed())
        return "error: " + r.getErrorMessage();

    return describeValue (engine.getRootObject()->getProperty ("r"));
}

class ElementStores : public ::testing::TestWithParam<ElementStoreCase>
{
};

TEST_P (ElementStores, StoreWhatTheGeneralAssignmentStores)
{
    const auto& c = GetParam();
    const auto result = runBody (c.body);

    if (juce::String (c.expected).startsWith ("error: "))
        EXPECT_TRUE (result.startsWith (c.expected)) << c.body << " gave " << result;
    else
        EXPECT_EQ (result, c.expected) << c.body;
}

const ElementStoreCase elementStoreCases[] = {
    // Each plain kind is copied as it is (true is the language's 1), over plain values, texts
    // and objects; a text or an object is stored the general way.
    { "b = [0, 0, 0, 0, 0]; for (var i = 0; i < 5; i++) b[i] = a[i];",
      "array [int64 1, double 2.5, int 1, undefined, string x]" },
    { "b = ['y', {}, [1], 0]; b[0] = a[0]; b[1] = a[1]; b[2] = a[3]; b[3] = a[6];",
      "array [int64 1, double 2.5, undefined, int64 4294967296]" },
    { "b = [0, 0]; b[0] = a[4]; b[1] = a[5] == o;", "array [string x, bool false]" },
    // Indexes as sums and differences of names and literals.
    { "b = [5, 3, 4, 1]; for (var j = 1; j < b.length; j++) { var v = b[j]; var m = j - 1;"
      " while (m >= 0 && b[m] > v) { b[m + 1] = b[m]; m = m - 1; } b[m + 1] = v; }",
      "array [int64 1, int64 3, int64 4, int64 5]" },
    { "b = [0, 0, 0]; b[k + 1] = a[k - 1]; b[1 - k] = a[k + 0]; b[k] = a[k];",
      "array [double 2.5, double 2.5, int64 1]" },
    { "b = [0, 0]; b[k] = b[k]; b[k - 1] = 7; b[0 + k] = 2.5;", "array [int64 7, double 2.5]" },
    // Out of range: the end grows the array, a negative index stores nothing.
    { "b = [0]; b[k] = a[0]; b[k + 1] = 3;", "array [int64 0, int64 1, int64 3]" },
    { "b = [0]; b[k - 2] = a[0]; b[0 - k] = 3;", "array [int64 0]" },
    { "b = [0, 0]; b[k + 1] = a[k + 5];", "array [int64 0, int64 0, int64 4294967296]" },
    // An int64 index whose low bits fall in range is no element of it.
    { "b = [0, 0]; b[big + 1] = a[0];", "error: " },
    { "b = [0, 0]; b[big + k] = 3;", "error: " },
};

INSTANTIATE_TEST_SUITE_P (Evaluation, ElementStores, ::testing::ValuesIn (elementStoreCases));
} // namespace
} // namespace vezu::test
