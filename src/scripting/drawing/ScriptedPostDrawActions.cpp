#include "scripting/drawing/ScriptedPostDrawActions.h"

#include "scripting/drawing/ScriptedDrawActions.h"
#include "scripting/drawing/StackBlur.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>

namespace vezu::ScriptedPostDrawActions
{

namespace
{
int clampByte (int v)
{
    return juce::jlimit (0, 255, v);
}

/** Calls f (b, g, r, alpha or null) for every pixel of an ARGB or RGB image. */
template <typename F> void forEachPixel (juce::Image& image, F&& f)
{
    if (!image.isValid() || (!image.isARGB() && !image.isRGB()))
        return;

    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    const bool hasAlpha = image.isARGB();

    for (int y = 0; y < data.height; ++y)
    {
        auto* p = data.getLinePointer (y);

        for (int x = 0; x < data.width; ++x, p += data.pixelStride)
            f (p[0], p[1], p[2], hasAlpha ? p + 3 : nullptr);
    }
}

void sharpenOrSoften (juce::Image& image, bool sharpen)
{
    if (!image.isValid() || (!image.isARGB() && !image.isRGB()))
        return;

    const auto source = image.createCopy();
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);
    const auto w = in.width, h = in.height;

    auto at = [&] (int x, int y, int channel)
    { return (int) in.getPixelPointer (juce::jlimit (0, w - 1, x), juce::jlimit (0, h - 1, y))[channel]; };

    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            auto* p = out.getPixelPointer (x, y);

            for (int c = 0; c < 3; ++c)
            {
                int v = 0;

                if (sharpen)
                    v = 5 * at (x, y, c) - at (x - 1, y, c) - at (x + 1, y, c) - at (x, y - 1, c) - at (x, y + 1, c);
                else
                {
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            v += at (x + dx, y + dy, c);

                    v /= 9;
                }

                p[c] = (juce::uint8) clampByte (v);
            }

            if (image.isARGB())
                p[3] = (juce::uint8) at (x, y, 3);
        }
    }
}

juce::Image makeNoise (int w, int h, bool monochromatic)
{
    juce::Image image (juce::Image::ARGB, w, h, false);
    juce::Random r;

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y,
                              monochromatic ? juce::Colour (0.0f, 0.0f, r.nextFloat(), 1.0f)
                                            : juce::Colour ((juce::uint32) r.nextInt()));

    return image;
}

/** Message thread (replays); the lock only guards the map itself. */
juce::Image getNoiseMap (int w, int h, bool monochromatic)
{
    static std::mutex lock;
    static std::map<std::tuple<int, int, bool>, juce::Image> cache;

    const std::lock_guard<std::mutex> sl (lock);
    auto& image = cache[{ w, h, monochromatic }];

    if (!image.isValid())
        image = makeNoise (w, h, monochromatic);

    return image;
}
} // namespace

DrawActions::PostActionBase* applyMask (const juce::Path& mask, bool invert)
{
    const auto b = mask.getBounds();

    return new ScriptedDrawActions::PostEffect (
        "applyMask", { juce::Array<juce::var>{ b.getX(), b.getY(), b.getWidth(), b.getHeight() }, invert },
        [mask, invert] (juce::Image& image, float scale)
        {
            if (!image.isValid())
                return;

            // The path is in logical units; the layer has the display's pixels.
            juce::Image m (juce::Image::SingleChannel, image.getWidth(), image.getHeight(), true);

            {
                juce::Graphics g (m);
                g.setColour (juce::Colours::white);
                g.fillPath (mask, juce::AffineTransform::scale (scale));
            }

            const juce::Image::BitmapData md (m, juce::Image::BitmapData::readOnly);
            juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

            for (int y = 0; y < data.height; ++y)
            {
                for (int x = 0; x < data.width; ++x)
                {
                    auto f = (float) *md.getPixelPointer (x, y) / 255.0f;

                    if (invert)
                        f = 1.0f - f;

                    auto* p = data.getPixelPointer (x, y);

                    for (int c = 0; c < data.pixelStride; ++c)
                        p[c] = (juce::uint8) clampByte ((int) ((float) p[c] * f));
                }
            }
        });
}

