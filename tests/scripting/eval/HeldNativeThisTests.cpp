// A native method of a plain object called from a function's body is handed its this-object
// without a count when the running frame holds the object. Each case calls such methods where
// the object's stored var is replaced or removed before or while the method runs, from more
// objects than a frame holds, outside any function and in a recursion. Each gives its value,
// and once the root lets the objects go, each object's only count is the test's own: a hold
// the frame kept, or a count given back that it never took, would show there.

#include "scripting/eval/EvalTestSupport.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
class HeldNativeThis : public ::testing::TestWithParam<NamedProgramCase>
{
};

// A native object: tag() gives its tag, drop() removes the root's "obj" first (and notes the
// count its this-object has then), swap() stores obj2 under "obj" first; both then give the
// tag of their this-object.
juce::DynamicObject::Ptr makeNative (EvalFixture& f, const juce::String& tag, int& countInDrop)
{
    juce::DynamicObject::Ptr o (new juce::DynamicObject());
    o->setProperty ("t", tag);

    auto tagOf = [] (const juce::var::NativeFunctionArgs& a) { return a.thisObject.getProperty ("t", {}); };
    auto* root = f.root.get();

    o->setMethod ("tag", tagOf);
    o->setMethod ("drop",
                  [root, tagOf, &countInDrop] (const juce::var::NativeFunctionArgs& a)
                  {
                      root->removeProperty ("obj");
                      countInDrop = a.thisObject.getObject()->getReferenceCount();
                      return tagOf (a);
                  });
    o->setMethod ("swap",
                  [root, tagOf] (const juce::var::NativeFunctionArgs& a)
                  {
                      root->setProperty ("obj", root->getProperty ("obj2"));
                      return tagOf (a);
                  });
    return o;
}

TEST_P (HeldNativeThis, GivesTheValueAndLeavesTheCountsAsTheyWere)
{
    const auto& c = GetParam();
    EvalFixture f;
    const char* names[] = { "obj", "obj2", "o1", "o2", "o3", "o4", "o5", "o6" };
    const char* tags[] = { "a", "b", "1", "2", "3", "4", "5", "6" };
    juce::ReferenceCountedArray<juce::DynamicObject> objects;
    int countInDrop = 0;

    for (size_t i = 0; i < std::size (names); ++i)
        objects.add (makeNative (f, tags[i], countInDrop));

    // Twice: the second run finds what the first left in the frames' and call sites' caches.
    for (int run = 0; run < 2; ++run)
    {
        for (size_t i = 0; i < std::size (names); ++i)
            f.root->setProperty (names[i], objects[(int) i].get());

        EXPECT_EQ (f.run (c.program), c.expected) << c.program << " (run " << run << ")";

        // The test's count and the call's own (the frame's hold or a copy's).
        if (juce::String (c.program).contains ("drop"))
        {
            EXPECT_GE (countInDrop, 2) << c.program;
        }

        for (const auto* name : names)
            f.root->removeProperty (name);

        f.root->removeProperty ("r");

        for (auto* o : objects)
            EXPECT_EQ (o->getReferenceCount(), 1) << c.program << " (run " << run << ")";
    }
}

const NamedProgramCase heldThisCases[] = {
    { "CalledInALoop",
      "function f() { var s = ''; for (var i = 0; i < 3; i++) { s = s + obj.tag(); } return s; }"
      " var r = f();",
      "string aaa" },
    { "RootLetsGoWhileTheMethodRuns", "function f() { return obj2.tag() + obj.drop(); } var r = f();", "string ba" },
    { "ReplacedByAnArgument", "function f() { return obj.tag(obj = obj2) + obj.tag(); } var r = f();", "string ab" },
    { "ReplacedWhileTheMethodRuns",
      "function f() { var s = ''; for (var i = 0; i < 2; i++) { s = s + obj.swap(); } return s; } var r = f();",
      "string ab" },
    { "MoreObjectsThanAFrameHolds",
      "function f() { return o1.tag() + o2.tag() + o3.tag() + o4.tag() + o5.tag() + o6.tag() + o1.tag(); }"
      " var r = f() + f();",
      "string 12345611234561" },
    { "OutsideAnyFunction", "var r = obj.tag() + obj.drop();", "string aa" },
    { "InARecursion", "function f(n) { return n == 0 ? obj.tag() : obj2.tag() + f(n - 1); } var r = f(3);",
      "string bbba" },
    { "HeldByTheCallersFrame",
      "function g() { return obj.tag(); } function f() { var s = obj.tag(); return s + g() + obj.drop(); }"
      " var r = f();",
      "string aaa" },
};

INSTANTIATE_TEST_SUITE_P (Evaluation, HeldNativeThis, ::testing::ValuesIn (heldThisCases),
                          [] (const auto& info) { return std::string (info.param.name); });

} // namespace
} // namespace vezu::test
