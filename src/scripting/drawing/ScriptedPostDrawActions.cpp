/*
 * Builds two kinds of recorded object: effects that rewrite the pixels of a layer image, and
 * actions that draw noise, shadows or a repaint marker through a Graphics. An effect must leave
 * its result in the image it is handed, because that image belongs to the layer. Most objects
 * carry only values captured at recording, but the noise action holds a shared cache, the text
 * shadow keeps the outline made by its first draw, and the alpha shadow reads the parent image and
 * scale factor, which must be set before it is drawn.
 */
#include "scripting/drawing/ScriptedPostDrawActions.h"

#include "runtime/gui/ImageEffects.h"
#include "scripting/drawing/ScriptedDrawActions.h"
#include "scripting/drawing/StackBlur.h"

#include <cmath>
#include <memory>
#include <optional>

namespace vezu::ScriptedPostDrawActions
{

DrawActions::PostActionBase* applyMask (const juce::Path& mask, bool invert)
{
    // Only the bounds of the path are recorded as an argument; the full path is captured for the
    // replay. The closing true makes needsMaskImage report that this effect takes a mask slot.
    const auto b = mask.getBounds();

    // The mask image is a slot of the layer, kept from one replay to the next.
    return new ScriptedDrawActions::PostEffect (
        "applyMask", { juce::Array<juce::var>{ b.getX(), b.getY(), b.getWidth(), b.getHeight() }, invert },
        [mask, invert] (DrawActions::PostEffectContext& context) { ImageEffects::applyMask (context, mask, invert); },
        true);
}

// The unnamed float is the replay's scale factor, which a change of colour does not depend on.
DrawActions::PostActionBase* applyHSL (float hue, float saturation, float lightness)
{
    return new ScriptedDrawActions::PostEffect ("applyHSL", { hue, saturation, lightness },
                                                [hue, saturation, lightness] (juce::Image& image, float)
                                                { ImageEffects::applyHSL (image, hue, saturation, lightness); });
}

DrawActions::PostActionBase* applyGamma (float gamma)
{
    return new ScriptedDrawActions::PostEffect (
        "applyGamma", { gamma }, [gamma] (juce::Image& image, float) { ImageEffects::applyGamma (image, gamma); });
}

DrawActions::PostActionBase* applyGradientMap (juce::Colour dark, juce::Colour bright)
{
    return new ScriptedDrawActions::PostEffect (
        "applyGradientMap", { (juce::int64) dark.getARGB(), (juce::int64) bright.getARGB() },
        [dark, bright] (juce::Image& image, float) { ImageEffects::applyGradientMap (image, dark, bright); });
}

DrawActions::PostActionBase* applySharpness (int steps)
{
    return new ScriptedDrawActions::PostEffect (
        "applySharpness", { steps },
        [steps] (juce::Image& image, float)
        {
            // The passes make new images; the layer (and whoever holds it) keeps its own, so the
            // result goes back into its pixels.
            auto result = image;
            // The copy of an image is only another handle on the same pixels. The passes point
            // result at new pixels and leave image on the old ones.
            ImageEffects::applySharpness (result, steps);

            // Still the same pixels when no pass made a new image, so there is nothing to copy,
            // and memcpy must not be given overlapping rows.
            if (result == image)
                return;

            const juce::Image::BitmapData from (result, juce::Image::BitmapData::readOnly);
            // Write-only access suffices because each pixel is overwritten.
            const juce::Image::BitmapData to (image, juce::Image::BitmapData::writeOnly);

            // Copied row by row, since the two images may pad their lines differently: 100 pixels
            // of 4 bytes copy 400 bytes per row. This relies on the result having the layer's size
            // and pixel format.
            for (int y = 0; y < to.height; ++y)
                memcpy (to.getLinePointer (y), from.getLinePointer (y), (size_t) (to.width * to.pixelStride));
        });
}

DrawActions::PostActionBase* applySepia()
{
    return new ScriptedDrawActions::PostEffect ("applySepia", {},
                                                [] (juce::Image& image, float) { ImageEffects::applySepia (image); });
}

DrawActions::PostActionBase* applyVignette (float amount, float radius, float falloff)
{
    return new ScriptedDrawActions::PostEffect ("applyVignette", { amount, radius, falloff },
                                                [] (juce::Image&, float) {});
}

DrawActions::ActionBase* addNoise (float alpha, float noiseScale, juce::Rectangle<int> area, bool monochromatic)
{
    // The action keeps the cache alive as long as a recording holds it.
    auto cache = DrawActions::NoiseMapManager::getShared();

    // The noise is fetched from the cache at each replay, not at recording. The recorded arguments
    // put the scale second, while drawNoise takes it last.
    return new ScriptedDrawActions::Action (
        "addNoise",
        { alpha, noiseScale, juce::Array<juce::var>{ area.getX(), area.getY(), area.getWidth(), area.getHeight() },
          monochromatic },
        [=] (juce::Graphics& g) { cache->drawNoise (g, area, alpha, monochromatic, noiseScale); });
}

namespace
{
// A class of its own because the draw needs the inherited parent image and scale factor, which a
// plain Action does not pass to its function.
class DropShadowFromAlpha final : public DrawActions::ActionBase
{
public:
    DropShadowFromAlpha (juce::Colour c, int r) : colour (c), radius (r) {}