DrawActions::PostActionBase* applyHSL (float hue, float saturation, float lightness)
{
    return new ScriptedDrawActions::PostEffect (
        "applyHSL", { hue, saturation, lightness },
        [hue, saturation, lightness] (juce::Image& image, float)
        {
            const auto s = saturation > 100.0f ? 100.0f + (saturation - 100.0f) * 3.0f : saturation;
            const auto k = s * 1024.0f / 100.0f;
            const auto shift = hue / 360.0f;
            const auto d0 = (int) (std::abs (lightness) * 255.0f / 100.0f);

            forEachPixel (image,
                          [&] (juce::uint8& b, juce::uint8& g, juce::uint8& r, juce::uint8* a)
                          {
                              const auto l = (b * 7471 + r * 19595 + g * 38470) >> 16;
                              auto sat = [&] (int c)
                              { return clampByte ((int) (((float) (c - l) * k + (float) l * 1024.0f)) >> 10); };

                              auto col =
                                  juce::Colour ((juce::uint8) sat (r), (juce::uint8) sat (g), (juce::uint8) sat (b));

                              if (shift != 0.0f)
                              {
                                  auto h = col.getHue() + shift;
                                  h -= std::floor (h);
                                  col = juce::Colour (h, col.getSaturation(), col.getBrightness(), 1.0f);
                              }

                              int nb = col.getBlue(), ng = col.getGreen(), nr = col.getRed();

                              if (lightness != 0.0f)
                              {
                                  const auto d = clampByte (a != nullptr ? d0 * *a / 255 : d0);

                                  auto light = [&] (int c) {
                                      return lightness > 0.0f ? juce::jmin (255, (d * 255 + c * (255 - d)) >> 8)
                                                              : (c * (255 - d)) >> 8;
                                  };

                                  nb = light (nb);
                                  ng = light (ng);
                                  nr = light (nr);

                                  if (a != nullptr)
                                      *a = (juce::uint8) clampByte (d + (((256 - (d >> 7) - d) * *a) >> 8));
                              }

                              b = (juce::uint8) nb;
                              g = (juce::uint8) ng;
                              r = (juce::uint8) nr;
                          });
        });
}

DrawActions::PostActionBase* applyGamma (float gamma)
{
    return new ScriptedDrawActions::PostEffect (
        "applyGamma", { gamma },
        [gamma] (juce::Image& image, float)
        {
            juce::uint8 table[256];

            for (int i = 0; i < 256; ++i)
                table[i] = (juce::uint8) clampByte ((int) (std::pow ((float) i / 255.0f, gamma) * 255.0f + 0.5f));

            forEachPixel (image,
                          [&] (juce::uint8& b, juce::uint8& g, juce::uint8& r, juce::uint8*)
                          {
                              b = table[b];
                              g = table[g];
                              r = table[r];
                          });
        });
}

DrawActions::PostActionBase* applyGradientMap (juce::Colour dark, juce::Colour bright)
{
    return new ScriptedDrawActions::PostEffect (
        "applyGradientMap", { (juce::int64) dark.getARGB(), (juce::int64) bright.getARGB() },
        [dark, bright] (juce::Image& image, float)
        {
            const juce::ColourGradient gradient (dark, 0.0f, 0.0f, bright, 1.0f, 0.0f, false);

            forEachPixel (image,
                          [&] (juce::uint8& b, juce::uint8& g, juce::uint8& r, juce::uint8*)
                          {
                              const auto sum = clampByte ((int) (r * 0.3f + 0.5f)) +
                                               clampByte ((int) (g * 0.59f + 0.5f)) +
                                               clampByte ((int) (b * 0.11f + 0.5f));
                              const auto c = gradient.getColourAtPosition ((double) sum / 256.0);
                              b = c.getBlue();
                              g = c.getGreen();
                              r = c.getRed();
                          });
        });
}

DrawActions::PostActionBase* applySharpness (int steps)
{
    return new ScriptedDrawActions::PostEffect ("applySharpness", { steps },
                                                [steps] (juce::Image& image, float)
                                                {
                                                    for (int i = 0; i < std::abs (steps); ++i)
                                                        sharpenOrSoften (image, steps > 0);
                                                });
}

DrawActions::PostActionBase* applySepia()
{
    return new ScriptedDrawActions::PostEffect (
        "applySepia", {},
        [] (juce::Image& image, float)
        {
            forEachPixel (image,
                          [] (juce::uint8& b, juce::uint8& g, juce::uint8& r, juce::uint8*)
                          {
                              const float R = r, G = g, B = b;
                              r = (juce::uint8) clampByte ((int) (0.393f * R + 0.769f * G + 0.189f * B));
                              g = (juce::uint8) clampByte ((int) (0.349f * R + 0.686f * G + 0.168f * B));
                              b = (juce::uint8) clampByte ((int) (0.272f * R + 0.534f * G + 0.131f * B));
                          });
        });
}

