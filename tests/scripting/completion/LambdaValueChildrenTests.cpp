// The child entries of a value read on request: array elements and object properties, each
// reading through its parent while the parent lives.

#include "scripting/completion/DebugInformationBase.h"

#include <gtest/gtest.h>

namespace vezu::test
{

TEST (LambdaValueChildren, ArrayElementsAndPropertiesReadThroughTheirParent)
{
    auto object = [] (const char* key, const juce::var& v)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty (key, v);
        return juce::var (o);
    };

    struct Case
    {
        const char* name;
        juce::var parentValue;
        int childIndex;
        juce::var expected, expectedWithoutParent;
    };

    const std::vector<Case> cases = {
        { "an element in range", juce::Array<juce::var>{ 1, 2, 3 }, 1, 2, 0 },
        { "an index past the end shows 0", juce::Array<juce::var>{ 1 }, 3, 0, 0 },
        { "a property of an object", object ("gain", 0.5), 0, 0.5, juce::var() },
        { "an index past the properties is void", object ("gain", 0.5), 2, juce::var(), juce::var() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto value = c.parentValue;
        DebugInformationBase::Ptr parent (new LambdaValueInformation ([value] { return value; }, "v", "", 1));
        auto child = parent->getChildElement (c.childIndex);
        auto* lambdaChild = dynamic_cast<LambdaValueInformation*> (child.get());
        ASSERT_NE (lambdaChild, nullptr);
        EXPECT_TRUE (lambdaChild->getValue().equalsWithSameType (c.expected)) << lambdaChild->getValue().toString();

        parent = nullptr;
        EXPECT_TRUE (lambdaChild->getValue().equalsWithSameType (c.expectedWithoutParent));
    }
}

} // namespace vezu::test