    void draw (juce::Graphics& g) override
    {
        if (!parent.isValid() || parent.getWidth() == 0 || parent.getHeight() == 0)
            return;

        // The parent's pixels are already scaled, so the radius must be too: 10 at a factor of 1.5
        // blurs by 15. A radius of 1 at 0.5 becomes 0 and draws nothing. A factor of 0 also ends
        // here, before the division below.
        const auto scaledRadius = (int) ((float) radius * scaleFactor);

        if (scaledRadius <= 0)
            return;

        // Puts the transform and the colour back afterwards, so later actions are not affected.
        const juce::Graphics::ScopedSaveState ss (g);
        // Undoes the scale for the parent's pixels: 300 of them at a factor of 1.5 cover 200
        // units.
        g.addTransform (juce::AffineTransform::scale (1.0f / scaleFactor));
        juce::DropShadow (colour, scaledRadius, {}).drawForImage (g, parent);
    }

    juce::Identifier getActionName() const override { return "addDropShadowFromAlpha"; }
    bool needsLayerImage() const override { return true; }

    // Kept unscaled, so replays at different scales each start from the recorded radius.
    const juce::Colour colour;
    const int radius;
};
} // namespace

DrawActions::ActionBase* addDropShadowFromAlpha (juce::Colour c, int radius)
{
    return new DropShadowFromAlpha (c, radius);
}

DrawActions::ActionBase* drawTextShadow (const juce::String& text, juce::Rectangle<float> area, juce::Justification j,
                                         juce::Colour c, int radius, juce::Point<int> offset, int spread, bool inner)
{
    // The glyphs are laid out where the list is drawn, not where the script records it: typefaces
    // are shared by the whole process and FreeType faces are not safe to use from two threads.
    // The font is the replay's, as for the text drawn over the shadow.
    auto outline = std::make_shared<std::optional<juce::Path>>();

    // The outline sits behind a shared pointer because the captured values are constant inside the
    // function, yet the first draw has to store its path. The optional tells "not laid out yet"
    // from the empty path of an empty text. Later replays reuse the path, so the font of the first
    // draw decides its shape.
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
                // At most one line, and a minimum horizontal scale of 1 so that the glyphs are not
                // squeezed to fit.
                glyphs.addFittedText (g.getCurrentFont(), text, area.getX(), area.getY(), area.getWidth(),
                                      area.getHeight(), j, 1, 1.0f);
                juce::Path p;
                glyphs.createPath (p);
                *outline = std::move (p);
            }

            StackBlur::drawShadow (g, **outline, c, radius, offset, spread, inner);
        });
}

DrawActions::ActionBase* drawRepaintMarker (const juce::String& label)
{
    // The label appears only in the recorded arguments; the replay does not draw it.
    return new ScriptedDrawActions::Action ("drawRepaintMarker", { label.isEmpty() ? "anonymous repaint" : label },
                                            [] (juce::Graphics& g)
                                            {
                                                auto hue = juce::Random::getSystemRandom().nextFloat();

                                                // Hue is a turn of the colour wheel, where 1 means
                                                // the same red as 0; this keeps it below a full
                                                // turn.
                                                if (hue >= 1.0f)
                                                    hue = 0.9999999f;

                                                // An alpha of 76 out of 255 is about 30 percent, so
                                                // the content below stays visible.
                                                g.setColour (juce::Colour (hue, 0.33f, 0.5f, (juce::uint8) 76));
                                                g.fillRect (g.getClipBounds());
                                            });
}

} // namespace vezu::ScriptedPostDrawActions
