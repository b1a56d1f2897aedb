/*
 * Pixel effects that work directly on the bytes of JUCE images. Colour changes rewrite each pixel
 * in place, while softening and sharpening read neighbouring pixels and therefore build a new
 * image that replaces the old one. Masking draws a path into a single-channel image held in a
 * reusable slot of the target, then multiplies the picture by it. Blending first brings the source
 * into the destination's format and leaves the mixing to ImageBlend. Resizing unpacks the picture
 * into floats, runs windowed-sinc filters along rows and then along columns, and packs the result
 * into a new image of the same format.
 */
#include "runtime/gui/ImageEffects.h"

#include "runtime/gui/ImageBlending.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vezu::ImageEffects
{

namespace
{
inline int clampByte (int v) noexcept
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

bool isColourImage (const juce::Image& image)
{
    return image.isValid() && (image.isARGB() || image.isRGB());
}

/** f (pixel) for every pixel of an ARGB or RGB image, row by row. */
template <typename F> void forEachPixel (const juce::Image::BitmapData& data, F&& f)
{
    // Callbacks touch bytes 0 to 2 of a pixel. A single-channel pixel has only one byte, so such
    // an image is left unchanged instead of having its neighbours overwritten.
    if (data.pixelFormat != juce::Image::ARGB && data.pixelFormat != juce::Image::RGB)
        return;

    forEachRow (data.height,
                [&] (int y)
                {
                    auto* p = data.getLinePointer (y);

                    // The step is the image's own stride, because an RGB pixel may take more than
                    // three bytes on some platforms.
                    for (int x = 0; x < data.width; ++x, p += data.pixelStride)
                        f (p);
                });
}

template <typename F> void forEachPixel (juce::Image& image, F&& f)
{
    if (!isColourImage (image))
        return;

    // Writes go straight to the shared pixel data, so every juce::Image handle that refers to the
    // same pixels sees the change. Duplicate the image first if the original is still needed.
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    forEachPixel (data, std::forward<F> (f));
}

// Blue, green, red at bytes 0, 1, 2.
enum
{
    B = 0,
    G = 1,
    R = 2,
    A = 3
};
} // namespace

// Only ever grows the pool: slots beyond count stay, and calling it again with the same count adds
// nothing.
void ensureTemporarySlots (ImageFilterBufferArray& pool, int count)
{
    while (pool.size() < count)
        pool.add (new TemporarySlot());
}

void desaturate (const juce::Image::BitmapData& data)
{
    forEachPixel (data,
                  [] (juce::uint8* p)
                  {
                      // Each channel is divided before the sum, so the total cannot pass 255. The
                      // divisions round down one by one: 255 stays 85 * 3 = 255, while a grey of
                      // 100 becomes 33 * 3 = 99.
                      const auto v = (juce::uint8) (p[B] / 3 + p[R] / 3 + p[G] / 3);
                      p[B] = p[G] = p[R] = v;
                  });
}

void addNoise (const juce::Image::BitmapData& data, float amount)
{
    juce::Random random;
    random.setSeedRandomly();

    forEachPixel (data,
                  [&] (juce::uint8* p)
                  {
                      // One offset is drawn per pixel and added to all three colours, so the noise
                      // changes brightness and not hue. With an amount of 0.5 the offset lies
                      // between -64 and 64. Alpha is left alone.
                      const auto delta = juce::roundToInt ((random.nextFloat() * 2.0f - 1.0f) * amount * 128.0f);

                      for (int k = 0; k < 3; ++k)
                          p[k] = (juce::uint8) clampByte (p[k] + delta);
                  });
}

// Multiplies the image by the path's coverage, or by the rest of the area when invert is set.
// Images that are not ARGB are left unchanged. An empty path leaves the mask at zero, which clears
// the whole image, or keeps all of it when inverted.
void applyMask (PostProcessingTarget& target, const juce::Path& path, bool invert)
{
    auto& image = target.image;

    if (!image.isValid() || !image.isARGB())
        return;

    if (target.slots.isEmpty())
        target.slots.add (new TemporarySlot());

    // Each call takes the next slot and moves the cursor on. Once the cursor has passed the end,
    // the last slot is used again and its earlier mask is overwritten.
    auto* slot = target.cursor < target.slots.size() ? target.slots[target.cursor++] : target.slots.getLast();
    auto& mask = slot->image;

    // A mask of the right format and size is cleared and reused, which saves an allocation.
    // Without the clear, the path drawn by an earlier call would still show. Any other image in
    // the slot is replaced by a new, zeroed one.
    if (mask.isValid() && mask.getFormat() == juce::Image::SingleChannel && mask.getWidth() == image.getWidth() &&
        mask.getHeight() == image.getHeight())
        mask.clear (mask.getBounds());
    else
        mask = juce::Image (juce::Image::SingleChannel, image.getWidth(), image.getHeight(), true,
                            juce::NativeImageType());

    if (!path.isEmpty())
    {
        // The Graphics object lives only in this block, so drawing has ended before the mask's
        // bytes are read below.
        juce::Graphics g (mask);

        if (!g.isClipEmpty())
        {
            // The layer has the display's pixels; the path is in logical units.
            g.setColour (juce::Colours::white);
            g.fillPath (path, juce::AffineTransform::scale (target.scaleFactor));
        }
    }

    const juce::Image::BitmapData md (mask, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

    forEachRow (data.height,
                [&] (int y)
                {
                    const auto* m = md.getLinePointer (y);
                    auto* p = data.getLinePointer (y);

                    for (int x = 0; x < data.width; ++x, m += md.pixelStride, p += data.pixelStride)
                    {
                        auto f = (float) *m / 255.0f;

                        if (invert)
                            f = 1.0f - f;

                        // Alpha is scaled together with the colours because JUCE's ARGB pixels are
                        // premultiplied. The product is cut off, not rounded: a byte of 200 under
                        // a mask value of 128 gives 100.39, stored as 100.
                        for (int k = 0; k < 4; ++k)
                            p[k] = (juce::uint8) clampByte ((int) ((float) p[k] * f));
                    }
                });
}

void applyGradientMap (juce::Image& image, const juce::ColourGradient& gradient)
{
    forEachPixel (image,
                  [&] (juce::uint8* p)
                  {
                      // Each weighted part is rounded before adding. White gives 77 + 150 + 28 =
                      // 255, so the sum stays within a byte.
                      const auto grey = clampByte ((int) (p[R] * 0.3f + 0.5f)) +
                                        clampByte ((int) (p[G] * 0.59f + 0.5f)) +
                                        clampByte ((int) (p[B] * 0.11f + 0.5f));
                      // Dividing by 256 puts white at about 0.996, just short of the gradient's
                      // end. Only the colour bytes are taken from the gradient: its alpha is
                      // ignored and the pixel keeps its own.
                      const auto c = gradient.getColourAtPosition ((double) grey / 256.0);
                      p[B] = c.getBlue();
                      p[G] = c.getGreen();
                      p[R] = c.getRed();
                  });
}

void applyGradientMap (juce::Image& image, juce::Colour first, juce::Colour second)
{
    // Only the two colour stops matter here. The points are needed by the constructor but play no
    // part in looking up a colour by position.
    applyGradientMap (image, juce::ColourGradient (first, 0.0f, 0.0f, second, 1.0f, 0.0f, false));
}

void applySepia (juce::Image& image)
{
    forEachPixel (image,
                  [] (juce::uint8* p)
                  {
                      // The three bytes are copied first, since each new colour depends on all the
                      // old ones. The red and green weights add up to more than 1, so bright
                      // pixels rely on the clamp: white gives a red of 344, stored as 255, and a
                      // blue of 238.
                      const float r = p[R], g = p[G], b = p[B];
                      p[R] = (juce::uint8) clampByte ((int) (0.393f * r + 0.769f * g + 0.189f * b));
                      p[G] = (juce::uint8) clampByte ((int) (0.349f * r + 0.686f * g + 0.168f * b));
                      p[B] = (juce::uint8) clampByte ((int) (0.272f * r + 0.534f * g + 0.131f * b));
                  });
}

void applyGamma (juce::Image& image, float gamma)
{
    // The power is worked out once for each possible byte value and then looked up per pixel. With
    // a gamma of 2, a byte of 128 becomes 64; a gamma below 1 brightens the middle tones. For
    // positive gammas 0 and 255 map to themselves.
    juce::uint8 table[256];

    for (int i = 0; i < 256; ++i)
        table[i] = (juce::uint8) clampByte ((int) (std::pow ((float) i / 255.0f, gamma) * 255.0f + 0.5f));

    forEachPixel (image,
                  [&] (juce::uint8* p)
                  {
                      p[B] = table[p[B]];
                      p[G] = table[p[G]];
                      p[R] = table[p[R]];
                  });
}

namespace
{
// Grades one row in a fixed order: saturation around the pixel's grey, then the hue turn, then
// lightness. hasAlpha must match the format, because the true version reads and writes a fourth
// byte.
template <bool hasAlpha> void gradeRow (const juce::Image::BitmapData& data, const Grading& grading, int row)
{
    auto* p = data.getLinePointer (row);
    const auto lightness = grading.lightness;
    const auto lightStep = (std::abs (lightness) * 255.0f) / 100.0f;

    for (int x = 0; x < data.width; ++x, p += data.pixelStride)
    {
        const int alpha = hasAlpha ? p[A] : 255;
        // The integer weights add up to 65536, so the shift by 16 brings white back to exactly
        // 255.
        const auto grey = (7471 * p[B] + 19595 * p[R] + 38470 * p[G]) >> 16;

        auto saturate = [&] (int ch)
        {
            // Fixed point with 1024 as one: a factor of 0 gives the grey itself and 1024 leaves
            // the channel as it was. For a channel of 200, a grey of 100 and a factor of 512, t is
            // 51200 + 102400 = 153600, which shifts down to 150.
            const auto t = (int) ((float) (ch - grey) * grading.saturationFactor + (float) (grey * 1024));
            return clampByte (t >> 10);
        };

        const auto c =
            juce::Colour ((juce::uint8) saturate (p[R]), (juce::uint8) saturate (p[G]), (juce::uint8) saturate (p[B]));
        auto hue = c.getHue() + grading.hueShift;

        // Hue is counted in turns, so whole turns are added or taken away until it lies from 0 up
        // to, but not including, 1.
        while (hue < 0.0f)
            hue += 1.0f;

        while (hue >= 1.0f)
            hue -= 1.0f;

        const auto shifted = juce::Colour::fromHSV (hue, c.getSaturation(), c.getBrightness(), 1.0f);
        // Stored in the byte order of the pixel, blue first, so the indices match p[0] to p[2].
        int ch[3] = { shifted.getBlue(), shifted.getGreen(), shifted.getRed() };

        // Zero lightness has to skip this step. Even with d at 0 the shift by 8 would darken the
        // pixel, as 200 * 255 >> 8 is 199.
        if (lightness > 0.0f || lightness < 0.0f)
        {
            // The strength is scaled by the pixel's alpha, so fully transparent pixels get a d of
            // 0 and stay transparent.
            const auto raw = (double) lightStep * ((double) alpha / 255.0);
            const auto d = raw < 0.0 ? 0 : (raw > 255.0 ? 255 : (int) raw);

            // Mixes towards white or towards black. At a lightness of 50 on an opaque pixel d is
            // 127, so a channel of 100 becomes 176; at -50 it becomes 50.
            for (auto& v : ch)
                v = lightness > 0.0f ? std::min (255, (255 * d + v * (255 - d)) >> 8) : (v * (255 - d)) >> 8;

            // Alpha is composed as if a layer of opacity d lay over the pixel. The d >> 7 term
            // takes one off the remaining share for d of 128 and more, so that d of 255 leaves
            // none of the old alpha and the sum stays within a byte.
            if (hasAlpha)
                p[A] = (juce::uint8) ((d + (((256 - d - (d >> 7)) * alpha) >> 8)) & 0xff);
        }

        p[B] = (juce::uint8) ch[0];
        p[G] = (juce::uint8) ch[1];
        p[R] = (juce::uint8) ch[2];
    }
}
} // namespace

void hueSaturationLightnessRowARGB (const juce::Image::BitmapData& data, const Grading& grading, int row)
{
    gradeRow<true> (data, grading, row);
}

void hueSaturationLightnessRowRGB (const juce::Image::BitmapData& data, const Grading& grading, int row)
{
    gradeRow<false> (data, grading, row);
}

void applyHSL (juce::Image& image, float hue, float saturation, float lightness)
{
    if (!isColourImage (image))
        return;

    // Saturation is a percentage, and the part above 100 counts three times: 150 becomes 250, a
    // factor of 2560 where 1024 means no change. Hue comes in degrees and is turned into a
    // fraction of a turn.
    const auto s = saturation > 100.0f ? 100.0f + 3.0f * (saturation - 100.0f) : saturation;
    const Grading grading{ s * 1024.0f / 100.0f, hue / 360.0f, lightness };
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    const auto argb = image.isARGB();

    forEachRow (data.height,
                [&] (int row)
                {
                    if (argb)
                        hueSaturationLightnessRowARGB (data, grading, row);
                    else
                        hueSaturationLightnessRowRGB (data, grading, row);
                });
}

namespace
{
// One pass into a new image: kernel (in, x, y, k) gives colour byte k of the new pixel (x, y).
template <bool hasAlpha, typename Kernel> void passIntoNewImage (juce::Image& image, Kernel&& kernel)
{
    const auto w = image.getWidth(), h = image.getHeight();
    // The kernels read neighbours, so writing in place would mix finished pixels into later sums.
    // Assigning the result only changes the caller's handle; other handles keep the old pixels.
    juce::Image result (image.getFormat(), w, h, true, juce::NativeImageType());

    {
        const juce::Image::BitmapData in (image, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);

        forEachRow (h,
                    [&] (int y)
                    {
                        auto* p = out.getLinePointer (y);

                        for (int x = 0; x < w; ++x, p += out.pixelStride)
                        {
                            // Only the colours go through the kernel, whose result may leave the
                            // byte range and is clamped here. Alpha is copied unchanged.
                            for (int k = 0; k < 3; ++k)
                                p[k] = (juce::uint8) clampByte (kernel (in, x, y, k));

                            if (hasAlpha)
                                p[A] = in.getPixelPointer (x, y)[A];
                        }
                    });
    }

    image = result;
}

// A byte of the pixel at (x, y) with the coordinates clamped to the image.
inline int at (const juce::Image::BitmapData& in, int x, int y, int k) noexcept
{
    // Clamping repeats the border pixels outwards, so the kernels need no special case at the
    // edges. In a 3 by 3 sum at the top left corner, the corner pixel counts four times.
    x = juce::jlimit (0, in.width - 1, x);
    y = juce::jlimit (0, in.height - 1, y);
    return in.getPixelPointer (x, y)[k];
}

int softenKernel (const juce::Image::BitmapData& in, int x, int y, int k)
{
    int sum = 0;

    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            sum += at (in, x + dx, y + dy, k);

    return sum / 9;
}

int sharpenKernel (const juce::Image::BitmapData& in, int x, int y, int k)
{
    // The weights 5 and four times -1 add up to 1, so flat areas keep their value while
    // differences from the four direct neighbours grow.
    return 5 * at (in, x, y, k) - at (in, x, y - 1, k) - at (in, x, y + 1, k) - at (in, x - 1, y, k) -
           at (in, x + 1, y, k);
}
} // namespace

// The caller must pass an ARGB image, since the fourth byte of each pixel is copied. applySoften
// picks the version that fits the format.
void softenARGB (juce::Image& image)
{
    passIntoNewImage<true> (image, softenKernel);
}

void softenRGB (juce::Image& image)
{
    passIntoNewImage<false> (image, softenKernel);
}

void sharpenARGB (juce::Image& image)
{
    passIntoNewImage<true> (image, sharpenKernel);
}

void sharpenRGB (juce::Image& image)
{
    passIntoNewImage<false> (image, sharpenKernel);
}

void applySoften (juce::Image& image)
{
    if (isColourImage (image))
        image.isARGB() ? softenARGB (image) : softenRGB (image);
}

void applySharpen (juce::Image& image)
{
    if (isColourImage (image))
        image.isARGB() ? sharpenARGB (image) : sharpenRGB (image);
}

void applySharpness (juce::Image& image, int amount)
{
    // The sign picks the effect and the size the number of passes: 3 sharpens three times, -3
    // softens three times, and 0 runs neither loop. Each pass works on the result of the one
    // before and allocates a new image.
    for (int i = 0; i < amount; ++i)
        applySharpen (image);

    for (int i = 0; i < -amount; ++i)
        applySoften (image);
}

void blend (juce::Image& destination, const juce::Image& source, int mode, float alpha, juce::Point<int> position)
{
    if (!destination.isValid() || !source.isValid())
        return;

    const auto format = destination.getFormat();

    if (format != juce::Image::ARGB && format != juce::Image::RGB)
        return;

    auto converted = source;

    if (source.getFormat() != format)
    {
        // The new image is cleared only if the source has an alpha channel. An RGB source covers
        // every pixel, but a translucent one is drawn over what is already there, so that must
        // start at zero.
        converted = juce::Image (format, source.getWidth(), source.getHeight(), source.hasAlphaChannel(),
                                 juce::NativeImageType());

        if (source.isSingleChannel() && format == juce::Image::ARGB)
        {
            const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData out (converted, juce::Image::BitmapData::writeOnly);

            forEachRow (in.height,
                        [&] (int y)
                        {
                            const auto* s = in.getLinePointer (y);
                            auto* d = out.getLinePointer (y);

                            // The single channel is taken as coverage: writing it to all four
                            // bytes gives premultiplied white, so 128 becomes white at about half
                            // opacity.
                            for (int x = 0; x < in.width; ++x, s += in.pixelStride, d += out.pixelStride)
                                d[0] = d[1] = d[2] = d[3] = *s;
                        });
        }
        else
        {
            juce::Graphics g (converted);
            g.drawImageAt (source, 0, 0);
        }
    }

    ImageBlend::apply (destination, converted, mode, alpha, position);
}

namespace
{
// w (u) = cos (pi u / 2) ^ alpha inside |u| < 1: a larger alpha narrows the window.
double resizeWindow (double u, double alpha)
{
    u = std::abs (u);
    // Past |u| = 1 the cosine turns negative, and a fractional power of it would not be a number.
    // The cut also gives the filter its finite length.
    return u < 1.0 ? std::pow (std::cos (juce::MathConstants<double>::pi * u * 0.5), alpha) : 0.0;
}

// sin (pi c t) / (pi t): the ideal low pass with the cutoff c (1 = the grid's Nyquist frequency).
double resizeSinc (double t, double cutoff)
{
    // At t = 0 the formula would be 0 / 0; its limit there is the cutoff.
    if (std::abs (t) < 1.0e-9)
        return cutoff;

    const auto pt = juce::MathConstants<double>::pi * t;
    return std::sin (pt * cutoff) / pt;
}

// A windowed sinc on a grid: cutoff relative to the grid's Nyquist frequency, length in taps.
struct ResizeFilter
{
    double cutoff, length, alpha;

    // length is the full width, so the window reaches zero at half of it: a length of 8 gives
    // weights only for distances below 4.
    double operator() (double t) const { return resizeSinc (t, cutoff) * resizeWindow (t / (length * 0.5), alpha); }

    /** The filter's gain at the frequency f (relative to the grid's Nyquist frequency). */
    double gainAt (double f) const
    {
        double sum = 0.0, dc = 0.0;

        // The filter is symmetric, so a sum of cosines is its whole frequency response. Dividing
        // by the plain sum matches ResizeTaps, which also scales its weights to a sum of 1. The
        // loop runs past the window's end, where the weights are zero.
        for (int t = -(int) length; t <= (int) length; ++t)
        {
            const auto h = (*this) ((double) t);
            dc += h;
            sum += h * std::cos (juce::MathConstants<double>::pi * f * (double) t);
        }

        return std::abs (dc) > 1.0e-12 ? sum / dc : 1.0;
    }
};

// For each output position: the first source index and the weights of its taps, which sum to 1.
// The kernel takes the distance in source samples; taps outside the line are left out.
struct ResizeTaps
{
    std::vector<int> first, count;
    std::vector<float> weights;
    int sourceSize = 0, targetSize = 0, maxTaps = 0;

    template <typename Kernel>
    ResizeTaps (int numSource, int numTarget, double support, Kernel&& kernel)
        : sourceSize (numSource), targetSize (numTarget)
    {
        const auto ratio = (double) sourceSize / (double) targetSize;
        maxTaps = (int) std::ceil (support * 2.0) + 1;
        first.resize ((size_t) targetSize);
        count.resize ((size_t) targetSize);
        weights.assign ((size_t) targetSize * (size_t) maxTaps, 0.0f);

        for (int i = 0; i < targetSize; ++i)
        {
            // Pixel centres are aligned, not corners. Going from 4 samples to 8, output 0 sits at
            // -0.25 in the source and output 1 at 0.25.
            const auto centre = ((double) i + 0.5) * ratio - 0.5;
            // Takes the samples strictly inside the support and cuts them at the ends of the line.
            // With a centre of -0.25 and a support of 2 that leaves samples 0 and 1. The division
            // by the sum below makes up for the lost taps, so edges do not darken.
            const auto lo = std::max (0, (int) std::floor (centre - support) + 1);
            const auto hi = std::min (sourceSize - 1, (int) std::ceil (centre + support) - 1);
            auto n = std::max (1, std::min (maxTaps, hi - lo + 1));
            auto* w = weights.data() + (size_t) i * (size_t) maxTaps;
            double sum = 0.0;

            for (int t = 0; t < n; ++t)
                sum += (w[t] = (float) kernel ((double) (lo + t) - centre));

            // Weights that cancel out cannot be scaled to 1, so the output copies a single source
            // sample instead.
            if (std::abs (sum) < 1.0e-9)
            {
                n = 1;
                w[0] = 1.0f;
                sum = 1.0;
            }

            for (int t = 0; t < n; ++t)
                w[t] = (float) (w[t] / sum);

            first[(size_t) i] = std::min (lo, sourceSize - 1);
            count[(size_t) i] = n;
        }
    }

    /** Lines of samples of a few channels each, along rows (samples next to each other) or
        along columns (lines next to each other). */
    std::vector<float> apply (const std::vector<float>& in, int numLines, int channels, bool alongRows) const
    {
        std::vector<float> out ((size_t) numLines * (size_t) targetSize * (size_t) channels);
        const auto sampleStep = (size_t) (alongRows ? channels : numLines * channels);
        const auto inLine = (size_t) (alongRows ? sourceSize * channels : channels);
        const auto outLine = (size_t) (alongRows ? targetSize * channels : channels);

        for (int line = 0; line < numLines; ++line)
            for (int i = 0; i < targetSize; ++i)
            {
                const auto* w = weights.data() + (size_t) i * (size_t) maxTaps;
                const auto* s = in.data() + (size_t) line * inLine + (size_t) first[(size_t) i] * sampleStep;
                auto* d = out.data() + (size_t) line * outLine + (size_t) i * sampleStep;

                for (int k = 0; k < channels; ++k)
                {
                    float sum = 0.0f;

                    for (int t = 0; t < count[(size_t) i]; ++t)
                        sum += w[t] * s[(size_t) t * sampleStep + (size_t) k];

                    d[k] = sum;
                }
            }

        return out;
    }
};

// A short filter on the lower of the two grids that lifts what the resampling filters damp
// below their cutoff: (1 + g) minus g times a smoothing window, g set to make the chain's gain 1
// halfway up its passband.
std::vector<float> correctResizeDroop (const std::vector<float>& in, int numLines, int size, int channels,
                                       bool alongRows, const ResizeParameters& p, double passband, double chainGain)
{
    const auto half = p.correctionLength * 0.5;
    const auto smooth = [&] (double t) { return resizeWindow (t / half, p.correctionAlpha); };
    double dc = 0.0, atHalf = 0.0;

    for (int t = -(int) half; t <= (int) half; ++t)
    {
        dc += smooth ((double) t);
        atHalf += smooth ((double) t) * std::cos (juce::MathConstants<double>::pi * passband * 0.5 * (double) t);
    }

    const auto smoothGain = atHalf / dc;

    // A chain that passes almost nothing, or a smoothing window that damps almost nothing at this
    // frequency, would make the division below blow up, so the samples are returned as they are.
    if (!(chainGain > 1.0e-3) || 1.0 - smoothGain < 1.0e-3)
        return in;

    // With a chain gain of 0.9 and a smoothing gain of 0.5, g is 0.111 / 0.5 = 0.222, and the
    // correction's gain 1 + g - g * 0.5 = 1.111 cancels the 0.9. At frequency zero the gain is 1 +
    // g - g = 1, so flat areas keep their level.
    const auto g = juce::jlimit (0.0, 1.0, (1.0 / chainGain - 1.0) / (1.0 - smoothGain));

    if (g <= 0.0)
        return in;

    // With equal sizes the distances are whole numbers, so the test for |t| < 0.5 picks just the
    // centre tap.
    const ResizeTaps taps (size, size, half,
                           [&] (double t) { return (std::abs (t) < 0.5 ? 1.0 + g : 0.0) - g * smooth (t) / dc; });
    return taps.apply (in, numLines, channels, alongRows);
}

// One direction, n samples to m: enlarging doubles the grid through the half-band filter and then
// interpolates; shrinking filters at the smaller grid's cutoff as it resamples.
std::vector<float> resizeAlong (std::vector<float> v, int numLines, int n, int m, int channels, bool alongRows,
                                const ResizeParameters& p)
{
    // An unchanged direction skips filtering and correction, so its samples come out exactly as
    // they went in.
    if (n == m)
        return v;

    if (m > n)
    {
        const ResizeFilter halfBand{ p.halfBandCutoff, p.halfBandLength, p.halfBandAlpha };
        const ResizeFilter interpolation{ p.interpolationCutoff, p.interpolationLength, p.interpolationAlpha };

        // The passband of the source grid, and the chain's gain halfway up it (both filters sit
        // on the doubled grid, where the source's frequencies are halved).
        const auto passband = 2.0 * p.halfBandCutoff;
        const auto gain = halfBand.gainAt (passband * 0.25) * interpolation.gainAt (passband * 0.25);
        // The correction runs before enlarging but after shrinking, so both times it works on the
        // smaller grid.
        v = correctResizeDroop (v, numLines, n, channels, alongRows, p, passband, gain);

        // Distances in source samples are twice as many samples on the doubled grid.
        const ResizeTaps doubling (n, 2 * n, p.halfBandLength * 0.25, [&] (double x) { return halfBand (x * 2.0); });
        v = doubling.apply (v, numLines, channels, alongRows);

        // The target may be smaller than the doubled grid: 100 samples to 150 go by way of 200.
        const ResizeTaps interpolating (2 * n, m, p.interpolationLength * 0.5, interpolation);
        return interpolating.apply (v, numLines, channels, alongRows);
    }

    // Distances in target samples are the source distances times the scale.
    const auto scale = (double) m / (double) n;
    const ResizeFilter lowPass{ p.lowPassCutoffScale, p.lowPassBaseLength, p.lowPassAlpha };
    // The support widens as the scale falls, so that all the source samples under the filter
    // contribute. Going from 400 samples to 100, a base length of 8 reaches 16 source samples to
    // each side.
    const ResizeTaps shrinking (n, m, p.lowPassBaseLength * 0.5 / scale,
                                [&] (double x) { return lowPass (x * scale); });
    v = shrinking.apply (v, numLines, channels, alongRows);
    return correctResizeDroop (v, numLines, m, channels, alongRows, p, p.lowPassCutoffScale,
                               lowPass.gainAt (p.lowPassCutoffScale * 0.5));
}
} // namespace

juce::Image resize (const juce::Image& image, int width, int height)
{
    // An invalid image, a size below 1 or a pixel format not listed below gives an invalid image,
    // which callers have to check for.
    if (!image.isValid() || width < 1 || height < 1)
        return {};

    const auto format = image.getFormat();
    const int channels = format == juce::Image::ARGB            ? 4
                         : format == juce::Image::RGB           ? 3
                         : format == juce::Image::SingleChannel ? 1
                                                                : 0;

    if (channels == 0)
        return {};

    const auto sw = image.getWidth(), sh = image.getHeight();

    // The source rows packed, then one pass per direction through floats.
    std::vector<float> packed ((size_t) (sw * sh * channels));

    {
        const juce::Image::BitmapData in (image, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < sh; ++y)
        {
            const auto* s = in.getLinePointer (y);
            auto* d = packed.data() + (size_t) (y * sw * channels);

            for (int x = 0; x < sw; ++x, s += in.pixelStride)
                for (int k = 0; k < channels; ++k)
                    *d++ = (float) s[k];
        }
    }

    // Rows first, then columns: the second pass reads the first one's result. The columns go in
    // bands, so that a large image needs no second buffer of its whole size.
    const ResizeParameters parameters;
    const auto wide = resizeAlong (std::move (packed), sh, sw, width, channels, true, parameters);

    // Not cleared, because the bands below write every pixel.
    juce::Image result (format, width, height, false, juce::NativeImageType());
    const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    constexpr int bandWidth = 256;

    for (int x0 = 0; x0 < width; x0 += bandWidth)
    {
        // The last band takes what is left: a width of 600 gives bands of 256, 256 and 88 columns.
        const auto numColumns = std::min (bandWidth, width - x0);
        const auto bandRow = (size_t) numColumns * (size_t) channels;
        std::vector<float> band ((size_t) sh * bandRow);

        for (int y = 0; y < sh; ++y)
            std::copy_n (wide.data() + ((size_t) y * (size_t) width + (size_t) x0) * (size_t) channels, bandRow,
                         band.data() + (size_t) y * bandRow);

        const auto done = resizeAlong (std::move (band), numColumns, sh, height, channels, false, parameters);

        for (int y = 0; y < height; ++y)
        {
            const auto* s = done.data() + (size_t) y * bandRow;
            auto* d = out.getPixelPointer (x0, y);

            for (int x = 0; x < numColumns; ++x, d += out.pixelStride, s += channels)
            {
                int v[4] = {};

                // Filters with negative weights can overshoot next to sharp edges, so values are
                // rounded and clamped before they become bytes.
                for (int k = 0; k < channels; ++k)
                    v[k] = clampByte (juce::roundToInt (s[k]));

                // The filter's ringing must not lift premultiplied colour above its alpha.
                if (channels == 4)
                    for (int k = 0; k < 3; ++k)
                        v[k] = std::min (v[k], v[3]);

                for (int k = 0; k < channels; ++k)
                    d[k] = (juce::uint8) v[k];
            }
        }
    }

    return result;
}

} // namespace vezu::ImageEffects
