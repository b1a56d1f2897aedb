/*
 * Draws lists of blurred shadows along a path by handing each one to JUCE's drop shadow. Spread is
 * applied to the path beforehand, as the JUCE record carries only colour, radius and offset. Text
 * is first turned into an outline and then takes the same route, while inner shadows are made by
 * shadowing a frame around the shape and clipping to the shape.
 */
#include "ui/css/ShadowPainters.h"

namespace vezu::melatonin
{

namespace
{
/** The path grown (or, negative, shrunk) by the spread on every side. */
juce::Path spreadPath (const juce::Path& path, float spread)
{
    const auto b = path.getBounds();

    // An empty box has no area to scale from, so such a path is returned as it is.
    if (spread == 0.0f || b.isEmpty())
        return path;

    const auto target = b.expanded (spread);

    if (target.getWidth() <= 0.0f || target.getHeight() <= 0.0f)
        return {};

    auto p = path;
    // Scales the outline to the larger box: 100 by 50 with spread 10 becomes 120 by 70, so 1.2
    // times across and 1.4 times down.
    p.applyTransform (juce::AffineTransform::fromTargetPoints (b.getTopLeft(), target.getTopLeft(), b.getTopRight(),
                                                               target.getTopRight(), b.getBottomLeft(),
                                                               target.getBottomLeft()));
    return p;
}

juce::DropShadow toJuce (const ShadowParameters& p)
{
    return juce::DropShadow (p.colour, juce::jlimit (1, maximumBlurRadius, p.radius), p.offset);
}
} // namespace

void ShadowList::setShadow (size_t index, const ShadowParameters& p)
{
    if (shadows.size() <= index)
        shadows.resize (index + 1);

    shadows[index] = p;
}

void DropShadow::render (juce::Graphics& g, const juce::Path& path) const
{
    for (const auto& s : shadows)
        if (!s.colour.isTransparent())
            toJuce (s).drawForPath (g, spreadPath (path, (float) s.spread));
}

void DropShadow::render (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                         juce::Justification justification) const
{
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (g.getCurrentFont(), text, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          justification, 1);
    juce::Path p;
    glyphs.createPath (p);
    render (g, p);
}

void InnerShadow::render (juce::Graphics& g, const juce::Path& path) const
{
    const auto bounds = path.getBounds();

    for (const auto& s : shadows)
    {
        if (s.colour.isTransparent() || bounds.isEmpty())
            continue;

        // The shadow of everything around the shape, seen through the shape.
        const auto margin =
            (float) (s.radius + std::abs (s.offset.x) + std::abs (s.offset.y) + std::abs (s.spread)) + 4.0f;
        // The margin keeps the frame's outer edge, and its blur, out of sight: radius 10, offset
        // (3, -4) and spread 2 give 23 pixels.
        juce::Path around;
        around.addRectangle (bounds.expanded (margin));
        around.addPath (spreadPath (path, -(float) s.spread));
        // With even-odd filling the inner path becomes a hole in the rectangle, whichever way its
        // outline runs.
        around.setUsingNonZeroWinding (false);

        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (path);
        toJuce (s).drawForPath (g, around);
    }
}

} // namespace vezu::melatonin
