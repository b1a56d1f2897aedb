/*
 * Snaps coordinates to the device's pixel grid before filling lines or stroking outlines. The
 * constructor derives the scale factors once from the graphics context and the component, and each
 * snap then converts a point to the top-level component, rounds one axis there and converts back.
 * Because the factors are not refreshed, they hold only while the transforms stay as they were.
 */
#include "ui/look/PixelAlignedDrawer.h"

#include <cmath>

namespace vezu
{

PixelAlignedDrawer::PixelAlignedDrawer (juce::Graphics& graphics, const juce::Component* c, bool scaleFromTransforms)
    : g (graphics), component (c), topLevel (c != nullptr ? c->getTopLevelComponent() : nullptr)
{
    if (scaleFromTransforms)
    {
        for (auto* p = c; p != nullptr; p = p->getParentComponent())
        {
            const auto t = p->getTransform();
            // Averages the two diagonal terms, so a plain scale of 2 gives 2, while a transform
            // with both terms 0 gives 0 and leads to NaN coordinates in snap.
            scale *= (std::abs (t.mat00) + std::abs (t.mat11)) * 0.5f;
        }
    }
    else if (c != nullptr)
    {
        scale = juce::Component::getApproximateScaleFactorForComponent (c);
    }

    const auto physical = g.getInternalContext().getPhysicalPixelScaleFactor();
    pixelsPerUnit = physical / scale;
    physicalScale = pixelsPerUnit * scale;
    gridStep = 1.0f / pixelsPerUnit;
    // At a physical scale of 2.5 the first form gives 0.4, one device pixel, and the second 0.8,
    // two whole pixels.
    lineThickness = scaleFromTransforms ? 1.0f / physicalScale : std::floor (physicalScale) / physicalScale;

    // The rounded-down form yields 0 for a physical scale below 1, which would make lines vanish.
    if (lineThickness == 0.0f)
        lineThickness = 1.0f;
}

juce::Point<float> PixelAlignedDrawer::snap (juce::Point<float> p, bool horizontal) const
{
    if (component == nullptr || topLevel == nullptr)
        return p;

    auto q = topLevel->getLocalPoint (component, p);
    auto& v = horizontal ? q.x : q.y;
    v = (float) std::nearbyint (v / gridStep) * gridStep; // ties to even under the default rounding
    return component->getLocalPoint (topLevel, q);
}

float PixelAlignedDrawer::snapX (float x) const
{
    return snap ({ x, 0.0f }, true).x;
}

float PixelAlignedDrawer::snapY (float y) const
{
    return snap ({ 0.0f, y }, false).y;
}

juce::Rectangle<float> PixelAlignedDrawer::snapRectangle (juce::Rectangle<float> r) const
{
    const auto x0 = snapX (r.getX()), y0 = snapY (r.getY());
    return { x0, y0, snapX (r.getRight()) - x0, snapY (r.getBottom()) - y0 };
}

void PixelAlignedDrawer::drawHorizontalLine (float y, float x1, float x2)
{
    const auto sx1 = snapX (x1);
    g.getInternalContext().fillRect (juce::Rectangle<float> (sx1, snapY (y), snapX (x2) - sx1, lineThickness));
}

void PixelAlignedDrawer::drawVerticalLine (float x, float y1, float y2)
{
    const auto sy1 = snapY (y1);
    g.getInternalContext().fillRect (juce::Rectangle<float> (snapX (x), sy1, lineThickness, snapY (y2) - sy1));
}

void PixelAlignedDrawer::drawRect (juce::Rectangle<float> r)
{
    const auto snapped = snapRectangle (r);

    // A degenerate transform gives NaN: draw what was asked, unsnapped.
    if (std::isnan (snapped.getX()))
    {
        g.drawRect (r, 1.0f);
        return;
    }

    g.drawRect (snapped, lineThickness);
}

} // namespace vezu
