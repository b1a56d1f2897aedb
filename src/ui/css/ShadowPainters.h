// The painters of box and text shadows: each takes its shadows by index and renders them along
// a path (or for a text), blurred by JUCE's drop shadow.
#pragma once

#include "ui/css/ShadowParameters.h"

#include <vector>

namespace vezu::melatonin
{

/** JUCE blurs in time and memory that grow with the radius times the blurred area: a wider
    blur (a typo such as "5000px") would stall or exhaust the paint, so it is drawn at this. */
static constexpr int maximumBlurRadius = 100;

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
