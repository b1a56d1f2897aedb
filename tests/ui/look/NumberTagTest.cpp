// The macro badge: where it sits, how wide it gets, and when it draws.

#include "support/ReferenceImages.h"
#include "ui/look/NumberTag.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

// Renders the component and returns the smallest rectangle around its pixels of more than half
// opacity, or an empty one if there are none.
juce::Rectangle<int> paintedArea (juce::Component& c)
{
    auto img = vezu::test::renderComponent (c);

    juce::Rectangle<int> r;
    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
            if (img.getPixelAt (x, y).getAlpha() > 0x80) // the glow is fainter than the outline
                r = r.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : r.getUnion ({ x, y, 1, 1 });

    return r;
}

TEST (NumberTag, TheBadgeSitsTopRightInsetByTheOffsetAndAtMostSizeWide)
{
    // The right edge minus offset and size gives x: 60 - 3 - 14 = 43, or 65 - 3 - 14 = 48 for the
    // shifted area. An area 10 wide leaves 10 - 2 × 3 = 4 for the badge. At 4 × 4 nothing is left,
    // and the size stops at 0 instead of going negative.
    const struct
    {
        juce::Rectangle<int> area;
        int offset, size;
        juce::Rectangle<int> badge;
    } cases[] = {
        { { 0, 0, 10, 40 }, 3, 14, { 3, 3, 4, 14 } },
        { { 0, 0, 60, 40 }, 3, 14, { 43, 3, 14, 14 } },
        { { 5, 5, 60, 10 }, 3, 14, { 48, 8, 14, 4 } },
        { { 0, 0, 4, 4 }, 3, 14, { 3, 3, 0, 0 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.badge, NumberTag::getTagArea (c.area, c.offset, c.size)) << c.area.toString();

    juce::ScopedJuceInitialiser_GUI gui;
    NumberTag tag (3.0f, 14.0f, juce::Colour (0xff90ffb1));
    // Both start as true, so a false afterwards must have been written by the tag.
    bool self = true, children = true;
    tag.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);

    tag.setSize (60, 40);
    tag.setNumber (1);
    const auto r = paintedArea (tag);
    EXPECT_TRUE (juce::Rectangle<int> (43, 3, 14, 14).contains (r)) << r.toString();
}

// Counts the calls, then passes them on to the default drawing, so the painted result stays that
// of the interface's own implementation.
struct CountingLookAndFeel : public juce::LookAndFeel_V3, public NumberTag::LookAndFeelMethods
{
    void drawNumberTag (juce::Graphics& g, juce::Component& c, juce::Colour colour, juce::Rectangle<int> area, int o,
                        int s, int n) override
    {
        ++calls;
        NumberTag::LookAndFeelMethods::drawNumberTag (g, c, colour, area, o, s, n);
    }

    int calls = 0;
};

TEST (NumberTag, ZeroSkipsTheInterfaceAndNegativeNumbersDrawNothing)
{
    juce::ScopedJuceInitialiser_GUI gui;
    CountingLookAndFeel laf;
    NumberTag tag (3.0f, 14.0f, juce::Colours::red);
    tag.setLookAndFeel (&laf);
    tag.setSize (40, 40);

    tag.setNumber (0);
    EXPECT_TRUE (paintedArea (tag).isEmpty());
    EXPECT_EQ (0, laf.calls);

    tag.setNumber (-2);
    EXPECT_TRUE (paintedArea (tag).isEmpty());
    // The count is still 1 after two paintings: zero never reached the interface, while -2 did and
    // was dropped by the default drawing. A custom drawNumberTag therefore has to expect negative
    // numbers.
    EXPECT_EQ (1, laf.calls);

    tag.setNumber (4);
    EXPECT_FALSE (paintedArea (tag).isEmpty());

    // The tag was declared after the look-and-feel and is detached while both still exist.
    tag.setLookAndFeel (nullptr);
}

} // namespace
} // namespace vezu
