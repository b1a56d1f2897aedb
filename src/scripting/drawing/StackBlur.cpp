/*
 * Blurs pixels in place with a sliding triangle of weights, and builds shadows from a blurred path
 * mask. apply chooses the channel count from the image format, then blur runs blurLine over the
 * rows and, on their result, over the columns. A compile-time table replaces the division by the
 * weight sum. drawShadow renders its path into a one-channel mask, sends that through apply and
 * paints it in the shadow's colour.
 */
#include "scripting/drawing/StackBlur.h"

#include <algorithm>

namespace vezu::StackBlur
{

namespace
{
constexpr int tableSize = 255;

// The divisor (r + 1)^2 as a multiply and a shift: the smallest shift that puts 2^shift / divisor
// above 256, and the multiplier rounded up, so that 255 (r + 1)^2 times it still fits 32 bits.
struct Tables
{
    // Radius 2 has divisor 9: 256 * 9 is 2304, so the shift is 12 (4096) and the multiplier 4096 /
    // 9 rounded up, 456. The multiplier never exceeds 512, so 16 bits hold it.
    juce::uint16 multiplier[tableSize] = {};
    juce::uint8 shift[tableSize] = {};

    constexpr Tables()
    {
        for (int r = 0; r < tableSize; ++r)
        {
            const auto divisor = (juce::uint64) (r + 1) * (juce::uint64) (r + 1);
            int s = 0;

            while (((juce::uint64) 1 << s) <= 256 * divisor)
                ++s;

            shift[r] = (juce::uint8) s;
            // Rounding up keeps flat areas flat: at radius 2 a run of 100 sums to 900, and 900 *
            // 456 >> 12 is 100, while 455 would give 99.
            multiplier[r] = (juce::uint16) ((((juce::uint64) 1 << s) + divisor - 1) / divisor);
        }
    }
};

constexpr Tables tables;

int clampRadius (int radius) noexcept
{
    const auto r = (unsigned int) radius;
    return r < 2u ? 2 : (r > 254u ? 254 : (int) r);
}

// One line of n values (C bytes each, step bytes apart), blurred in place. The stack holds the
// 2r + 1 values under the kernel; sumIn and sumOut the halves that rise and fall next.
template <int C> void blurLine (juce::uint8* p, int n, int step, int r, juce::uint8* stack) noexcept
{
    const auto div = 2 * r + 1;
    const juce::uint64 mul = tables.multiplier[r];
    const int shr = tables.shift[r];
    juce::uint32 sum[C] = {}, sumIn[C] = {}, sumOut[C] = {};
    auto value = [&] (int i) { return p + (size_t) i * (size_t) step; };

    // The first value stands in for those before the line: r + 1 copies with weights 1 to r + 1.
    for (int i = 0; i <= r; ++i)
        for (int k = 0; k < C; ++k)
        {
            stack[i * C + k] = p[k];
            sum[k] += p[k] * (juce::uint32) (i + 1);
            sumOut[k] += p[k];
        }

    // The values ahead weigh r down to 1; a line shorter than that repeats its last value. At
    // radius 2 the weights are 1 2 3 2 1, in total the divisor 9.
    for (int i = 1; i <= r; ++i)
    {
        const auto* q = value (std::min (i, n - 1));

        for (int k = 0; k < C; ++k)
        {
            stack[(r + i) * C + k] = q[k];
            sum[k] += q[k] * (juce::uint32) (r + 1 - i);
            sumIn[k] += q[k];
        }
    }

    int sp = r;
    int xp = std::min (r, n - 1);

    for (int x = 0; x < n; ++x)
    {
        auto* out = value (x);

        for (int k = 0; k < C; ++k)
        {
            out[k] = (juce::uint8) (((juce::uint64) sum[k] * mul) >> shr);
            // One step on, each value from the oldest to the centre weighs one less, which is
            // sumOut taken off once.
            sum[k] -= sumOut[k];
        }

        auto s = sp + r + 1;

        if (s >= div)
            s -= div;

        // The stack is a ring: the slot r + 1 past the centre holds the oldest value, which leaves
        // sumOut before the incoming one overwrites it.
        auto* slot = stack + s * C;

        for (int k = 0; k < C; ++k)
            sumOut[k] -= slot[k];

        if (xp < n - 1)
            ++xp;

        // Until the last output is written this reads ahead of the value just blurred, so the line
        // needs no copy.
        const auto* in = value (xp);

        for (int k = 0; k < C; ++k)
        {
            slot[k] = in[k];
            sumIn[k] += in[k];
            sum[k] += sumIn[k];
        }

        if (++sp >= div)
            sp = 0;

        // The new centre has reached its full weight, so it changes from the rising half to the
        // falling one.
        const auto* top = stack + sp * C;

        for (int k = 0; k < C; ++k)
        {
            sumOut[k] += top[k];
            sumIn[k] -= top[k];
        }
    }
}

template <int C> void blur (const juce::Image::BitmapData& data, int radius)
{
    if (data.width <= 0 || data.height <= 0 || data.pixelStride < C)
        return;

    const auto r = clampRadius (radius);
    // One ring serves all lines, since blurLine fills it before reading it.
    juce::HeapBlock<juce::uint8> stack ((size_t) ((2 * r + 1) * C));

    for (int y = 0; y < data.height; ++y)
        blurLine<C> (data.getLinePointer (y), data.width, data.pixelStride, r, stack);

    for (int x = 0; x < data.width; ++x)
        blurLine<C> (data.getPixelPointer (x, 0), data.height, data.lineStride, r, stack);
}
} // namespace

juce::uint16 getMultiplier (int radius) noexcept
{
    // A negative radius reads entry 0 here, unlike in clampRadius, where it becomes 254.
    return tables.multiplier[juce::jlimit (0, tableSize - 1, radius)];
}

juce::uint8 getShift (int radius) noexcept
{
    return tables.shift[juce::jlimit (0, tableSize - 1, radius)];
}

void blurARGB (const juce::Image::BitmapData& data, int radius)
{
    blur<4> (data, radius);
}

void blurRGB (const juce::Image::BitmapData& data, int radius)
{
    blur<3> (data, radius);
}

void blurSingleChannel (const juce::Image::BitmapData& data, int radius)
{
    blur<1> (data, radius);
}

void apply (juce::Image& image, int radius)
{
    if (!image.isValid())
        return;

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

    switch (image.getFormat())
    {
    case juce::Image::ARGB:
        blurARGB (data, radius);
        break;
    case juce::Image::RGB:
        blurRGB (data, radius);
        break;
    case juce::Image::SingleChannel:
        blurSingleChannel (data, radius);
        break;
    case juce::Image::UnknownFormat:
    default:
        break;
    }
}

void drawShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius, juce::Point<int> offset,
                 int spread, bool inner)
{
    const auto margin = radius + std::abs (spread) + 2;
    const auto area = path.getBounds().getSmallestIntegerContainer().expanded (margin).translated (offset.x, offset.y);

    if (area.isEmpty())
        return;

    juce::Image mask (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());

    {
        juce::Graphics mg (mask);
        // Puts the shifted path into mask coordinates: with bounds from x = 20, offset 5 and
        // margin 12, the area starts at 13, and the shift of -8 places the path at 12, the margin.
        const auto t =
            juce::AffineTransform::translation ((float) (offset.x - area.getX()), (float) (offset.y - area.getY()));

        mg.fillPath (path, t);

        // A stroke is centred on the outline, so twice the spread as its width reaches one spread
        // outwards.
        if (spread != 0)
            mg.strokePath (path, juce::PathStrokeType ((float) std::abs (spread) * 2.0f), t);
    }

    if (inner)
    {
        // Everything outside the path casts the shadow inwards.
        const juce::Image::BitmapData d (mask, juce::Image::BitmapData::readWrite);

        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x)
                *d.getPixelPointer (x, y) = (juce::uint8) (255 - *d.getPixelPointer (x, y));
    }

    if (radius > 0)
        apply (mask, radius);

    const juce::Graphics::ScopedSaveState save (g);

    // The clip uses the path without the offset; the saved state gives the caller its own clip and
    // colour back.
    if (inner)
        g.reduceClipRegion (path);

    g.setColour (colour);
    g.drawImageAt (mask, area.getX(), area.getY(), true);
}

} // namespace vezu::StackBlur
