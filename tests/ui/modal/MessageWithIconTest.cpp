// The built-in alert icons: one glyph on a transparent ground, decoded from built-in PNG data.

#include "ui/modal/MessageWithIcon.h"
#include "ui/modal/AlertIconImages.h"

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

// The icons are built-in PNG data decoded through the image cache under that data, so every
// user of the same data shares one decoded image, whatever fonts the system has.
TEST (MessageWithIconTest, TheIconsAreBuiltInImagesSharedThroughTheImageCache)
{
    IconDrawer drawer;

    for (int type = 0; type < 4; ++type)
    {
        const auto data = AlertIconImages::get (type);
        ASSERT_NE (data.data, nullptr) << type;

        const auto icon = drawer.createIcon (type);
        EXPECT_TRUE (icon == juce::ImageCache::getFromMemory (data.data, (int) data.size)) << type;
        EXPECT_TRUE (icon == drawer.createIcon (type)) << "decoded once, type " << type;
        EXPECT_TRUE (icon.hasAlphaChannel());
    }

    EXPECT_EQ (AlertIconImages::get (4).data, nullptr);
    EXPECT_EQ (AlertIconImages::get (-1).data, nullptr);
}

} // namespace
} // namespace vezu
