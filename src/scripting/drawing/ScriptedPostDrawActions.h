// The colour, mask and sharpness effects a layer applies to its pixels after its children
// were drawn, and the noise a paint routine lays over an area. Layer images are premultiplied
// ARGB; the per-pixel effects also take RGB images and leave other formats alone.
#pragma once

#include "scripting/drawing/DrawActions.h"

namespace vezu::ScriptedPostDrawActions
{

/** Keeps the layer where the path (already in the layer's coordinates) is, or where it is not
    when inverted. */
DrawActions::PostActionBase* applyMask (const juce::Path& mask, bool invert);

/** Hue in degrees, saturation and lightness in percent (100 and 0 change nothing). */
DrawActions::PostActionBase* applyHSL (float hue, float saturation, float lightness);
DrawActions::PostActionBase* applyGamma (float gamma);

/** Each pixel's brightness picks its colour between the two. */
DrawActions::PostActionBase* applyGradientMap (juce::Colour dark, juce::Colour bright);

/** Positive steps sharpen, negative ones soften, one 3 x 3 pass per step. */
DrawActions::PostActionBase* applySharpness (int steps);
DrawActions::PostActionBase* applySepia();

/** Recorded with its numbers; it changes no pixel. */
DrawActions::PostActionBase* applyVignette (float amount, float radius, float falloff);

/** Noise at alpha over the area, stretched from a noise image of the area's size times the
    scale factor; the noise images are made once per size and kind and kept while a handler lives. */
DrawActions::ActionBase* addNoise (float alpha, float noiseScale, juce::Rectangle<int> area, bool monochromatic);

/** The shadow of what lies below (the parent image's alpha) in an image of its own. */
DrawActions::ActionBase* addDropShadowFromAlpha (juce::Colour c, int radius);

/** The blurred shadow of the text laid out in the area with the replay's font; the text itself
    is not drawn. */
DrawActions::ActionBase* drawTextShadow (const juce::String& text, juce::Rectangle<float> area, juce::Justification j,
                                         juce::Colour c, int radius, juce::Point<int> offset, int spread, bool inner);

/** Fills the clip with another translucent colour at every replay, to show repaints. */
DrawActions::ActionBase* drawRepaintMarker (const juce::String& label);

} // namespace vezu::ScriptedPostDrawActions
