// Where the look-and-feel's cable painter lays a cable that hangs: a curve from the upper plug's
// centre to the lower one's, sagging 100 pixels below the lower plug at rest. Tests look for the
// cable's colour around the curve's middle, which a cable drawn any other way misses.

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace vezu::test
{

/** The middle of the hanging cable between two plugs (velocity 0), in the plugs' coordinates. */
inline juce::Point<float> hangingCableMiddle (juce::Rectangle<float> a, juce::Rectangle<float> b)
{
    if (a.getCentreY() > b.getCentreY())
        std::swap (a, b);

    const juce::Point<float> control ((b.getX() - a.getX()) * 0.5f + a.getX(), b.getY() + 100.0f);
    return a.getCentre() * 0.25f + control * 0.5f + b.getCentre() * 0.25f;
}

/** Whether a pixel within radius of the point has the colour (each channel within tolerance). */
inline bool hasColourNear (const juce::Image& img, juce::Point<float> p, juce::Colour c, int radius = 2,
                           int tolerance = 24)
{
    const auto cx = juce::roundToInt (p.x), cy = juce::roundToInt (p.y);

    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x)
        {
            if (!img.getBounds().contains (x, y))
                continue;

            const auto q = img.getPixelAt (x, y);

            if (std::abs (q.getRed() - c.getRed()) <= tolerance &&
                std::abs (q.getGreen() - c.getGreen()) <= tolerance &&
                std::abs (q.getBlue() - c.getBlue()) <= tolerance)
                return true;
        }

    return false;
}

} // namespace vezu::test
