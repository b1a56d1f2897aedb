#include "processors/core/ModuleIcons.h"

#include <initializer_list>

namespace vezu::ModuleIcons
{

namespace
{
juce::Path moduleIconLine (std::initializer_list<juce::Point<float>> points)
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

juce::Path moduleIconStroke (const juce::Path& lines, float thickness)
{
    juce::Path p;
    juce::PathStrokeType (thickness).createStrokedPath (p, lines);
    return p;
}
} // namespace

juce::Path script()
{
    auto lines = moduleIconLine ({ { 14, 8 }, { 2, 20 }, { 14, 32 } });
    lines.addPath (moduleIconLine ({ { 26, 8 }, { 38, 20 }, { 26, 32 } }));
    return moduleIconStroke (lines, 4.0f);
}

juce::Path voiceStartModulator()
{
    juce::Path p;

    for (const auto r : { juce::Rectangle<float> (0, 30, 40, 6), { 4, 4, 10, 26 }, { 18, 16, 10, 14 } })
        p.addRectangle (r);

    return p;
}

juce::Path timeVariantModulator()
{
    return moduleIconStroke (moduleIconLine ({ { 0, 30 }, { 10, 10 }, { 20, 30 }, { 30, 10 }, { 40, 30 } }), 4.0f);
}

juce::Path envelope()
{
    auto p = moduleIconLine ({ { 0, 40 }, { 8, 2 }, { 18, 16 }, { 30, 16 }, { 40, 40 } });
    p.closeSubPath();
    return p;
}

} // namespace vezu::ModuleIcons
