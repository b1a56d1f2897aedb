/*
 * Tests a small map view that draws the items of an audio slot as rectangles, keys from left to
 * right and velocities from bottom to top, and empties the slot on a double click. The items come
 * from a provider defined here, which reads key and velocity ranges straight from the reference
 * text, so no sample files are needed. The fixture registers that provider and gives the slot its
 * host; a test then loads a text into the slot and looks at the path the display builds from the
 * items.
 */
#include <gtest/gtest.h>

#include "ui/complexdata/SimpleSampleMapDisplay.h"

namespace vezu
{
namespace
{

// "{XYZ::KeyRanges}60-64,0-127;..." gives one item per range pair.
struct KeyRangeProvider : public MultiChannelAudioBuffer::XYZProviderBase
{
    using XYZProviderBase::XYZProviderBase;

    // The same name stands in the registration and between the braces of the reference text.
    juce::Identifier getId() const override { return "KeyRanges"; }
    MultiChannelAudioBuffer::DataProvider* getDataProvider() override { return pool.get(); }

    bool parse (const juce::String& ref, juce::Array<MultiChannelAudioBuffer::XYZItem>& items) override
    {
        // Text without a closing brace leaves nothing to split and so gives no items.
        for (const auto& s : juce::StringArray::fromTokens (ref.fromFirstOccurrenceOf ("}", false, false), ";", ""))
        {
            const auto parts = juce::StringArray::fromTokens (s, ",-", "");
            MultiChannelAudioBuffer::XYZItem item;
            // The text names the last key inclusively, while a juce::Range ends before its end:
            // 60-64 becomes 60 ... 65, five keys. The velocities are treated alike.
            item.keyRange = { parts[0].getIntValue(), parts[1].getIntValue() + 1 };
            item.veloRange = { parts[2].getIntValue(), parts[3].getIntValue() + 1 };
            item.data = new MultiChannelAudioBuffer::SampleReference (true, s);
            items.add (item);
        }

        return true;
    }
};

struct SimpleSampleMapDisplayHost : public MultiChannelAudioBuffer::XYZHost
{
    MultiChannelAudioBuffer::XYZPool::Ptr getXYZPool() override { return pool; }
    MultiChannelAudioBuffer::XYZPool::Ptr pool{ new MultiChannelAudioBuffer::XYZPool() };
};

struct SimpleSampleMapDisplayTest : public ::testing::Test
{
    SimpleSampleMapDisplayTest()
    {
        MultiChannelAudioBuffer::registerXYZProvider ("KeyRanges", [] (MultiChannelAudioBuffer::XYZHost& h)
                                                      { return new KeyRangeProvider (h.getXYZPool()); });
        // The host has to be in place before a text is loaded, since the provider is created from
        // it and takes its pool.
        slot->setXYZHost (&host);
    }

    // Declared before the slot, which is given its address, so it is destroyed after the slot's
    // reference.
    SimpleSampleMapDisplayHost host;
    MultiChannelAudioBuffer::Ptr slot{ new MultiChannelAudioBuffer() };
};

TEST_F (SimpleSampleMapDisplayTest, EachSampleIsARectangleOverItsKeysAndVelocities)
{
    SimpleSampleMapDisplay d;
    d.setComplexDataUIBase (slot.get());
    // A border of 3 pixels leaves 256 x 128: two pixels a key and one a velocity step.
    d.setSize (262, 134);

    EXPECT_TRUE (d.getMapPath().isEmpty()) << "a slot without items draws only the background";
    EXPECT_EQ (d.getArea(), juce::Rectangle<float> (3.0f, 3.0f, 256.0f, 128.0f));

    ASSERT_TRUE (slot->fromBase64String ("{XYZ::KeyRanges}60-64,0-127"));
    const auto one = d.getMapPath().getBounds();
    // Key 60 starts at 3 + 60 * 2 = 123 and five keys are 10 wide; one pixel off each side gives
    // 124 and 8.
    EXPECT_FLOAT_EQ (one.getX(), 124.0f);
    EXPECT_FLOAT_EQ (one.getWidth(), 8.0f);
    EXPECT_FLOAT_EQ (one.getY(), 4.0f);
    EXPECT_FLOAT_EQ (one.getBottom(), 3.0f + 128.0f - 1.0f);

    ASSERT_TRUE (slot->fromBase64String ("{XYZ::KeyRanges}0-0,64-127;127-127,0-63"));
    // The lowest and the highest key reach both ends of the area, again less one pixel.
    const auto two = d.getMapPath().getBounds();
    EXPECT_FLOAT_EQ (two.getX(), 4.0f);
    EXPECT_FLOAT_EQ (two.getRight(), 3.0f + 256.0f - 1.0f);

    // Too small for anything of positive size.
    d.setSize (5, 5);
    // Twice the border is 6, more than the 5 available, so the width stops at 0 and does not turn
    // negative.
    EXPECT_EQ (d.getArea().getWidth(), 0.0f);
    EXPECT_TRUE (d.getMapPath().getBounds().isEmpty());
}

TEST_F (SimpleSampleMapDisplayTest, ADoubleClickClearsTheSlotAndDoesNothingWithoutOne)
{
    auto d = std::make_unique<SimpleSampleMapDisplay>();
    d->setComplexDataUIBase (slot.get());
    d->setSize (262, 134);
    ASSERT_TRUE (slot->fromBase64String ("{XYZ::KeyRanges}60-64,0-127"));

    auto click = [&d]
    {
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                  0.0f, d.get(), d.get(), juce::Time::getCurrentTime(), {},
                                  juce::Time::getCurrentTime(), 2, false);
        d->mouseDoubleClick (e);
    };

    click();
    // The click empties the slot itself, not just the picture, and the path follows with no
    // further call.
    EXPECT_TRUE (slot->copyXYZItems().isEmpty());
    EXPECT_TRUE (slot->toBase64String().isEmpty());
    EXPECT_TRUE (d->getMapPath().isEmpty());

    // The test gives up its own reference. The click after it has no result to compare; it must
    // simply return.
    slot = nullptr;
    click();
}

} // namespace
} // namespace vezu
