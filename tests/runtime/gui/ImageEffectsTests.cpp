// Pixel effects to the byte: colour corrections, grading rows, sharpen and soften passes, the
// mask with its kept slots, blending across formats and the resize through its filter record.

#include "runtime/gui/ImageEffects.h"

#include "support/PixelBytes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vezu::test
{

namespace
{
void setBytes (juce::Image& image, int x, int y, std::initializer_list<int> bytes)
{
    // Opened for reading and writing, so the bytes that the list does not name keep their value.
    const juce::Image::BitmapData d (image, juce::Image::BitmapData::readWrite);
    int k = 0;

    // Values go in memory order, which for the colour formats here is blue, green, red, alpha.
    // Values beyond the pixel's stride are dropped, so one list of four serves ARGB, RGB and
    // single-channel images.
    for (auto b : bytes)
        if (k < d.pixelStride)
            d.getPixelPointer (x, y)[k++] = (juce::uint8) b;
}

using Bytes = std::vector<int>;

/** A single-channel row of a sine around 128 with the amplitude 100 and the period in pixels. */
juce::Image sineRow (int width, double period)
{
    auto row = imageOfBytes (juce::Image::SingleChannel, { 0 }, width, 1);

    // The values stay between 28 and 228, so the cast to a byte in setBytes cannot wrap.
    for (int x = 0; x < width; ++x)
        setBytes (row, x, 0,
                  { juce::roundToInt (128.0 + 100.0 * std::sin (juce::MathConstants<double>::twoPi * x / period)) });

    return row;
}

/** Half the spread of the row's bytes between the margins. */
double rowAmplitude (const juce::Image& row, int margin)
{
    // Both start at the opposite end, so the first byte read replaces them. The loop needs a row
    // wider than two margins; with nothing to read the result would be (0 - 255) / 2 = -127.5.
    int lo = 255, hi = 0;

    for (int x = margin; x < row.getWidth() - margin; ++x)
    {
        lo = std::min (lo, pixelBytesAt (row, x, 0)[0]);
        hi = std::max (hi, pixelBytesAt (row, x, 0)[0]);
    }

    return (hi - lo) * 0.5;
}
} // namespace

TEST (ImageEffects, ColourEffectsGiveTheirExactBytesAndKeepAlpha)
{
    struct Case
    {
        const char* what;
        std::function<void (juce::Image&)> effect;
        // An initializer_list does not own its values. They live as long as the table because Case
        // is an aggregate filled in place; a constructor taking the list would leave this member
        // dangling.
        std::initializer_list<int> in;
        Bytes out;
    };

    // desaturate takes open pixel data where the other effects take the image, so this wrapper
    // gives it the signature that the table needs.
    auto desaturate = [] (juce::Image& i)
    { ImageEffects::desaturate (juce::Image::BitmapData (i, juce::Image::BitmapData::readWrite)); };

    // Desaturating 2, 2, 2 gives 0 because 2 / 3 is cut to 0 before the sum; adding first would
    // give 2. Gamma 2 turns 128 into 255 * (128 / 255)^2 = 64.25, so 64. The sepia weights for
    // green and red add up to more than 1 (100 becomes 120 and 135), so white has to clamp there
    // while blue ends at 238. Some colours lie above their alpha on purpose: the effects work on
    // the stored bytes.
    const Case cases[] = {
        { "desaturate red", desaturate, { 0, 0, 255, 255 }, { 85, 85, 85, 255 } },
        { "desaturate white", desaturate, { 255, 255, 255, 255 }, { 255, 255, 255, 255 } },
        { "desaturate divides each channel", desaturate, { 2, 2, 2, 9 }, { 0, 0, 0, 9 } },
        { "gamma 1",
          [] (juce::Image& i) { ImageEffects::applyGamma (i, 1.0f); },
          { 7, 128, 250, 200 },
          { 7, 128, 250, 200 } },
        { "gamma 2",
          [] (juce::Image& i) { ImageEffects::applyGamma (i, 2.0f); },
          { 128, 128, 128, 255 },
          { 64, 64, 64, 255 } },
        { "sepia", [] (juce::Image& i) { ImageEffects::applySepia (i); }, { 100, 100, 100, 77 }, { 93, 120, 135, 77 } },
        { "sepia clamps",
          [] (juce::Image& i) { ImageEffects::applySepia (i); },
          { 255, 255, 255, 255 },
          { 238, 255, 255, 255 } },
        // Grey 255 reads the gradient at 255 / 256 (JUCE's interpolation gives 253 there).
        { "gradient map of white",
          [] (juce::Image& i) { ImageEffects::applyGradientMap (i, juce::Colours::black, juce::Colours::white); },
          { 255, 255, 255, 255 },
          { 253, 253, 253, 255 } },
        { "gradient map of black",
          [] (juce::Image& i) { ImageEffects::applyGradientMap (i, juce::Colour (0xff204080), juce::Colours::white); },
          { 0, 0, 0, 99 },
          { 0x80, 0x40, 0x20, 99 } },
    };

    for (const auto& c : cases)
    {
        // A fresh image per case, as the effect changes it in place.
        auto image = imageOfBytes (juce::Image::ARGB, c.in);
        c.effect (image);
        EXPECT_EQ (pixelBytesAt (image), c.out) << c.what;

        // The RGB variants give the same colour bytes.
        auto rgb = imageOfBytes (juce::Image::RGB, c.in);
        c.effect (rgb);
        // An RGB pixel reads back as three bytes, so the expected alpha is cut off. Equal colours
        // with and without an alpha such as 77 also show that alpha takes no part in the sums.
        EXPECT_EQ (pixelBytesAt (rgb), Bytes (c.out.begin(), c.out.begin() + 3)) << c.what << " (RGB)";
    }

    // Other formats are left alone.
    auto single = imageOfBytes (juce::Image::SingleChannel, { 100 });
    // The three calls share one pixel and one check. If the channel were taken for colour, gamma 2
    // alone would turn 100 into 39.
    ImageEffects::applySepia (single);
    ImageEffects::applyGamma (single, 2.0f);
    ImageEffects::applyHSL (single, 90.0f, 0.0f, 50.0f);
    EXPECT_EQ (pixelBytesAt (single), Bytes{ 100 });
}

TEST (ImageEffects, GradingRowsFollowSaturationHueAndLightness)
{
    struct Case
    {
        const char* what;
        // Hue is in degrees. Saturation and lightness are in percent, but their neutral values
        // differ: 100 for saturation, 0 for lightness.
        float hue, saturation, lightness;
        std::initializer_list<int> in;
        Bytes out;
    };

    // The grey of 40, 120, 200 is 134 and not the plain mean 120, so the channels are weighted.
    // Full lightness ends at 254, one short of white. Lightness can raise alpha as well: 128
    // becomes 191, while 0 stays 0 and 255 stays 255.
    const Case cases[] = {
        { "no change", 0.0f, 100.0f, 0.0f, { 40, 120, 200, 255 }, { 40, 120, 200, 255 } },
        { "saturation 0 gives grey", 0.0f, 0.0f, 0.0f, { 40, 120, 200, 255 }, { 134, 134, 134, 255 } },
        { "red turned half round is cyan", 180.0f, 100.0f, 0.0f, { 0, 0, 255, 255 }, { 255, 255, 0, 255 } },
        { "lightness 100", 0.0f, 100.0f, 100.0f, { 10, 20, 30, 255 }, { 254, 254, 254, 255 } },
        { "lightness -100", 0.0f, 100.0f, -100.0f, { 10, 20, 30, 255 }, { 0, 0, 0, 255 } },
        { "lightness 250 acts as 100", 0.0f, 100.0f, 250.0f, { 10, 20, 30, 255 }, { 254, 254, 254, 255 } },
        { "lightness on half alpha", 0.0f, 100.0f, 100.0f, { 0, 0, 0, 128 }, { 127, 127, 127, 191 } },
        { "lightness on no alpha", 0.0f, 100.0f, 100.0f, { 100, 100, 100, 0 }, { 99, 99, 99, 0 } },
    };

    for (const auto& c : cases)
    {
        auto image = imageOfBytes (juce::Image::ARGB, c.in);
        ImageEffects::applyHSL (image, c.hue, c.saturation, c.lightness);
        EXPECT_EQ (pixelBytesAt (image), c.out) << c.what;
    }

    // Saturation 150 is the factor 2560: a channel 10 above grey moves 25 above it.
    auto image = imageOfBytes (juce::Image::ARGB, { 0, 0, 0, 255 });
    const juce::Image::BitmapData d (image, juce::Image::BitmapData::readWrite);
    // Green alone is raised, by 10 over blue and red. The row call below works through d, which
    // was opened before this write, so d has to refer to the image's own pixels and not to a copy.
    setBytes (image, 0, 0, { 100, 110, 100, 255 });
    ImageEffects::hueSaturationLightnessRowARGB (d, { 2560.0f, 0.0f, 0.0f }, 0);
    // The difference is checked because the grey that the channels move away from depends on their
    // weights. It cancels out here: 10 * 2.5 = 25.
    EXPECT_EQ (pixelBytesAt (image)[1] - pixelBytesAt (image)[0], 25);

    // The RGB row reads three bytes and takes the pixel as opaque.
    auto rgb = imageOfBytes (juce::Image::RGB, { 0, 0, 0 });
    // Black tells the two readings apart: with alpha 128 the table above gives 127 for it, as an
    // opaque pixel it gives 254.
    ImageEffects::applyHSL (rgb, 0.0f, 100.0f, 100.0f);
    EXPECT_EQ (pixelBytesAt (rgb), (Bytes{ 254, 254, 254 }));
}

TEST (ImageEffects, SharpenAndSoftenPassesReadTheOldImageAndKeepAlpha)
{
    for (auto format : { juce::Image::ARGB, juce::Image::RGB })
    {
        // Uniform images and single pixels stay as they are.
        for (auto [w, h] : { std::pair{ 5, 4 }, std::pair{ 1, 1 } })
        {
            auto image = imageOfBytes (format, { 30, 60, 90, 200 }, w, h);
            // The last corner has neighbours outside the image, and in the 1 x 1 image they all
            // are. Were they read as 0, sharpening the 30 in the corner would give 5 * 30 - 30 -
            // 30 = 90 instead of 30.
            const auto before = pixelBytesAt (image, w - 1, h - 1);
            // A positive and a negative amount run one after the other on the same image; neither
            // may change it.
            ImageEffects::applySharpness (image, 3);
            ImageEffects::applySharpness (image, -2);
            EXPECT_EQ (pixelBytesAt (image, w - 1, h - 1), before);
        }

        // One bright pixel: sharpen keeps it and clears its neighbours; soften spreads a ninth.
        auto spot = imageOfBytes (format, { 0, 0, 0, 100 }, 5, 5);
        // In ARGB the spot also has its own alpha, 255 among 100, which the alpha checks below
        // depend on.
        setBytes (spot, 2, 2, { 255, 255, 255, 255 });
        // A deep copy, taken before the sharpening so that the soften pass starts from the same
        // spot.
        auto soft = spot.createCopy();

        // Copying a juce::Image shares its pixels, and comparing two images compares that shared
        // data and not the colours. Holding the old handle also keeps the old data alive, so a new
        // image cannot turn up at the same address.
        const auto handle = spot;
        ImageEffects::applySharpen (spot);
        EXPECT_NE (spot, handle) << "a pass gives a new image";
        // 5 * 255 - 0 is 1275 and clamps to 255. Beside the spot it is 5 * 0 - 255, which clamps
        // to 0; a bare cast to a byte would leave 1.
        EXPECT_EQ (pixelBytesAt (spot, 2, 2)[0], 255);
        EXPECT_EQ (pixelBytesAt (spot, 2, 1)[0], 0);
        EXPECT_EQ (pixelBytesAt (spot, 3, 2)[0], 0);

        ImageEffects::applySoften (soft);
        // 255 / 9 = 28.3, cut to 28. The diagonal neighbour gets the same share as the centre, so
        // the nine weights are equal, and the corner two pixels away gets nothing.
        EXPECT_EQ (pixelBytesAt (soft, 2, 2)[0], 28);
        EXPECT_EQ (pixelBytesAt (soft, 1, 1)[0], 28);
        EXPECT_EQ (pixelBytesAt (soft, 0, 0)[0], 0);

        // RGB pixels have no fourth byte to read.
        if (format == juce::Image::ARGB)
        {
            EXPECT_EQ (pixelBytesAt (spot, 2, 2)[3], 255);
            // Averaging alpha like the colours would give (8 * 100 + 255) / 9 = 117 here.
            EXPECT_EQ (pixelBytesAt (soft, 1, 1)[3], 100);
        }
    }

    // Edges repeat: a bright left column sharpens against itself.
    auto edge = imageOfBytes (juce::Image::RGB, { 0, 0, 0 }, 3, 1);
    setBytes (edge, 0, 0, { 100, 100, 100 });
    ImageEffects::applySharpen (edge);
    EXPECT_EQ (pixelBytesAt (edge, 0, 0)[0], 200); // 5 * 100 - 100 - 100 - 100 - 0
    // The bright column on the left pulls this pixel down to 5 * 0 - 100 = -100, which clamps to
    // 0.
    EXPECT_EQ (pixelBytesAt (edge, 1, 0)[0], 0);

    auto untouched = imageOfBytes (juce::Image::ARGB, { 1, 2, 3, 4 }, 3, 3);
    // The comparison is by identity again: amount 0 must leave the very same image in place, not
    // an equal copy.
    const auto handle = untouched;
    ImageEffects::applySharpness (untouched, 0);
    EXPECT_EQ (untouched, handle);
}

TEST (ImageEffects, MasksScaleTheirPathAndReuseTheirSlots)
{
    ImageEffects::ImageFilterBufferArray slots;
    juce::Path left;
    left.addRectangle (0.0f, 0.0f, 5.0f, 10.0f);

    // At display scale 2 the layer has 20 x 20 pixels for the 10 x 10 units the path lives in.
    auto layer = imageOfBytes (juce::Image::ARGB, { 200, 100, 50, 255 }, 20, 20);
    // The pool is empty and the cursor is at 0, so the mask has to add its own slot. Afterwards
    // the pool holds one and the cursor has moved on to 1.
    ImageEffects::PostProcessingTarget target{ slots, 0, layer, 2.0f };
    ImageEffects::applyMask (target, left, false);

    // The path is 5 units wide, which is 10 pixels at scale 2: column 9 is the last one kept and
    // column 10 the first one cleared. Row 19 shows that the height is scaled too. The edge falls
    // between two pixels, so no column is half covered.
    EXPECT_EQ (pixelBytesAt (layer, 9, 19), (Bytes{ 200, 100, 50, 255 }));
    EXPECT_EQ (pixelBytesAt (layer, 10, 0), (Bytes{ 0, 0, 0, 0 }));
    EXPECT_EQ (slots.size(), 1);
    EXPECT_EQ (target.cursor, 1);

    // Past the end of the pool the last slot is used again; a new size recreates its image.
    ImageEffects::ensureTemporarySlots (slots, 2);
    EXPECT_EQ (slots.size(), 2);
    // Remembered to show that the later masks leave this slot object alone.
    auto* first = slots[0];
    auto small = imageOfBytes (juce::Image::ARGB, { 9, 9, 9, 9 }, 4, 4);
    // Cursor 5 lies past the two slots, so slot 1 is the one used. It takes the layer's width of
    // 4, while slot 0 keeps its 20 pixels from the first mask.
    ImageEffects::PostProcessingTarget again{ slots, 5, small, 1.0f };
    ImageEffects::applyMask (again, {}, true);
    EXPECT_EQ (pixelBytesAt (small, 3, 3), (Bytes{ 9, 9, 9, 9 })) << "an inverted empty mask keeps everything";
    EXPECT_EQ (slots[1]->image.getWidth(), 4);
    EXPECT_EQ (slots[0], first);
    EXPECT_EQ (slots[0]->image.getWidth(), 20);

    // The same image is masked again. The call before left its 9s in place, so the zeros can come
    // only from this one.
    ImageEffects::applyMask (again, {}, false);
    EXPECT_EQ (pixelBytesAt (small, 0, 0), (Bytes{ 0, 0, 0, 0 })) << "an empty mask clears everything";
}

TEST (ImageEffects, NoiseMovesTheThreeColoursAlikeWithinTheAmount)
{
    // 128 leaves room on both sides: the noise may reach 96 or 160, so neither the ends of the
    // byte range nor the alpha of 200 gets in the way.
    auto image = imageOfBytes (juce::Image::ARGB, { 128, 128, 128, 200 }, 16, 16);
    ImageEffects::addNoise (juce::Image::BitmapData (image, juce::Image::BitmapData::readWrite), 0.25f);
    // Without this flag an addNoise that did nothing would pass, since the other checks hold for
    // an untouched image.
    bool changed = false;

    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const auto b = pixelBytesAt (image, x, y);
            EXPECT_EQ (b[0], b[1]);
            EXPECT_EQ (b[1], b[2]);
            // The amount 0.25 allows a quarter of 128, which is 32 levels up or down.
            EXPECT_LE (std::abs (b[0] - 128), 32);
            EXPECT_EQ (b[3], 200);
            changed = changed || b[0] != 128;
        }

    EXPECT_TRUE (changed);
}