DrawActions::PostActionBase* applyVignette (float amount, float radius, float falloff)
{
    return new ScriptedDrawActions::PostEffect ("applyVignette", { amount, radius, falloff },
                                                [] (juce::Image&, float) {});
}

DrawActions::ActionBase* addNoise (float alpha, float noiseScale, juce::Rectangle<int> area, bool monochromatic)
{
    return new ScriptedDrawActions::Action (
        "addNoise",
        { alpha, noiseScale, juce::Array<juce::var>{ area.getX(), area.getY(), area.getWidth(), area.getHeight() },
          monochromatic },
        [=] (juce::Graphics& g)
        {
            const auto scaled = noiseScale != 1.0f;
            const auto w = juce::jmax (1, juce::roundToInt ((float) area.getWidth() * noiseScale));
            const auto h = juce::jmax (1, juce::roundToInt ((float) area.getHeight() * noiseScale));
            const auto noise = getNoiseMap (scaled ? w : area.getWidth(), scaled ? h : area.getHeight(), monochromatic);

            const juce::Graphics::ScopedSaveState ss (g);
            g.setColour (juce::Colours::black.withAlpha (juce::jlimit (0.0f, 1.0f, alpha)));
            g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

            if (scaled)
                g.drawImage (noise, area.toFloat());
            else
                g.drawImageAt (noise, area.getX(), area.getY());
        });
}

namespace
{
class DropShadowFromAlpha final : public DrawActions::ActionBase
{
public:
    DropShadowFromAlpha (juce::Colour c, int r) : colour (c), radius (r) {}

    void perform (juce::Graphics& g) override
    {
        if (!parent.isValid() || parent.getWidth() == 0 || parent.getHeight() == 0)
            return;

        const auto scaledRadius = (int) ((float) radius * scaleFactor);

        if (scaledRadius <= 0)
            return;

        const juce::Graphics::ScopedSaveState ss (g);
        g.addTransform (juce::AffineTransform::scale (1.0f / scaleFactor));
        juce::DropShadow (colour, scaledRadius, {}).drawForImage (g, parent);
    }

    juce::Identifier getName() const override { return "addDropShadowFromAlpha"; }
    bool needsLayerImage() const override { return true; }

    const juce::Colour colour;
    const int radius;
};
} // namespace

DrawActions::ActionBase* addDropShadowFromAlpha (juce::Colour c, int radius)
{
    return new DropShadowFromAlpha (c, radius);
}

DrawActions::ActionBase* drawTextShadow (const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                                         juce::Justification j, juce::Colour c, int radius, juce::Point<int> offset,
                                         int spread, bool inner)
{
    // The glyphs are laid out where the list is drawn, not where the script records it: typefaces
    // are shared by the whole process and FreeType faces are not safe to use from two threads.
    auto outline = std::make_shared<std::optional<juce::Path>>();

    return new ScriptedDrawActions::Action (
        "drawTextShadow",
        { text, juce::Array<juce::var>{ area.getX(), area.getY(), area.getWidth(), area.getHeight() }, j.getFlags(),
          (juce::int64) c.getARGB(), radius, offset.x, offset.y, spread, inner },
        [=] (juce::Graphics& g)
        {
            if (!outline->has_value())
            {
                // Laid out as drawText lays it out: one line, justified in the area.
                juce::GlyphArrangement glyphs;
                glyphs.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), j, 1,
                                      1.0f);
                juce::Path p;
                glyphs.createPath (p);
                *outline = std::move (p);
            }

            StackBlur::drawShadow (g, **outline, c, radius, offset, spread, inner);
        });
}

DrawActions::ActionBase* drawRepaintMarker (const juce::String& label)
{
    return new ScriptedDrawActions::Action ("drawRepaintMarker", { label.isEmpty() ? "anonymous repaint" : label },
                                            [] (juce::Graphics& g)
                                            {
                                                auto hue = juce::Random::getSystemRandom().nextFloat();

                                                if (hue >= 1.0f)
                                                    hue = 0.9999999f;

                                                g.setColour (juce::Colour (hue, 0.33f, 0.5f, (juce::uint8) 76));
                                                g.fillRect (g.getClipBounds());
                                            });
}

} // namespace vezu::ScriptedPostDrawActions
