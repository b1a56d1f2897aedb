// A text split again gives its pieces as a new array each time: what the script does to one
// array, to a piece or to the text itself shows in no other split.

#include "scripting/eval/EvalTestSupport.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
class RepeatedSplits : public ::testing::TestWithParam<ProgramCase>
{
};

TEST_P (RepeatedSplits, GiveThePiecesOfTheTextAsItIsNow)
{
    const auto& c = GetParam();
    EvalFixture f;
    EXPECT_EQ (f.run (c.program), c.expected) << c.program;
}

const ProgramCase repeatedSplitCases[] = {
    // Each split is an array of its own.
    { "var t = 'a,b'; var p = t.split(','); p[0] = 'x'; p.push('y'); var r = t.split(',').join('+');", "string a+b" },
    { "var t = 'a,b'; var p = t.split(','); var q = t.split(','); q[1] = 'z'; var r = p.join('') + q.join('');",
      "string abaz" },
    // Arrays dropped after a change, while kept or given again to a loop's next pass.
    { "var t = 'a,b'; var r = ''; for (var i = 0; i < 5; i++) { var p = t.split(','); r = r + p.join(''); p[0] = 'x'; "
      "}",
      "string ababababab" },
    { "var t = 'a,b'; var r = ''; for (var i = 0; i < 6; i++) { var p = t.split(','); r = r + p.join('');"
      " if (i % 2 == 0) { p[1] = 'y'; } else { p.push(i); } }",
      "string abababababab" },
    { "var t = 'a,b'; var r = ''; for (var i = 0; i < 4; i++) { var p = t.split(','); r = r + p.length + p[0];"
      " p[0] = i; p.removeElement(1); }",
      "string 2a2a2a2a" },
    { "var t = 'a,b'; var keep = []; for (var i = 0; i < 4; i++) { var p = t.split(','); keep.push(p); p[0] = p[0] + "
      "i; }"
      " var r = keep[0][0] + keep[1][0] + keep[2][0] + keep[3][0] + t.split(',')[0];",
      "string a0a1a2a3a" },
    { "var t = 'a,b'; var x = t.split(','); var y = t.split(','); var z = t.split(','); x[0] = 1; y[1] = 2;"
      " var r = x.join('') + y.join('') + z.join('');",
      "string 1ba2ab" },
    // A piece grown through a name that holds it, before and after the text is split again.
    { "var t = 'ab,c'; var p = t.split(',')[0]; p = p + 'x'; p += 'y'; var r = p + t.split(',')[0];", "string abxyab" },
    { "var t = 'ab,c'; var r = ''; for (var i = 0; i < 3; i++) { var p = t.split(',')[0]; p += i; r = r + p; }",
      "string ab0ab1ab2" },
    // The text grown where it is stored, between splits of it.
    { "var t = 'a,b'; var r = t.split(',').length; t = t + ',c'; r = r * 10 + t.split(',').length;"
      " t += ',d'; r = r * 10 + t.split(',').length;",
      "int64 234" },
    { "var t = 'a'; var r = ''; for (var i = 0; i < 4; i++) { t = t + ',' + i; r = r + t.split(',').length; }",
      "string 2345" },
    // Another separator, or one with the same first character, over the same text.
    { "var t = 'a,b;c'; var r = t.split(',').length * 100 + t.split(';').length * 10 + t.split(',;').length;",
      "int64 222" },
    { "var t = 'a,b;c'; var r = t.split(';')[0] + '|' + t.split(',')[0];", "string a,b|a" },
    // Texts made anew each pass with the same length, and one too long to be kept.
    { "var r = ''; for (var i = 0; i < 5; i++) { var t = 'k' + i + ',v'; r = r + t.split(',')[0]; }",
      "string k0k1k2k3k4" },
    { "var t = 'x'; for (var i = 0; i < 100; i++) { t = t + ',' + i; } var a = t.split(','); var b = t.split(',');"
      " b[0] = 'y'; var r = a.length + a[0] + a[100] + b[0];",
      "string 101x99y" },
    // Pieces kept from a text that is gone.
    { "var p = ('q' + 1 + ',w').split(','); var t = 'q1,w'; var r = t.split(',')[0] + p[0] + p.length;",
      "string q1q12" },
};

INSTANTIATE_TEST_SUITE_P (Evaluation, RepeatedSplits, ::testing::ValuesIn (repeatedSplitCases));
} // namespace
} // namespace vezu::test