TEST (ImageEffects, BlendingConvertsTheSourceToTheDestinationsFormat)
{
    // A single-channel source is (v, v, v, v) on an ARGB destination.
    auto dst = imageOfBytes (juce::Image::ARGB, { 0, 0, 0, 255 });
    ImageEffects::blend (dst, imageOfBytes (juce::Image::SingleChannel, { 255 }), 0, 1.0f, {});
    EXPECT_EQ (pixelBytesAt (dst), (Bytes{ 255, 255, 255, 255 }));

    auto half = imageOfBytes (juce::Image::ARGB, { 0, 0, 0, 255 });
    // The value counts twice, once as the colour and once as the alpha, which is why 100 does not
    // arrive as 100. The destination stays opaque.
    ImageEffects::blend (half, imageOfBytes (juce::Image::SingleChannel, { 100 }), 0, 1.0f, {});
    // f = 100 / 255: trunc (100 f) = 39.
    EXPECT_EQ (pixelBytesAt (half), (Bytes{ 39, 39, 39, 255 }));

    auto rgb = imageOfBytes (juce::Image::RGB, { 0, 0, 0 });
    ImageEffects::blend (rgb, imageOfBytes (juce::Image::ARGB, { 10, 20, 30, 255 }), 0, 1.0f, {});
    EXPECT_EQ (pixelBytesAt (rgb), (Bytes{ 10, 20, 30 }));

    auto single = imageOfBytes (juce::Image::SingleChannel, { 7 });
    ImageEffects::blend (single, imageOfBytes (juce::Image::ARGB, { 10, 20, 30, 255 }), 0, 1.0f, {});
    // A single-channel destination is left as it was, even by an opaque source.
    EXPECT_EQ (pixelBytesAt (single), Bytes{ 7 });
}

