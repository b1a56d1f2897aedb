// The painters of box and text shadows: each takes its shadows by index and renders them along
// a path (or for a text), blurred by JUCE's drop shadow.
#pragma once

#include "ui/css/ShadowParameters.h"

#include <vector>

namespace vezu::melatonin
{

struct ShadowList
{
    /** Sets shadow i, growing the list as needed. */
    void setShadow (size_t index, const ShadowParameters& p);
    void clear() { shadows.clear(); }

    std::vector<ShadowParameters> shadows;
};

/** Shadows outside a shape, offset and spread. */
struct DropShadow : ShadowList
{
    void render (juce::Graphics& g, const juce::Path& path) const;

    /** The shadow of a text drawn with the graphics' current font. */
    void render (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                 juce::Justification justification) const;
};

/** Shadows inside a shape, cast by its edge. */
struct InnerShadow : ShadowList
{
    void render (juce::Graphics& g, const juce::Path& path) const;
};

} // namespace vezu::melatonin
