// Blend modes per channel, and whole pictures blended onto an opaque or a transparent base.

#include "runtime/gui/ImageBlending.h"

#include <gtest/gtest.h>

namespace vezu::test
{

TEST (ImageBlending, ModesMixEachChannelByTheirFormula)
{
    struct Case
    {
        const char* mode;
        float base, blend, expected;
    };

    for (const auto& c :
         { Case{ "Normal", 0.2f, 0.6f, 0.6f }, Case{ "Lighten", 0.2f, 0.6f, 0.6f }, Case{ "Darken", 0.2f, 0.6f, 0.2f },
           Case{ "Multiply", 0.5f, 0.5f, 0.25f }, Case{ "Average", 0.2f, 0.6f, 0.4f }, Case{ "Add", 0.7f, 0.6f, 1.0f },
           Case{ "Subtract", 0.7f, 0.6f, 0.3f }, Case{ "Difference", 0.2f, 0.6f, 0.4f },
           Case{ "Screen", 0.5f, 0.5f, 0.75f }, Case{ "Exclusion", 0.5f, 0.5f, 0.5f },
           Case{ "Overlay", 0.25f, 0.5f, 0.25f }, Case{ "ColorDodge", 0.25f, 0.5f, 0.5f },
           Case{ "ColorBurn", 0.75f, 0.5f, 0.5f }, Case{ "LinearLight", 0.25f, 0.75f, 0.75f },
           Case{ "HardMix", 0.25f, 0.25f, 0.0f }, Case{ "Phoenix", 0.2f, 0.6f, 0.6f } })
    {
        const auto index = ImageBlending::getModeNames().indexOf (c.mode);
        ASSERT_GE (index, 0) << c.mode;
        EXPECT_NEAR (ImageBlending::blendChannel (index, c.base, c.blend), c.expected, 1e-5f) << c.mode;
    }

    EXPECT_EQ (ImageBlending::getModeNames().size(), 25);
}

TEST (ImageBlending, PicturesBlendWhereTheyOverlapAndUnknownModesChangeNothing)
{
    juce::Image base (juce::Image::ARGB, 4, 4, true);
    base.clear (base.getBounds(), juce::Colour (0xff808080));
    juce::Image top (juce::Image::ARGB, 2, 2, true);
    top.clear (top.getBounds(), juce::Colour (0xff808080));

    ImageBlending::applyBlend (base, top, ImageBlending::getModeNames().indexOf ("Multiply"), 1.0f, { 2, 2 });
    EXPECT_EQ (base.getPixelAt (0, 0).getRed(), 0x80);
    EXPECT_NEAR ((int) base.getPixelAt (3, 3).getRed(), 0x40, 1);

    const auto before = base.getPixelAt (3, 3);
    ImageBlending::applyBlend (base, top, -1, 1.0f, { 2, 2 });
    ImageBlending::applyBlend (base, top, 25, 1.0f, { 2, 2 });
    EXPECT_EQ (base.getPixelAt (3, 3), before);

    // Over a transparent base the picture shows as it is, whatever the mode.
    juce::Image clear (juce::Image::ARGB, 2, 2, true);
    ImageBlending::applyBlend (clear, top, ImageBlending::getModeNames().indexOf ("Multiply"), 1.0f, {});
    EXPECT_EQ (clear.getPixelAt (1, 1), juce::Colour (0xff808080));
}

} // namespace vezu::test
