// The stack blur of layers and shadows: a running sum per line whose weights rise and fall
// linearly (a triangle kernel), so its cost per pixel does not depend on the radius. One table
// multiply and one shift per output value, a horizontal pass, then a vertical one.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vezu::StackBlur
{

/** Blurs the image in place (ARGB, RGB or single channel, every byte alike); the radius is
    clamped to 2..254, read as unsigned so that a negative radius blurs with 254. */
void apply (juce::Image& image, int radius);

void blurARGB (const juce::Image::BitmapData& data, int radius);
void blurRGB (const juce::Image::BitmapData& data, int radius);
void blurSingleChannel (const juce::Image::BitmapData& data, int radius);

/** multiplier / 2^shift approximates 1 / (r + 1)^2; index r in 0..254. */
juce::uint16 getMultiplier (int radius) noexcept;
juce::uint8 getShift (int radius) noexcept;

/** The shadow of a path: its alpha mask blurred, coloured and drawn at the offset (spread widens
    the mask first). Inner shadows darken the inside of the path from its edge. Radius 0 leaves
    the mask sharp. */
void drawShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius, juce::Point<int> offset,
                 int spread, bool inner);

} // namespace vezu::StackBlur
