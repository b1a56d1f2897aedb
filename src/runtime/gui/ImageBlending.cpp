/*
 * Mixes a source image into a destination byte by byte, with a channel function chosen by mode
 * number. The checks, the clamped opacity and the conversion to a common format happen in apply;
 * blendARGB and blendRGB then look up a worker in the table of their format. The worker is a pixel
 * loop with the channel function compiled in, run over the part of the destination the source
 * covers. The name list, channelFunctions and makeWorkers are tied together by index alone, so a
 * mode has to stand at the same place in all three.
 */
#include "runtime/gui/ImageBlending.h"

#include "runtime/gui/ImageEffects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace vezu::ImageBlend
{

const juce::StringArray& getModeNames()
{
    static const juce::StringArray names{ "Normal",    "Lighten",     "Darken",     "Multiply",    "Average",
                                          "Add",       "Subtract",    "Difference", "Negation",    "Screen",
                                          "Exclusion", "Overlay",     "SoftLight",  "HardLight",   "ColorDodge",
                                          "ColorBurn", "LinearDodge", "LinearBurn", "LinearLight", "VividLight",
                                          "PinLight",  "HardMix",     "Reflect",    "Glow",        "Phoenix" };
    return names;
}

namespace
{
// Sizes the function and worker tables and bounds isMode. If it is raised without an entry in
// every table, the missing places are null pointers that isMode lets through.
constexpr int numModes = 25;

// The channel functions: s the source byte, d the destination byte; integer division truncates.
// Each is a type so that its worker has it compiled into the pixel loop.
struct Normal
{
    static int f (int s, int) noexcept { return s; }
};
struct Lighten
{
    static int f (int s, int d) noexcept { return std::max (s, d); }
};
struct Darken
{
    static int f (int s, int d) noexcept { return std::min (s, d); }
};
struct Multiply
{
    // s 200 over d 100 gives 20000 / 255, which is 78.
    static int f (int s, int d) noexcept { return (s * d) / 255; }
};
struct Average
{
    static int f (int s, int d) noexcept { return (s + d) / 2; }
};
struct Add
{
    static int f (int s, int d) noexcept { return std::min (255, s + d); }
};
struct Subtract
{
    // Only the part of the sum above 255 is left: 200 and 100 give 45, 100 and 100 give 0.
    static int f (int s, int d) noexcept { return std::max (0, s + d - 255); }
};
struct Difference
{
    static int f (int s, int d) noexcept { return std::abs (s - d); }
};
struct Negation
{
    // Follows the sum up to 255 and falls again beyond it: 100 and 50 give 150, 200 and 100 give
    // 210.
    static int f (int s, int d) noexcept { return 255 - std::abs (255 - s - d); }
};
struct Screen
{
    // The shift divides by 256, not by 255 as Multiply does: s 200 over d 100 gives 8525 >> 8 =
    // 33, so 222.
    static int f (int s, int d) noexcept { return 255 - (((255 - s) * (255 - d)) >> 8); }
};
struct Exclusion
{
    static int f (int s, int d) noexcept { return s + d - (2 * s * d) / 255; }
};
struct Overlay
{
    static int f (int s, int d) noexcept
    {
        // The destination picks the branch: s 200 over d 100 doubles the product to 156, s 100
        // over d 200 works on the inverses and gives 255 - 66 = 189.
        return d < 128 ? (2 * s * d) / 255 : 255 - (2 * (255 - s) * (255 - d)) / 255;
    }
};
struct SoftLight
{
    static int f (int s, int d) noexcept
    {
        // Clears the lowest bit of s, so 201 and 200 blend alike; over d 100 both give 328 * 100 /
        // 255, cut to 128.
        const auto k = 2 * (s / 2);

        if (d < 128)
            return (int) ((float) (k + 128) * ((float) d / 255.0f));

        return (int) (255.0f - ((float) (382 - k) * (float) (255 - d)) / 255.0f);
    }
};
struct HardLight
{
    // Overlay with the arguments swapped, so here the source byte picks the branch.
    static int f (int s, int d) noexcept { return Overlay::f (d, s); }
};
struct ColorDodge
{
    // The test for 255 comes first because the divisor 255 - d would be 0. s 50 over d 100 gives
    // 12800 / 155 = 82.
    static int f (int s, int d) noexcept { return d == 255 ? 255 : std::min (255, (256 * s) / (255 - d)); }
};
struct ColorBurn
{
    // d is the divisor, so 0 is answered beforehand. s 200 over d 100 gives 255 - 14080 / 100 =
    // 115.
    static int f (int s, int d) noexcept { return d == 0 ? 0 : std::max (0, 255 - (256 * (255 - s)) / d); }
};
struct LinearLight
{
    static int f (int s, int d) noexcept
    {
        return d < 128 ? std::max (0, s + 2 * d - 255) : std::min (255, s + 2 * d - 256);
    }
};
struct VividLight
{
    static int f (int s, int d) noexcept
    {
        // The lower branch divides by 2 * d, so 0 has to leave first.
        if (d == 0)
            return 0;

        if (d < 128)
            return std::max (0, 255 - (256 * (255 - s)) / (2 * d));

        // For d from 128 to 255 the divisor runs from 255 down to 1 and is never 0. s 100 over d
        // 200 gives 25600 / 111 = 230.
        return std::min (255, (256 * s) / (511 - 2 * d));
    }
};
struct PinLight
{
    // s 200 over d 50 is held down to 100; s 50 over d 200 is lifted to 144.
    static int f (int s, int d) noexcept { return d < 128 ? std::min (s, 2 * d) : std::max (s, 2 * d - 256); }
};
struct HardMix
{
    static int f (int s, int d) noexcept { return VividLight::f (s, d) < 128 ? 0 : 255; }
};
struct Reflect
{
    static int f (int s, int d) noexcept { return d == 255 ? 255 : std::min (255, (s * s) / (255 - d)); }
};
struct Glow
{
    // With the arguments swapped, Reflect's guard against a zero divisor now tests the source
    // byte.
    static int f (int s, int d) noexcept { return Reflect::f (d, s); }
};
struct Phoenix
{
    // Equals 255 less the distance of the two bytes, so it needs no clamp.
    static int f (int s, int d) noexcept { return std::min (s, d) - std::max (s, d) + 255; }
};

using ChannelFunction = int (*) (int, int) noexcept;

// Serves channel() alone; the pixel loops do not call through it. Add and Subtract stand here
// twice, since places 16 and 17 (LinearDodge and LinearBurn) have the same arithmetic.
constexpr ChannelFunction channelFunctions[numModes] = {
    Normal::f,     Lighten::f,   Darken::f, Multiply::f,  Average::f,     Add::f,        Subtract::f,
    Difference::f, Negation::f,  Screen::f, Exclusion::f, Overlay::f,     SoftLight::f,  HardLight::f,
    ColorDodge::f, ColorBurn::f, Add::f,    Subtract::f,  LinearLight::f, VividLight::f, PinLight::f,
    HardMix::f,    Reflect::f,   Glow::f,   Phoenix::f
};

// The rectangle both images share: x0, y0 is its corner in the destination and sx, sy the source
// pixel that lands there. A source 100 wide at x -30 on a destination 50 wide gives x0 0, sx 30
// and w 50. The initialisers of w and h read x0 and y0, so those have to stay declared before
// them.
struct Overlap
{
    int x0 = 0, y0 = 0, w = 0, h = 0, sx = 0, sy = 0;

    Overlap (const juce::Image& dst, const juce::Image& src, juce::Point<int> p)
        : x0 (std::max (0, p.x)), y0 (std::max (0, p.y)), w (std::min (src.getWidth() + p.x, dst.getWidth()) - x0),
          h (std::min (src.getHeight() + p.y, dst.getHeight()) - y0), sx (std::max (0, -p.x)), sy (std::max (0, -p.y))
    {
    }

    bool isEmpty() const noexcept { return w <= 0 || h <= 0; }
};

// The low 8 bits of the truncated value, as the rules store them.
inline juce::uint8 store (float v) noexcept
{
    // Nothing saturates here: 256 would be stored as 0, so callers have to keep their mix within
    // 0..255.
    return (juce::uint8) ((int) v & 0xff);
}

/** Calls pixel (s, d) for each source pixel and the destination pixel it covers, row by row. */
template <typename Pixel>
void forEachCoveredPixel (juce::Image& dst, const juce::Image& src, juce::Point<int> position, Pixel pixel)
{
    const Overlap o (dst, src, position);

    if (o.isEmpty())
        return;

    const juce::Image::BitmapData from (src, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (dst, juce::Image::BitmapData::readWrite);

    // Both pointers are worked out from r alone, so no row relies on another having been done.
    ImageEffects::forEachRow (o.h,
                              [&] (int r)
                              {
                                  const auto* s = from.getPixelPointer (o.sx, o.sy + r);
                                  auto* d = to.getPixelPointer (o.x0, o.y0 + r);

                                  for (int i = 0; i < o.w; ++i, s += from.pixelStride, d += to.pixelStride)
                                      pixel (s, d);
                              });
}

template <typename C> struct ARGBWorker
{
    static void run (juce::Image& dst, const juce::Image& src, float alpha, juce::Point<int> position)
    {
        forEachCoveredPixel (dst, src, position,
                             [alpha] (const juce::uint8* s, juce::uint8* d) { compose (s, d, alpha); });
    }

    static void compose (const juce::uint8* s, juce::uint8* d, float alpha) noexcept
    {
        // Byte 3 is the source's alpha; scaled by the opacity it gives the share f of the source,
        // and g is what the destination keeps.
        const auto f = ((float) s[3] * alpha) / 255.0f;
        const auto g = 1.0f - f;

        // Over an opaque pixel u and v would both be 1, and the general rule below comes down to
        // this plain mix with the alpha byte left as it is.
        if (d[3] == 255)
        {
            for (int k = 0; k < 3; ++k)
                d[k] = store ((float) C::f (s[k], d[k]) * f + (float) d[k] * g);

            return;
        }

        const auto u = (float) d[3] / 255.0f;
        // The coverage of both layers together: u 0.2 under f 0.5 gives 0.1 + 0.5 = 0.6.
        const auto v = u * g + f;

        // The pixel takes the composed coverage, its colour weighted by it (keeping the old alpha
        // byte left colour above alpha, which draws as added light), and the mode acts as far as
        // there is something below: over nothing the source shows as it is.
        for (int k = 0; k < 3; ++k)
        {
            const auto blended = (1.0f - u) * (float) s[k] + u * (float) C::f (s[k], d[k]);
            d[k] = store (((float) d[k] * u) * g + blended * f);
        }

        d[3] = store (v * 255.0f);
    }
};

template <typename C> struct RGBWorker
{
    static void run (juce::Image& dst, const juce::Image& src, float alpha, juce::Point<int> position)
    {
        // Without a source alpha the weights are the same for the whole image, so they are worked
        // out once ahead of the loop.
        const auto x = (255.0f * alpha) / 255.0f;
        const auto y = 1.0f - x;

        forEachCoveredPixel (dst, src, position,
                             [x, y] (const juce::uint8* s, juce::uint8* d)
                             {
                                 for (int k = 0; k < 3; ++k)
                                     d[k] = store ((float) C::f (s[k], d[k]) * x + (float) d[k] * y);
                             });
    }
};

using Worker = void (*) (juce::Image&, const juce::Image&, float, juce::Point<int>);

// Instantiates one pixel loop per channel function for the worker family W, in the order of the
// mode numbers.
template <template <typename> class W> constexpr std::array<Worker, numModes> makeWorkers()
{
    return { W<Normal>::run,    W<Lighten>::run,  W<Darken>::run,     W<Multiply>::run,    W<Average>::run,
             W<Add>::run,       W<Subtract>::run, W<Difference>::run, W<Negation>::run,    W<Screen>::run,
             W<Exclusion>::run, W<Overlay>::run,  W<SoftLight>::run,  W<HardLight>::run,   W<ColorDodge>::run,
             W<ColorBurn>::run, W<Add>::run,      W<Subtract>::run,   W<LinearLight>::run, W<VividLight>::run,
             W<PinLight>::run,  W<HardMix>::run,  W<Reflect>::run,    W<Glow>::run,        W<Phoenix>::run };
}

constexpr auto argbWorkers = makeWorkers<ARGBWorker>();
constexpr auto rgbWorkers = makeWorkers<RGBWorker>();

bool isMode (BlendMode mode) noexcept
{
    return mode >= 0 && mode < numModes;
}

// Picks the mode's worker of a family; an unknown mode blends nothing.
void blendWithMode (const std::array<Worker, numModes>& workers, juce::Image& destination, const juce::Image& source,
                    BlendMode mode, float alpha, juce::Point<int> position)
{
    // The check has to precede the cast, which would turn a negative mode into a huge index.
    if (isMode (mode))
        workers[(size_t) mode](destination, source, alpha, position);
}
} // namespace

int channel (BlendMode mode, int s, int d) noexcept
{
    return isMode (mode) ? channelFunctions[mode](s, d) : d;
}

void blendARGB (juce::Image& destination, const juce::Image& source, BlendMode mode, float alpha,
                juce::Point<int> position)
{
    // Neither the format nor the opacity is checked on this path: a direct caller has to bring
    // four-byte pixels and an alpha within 0..1.
    blendWithMode (argbWorkers, destination, source, mode, alpha, position);
}

void blendRGB (juce::Image& destination, const juce::Image& source, BlendMode mode, float alpha,
               juce::Point<int> position)
{
    blendWithMode (rgbWorkers, destination, source, mode, alpha, position);
}

void apply (juce::Image& destination, const juce::Image& source, BlendMode mode, float alpha, juce::Point<int> position)
{
    if (!destination.isValid() || !source.isValid() || !isMode (mode))
        return;

    const auto format = destination.getFormat();

    // The workers touch bytes 0..2 of a pixel, which would run past the one byte of a
    // single-channel pixel.
    if (format != juce::Image::ARGB && format != juce::Image::RGB)
        return;

    // An opacity outside 0..1 would wrap the colours through their low 8 bits.
    const auto opacity = std::isfinite (alpha) ? juce::jlimit (0.0f, 1.0f, alpha) : 0.0f;
    // With equal formats this only shares the source's pixels; otherwise a converted copy is
    // blended and the source stays as it was. For an RGB destination the source has no alpha left,
    // and the opacity alone weights it.
    const auto src = source.getFormat() == format ? source : source.convertedToFormat (format);

    if (format == juce::Image::ARGB)
        blendARGB (destination, src, mode, opacity, position);
    else
        blendRGB (destination, src, mode, opacity, position);
}

} // namespace vezu::ImageBlend