TEST (ImageEffects, ResizingKeepsTheFormatFlatAreasAndTheAverage)
{
    for (auto format : { juce::Image::ARGB, juce::Image::RGB, juce::Image::SingleChannel })
    {
        const auto flat = imageOfBytes (format, { 120, 80, 40, 200 }, 33, 17);

        for (auto [w, h] : { std::pair{ 10, 5 }, std::pair{ 70, 40 }, std::pair{ 1, 1 } })
        {
            const auto out = ImageEffects::resize (flat, w, h);
            ASSERT_TRUE (out.isValid());
            EXPECT_EQ (out.getFormat(), format);
            EXPECT_EQ (out.getWidth(), w);
            EXPECT_EQ (out.getHeight(), h);
            // Equality without a tolerance: on a flat image the filter's weights must come to
            // exactly one after rounding, or the level would drift.
            EXPECT_EQ (pixelBytesAt (out, w / 2, h / 2), pixelBytesAt (flat));
        }
    }

    // A fine checkerboard shrunk to half its size averages to grey: the filter takes out what
    // the smaller grid cannot hold.
    auto checker = imageOfBytes (juce::Image::SingleChannel, { 0 }, 64, 64);

    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if ((x + y) % 2 == 0)
                setBytes (checker, x, y, { 255 });

    const auto shrunk = ImageEffects::resize (checker, 32, 32);

    // The outer 8 pixels are left out, as the filter runs past the image there. Half black and
    // half white averages to 127.5, hence 128 with a small tolerance.
    for (int y = 8; y < 24; ++y)
        for (int x = 8; x < 24; ++x)
            ASSERT_NEAR (pixelBytesAt (shrunk, x, y)[0], 128, 3) << x << " " << y;

    // A step keeps its sides where the filter does not reach.
    auto step = imageOfBytes (juce::Image::SingleChannel, { 0 }, 40, 1);

    for (int x = 20; x < 40; ++x)
        setBytes (step, x, 0, { 200 });

    // The step at 20 lands at 40 in the wider row. Pixels 10 and 70 are 30 pixels from it, which
    // is 15 in the source.
    const auto wide = ImageEffects::resize (step, 80, 1);
    EXPECT_EQ (pixelBytesAt (wide, 10, 0)[0], 0);
    EXPECT_EQ (pixelBytesAt (wide, 70, 0)[0], 200);

    // A size of zero and a null source both give a null image back.
    EXPECT_FALSE (ImageEffects::resize (checker, 0, 10).isValid());
    EXPECT_FALSE (ImageEffects::resize ({}, 10, 10).isValid());
}

