// A named source of vector icons: interface code asks a factory for a path by name.

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vezu
{

class PathFactory
{
public:
    virtual ~PathFactory() = default;

    virtual juce::String getId() const = 0;

    // The path of that name, or an empty path.
    virtual juce::Path createPath (const juce::String& name) const = 0;
};

} // namespace vezu
