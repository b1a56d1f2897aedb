// Where light ink was drawn: the markdown tests check that a search mark lies on its word.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vezu::test
{
/** The bounds of the bright, mostly opaque pixels of image inside area, leaving out its outer columns
    (a mark's own outline); empty when there are none. */
inline juce::Rectangle<int> findLightInk (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    juce::Rectangle<int> ink;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX() + 1; x < area.getRight() - 1; ++x)
            if (image.getPixelAt (x, y).getAlpha() > 128 && image.getPixelAt (x, y).getBrightness() > 0.5f)
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });

    return ink;
}
} // namespace vezu::test