TEST (ImageEffects, ResizingToEachKindOfSizeGivesTheSizeAndKeepsWhatItShould)
{
    // Bytes that vary in both directions, premultiplied (colour not above alpha).
    auto source = imageOfBytes (juce::Image::ARGB, { 0, 0, 0, 0 }, 33, 17);
    double mean[4] = {};

    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 33; ++x)
        {
            // Alpha runs from 155 to 254. It is never 0, so it can serve as the divisor below, and
            // the remainders keep the colours under it.
            const int a = 155 + (x * 3 + y * 2) % 100;
            const Bytes b{ (x * 7) % a, (y * 13) % a, (x * y) % a, a };
            setBytes (source, x, y, { b[0], b[1], b[2], b[3] });

            for (int k = 0; k < 4; ++k)
                mean[k] += b[(size_t) k] / (33.0 * 17.0);
        }

    struct Case
    {
        int width, height;
        const char* what;
    };

    // The sizes mix the two directions: either may stay, grow, shrink or fall to a single pixel
    // independently of the other.
    for (const auto& c :
         { Case{ 33, 17, "same" }, Case{ 70, 40, "up" }, Case{ 10, 5, "down" }, Case{ 70, 5, "wider, lower" },
           Case{ 33, 40, "higher only" }, Case{ 1, 1, "to 1 px" }, Case{ 1, 17, "to one column" } })
    {
        const auto out = ImageEffects::resize (source, c.width, c.height);
        ASSERT_TRUE (out.isValid()) << c.what;
        EXPECT_EQ (out.getFormat(), juce::Image::ARGB) << c.what;
        EXPECT_EQ (out.getWidth(), c.width) << c.what;
        EXPECT_EQ (out.getHeight(), c.height) << c.what;

        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                const auto b = pixelBytesAt (out, x, y);

                // A premultiplied pixel with a colour above its alpha is not valid, and a filter
                // that treats the channels separately can overshoot into one.
                for (int k = 0; k < 3; ++k)
                    ASSERT_LE (b[(size_t) k], b[3]) << c.what << ": colour above alpha at " << x << ", " << y;
            }

        // The same size is a copy.
        if (c.width == 33 && c.height == 17)
        {
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < 33; ++x)
                    ASSERT_EQ (pixelBytesAt (out, x, y), pixelBytesAt (source, x, y)) << c.what;
        }

        // A single pixel has to stand for the whole picture, so it is held against the mean. The
        // tolerance is wide because the filter need not weight the pixels evenly.
        if (c.width == 1 && c.height == 1)
        {
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR (pixelBytesAt (out)[(size_t) k], mean[k], 8.0) << c.what << " byte " << k;
        }
    }

    // A single pixel spreads over any size.
    const auto dot = imageOfBytes (juce::Image::RGB, { 10, 20, 30 });

    // The dot has no neighbours, so the filter can only repeat it. Reading zeros beyond the edge
    // would darken the result.
    for (auto [w, h] : { std::pair{ 1, 1 }, std::pair{ 20, 9 }, std::pair{ 1, 64 } })
    {
        const auto out = ImageEffects::resize (dot, w, h);
        ASSERT_EQ (out.getWidth(), w);
        ASSERT_EQ (out.getHeight(), h);

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ (pixelBytesAt (out, x, y), (Bytes{ 10, 20, 30 })) << w << " x " << h;
    }
}

