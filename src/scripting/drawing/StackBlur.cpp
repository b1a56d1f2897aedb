#include "scripting/drawing/StackBlur.h"

#include <vector>

namespace vezu::StackBlur
{

namespace
{
// One running-sum box pass over a line of n values with the given stride, per channel.
void boxLine (juce::uint8* start, int n, int stride, int channels, int radius, std::vector<int>& scratch)
{
    if (n <= 1 || radius <= 0)
        return;

    scratch.resize ((size_t) (n * channels));
    const auto window = 2 * radius + 1;

    for (int c = 0; c < channels; ++c)
    {
        auto at = [&] (int i) { return (int) start[juce::jlimit (0, n - 1, i) * stride + c]; };
        int sum = 0;

        for (int i = -radius; i <= radius; ++i)
            sum += at (i);

        for (int i = 0; i < n; ++i)
        {
            scratch[(size_t) (i * channels + c)] = sum / window;
            sum += at (i + radius + 1) - at (i - radius);
        }
    }

    for (int i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
            start[i * stride + c] = (juce::uint8) scratch[(size_t) (i * channels + c)];
}

void boxPass (juce::Image& image, int radius)
{
    if (radius <= 0 || !image.isValid())
        return;

    const juce::Image::BitmapData d (image, juce::Image::BitmapData::readWrite);
    const auto channels = d.pixelStride;
    std::vector<int> scratch;

    for (int y = 0; y < d.height; ++y)
        boxLine (d.getLinePointer (y), d.width, d.pixelStride, channels, radius, scratch);

    for (int x = 0; x < d.width; ++x)
        boxLine (d.getPixelPointer (x, 0), d.height, d.lineStride, channels, radius, scratch);
}
} // namespace

void applyBox (juce::Image& image, int radius)
{
    boxPass (image, radius);
}

void apply (juce::Image& image, int radius)
{
    // A triangle of radius r is two boxes of radius r / 2.
    const auto half = juce::jmax (1, radius / 2);

    if (radius <= 0)
        return;

    boxPass (image, half);
    boxPass (image, radius - half > 0 ? radius - half : half);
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
        const auto t =
            juce::AffineTransform::translation ((float) (offset.x - area.getX()), (float) (offset.y - area.getY()));

        mg.fillPath (path, t);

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

    apply (mask, radius);

    const juce::Graphics::ScopedSaveState save (g);

    if (inner)
        g.reduceClipRegion (path);

    g.setColour (colour);
    g.drawImageAt (mask, area.getX(), area.getY(), true);
}

} // namespace vezu::StackBlur
