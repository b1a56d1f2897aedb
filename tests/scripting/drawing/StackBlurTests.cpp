// The stack blur: its tables, the clamped radius, and every format against a direct sum of the
// same triangle kernel (edges repeated), so that the running sums are checked by another route.

#include "scripting/drawing/StackBlur.h"

#include <gtest/gtest.h>

namespace vezu::test
{

namespace
{
// Fills every byte of every pixel, alpha included, from a fixed seed, so a failure can be
// repeated. The bytes need not form valid premultiplied colours, because the tests compare raw
// bytes only.
juce::Image noiseImage (juce::Image::PixelFormat format, int w, int h, int seed)
{
    juce::Image image (format, w, h, true, juce::SoftwareImageType());
    juce::Random random (seed);
    const juce::Image::BitmapData d (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < d.pixelStride; ++k)
                d.getPixelPointer (x, y)[k] = (juce::uint8) random.nextInt (256);

    return image;
}

// Goes through the pixels row by row and leaves out any padding at the end of a line, so byte k of
// pixel (x, y) sits at (y * width + x) * pixelStride + k. directPass relies on that layout.
std::vector<int> allBytes (const juce::Image& image)
{
    const juce::Image::BitmapData d (image, juce::Image::BitmapData::readOnly);
    std::vector<int> bytes;

    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x)
            for (int k = 0; k < d.pixelStride; ++k)
                bytes.push_back (d.getPixelPointer (x, y)[k]);

    return bytes;
}

// One pass by the kernel's definition: weights r + 1 - |i|, neighbours clamped to the line.
void directPass (std::vector<int>& v, int w, int h, int channels, int r, bool rows)
{
    // Multiplying and shifting stands in for the division by (r + 1) squared. The factors come
    // from the blur's own tables, so results can match to the bit; the tables get their own test
    // below.
    const auto mul = (juce::uint64) StackBlur::getMultiplier (r);
    const auto shift = StackBlur::getShift (r);
    // The pass reads from a copy, since v is overwritten as it goes and blurred values must not
    // enter later sums.
    const auto in = v;
    const auto n = rows ? w : h;

    for (int line = 0; line < (rows ? h : w); ++line)
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < channels; ++k)
            {
                juce::uint64 sum = 0;

                // For r = 2 the weights are 1, 2, 3, 2, 1, which add up to 9. A flat value of 100
                // sums to 900, and 900 * 456 >> 12 is 100 again.
                for (int j = -r; j <= r; ++j)
                {
                    const auto p = juce::jlimit (0, n - 1, i + j);
                    const auto x = rows ? p : line, y = rows ? line : p;
                    sum += (juce::uint64) in[(size_t) ((y * w + x) * channels + k)] *
                           (juce::uint64) (r + 1 - std::abs (j));
                }

                const auto x = rows ? i : line, y = rows ? line : i;
                v[(size_t) ((y * w + x) * channels + k)] = (int) ((sum * mul) >> shift);
            }
}

// Rows first, then columns. Each pass cuts its results to whole numbers, so swapping the two could
// change the lowest bits.
std::vector<int> blurredDirectly (const juce::Image& image, int r)
{
    auto v = allBytes (image);
    const auto channels = juce::Image::BitmapData (image, juce::Image::BitmapData::readOnly).pixelStride;
    directPass (v, image.getWidth(), image.getHeight(), channels, r, true);
    directPass (v, image.getWidth(), image.getHeight(), channels, r, false);
    return v;
}

// The blur works in place, so it gets a copy; callers go on using the same source image.
std::vector<int> blurred (const juce::Image& image, int radius)
{
    auto copy = image.createCopy();
    StackBlur::apply (copy, radius);
    return allBytes (copy);
}
} // namespace

TEST (StackBlur, TablesDivideByTheSquaredRadiusAndFitThirtyTwoBits)
{
    struct Row
    {
        int r, multiplier, shift;
    };

    for (const auto& row : { Row{ 0, 512, 9 }, Row{ 1, 512, 11 }, Row{ 2, 456, 12 }, Row{ 3, 512, 13 },
                             Row{ 4, 328, 13 }, Row{ 254, 259, 24 } })
    {
        EXPECT_EQ (StackBlur::getMultiplier (row.r), row.multiplier) << row.r;
        EXPECT_EQ (StackBlur::getShift (row.r), row.shift) << row.r;
    }

    // The first two bounds keep flat areas exact: the factor is never too small, so truncation
    // can't lower a value, and its excess is below 1/255, so even 255 gains less than 1. The third
    // keeps the largest sum in 32 bits: for r = 254, 255 * 65025 * 259 is 4294576125, just under
    // 4294967296.
    for (int r = 0; r < 255; ++r)
    {
        const auto d = (double) (r + 1) * (r + 1);
        const auto factor = StackBlur::getMultiplier (r) / std::pow (2.0, StackBlur::getShift (r));
        EXPECT_GE (factor * d, 1.0) << r;
        EXPECT_LT (factor * d, 1.0 + 1.0 / 255.0) << r;
        EXPECT_LT (255.0 * d * StackBlur::getMultiplier (r), 4294967296.0) << r;
    }
}

TEST (StackBlur, EveryFormatMatchesTheDirectTriangleSum)
{
    // One column and one row leave a pass with a single pixel per line, and radius 20 is wider
    // than every image here, so the window runs over both edges at once.
    for (auto format : { juce::Image::ARGB, juce::Image::RGB, juce::Image::SingleChannel })
        for (auto [w, h] : { std::pair{ 13, 7 }, std::pair{ 1, 9 }, std::pair{ 6, 1 } })
            for (int r : { 2, 3, 5, 20 })
            {
                const auto image = noiseImage (format, w, h, w * 100 + r);
                EXPECT_EQ (blurred (image, r), blurredDirectly (image, r))
                    << "format " << (int) format << ", " << w << " x " << h << ", radius " << r;
            }
}

TEST (StackBlur, RadiiOutsideTwoTo254AreClampedAndFlatImagesStayFlat)
{
    const auto image = noiseImage (juce::Image::ARGB, 40, 30, 7);

    // 0 and 1 rise to 2, while a negative radius ends up at 254 and not at 2. The last check shows
    // that the radius does change the result, so the equalities say something.
    EXPECT_EQ (blurred (image, 0), blurred (image, 2));
    EXPECT_EQ (blurred (image, 1), blurred (image, 2));
    EXPECT_EQ (blurred (image, 300), blurred (image, 254));
    EXPECT_EQ (blurred (image, -5), blurred (image, 254));
    EXPECT_EQ (blurred (image, 255), blurred (image, 254));
    EXPECT_NE (blurred (image, 3), blurred (image, 2));

    for (auto format : { juce::Image::ARGB, juce::Image::RGB, juce::Image::SingleChannel })
    {
        juce::Image flat (format, 17, 11, false, juce::SoftwareImageType());
        // Opaque, so premultiplying leaves the channels alone, with values near both ends of the
        // range (254 and 1) where a rounding error would show.
        flat.clear (flat.getBounds(), juce::Colour (0xfffe0180));
        const auto before = allBytes (flat);

        for (int r : { 2, 9, 254 })
            EXPECT_EQ (blurred (flat, r), before) << r;
    }
}

} // namespace vezu::test