// The filters keep what the smaller of the two grids can hold at its level, and take out what it
// cannot hold.
TEST (ImageEffects, ResizingKeepsTheLevelInsideThePassbandAndRemovesWhatTheTargetCannotHold)
{
    struct Case
    {
        int width, targetWidth;
        // The period is in source pixels. The expected value is the amplitude left of the original
        // 100.
        double period, expected, tolerance;
    };

    // When shrinking to half, a target pixel covers two source pixels, so the shortest period that
    // fits is 4. With period 8 the target pixel i is centred at 2i + 0.5, a phase of 90i + 22.5
    // degrees; the nearest it gets to the peak is 112.5, with the sine 0.924. From 128 to 45 the
    // limit is 2 * 128 / 45 = 5.7, so period 4 has to go.
    const Case cases[] = {
        { 128, 256, 8.0, 100.0, 3.0 },  // up, a quarter of the source's Nyquist frequency
        { 128, 256, 3.0, 100.0, 6.0 },  // up, two thirds of it
        { 128, 64, 16.0, 100.0, 2.0 },  // down, a quarter of the target's
        { 128, 64, 8.0, 92.4, 7.0 },    // down, half the target's (read at 67.5 degrees at best)
        { 128, 64, 2.2, 0.0, 3.0 },     // down, past the target's Nyquist frequency
        { 128, 45, 4.0, 0.0, 3.0 },     // down by almost three
        { 128, 400, 10.0, 100.0, 2.0 }, // up by three
    };

    for (const auto& c : cases)
    {
        const auto out = ImageEffects::resize (sineRow (c.width, c.period), c.targetWidth, 1);
        // An eighth at either end is left out, 32 pixels of 256, because the sine breaks off at
        // the edges.
        const auto margin = c.targetWidth / 8;
        EXPECT_NEAR (rowAmplitude (out, margin), c.expected, c.tolerance)
            << c.width << " to " << c.targetWidth << ", period " << c.period;
    }
}

TEST (ImageEffects, RowsRunInOrderAndNoneForAnEmptyCount)
{
    // The three calls append to one vector without a lock, so this also counts on the rows running
    // one after another. The counts 0 and -3 must add nothing to the first four.
    std::vector<int> rows;
    ImageEffects::forEachRow (4, [&] (int r) { rows.push_back (r); });
    ImageEffects::forEachRow (0, [&] (int r) { rows.push_back (r); });
    ImageEffects::forEachRow (-3, [&] (int r) { rows.push_back (r); });
    EXPECT_EQ (rows, (std::vector<int>{ 0, 1, 2, 3 }));
}

} // namespace vezu::test
