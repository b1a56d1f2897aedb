// Pixel operations on whole images after a panel or a layer was drawn: colour corrections, the
// mask of a path, sharpen and soften passes, noise, blending with format conversion and a
// windowed-sinc resize. They work on the stored bytes (ARGB colour stays premultiplied) and run
// row by row on the calling thread; formats an operation does not list are left as they are.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vezu::ImageEffects
{

/** Calls f (row) for row = 0 .. count - 1, in order, on the calling thread. */
template <typename RowFunction> void forEachRow (int count, RowFunction&& f)
{
    for (int row = 0; row < count; ++row)
        f (row);
}

/** Scratch that a layer keeps between replays: the mask image of applyMask and buffers that
    other users size themselves. */
struct TemporarySlot
{
    juce::Image image;
    juce::MemoryBlock scratch;
    juce::HeapBlock<float> workBuffers[2];
};

using ImageFilterBufferArray = juce::OwnedArray<TemporarySlot>;

/** Appends empty slots until the pool holds count; existing slots stay. The image tools' own
    description names it ensureTemporarySlots; the layers' summary calls it ensureSize. */
void ensureTemporarySlots (ImageFilterBufferArray& pool, int count);

/** What a layer hands its effects for one replay: its slot pool with the next free slot, its
    image (physical pixels) and the scale of the drawing. */
struct PostProcessingTarget
{
    ImageFilterBufferArray& slots;
    int cursor = 0;
    juce::Image image;
    float scaleFactor = 1.0f;
};

/** Blue, green and red become blue / 3 + green / 3 + red / 3 (ARGB, RGB). */
void desaturate (const juce::Image::BitmapData& data);

/** The same random offset, up to amount x 128, on red, green and blue of each pixel (ARGB, RGB).
    The image tools' own description has these free functions; the tiles' summary calls their
    holder ImageEffectRenderer. */
void addNoise (const juce::Image::BitmapData& data, float amount);

/** Multiplies all four bytes by the path's coverage (or its complement when inverting). The path
    is in the drawing's logical units and is scaled by the target's scale factor (ARGB). */
void applyMask (PostProcessingTarget& target, const juce::Path& path, bool invert);

/** Each pixel's grey picks its colour from the gradient between the two (ARGB, RGB). */
void applyGradientMap (juce::Image& image, juce::Colour first, juce::Colour second);
void applyGradientMap (juce::Image& image, const juce::ColourGradient& gradient);

void applySepia (juce::Image& image);

/** (c / 255) ^ gamma on red, green and blue (ARGB, RGB). */
void applyGamma (juce::Image& image, float gamma);

/** What a grading row receives: saturation factor (1024 keeps the colour), hue shift in turns,
    lightness in percent. */
struct Grading
{
    float saturationFactor = 1024.0f, hueShift = 0.0f, lightness = 0.0f;
};

void hueSaturationLightnessRowARGB (const juce::Image::BitmapData& data, const Grading& grading, int row);
void hueSaturationLightnessRowRGB (const juce::Image::BitmapData& data, const Grading& grading, int row);

/** Hue in degrees, saturation and lightness in percent (100 and 0 change nothing). The image
    tools' own description names it applyHSL; the post actions' summary calls it
    applyHueSaturationLightness. */
void applyHSL (juce::Image& image, float hue, float saturation, float lightness);

/** One pass each, into a new image that then replaces the caller's (the image must be valid and
    of the variant's format). */
void softenARGB (juce::Image& image);
void softenRGB (juce::Image& image);
void sharpenARGB (juce::Image& image);
void sharpenRGB (juce::Image& image);

/** The pass of the image's format (ARGB, RGB). */
void applySoften (juce::Image& image);
void applySharpen (juce::Image& image);

/** amount > 0 sharpens amount times, amount < 0 softens -amount times. */
void applySharpness (juce::Image& image, int amount);

/** The source brought to the destination's format (single channel to ARGB as (v, v, v, v)), then
    blended with the mode; single-channel destinations are left unchanged. */
void blend (juce::Image& destination, const juce::Image& source, int mode, float alpha, juce::Point<int> position);

/** The resampler's filters, in this order. Windows are cos (pi u / 2) ^ alpha; cutoffs are
    relative to the Nyquist frequency of the grid the filter runs on; lengths are in taps. */
struct ResizeParameters
{
    double correctionAlpha = 0.97946;    // the window of the droop correction
    double correctionLength = 6.4262;    // on the smaller grid
    double interpolationAlpha = 6.41341; // enlarging: from the doubled grid to the target
    double interpolationCutoff = 0.7372; // of the doubled grid
    double interpolationLength = 18.0;   // taps of the doubled grid
    double lowPassAlpha = 4.76449;       // shrinking: the filter the resampling runs through
    double lowPassBaseLength = 7.56;     // taps of the target grid
    double lowPassCutoffScale = 0.79285; // of the target grid
    double halfBandAlpha = 1.94609;      // enlarging: the source grid doubled
    double halfBandCutoff = 0.46437;     // of the doubled grid
    double halfBandLength = 24.0;        // taps of the doubled grid
};

/** A new image of the same format at the new size (ARGB, RGB, single channel; null for other
    formats or sizes below 1): the rows, then the columns resampled through the filters of
    ResizeParameters. A direction whose size stays is copied. The image tools' own description
    names it so; the script objects' summary calls it resampleImage. */
juce::Image resize (const juce::Image& image, int width, int height);

} // namespace vezu::ImageEffects
