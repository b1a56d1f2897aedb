// The child entries of a value read on request: array elements and object properties, each
// reading through its parent while the parent lives.

#include "runtime/containers/VariantBuffer.h"
#include "scripting/completion/DebugInformationBase.h"

#include <gtest/gtest.h>

namespace vezu::test
{

// Wraps each parent value in a LambdaValueInformation, takes one child by index and reads that
// child twice, first with the parent alive and then after the parent reference is cleared.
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

    // Four samples, so index 2 is inside and index 9 is past the end. 0.25 is exact in both float
    // and double, which lets the stored sample equal the expected double.
    VariantBuffer::Ptr buffer (new VariantBuffer (4));
    buffer->setSample (2, 0.25f);

    // Without its parent every child shows void.
    const std::vector<Case> cases = {
        { "an element in range", juce::Array<juce::var>{ 1, 2, 3 }, 1, 2, juce::var() },
        { "an index past the end shows 0", juce::Array<juce::var>{ 1 }, 3, 0, juce::var() },
        { "a sample of a buffer", juce::var (buffer.get()), 2, 0.25, juce::var() },
        { "a sample past the buffer's end shows 0", juce::var (buffer.get()), 9, 0.0, juce::var() },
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
        // The type counts as well as the value: past the end an array must give the int 0 and a
        // buffer the double 0.0.
        EXPECT_TRUE (lambdaChild->getValue().equalsWithSameType (c.expected)) << lambdaChild->getValue().toString();

        // The child is held by its own pointer, so it outlives the parent and can still be asked.
        parent = nullptr;
        EXPECT_TRUE (lambdaChild->getValue().equalsWithSameType (c.expectedWithoutParent));
    }
}

} // namespace vezu::test
