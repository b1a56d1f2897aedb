/*
 * Builds the module icons as paths to be filled, from lines and rectangles on one 40 x 40 grid;
 * line drawings are first turned into stroked outlines, so that a fill shows the lines and not the
 * area between them.
 */
#include "processors/core/ModuleIcons.h"

#include "runtime/gui/Polyline.h"

namespace vezu::ModuleIcons
{

namespace
{
juce::Path moduleIconStroke (const juce::Path& lines, float thickness)
{
    juce::Path p;
    juce::PathStrokeType (thickness).createStrokedPath (p, lines);
    return p;
}
} // namespace

juce::Path script()
{
    auto lines = makePolyline ({ { 14, 8 }, { 2, 20 }, { 14, 32 } });
    // The first bracket mirrored at x = 20: 14 becomes 26 and 2 becomes 38.
    lines.addPath (makePolyline ({ { 26, 8 }, { 38, 20 }, { 26, 32 } }));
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
    return moduleIconStroke (makePolyline ({ { 0, 30 }, { 10, 10 }, { 20, 30 }, { 30, 10 }, { 40, 30 } }), 4.0f);
}

juce::Path envelope()
{
    auto p = makePolyline ({ { 0, 40 }, { 8, 2 }, { 18, 16 }, { 30, 16 }, { 40, 40 } });
    p.closeSubPath();
    return p;
}

juce::Path masterEffect()
{
    juce::Path p;

    // The tracks are 1 wide and centred on their knobs: x = 6 gives 7.5 to 8.5, the middle of the
    // knob from 2 to 14.
    for (const auto x : { 6.0f, 18.0f, 30.0f })
        p.addRectangle (x + 1.5f, 2.0f, 1.0f, 36.0f);

    for (const auto r : { juce::Rectangle<float> (2, 24, 12, 6), { 14, 8, 12, 6 }, { 26, 18, 12, 6 } })
        p.addRoundedRectangle (r, 1.5f);

    return p;
}

} // namespace vezu::ModuleIcons
