#include "runtime/gui/ImageEffects.h"

#include "runtime/gui/ImageBlending.h"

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
    if (data.pixelFormat != juce::Image::ARGB && data.pixelFormat != juce::Image::RGB)
        return;

    forEachRow (data.height,
                [&] (int y)
                {
                    auto* p = data.getLinePointer (y);

                    for (int x = 0; x < data.width; ++x, p += data.pixelStride)
                        f (p);
                });
}

template <typename F> void forEachPixel (juce::Image& image, F&& f)
{
    if (!isColourImage (image))
        return;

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

void ensureTemporarySlots (TemporarySlots& pool, int count)
{
    while (pool.size() < count)
        pool.add (new TemporarySlot());
}

void desaturate (const juce::Image::BitmapData& data)
{
    forEachPixel (data,
                  [] (juce::uint8* p)
                  {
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
                      const auto delta = juce::roundToInt ((random.nextFloat() * 2.0f - 1.0f) * amount * 128.0f);

                      for (int k = 0; k < 3; ++k)
                          p[k] = (juce::uint8) clampByte (p[k] + delta);
                  });
}

void applyMask (PostProcessingTarget& target, const juce::Path& path, bool invert)
{
    auto& image = target.image;

    if (!image.isValid() || !image.isARGB())
        return;

    if (target.slots.isEmpty())
        target.slots.add (new TemporarySlot());

    auto* slot = target.cursor < target.slots.size() ? target.slots[target.cursor++] : target.slots.getLast();
    auto& mask = slot->image;

    if (mask.isValid() && mask.getFormat() == juce::Image::SingleChannel && mask.getWidth() == image.getWidth() &&
        mask.getHeight() == image.getHeight())
        mask.clear (mask.getBounds());
    else
        mask = juce::Image (juce::Image::SingleChannel, image.getWidth(), image.getHeight(), true,
                            juce::NativeImageType());

    if (!path.isEmpty())
    {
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
                      const auto grey = clampByte ((int) (p[R] * 0.3f + 0.5f)) +
                                        clampByte ((int) (p[G] * 0.59f + 0.5f)) +
                                        clampByte ((int) (p[B] * 0.11f + 0.5f));
                      const auto c = gradient.getColourAtPosition ((double) grey / 256.0);
                      p[B] = c.getBlue();
                      p[G] = c.getGreen();
                      p[R] = c.getRed();
                  });
}

void applyGradientMap (juce::Image& image, juce::Colour first, juce::Colour second)
{
    applyGradientMap (image, juce::ColourGradient (first, 0.0f, 0.0f, second, 1.0f, 0.0f, false));
}

void applySepia (juce::Image& image)
{
    forEachPixel (image,
                  [] (juce::uint8* p)
                  {
                      const float r = p[R], g = p[G], b = p[B];
                      p[R] = (juce::uint8) clampByte ((int) (0.393f * r + 0.769f * g + 0.189f * b));
                      p[G] = (juce::uint8) clampByte ((int) (0.349f * r + 0.686f * g + 0.168f * b));
                      p[B] = (juce::uint8) clampByte ((int) (0.272f * r + 0.534f * g + 0.131f * b));
                  });
}

