// A blur of our own for layers and shadows: the triangle kernel of a stack blur, made of two box
// passes per direction over premultiplied ARGB or single-channel pixels.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vezu::StackBlur
{

/** Blurs the image in place; radius 0 leaves it as it is. */
void apply (juce::Image& image, int radius);

/** One box pass per direction (a box blur) instead of the triangle. */
void applyBox (juce::Image& image, int radius);

/** The shadow of a path: its alpha mask blurred, coloured and drawn at the offset (spread widens
    the mask first). Inner shadows darken the inside of the path from its edge. */
void drawShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius, juce::Point<int> offset,
                 int spread, bool inner);

} // namespace vezu::StackBlur
