// A member access o.x looks first where that site found the member last: objects of other
// layouts met by the one site, members moved, removed and added back, and members missing
// must each give what a search gives, on every read and write path.

#include "scripting/eval/EvalTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace vezu::test
{
namespace
{
class MemberHints : public ::testing::TestWithParam<ProgramCase>
{
};

TEST_P (MemberHints, GiveWhatASearchGives)
{
    const auto& c = GetParam();
    EvalFixture f;
    EXPECT_EQ (f.run (c.program), c.expected) << c.program;
}

// Each site below meets x at index 0, 1, 2 and 0 again in turn, twice over.
#define VEZU_LAYOUTS                                                                                                   \
    "var objs = [{\"x\": 1}, {\"a\": 0, \"x\": 2}, {\"a\": 0, \"b\": 0, \"x\": 3}, {\"x\": 4, \"a\": 0}];"

const ProgramCase memberCases[] = {
    // Read as a value (a name's member and a call's member), as a number and as a condition.
    { VEZU_LAYOUTS
      " var t = []; for (var k = 0; k < 8; k++) { var o = objs[k % 4]; t.push(o.x); } var r = t.join(',');",
      "string 1,2,3,4,1,2,3,4" },
    { VEZU_LAYOUTS " var t = []; for (var k = 0; k < 8; k++) { t.push(objs[k % 4].x); } var r = t.join(',');",
      "string 1,2,3,4,1,2,3,4" },
    { VEZU_LAYOUTS " var s = 0; for (var k = 0; k < 8; k++) { var o = objs[k % 4]; s = s * 10 + o.x; } var r = s;",
      "int64 12341234" },
    { VEZU_LAYOUTS " var n = 0; for (var k = 0; k < 8; k++) { var o = objs[k % 4]; if (o.x > 2) { n = n + 1; } }"
                   " var r = n;",
      "int64 4" },

    // Written as a number, a text, by a compound assignment and by an increment.
    { VEZU_LAYOUTS " for (var k = 0; k < 8; k++) { var o = objs[k % 4]; o.x = k; }"
                   " var r = [objs[0].x, objs[1].x, objs[2].x, objs[3].x, objs[1].a, objs[2].b];",
      "array [int64 4, int64 5, int64 6, int64 7, int64 0, int64 0]" },
    { VEZU_LAYOUTS " for (var k = 0; k < 8; k++) { var o = objs[k % 4]; o.x = \"t\" + k; }"
                   " var r = [objs[0].x, objs[1].x, objs[2].x, objs[3].x, objs[3].a].join(',');",
      "string t4,t5,t6,t7,0" },
    { VEZU_LAYOUTS " for (var k = 0; k < 8; k++) { var o = objs[k % 4]; o.x += 10; }"
                   " var r = [objs[0].x, objs[1].x, objs[2].x, objs[3].x, objs[2].a];",
      "array [int64 21, int64 22, int64 23, int64 24, int64 0]" },
    { VEZU_LAYOUTS " for (var k = 0; k < 8; k++) { var o = objs[k % 4]; o.x++; }"
                   " var r = [objs[0].x, objs[1].x, objs[2].x, objs[3].x];",
      "array [int64 3, int64 4, int64 5, int64 6]" },

    // A method called through one site on objects whose method sits at other places.
    { "function m(v) { return this.x + v; }"
      " var objs = [{\"x\": 1, \"m\": m}, {\"m\": m, \"x\": 2}, {\"a\": 0, \"x\": 3, \"m\": m}];"
      " var s = 0; for (var k = 0; k < 6; k++) { var o = objs[k % 3]; s = s * 10 + o.m(k); } var r = s;",
      "int64 135468" },

    // A member missing from some of the objects a site meets reads as nothing, and a write adds it.
    { "var objs = [{\"x\": 1}, {\"a\": 2}]; var t = []; for (var k = 0; k < 4; k++) { var o = objs[k % 2];"
      " t.push(typeof o.x); } var r = t.join(',');",
      "string number,void,number,void" },
    { "var objs = [{\"x\": 1}, {\"a\": 2}]; var n = 0; for (var k = 0; k < 4; k++) { var o = objs[k % 2];"
      " if (o.x == undefined) { n = n + 1; } } var r = n;",
      "int64 2" },
    { "var objs = [{\"x\": 1}, {\"a\": 2}]; for (var k = 0; k < 2; k++) { var o = objs[k]; o.x = 5; }"
      " var r = [objs[0].x, objs[1].x, objs[1].a];",
      "array [int64 5, int64 5, int64 2]" },

    // Objects made by one function share a layout; one given a member more keeps the rest.
    { "function P(x, y) { return {\"x\": x, \"y\": y}; } var ps = [P(1, 2), P(3, 4), P(5, 6)]; ps[1].z = 7;"
      " var s = 0; for (var k = 0; k < 6; k++) { var p = ps[k % 3]; p.y = p.y + p.x; s = s + p.y; }"
      " var r = [s, ps[1].z];",
      "array [int64 51, int64 7]" },
    { "function step(d) { this.x = this.x + d; } function P(x) { var p = {\"x\": x}; p.step = step; return p; }"
      " var ps = [P(1), P(2)]; for (var k = 0; k < 4; k++) { ps[k % 2].step(k); } var r = [ps[0].x, ps[1].x];",
      "array [int64 3, int64 6]" },
};

#undef VEZU_LAYOUTS

INSTANTIATE_TEST_SUITE_P (Evaluation, MemberHints, ::testing::ValuesIn (memberCases));

TEST (MemberHints, AMemberRemovedMovedAndAddedBackIsFoundWhereItIsNow)
{
    // The sites read and write x through every path while native code changes the object
    // between runs: x moves to the front, goes, and comes back at the end.
    EvalFixture f;
    f.run ("var o = {\"a\": 1, \"x\": 2, \"b\": 3}; function get() { return [o.x, typeof o.x, o.x * 2]; }"
           " function bump() { o.x = o.x + 1; o.x += 1; o.x++; return o.x; }");

    auto* o = f.root->getProperty ("o").getDynamicObject();
    ASSERT_NE (o, nullptr);

    struct Step
    {
        std::function<void()> change;
        const char* got;
        const char* bumped; // null: not bumped
    };

    const Step steps[] = {
        { [] {}, "array [int64 2, string number, int64 4]", "int64 5" },
        { [o] { o->removeProperty ("a"); }, "array [int64 5, string number, int64 10]", "int64 8" },
        { [o] { o->removeProperty ("x"); }, "array [void, string void, int64 0]", nullptr },
        { [o]
          {
              o->setProperty ("c", 4);
              o->setProperty ("x", 10);
          },
          "array [int 10, string number, int64 20]", "int64 13" },
        { [o]
          {
              o->removeProperty ("b");
              o->removeProperty ("c");
          },
          "array [int64 13, string number, int64 26]", "int64 16" },
    };

    for (const auto& s : steps)
    {
        s.change();
        EXPECT_EQ (f.run ("var r = get();"), s.got) << s.got;

        if (s.bumped != nullptr)
        {
            EXPECT_EQ (f.run ("var r = bump();"), s.bumped) << s.bumped;
        }
    }

    EXPECT_EQ (o->getProperties().size(), 1);
}

TEST (MemberHints, ASiteReadOnAnotherThreadFindsTheMemberOnBoth)
{
    // The hint is the site's, not the thread's: a run on another thread that meets another
    // layout moves it, and each run still finds its own object's member.
    EvalFixture f;
    f.run ("var one = {\"x\": 1}; var three = {\"a\": 0, \"b\": 0, \"x\": 3};"
           " function get(o) { return o.x * 10 + o.x; }");

    const char* const programs[] = { "var r = get(one);", "var r = get(three);", "var r = get(one);" };
    const char* const expected[] = { "int64 11", "int64 33", "int64 11" };

    for (int i = 0; i < 3; ++i)
    {
        juce::String onOther;
        std::thread t ([&] { onOther = f.run (programs[i]); });
        t.join();
        EXPECT_EQ (onOther, expected[i]) << programs[i];
        EXPECT_EQ (f.run (programs[2 - i]), expected[2 - i]) << programs[2 - i];
    }
}
} // namespace
} // namespace vezu::test