void applyGamma (juce::Image& image, float gamma)
{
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
template <bool hasAlpha> void gradeRow (const juce::Image::BitmapData& data, const Grading& grading, int row)
{
    auto* p = data.getLinePointer (row);
    const auto lightness = grading.lightness;
    const auto lightStep = (std::abs (lightness) * 255.0f) / 100.0f;

    for (int x = 0; x < data.width; ++x, p += data.pixelStride)
    {
        const int alpha = hasAlpha ? p[A] : 255;
        const auto grey = (7471 * p[B] + 19595 * p[R] + 38470 * p[G]) >> 16;

        auto saturate = [&] (int ch)
        {
            const auto t = (int) ((float) (ch - grey) * grading.saturationFactor + (float) (grey * 1024));
            return clampByte (t >> 10);
        };

        const auto c =
            juce::Colour ((juce::uint8) saturate (p[R]), (juce::uint8) saturate (p[G]), (juce::uint8) saturate (p[B]));
        auto hue = c.getHue() + grading.hueShift;

        while (hue < 0.0f)
            hue += 1.0f;

        while (hue >= 1.0f)
            hue -= 1.0f;

        const auto shifted = juce::Colour::fromHSV (hue, c.getSaturation(), c.getBrightness(), 1.0f);
        int ch[3] = { shifted.getBlue(), shifted.getGreen(), shifted.getRed() };

        if (lightness > 0.0f || lightness < 0.0f)
        {
            const auto raw = (double) lightStep * ((double) alpha / 255.0);
            const auto d = raw < 0.0 ? 0 : (raw > 255.0 ? 255 : (int) raw);

            for (auto& v : ch)
                v = lightness > 0.0f ? std::min (255, (255 * d + v * (255 - d)) >> 8) : (v * (255 - d)) >> 8;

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

void applyHueSaturationLightness (juce::Image& image, float hue, float saturation, float lightness)
{
    if (!isColourImage (image))
        return;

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
    return 5 * at (in, x, y, k) - at (in, x, y - 1, k) - at (in, x, y + 1, k) - at (in, x - 1, y, k) -
           at (in, x + 1, y, k);
}
} // namespace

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
// A three-lobed windowed sinc: sinc (x) sinc (x / 3) for |x| < 3.
constexpr int lobes = 3;

double windowedSinc (double x)
{
    x = std::abs (x);

    if (x < 1.0e-8)
        return 1.0;

    if (x >= (double) lobes)
        return 0.0;

    const auto px = juce::MathConstants<double>::pi * x;
    return (double) lobes * std::sin (px) * std::sin (px / (double) lobes) / (px * px);
}

// For each output position: the first source index and the normalised weights of its taps.
struct Taps
{
    std::vector<int> first, count;
    std::vector<float> weights;
    int maxTaps = 0;

    Taps (int sourceSize, int targetSize)
    {
        const auto ratio = (double) sourceSize / (double) targetSize;
        // Shrinking widens the filter, so it also removes what the smaller size cannot hold.
        const auto stretch = std::max (1.0, ratio);
        const auto support = (double) lobes * stretch;
        maxTaps = (int) std::ceil (support * 2.0) + 1;
        first.resize ((size_t) targetSize);
        count.resize ((size_t) targetSize);
        weights.assign ((size_t) (targetSize * maxTaps), 0.0f);

        for (int i = 0; i < targetSize; ++i)
        {
            const auto centre = ((double) i + 0.5) * ratio - 0.5;
            const auto lo = std::max (0, (int) std::floor (centre - support) + 1);
            const auto hi = std::min (sourceSize - 1, (int) std::ceil (centre + support) - 1);
            auto n = std::max (1, std::min (maxTaps, hi - lo + 1));
            auto* w = weights.data() + (size_t) (i * maxTaps);
            double sum = 0.0;

            for (int t = 0; t < n; ++t)
                sum += (w[t] = (float) windowedSinc (((double) (lo + t) - centre) / stretch));

            if (std::abs (sum) < 1.0e-12)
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
};
} // namespace

juce::Image resize (const juce::Image& image, int width, int height)
{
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

    const Taps across (sw, width), down (sh, height);
    std::vector<float> wide ((size_t) (width * sh * channels));

    for (int y = 0; y < sh; ++y)
    {
        const auto* row = packed.data() + (size_t) (y * sw * channels);
        auto* out = wide.data() + (size_t) (y * width * channels);

        for (int x = 0; x < width; ++x)
        {
            const auto* w = across.weights.data() + (size_t) (x * across.maxTaps);
            const auto* s = row + (size_t) (across.first[(size_t) x] * channels);

            for (int k = 0; k < channels; ++k)
            {
                float sum = 0.0f;

                for (int t = 0; t < across.count[(size_t) x]; ++t)
                    sum += w[t] * s[t * channels + k];

                out[x * channels + k] = sum;
            }
        }
    }

    juce::Image result (format, width, height, false, juce::NativeImageType());
    const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    const auto rowSize = width * channels;

    for (int y = 0; y < height; ++y)
    {
        const auto* w = down.weights.data() + (size_t) (y * down.maxTaps);
        const auto* s = wide.data() + (size_t) (down.first[(size_t) y] * rowSize);
        auto* d = out.getLinePointer (y);

        for (int x = 0; x < width; ++x, d += out.pixelStride)
        {
            int v[4] = {};

            for (int k = 0; k < channels; ++k)
            {
                float sum = 0.0f;

                for (int t = 0; t < down.count[(size_t) y]; ++t)
                    sum += w[t] * s[t * rowSize + x * channels + k];

                v[k] = clampByte (juce::roundToInt (sum));
            }

            // The filter's ringing must not lift premultiplied colour above its alpha.
            if (channels == 4)
                for (int k = 0; k < 3; ++k)
                    v[k] = std::min (v[k], v[3]);

            for (int k = 0; k < channels; ++k)
                d[k] = (juce::uint8) v[k];
        }
    }

    return result;
}

} // namespace vezu::ImageEffects
