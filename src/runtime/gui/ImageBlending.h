// Blends one picture onto another with one of 25 per-channel blend modes (the layer modes of
// image editors), with an opacity and a position. Integer channel functions on the stored bytes
// (premultiplied for ARGB, nothing converted). Runs on the calling thread over whole images.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vezu::ImageBlend
{

/** 0..24 by the names of getModeNames(); anything else blends nothing. */
using BlendMode = int;

/** The mode names, in index order ("Normal" is 0). */
const juce::StringArray& getModeNames();

/** The entry of every caller: brings the source to the destination's format, clamps the opacity
    to 0..1 and calls the family of that format; single-channel and null images are left alone.
    The blend modes' own description names it so; the image component's summary calls it
    ImageBlending::applyBlend. */
void apply (juce::Image& destination, const juce::Image& source, BlendMode mode, float alpha,
            juce::Point<int> position);

/** Both images ARGB: the source's alpha byte times alpha composes over the destination. An
    opaque destination stays opaque; any other takes the composed alpha, with its colour
    weighted by it, and the mode acts in proportion to the destination's alpha (over a
    transparent pixel the source shows as it is). */
void blendARGB (juce::Image& destination, const juce::Image& source, BlendMode mode, float alpha,
                juce::Point<int> position);

/** Both images RGB (or any format: only bytes 0..2 of each pixel are read and written). */
void blendRGB (juce::Image& destination, const juce::Image& source, BlendMode mode, float alpha,
               juce::Point<int> position);

/** One channel of a mode: source byte s over destination byte d, 0..255 (d for an unknown mode). */
int channel (BlendMode mode, int s, int d) noexcept;

} // namespace vezu::ImageBlend
