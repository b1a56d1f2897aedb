// Small runtime helpers: the inline-or-heap byte buffer, index removal of the fixed unordered
// array, nested progress and the linear ramp.

#include "runtime/containers/FixedUnorderedArray.h"
#include "runtime/containers/SmallBufferStorage.h"
#include "runtime/realtime/LinearRamp.h"
#include "runtime/threading/NestedProgress.h"

#include <gtest/gtest.h>

#include <limits>

namespace vezu
{
namespace
{

void fillCounting (SmallBufferStorage& s)
{
    for (size_t i = 0; i < s.getSize(); ++i)
        s.getData()[i] = static_cast<uint8_t> (i + 1);
}

TEST (SmallHelpers, SmallBufferStorageKeepsContentAcrossInlineAndHeap)
{
    struct Case
    {
        size_t from, to;
        bool heapAfter;
    };

    const Case cases[] = {
        { 10, 64, true }, { 64, 32, false }, { 200, 100, true }, { 5, 63, false }, { 100, 100, true }
    };

    for (const auto& c : cases)
    {
        SmallBufferStorage s;
        s.setSize (c.from, false);
        fillCounting (s);
        s.setSize (c.to, true);

        EXPECT_EQ (s.getSize(), c.to);
        EXPECT_EQ (s.isUsingHeap(), c.heapAfter) << c.from << " -> " << c.to;

        for (size_t i = 0; i < juce::jmin (c.from, c.to); ++i)
            ASSERT_EQ (s.getData()[i], static_cast<uint8_t> (i + 1)) << c.from << " -> " << c.to << " at " << i;
    }

    SmallBufferStorage zeroed;
    zeroed.setSize (128, false);
    EXPECT_EQ (zeroed.getData()[127], 0);
}

TEST (SmallHelpers, FixedUnorderedArrayRemovesByIndex)
{
    FixedUnorderedArray<int, 8> a;

    for (int v : { 1, 2, 3, 4 })
        a.insert (v);

    EXPECT_FALSE (a.removeIndex (4)); // not in use
    EXPECT_TRUE (a.removeIndex (3));  // the last one is just cleared
    EXPECT_EQ (a.size(), 3);
    EXPECT_TRUE (a.removeIndex (0)); // the last moves into the hole
    EXPECT_EQ (a[0], 3);
    EXPECT_EQ (a.size(), 2);

    a.clearUsedSlots();
    EXPECT_EQ (a.size(), 2);
    EXPECT_EQ (a[0], 0);
    EXPECT_EQ (a[1], 0);
}

TEST (SmallHelpers, NestedProgressFoldsInnerRangesIntoOuterOnes)
{
    double progress = -1.0;
    juce::uint32 lastUpdate = 0;
    NestedProgress np (&progress, nullptr, &lastUpdate);

    np.pushStep (2, 4);                  // outer: step 2 of 4
    np.pushRange (0.2, 0.6);             // inner
    EXPECT_FALSE (np.setProgress (0.5)); // no worker thread: the caller stops
    EXPECT_DOUBLE_EQ (progress, 0.6);

    NestedProgress::popRange (&np);
    np.setProgress (1.0);
    EXPECT_DOUBLE_EQ (progress, 0.75);

    NestedProgress::popRange (&np);
    NestedProgress::popRange (&np); // below the bottom: nothing
    NestedProgress::popRange (nullptr);
    np.setProgress (2.0);
    EXPECT_DOUBLE_EQ (progress, 1.0);

    NestedProgress noTarget;
    EXPECT_TRUE (noTarget.setProgress (0.5));

    // Far deeper than any job: no overflow.
    for (int i = 0; i < 100; ++i)
        np.pushRange (0.0, 1.0);

    EXPECT_EQ (np.getDepth(), NestedProgress::maxDepth);
}

TEST (SmallHelpers, LinearRampStepsToItsTarget)
{
    LinearRamp<float> r;
    r.setTargetAndRampLength (1.0f, 4.0, 1.0); // 4 steps

    const float expected[] = { 0.25f, 0.5f, 0.75f, 1.0f, 1.0f };

    for (float e : expected)
        EXPECT_FLOAT_EQ (r.advance(), e);

    // Same target, same length: nothing happens; a rate of 0 jumps.
    r.setTargetAndRampLength (0.0f, 4.0, 1.0);
    r.advance();
    r.setTargetAndRampLength (0.0f, 4.0, 1.0);
    EXPECT_FLOAT_EQ (r.advance(), 0.5f);
    r.setTargetAndRampLength (2.0f, 0.0, 1.0);
    EXPECT_FLOAT_EQ (r.getValue(), 2.0f);
    EXPECT_FALSE (r.isRamping());

    LinearRamp<double> d;
    d.setTargetAndRampLength (std::numeric_limits<double>::quiet_NaN(), 2.0, 1.0);
    EXPECT_TRUE (d.isRamping());
    d.setValueWithoutRamp (0.5);
    EXPECT_DOUBLE_EQ (d.advance(), 0.5);
}

} // namespace
} // namespace vezu
