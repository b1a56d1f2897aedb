// The built-in alert icons: one glyph on a transparent ground.

#include "ui/modal/MessageWithIcon.h"

#include <gtest/gtest.h>

namespace vezu
{
namespace
{

struct IconDrawer : MessageWithIcon::LookAndFeelMethods
{
};

int topmostVisibleRow (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 128)
                return y;

    return image.getHeight();
}

TEST (MessageWithIconTest, EachBuiltInIconIsOneGlyphOnATransparentGround)
{
    IconDrawer drawer;

    for (int type : { (int) MessageWithIcon::Information, (int) MessageWithIcon::Warning,
                      (int) MessageWithIcon::Question, (int) MessageWithIcon::Error })
    {
        const auto icon = drawer.createIcon (type);
        ASSERT_TRUE (icon.isValid()) << type;
        EXPECT_EQ (icon.getWidth(), 74);
        EXPECT_EQ (icon.getHeight(), 82);

        // Where a ring around the glyph would run: the left and right edges at mid height.
        for (int x : { 8, 9, 65, 66 })
            EXPECT_EQ (icon.getPixelAt (x, 41).getAlpha(), 0) << "type " << type << ", x " << x;
    }

    // The error glyph is a lower-case x: it starts well below the exclamation mark's top.
    EXPECT_GT (topmostVisibleRow (drawer.createIcon (MessageWithIcon::Error)),
               topmostVisibleRow (drawer.createIcon (MessageWithIcon::Warning)) + 8);
    EXPECT_FALSE (drawer.createIcon (7).isValid());
}

} // namespace
} // namespace vezu
