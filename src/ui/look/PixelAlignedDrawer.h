// One-pixel lines and outlines that land on the device's pixel grid whatever the component's
// scale. Lives on the stack of one paint call.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class PixelAlignedDrawer
{
public:
    /** With scaleFromTransforms the scale is the product of the components' own transforms;
        otherwise the toolkit's approximate scale of the component. */
    PixelAlignedDrawer (juce::Graphics& g, const juce::Component* c, bool scaleFromTransforms = true);

    float snapX (float x) const;
    float snapY (float y) const;

    /** The rectangle with each edge snapped: what drawRect outlines, and the area a fill covers
        in whole device pixels. NaN coordinates when the component's transform is degenerate. */
    juce::Rectangle<float> snapRectangle (juce::Rectangle<float> r) const;

    // Filled with the graphics context's current colour or gradient.
    void drawHorizontalLine (float y, float x1, float x2);
    void drawVerticalLine (float x, float y1, float y2);
    void drawRect (juce::Rectangle<float> r);

    /** The length of one device pixel in component units. */
    float getPixelSize() const noexcept { return lineThickness; }
    float getGridStep() const noexcept { return gridStep; }

private:
    juce::Point<float> snap (juce::Point<float> p, bool horizontal) const;

    juce::Graphics& g;
    const juce::Component* component;
    const juce::Component* topLevel;
    float scale = 1.0f, physicalScale = 1.0f, pixelsPerUnit = 1.0f, lineThickness = 1.0f, gridStep = 1.0f;
};

} // namespace vezu
