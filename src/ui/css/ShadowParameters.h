// What one drawn shadow is made of: the record the shadow painters take.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vezu::melatonin
{

struct ShadowParameters
{
    bool operator== (const ShadowParameters& other) const noexcept
    {
        return colour == other.colour && radius == other.radius && offset == other.offset && spread == other.spread &&
               inner == other.inner;
    }

    juce::Colour colour;
    int radius = 0; // the blur
    juce::Point<int> offset;
    int spread = 0;
    bool inner = false;
};

} // namespace vezu::melatonin
