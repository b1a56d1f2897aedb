// Images read and written to the byte, in the order the pixel format stores them (blue, green,
// red, alpha for ARGB), for tests of pixel operations.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>
#include <vector>

namespace vezu::test
{

/** An image of the format whose every pixel holds the bytes (as many as a pixel has). */
inline juce::Image imageOfBytes (juce::Image::PixelFormat format, std::initializer_list<int> bytes, int w = 1,
                                 int h = 1)
{
    juce::Image image (format, w, h, true, juce::SoftwareImageType());
    const juce::Image::BitmapData d (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            int k = 0;

            for (auto b : bytes)
                if (k < d.pixelStride)
                    d.getPixelPointer (x, y)[k++] = (juce::uint8) b;
        }

    return image;
}

/** True when both images are valid, of one size, and agree in every pixel's colour. */
inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (!a.isValid() || !b.isValid() || a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

/** The bytes of one pixel. */
inline std::vector<int> pixelBytesAt (const juce::Image& image, int x = 0, int y = 0)
{
    const juce::Image::BitmapData d (image, juce::Image::BitmapData::readOnly);
    const auto* p = d.getPixelPointer (x, y);
    return std::vector<int> (p, p + d.pixelStride);
}

} // namespace vezu::test
