// Blends one picture onto another with one of 25 per-channel blend modes (the layer modes of
// image editors), with an opacity and a position. Message thread (works on whole images).
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vezu::ImageBlending
{

/** The mode names, in index order ("Normal" is 0). */
const juce::StringArray& getModeNames();

/** Blends src onto dst at the position; a mode outside the list does nothing. */
void applyBlend (juce::Image& dst, const juce::Image& src, int mode, float alpha, juce::Point<int> position);

/** One channel of a mode, both values in 0..1. */
float blendChannel (int mode, float base, float blend);

} // namespace vezu::ImageBlending
