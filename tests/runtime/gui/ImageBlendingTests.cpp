// Blend modes to the byte: the channel functions, the two compositing rules, the overlap of
// offset images, and the entry that converts formats and clamps the opacity.

#include "runtime/gui/ImageBlending.h"

#include "support/PixelBytes.h"

#include <gtest/gtest.h>

namespace vezu::test
{

namespace
{
// Checks ImageBlend from the single byte up to whole images. Modes are passed as positions in the
// list of mode names, and modeOf turns a name into that position, or -1 for an unknown one. The
// first tests call channel directly; later ones build small images from given bytes, blend a
// source into a destination in place and read the destination's bytes back. blendARGB and blendRGB
// are tested on their own before apply, which picks the rule by format and limits the opacity.
int modeOf (const char* name)
{
    return ImageBlend::getModeNames().indexOf (name);
}

} // namespace

// Each row is a source byte, a destination byte and the exact result, so a change of rounding
// shows up. The pairs sit on both sides of the points where a function switches branch, such as
// 127 and 128.
TEST (ImageBlend, ChannelFunctionsGiveTheirExactBytes)
{
    struct Case
    {
        const char* mode;
        int s, d, expected;
    };

    // Rounding differs between modes. Screen of 0 and 0 is 1, since 255 * 255 / 256 truncates to
    // 254 and 255 - 254 = 1, while Multiply of 128 and 128 is 16384 / 255 = 64. Overlay switches
    // on the destination and HardLight on the source: 2 * 100 * 127 / 255 = 99 below the switch,
    // 255 - 2 * 155 * 127 / 255 = 101 above it. ColorBurn of 200 and 128 is 255 - 55 * 256 / 128 =
    // 145, and VividLight of 200 and 64 gives the same byte because it doubles the 64.
    for (const auto& c : { Case{ "Normal", 10, 200, 10 },        Case{ "Lighten", 10, 200, 200 },
                           Case{ "Darken", 10, 200, 10 },        Case{ "Multiply", 255, 77, 77 },
                           Case{ "Multiply", 128, 128, 64 },     Case{ "Average", 3, 0, 1 },
                           Case{ "Add", 200, 100, 255 },         Case{ "Subtract", 200, 100, 45 },
                           Case{ "Subtract", 100, 100, 0 },      Case{ "Difference", 10, 200, 190 },
                           Case{ "Negation", 200, 200, 110 },    Case{ "Screen", 0, 0, 1 },
                           Case{ "Screen", 255, 17, 255 },       Case{ "Exclusion", 255, 255, 0 },
                           Case{ "Overlay", 100, 127, 99 },      Case{ "Overlay", 100, 128, 101 },
                           Case{ "HardLight", 127, 100, 99 },    Case{ "HardLight", 128, 100, 101 },
                           Case{ "SoftLight", 0, 0, 0 },         Case{ "SoftLight", 128, 128, 128 },
                           Case{ "SoftLight", 255, 255, 255 },   Case{ "SoftLight", 101, 64, 57 },
                           Case{ "ColorDodge", 3, 255, 255 },    Case{ "ColorDodge", 100, 155, 255 },
                           Case{ "ColorDodge", 50, 155, 128 },   Case{ "ColorBurn", 200, 0, 0 },
                           Case{ "ColorBurn", 200, 128, 145 },   Case{ "LinearLight", 100, 50, 0 },
                           Case{ "LinearLight", 100, 200, 244 }, Case{ "LinearLight", 50, 128, 50 },
                           Case{ "VividLight", 255, 0, 0 },      Case{ "VividLight", 200, 64, 145 },
                           Case{ "VividLight", 50, 200, 115 },   Case{ "PinLight", 200, 50, 100 },
                           Case{ "PinLight", 10, 200, 144 },     Case{ "HardMix", 200, 64, 255 },
                           Case{ "HardMix", 50, 100, 0 },        Case{ "Reflect", 100, 255, 255 },
                           Case{ "Reflect", 100, 155, 100 },     Case{ "Glow", 155, 100, 100 },
                           Case{ "Glow", 255, 0, 255 },          Case{ "Phoenix", 77, 77, 255 },
                           Case{ "Phoenix", 10, 200, 65 } })
    {
        // An unknown name would give -1, so a misspelt mode stops here instead of being passed to
        // channel.
        ASSERT_GE (modeOf (c.mode), 0) << c.mode;
        EXPECT_EQ (ImageBlend::channel (modeOf (c.mode), c.s, c.d), c.expected)
            << c.mode << " " << c.s << " over " << c.d;
    }

    // The loop over modes in the next test relies on this count.
    EXPECT_EQ (ImageBlend::getModeNames().size(), 25);
}

TEST (ImageBlend, EveryChannelFunctionStaysInTheByteRangeAndTheLinearModesAreAddAndSubtract)
{
    // The steps divide 255, since 85 * 3 and 51 * 5 both give it, so both ends of the range are
    // among the samples.
    for (int m = 0; m < 25; ++m)
        for (int s = 0; s < 256; s += 3)
            for (int d = 0; d < 256; d += 5)
            {
                const auto v = ImageBlend::channel (m, s, d);
                ASSERT_TRUE (v >= 0 && v <= 255) << ImageBlend::getModeNames()[m] << " " << s << " " << d;

                if (m == modeOf ("HardMix"))
                {
                    ASSERT_TRUE (v == 0 || v == 255);
                }
            }

    // The numbers are written out on purpose: they pin the positions of these four modes in the
    // list as well as their results.
    for (int s = 0; s < 256; ++s)
        for (int d = 0; d < 256; ++d)
        {
            ASSERT_EQ (ImageBlend::channel (16, s, d), ImageBlend::channel (5, s, d));
            ASSERT_EQ (ImageBlend::channel (17, s, d), ImageBlend::channel (6, s, d));
        }

    // Whole images too: mode 16 and 17 give the bytes of 5 and 6.
    for (auto [a, b] : { std::pair{ 16, 5 }, std::pair{ 17, 6 } })
    {
        auto first = imageOfBytes (juce::Image::ARGB, { 100, 150, 200, 180 });
        // createCopy gives the second image its own pixels. Plain assignment of a juce::Image
        // shares them, and the two blends would then land on the same picture.
        auto second = first.createCopy();
        const auto src = imageOfBytes (juce::Image::ARGB, { 200, 90, 30, 220 });
        ImageBlend::blendARGB (first, src, a, 0.7f, {});
        ImageBlend::blendARGB (second, src, b, 0.7f, {});
        EXPECT_EQ (pixelBytesAt (first), pixelBytesAt (second));
    }
}

TEST (ImageBlend, TheARGBRuleComposesBySourceAlphaAndKeepsTheDestinationAlpha)
{
    struct Case
    {
        const char* what;
        const char* mode;
        // An initializer_list does not own its numbers. Brace initialisation of the local array
        // keeps them alive as long as the array itself; a Case copied out of that scope would be
        // left pointing at dead storage.
        std::initializer_list<int> src, dst;
        float alpha;
        std::vector<int> expected;
    };

    const Case cases[] = {
        { "opaque Normal", "Normal", { 10, 20, 30, 255 }, { 200, 100, 50, 255 }, 1.0f, { 10, 20, 30, 255 } },
        { "opacity 0", "Multiply", { 10, 20, 30, 255 }, { 200, 100, 50, 255 }, 0.0f, { 200, 100, 50, 255 } },
        { "source alpha 0", "Screen", { 10, 20, 30, 0 }, { 200, 100, 50, 255 }, 1.0f, { 200, 100, 50, 255 } },
        { "both transparent", "Add", { 10, 20, 30, 0 }, { 9, 9, 9, 0 }, 1.0f, { 0, 0, 0, 0 } },
        // Over a transparent pixel the source shows as it is, with its own coverage.
        { "opaque over transparent",
          "Multiply",
          { 100, 200, 255, 255 },
          { 50, 50, 50, 0 },
          1.0f,
          { 100, 200, 255, 255 } },
        // f = 0.5, g = 0.5: trunc (c f + d g) with c = Screen (200, 100) = 222.
        { "half over opaque", "Screen", { 200, 200, 200, 255 }, { 100, 100, 100, 255 }, 0.5f, { 161, 161, 161, 255 } },
        // u = 128 / 255, f = g = 0.5, v = u g + f: colour trunc (100 u g + 200 f) = 125, alpha trunc (255 v) = 191.
        { "half over half", "Normal", { 200, 200, 200, 255 }, { 100, 100, 100, 128 }, 0.5f, { 125, 125, 125, 191 } },
    };

    for (const auto& c : cases)
    {
        auto dst = imageOfBytes (juce::Image::ARGB, c.dst);
        // dst is blended in place, so each case builds its own.
        ImageBlend::blendARGB (dst, imageOfBytes (juce::Image::ARGB, c.src), modeOf (c.mode), c.alpha, {});
        EXPECT_EQ (pixelBytesAt (dst), c.expected) << c.what;
    }
}

TEST (ImageBlend, TheRGBRuleIgnoresAlphaAndLeavesTheFourthByteOfWiderPixels)
{
    auto dst = imageOfBytes (juce::Image::RGB, { 100, 100, 100 });
    ImageBlend::blendRGB (dst, imageOfBytes (juce::Image::RGB, { 200, 0, 255 }), modeOf ("Normal"), 0.5f, {});
    // The products are truncated, not rounded: 100 * 0.5 + 255 * 0.5 = 177.5 gives 177.
    EXPECT_EQ (pixelBytesAt (dst), (std::vector<int>{ 150, 50, 177 }));

    // Over four-byte pixels only bytes 0..2 change.
    auto wide = imageOfBytes (juce::Image::ARGB, { 100, 100, 100, 7 });
    // The source alpha of 0 would hide the source under the ARGB rule. Here the colours still add
    // up, 200 + 100 held at 255, and the destination's 7 stays.
    ImageBlend::blendRGB (wide, imageOfBytes (juce::Image::ARGB, { 200, 200, 200, 0 }), modeOf ("Add"), 1.0f, {});
    EXPECT_EQ (pixelBytesAt (wide), (std::vector<int>{ 255, 255, 255, 7 }));
}

TEST (ImageBlend, OnlyTheOverlapOfTheOffsetSourceIsBlended)
{
    const auto src = imageOfBytes (juce::Image::ARGB, { 255, 255, 255, 255 }, 20, 20);
    auto dst = imageOfBytes (juce::Image::ARGB, { 0, 0, 0, 255 }, 20, 20);

    // At offset -10 the source covers destination columns and rows 0 to 9, its last pixel (19, 19)
    // landing on (9, 9). Pixels (10, 9) and (9, 10) are the first ones outside, each in one
    // direction.
    ImageBlend::blendARGB (dst, src, modeOf ("Normal"), 1.0f, { -10, -10 });
    EXPECT_EQ (pixelBytesAt (dst, 9, 9)[0], 255);
    EXPECT_EQ (pixelBytesAt (dst, 0, 0)[0], 255);
    EXPECT_EQ (pixelBytesAt (dst, 10, 9)[0], 0);
    EXPECT_EQ (pixelBytesAt (dst, 9, 10)[0], 0);

    auto untouched = imageOfBytes (juce::Image::ARGB, { 0, 0, 0, 255 }, 20, 20);

    // Shifted by exactly its own size, the source touches the destination's edge but shares no
    // pixel with it.
    for (auto p : { juce::Point<int> (20, 0), juce::Point<int> (0, 20), juce::Point<int> (-20, 0) })
        ImageBlend::blendARGB (untouched, src, modeOf ("Normal"), 1.0f, p);

    // The valid modes are 0 to 24, so these are the nearest values outside on either side. -1 is
    // also what modeOf gives for an unknown name. Each call has a single thing wrong with it, here
    // the mode and in the last one the null source.
    ImageBlend::blendARGB (untouched, src, 25, 1.0f, {});
    ImageBlend::blendARGB (untouched, src, -1, 1.0f, {});
    ImageBlend::blendARGB (untouched, juce::Image(), 0, 1.0f, {});

    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ (pixelBytesAt (untouched, x, y)[0], 0);
}

TEST (ImageBlend, TheEntryClampsTheOpacityAndConvertsTheSource)
{
    // Unclamped, an opacity of 2 would store the low 8 bits of 2 s - d.
    for (auto [alpha, same] : { std::pair{ 2.0f, 1.0f }, std::pair{ -1.0f, 0.0f }, std::pair{ 1.0e30f, 1.0f } })
    {
        auto clamped = imageOfBytes (juce::Image::ARGB, { 40, 40, 40, 255 });
        auto plain = clamped.createCopy();
        const auto src = imageOfBytes (juce::Image::ARGB, { 200, 200, 200, 255 });
        // For opacity 2 the sum would be 2 * 200 - 40 = 360, whose low 8 bits are 104, where
        // opacity 1 gives 200. 1.0e30 goes further: times a byte it does not fit an int, and C++
        // leaves such a conversion undefined.
        ImageBlend::apply (clamped, src, modeOf ("Normal"), alpha, {});
        ImageBlend::apply (plain, src, modeOf ("Normal"), same, {});
        EXPECT_EQ (pixelBytesAt (clamped), pixelBytesAt (plain)) << alpha;
    }

    // An RGB source onto an ARGB destination is an opaque source.
    auto dst = imageOfBytes (juce::Image::ARGB, { 0, 0, 0, 255 });
    ImageBlend::apply (dst, imageOfBytes (juce::Image::RGB, { 10, 20, 30 }), modeOf ("Normal"), 1.0f, {});
    EXPECT_EQ (pixelBytesAt (dst), (std::vector<int>{ 10, 20, 30, 255 }));

    auto single = imageOfBytes (juce::Image::SingleChannel, { 9 });
    // A single-channel destination has no blend rule and must come back unchanged.
    ImageBlend::apply (single, imageOfBytes (juce::Image::ARGB, { 200, 200, 200, 255 }), 0, 1.0f, {});
    EXPECT_EQ (pixelBytesAt (single), (std::vector<int>{ 9 }));
}

} // namespace vezu::test
