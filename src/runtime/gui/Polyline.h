// Open paths through a list of points, for the icons drawn in code.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>

namespace vezu
{

/** A path from the first point through the others, left open. */
inline juce::Path makePolyline (std::initializer_list<juce::Point<float>> points)
{
    juce::Path p;

    for (auto it = points.begin(); it != points.end(); ++it)
    {
        if (it == points.begin())
            p.startNewSubPath (*it);
        else
            p.lineTo (*it);
    }

    return p;
}

} // namespace vezu
