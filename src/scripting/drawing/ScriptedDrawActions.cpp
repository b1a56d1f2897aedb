/*
 * Turns each drawing call into an object that can be replayed on a juce::Graphics later. A factory
 * function packs its values twice: converted to an array of vars that describes the call, and
 * captured by copy in a function that does the drawing. The replay uses only the captured copy, so
 * the vars may be a shortened description. Colour, opacity, font, gradient and transform actions
 * change the state of the Graphics itself, so the result depends on replaying a list in its
 * recorded order. The blurs and the desaturation work on an image instead of a Graphics.
 */
#include "scripting/drawing/ScriptedDrawActions.h"

#include "runtime/gui/ImageEffects.h"
#include "scripting/drawing/StackBlur.h"

namespace vezu::ScriptedDrawActions
{

namespace
{
// The four numbers become one nested array, so a rectangle takes a single place in an action's
// argument list whatever follows it.
juce::var toVar (juce::Rectangle<float> r)
{
    return juce::Array<juce::var>{ r.getX(), r.getY(), r.getWidth(), r.getHeight() };
}

juce::var toVar (juce::Colour c)
{
    // Widened to 64 bits because the alpha byte sits on top: opaque black, 0xff000000, stays
    // 4278190080, where a 32-bit signed value would turn negative.
    return (juce::int64) c.getARGB();
}

// Returns a new object that nothing here keeps or deletes; ownership passes to the caller. The
// function must own its values, since it runs after the recording call has returned.
ActionBase* make (const char* name, juce::Array<juce::var> args, Action::Function f)
{
    return new Action (name, std::move (args), std::move (f));
}
} // namespace

ActionBase* fillAll (juce::Colour c)
{
    return make ("fillAll", { toVar (c) }, [c] (juce::Graphics& g) { g.fillAll (c); });
}

// Draws nothing itself: the colour stays set in the Graphics for the actions replayed after it,
// until one of them replaces it.
ActionBase* setColour (juce::Colour c)
{
    return make ("setColour", { toVar (c) }, [c] (juce::Graphics& g) { g.setColour (c); });
}

ActionBase* setOpacity (float alpha)
{
    return make ("setOpacity", { alpha }, [alpha] (juce::Graphics& g) { g.setOpacity (alpha); });
}

ActionBase* fillRect (juce::Rectangle<float> area)
{
    return make ("fillRect", { toVar (area) }, [area] (juce::Graphics& g) { g.fillRect (area); });
}

ActionBase* drawRect (juce::Rectangle<float> area, float borderSize)
{
    return make ("drawRect", { toVar (area), borderSize },
                 [area, borderSize] (juce::Graphics& g) { g.drawRect (area, borderSize); });
}

namespace
{
// The flags go in the order top-left, top-right, bottom-left, bottom-right, as addRoundedRectangle
// expects them; a corner whose flag is off stays square.
juce::Path roundedPath (juce::Rectangle<float> a, const Corners& c)
{
    juce::Path p;
    p.addRoundedRectangle (a.getX(), a.getY(), a.getWidth(), a.getHeight(), c.size, c.size, c.rounded[0], c.rounded[1],
                           c.rounded[2], c.rounded[3]);
    return p;
}

bool anyRounded (const Corners& c)
{
    return c.rounded[0] || c.rounded[1] || c.rounded[2] || c.rounded[3];
}

// Holds the size, the uniform flag and the four corner flags, so two shapes that differ in a
// single corner also differ in their arguments.
juce::var cornersToVar (const Corners& c)
{
    return juce::Array<juce::var>{ c.size, c.uniform, c.rounded[0], c.rounded[1], c.rounded[2], c.rounded[3] };
}

} // namespace

ActionBase* fillRoundedRect (juce::Rectangle<float> area, Corners c)
{
    return make ("fillRoundedRect", { toVar (area), cornersToVar (c) },
                 [area, c] (juce::Graphics& g)
                 {
                     // The uniform flag wins and the four corner flags are then ignored. Without
                     // it, a path is built only when at least one corner is round: size 8 with
                     // flags on, on, off, off fills a shape rounded at the top only, and four
                     // flags off fill the plain rectangle.
                     if (c.uniform)
                         g.fillRoundedRectangle (area, c.size);
                     else if (anyRounded (c))
                         g.fillPath (roundedPath (area, c));
                     else
                         g.fillRect (area);
                 });
}

ActionBase* drawRoundedRectangle (juce::Rectangle<float> area, Corners c, float borderSize)
{
    return make ("drawRoundedRectangle", { toVar (area), cornersToVar (c), borderSize },
                 [area, c, borderSize] (juce::Graphics& g)
                 {
                     // Same three cases as the fill. The stroked path is centred on the outline,
                     // so a border of 4 reaches 2 beyond the area, while drawRect keeps its border
                     // inside the area.
                     if (c.uniform)
                         g.drawRoundedRectangle (area, c.size, borderSize);
                     else if (anyRounded (c))
                         g.strokePath (roundedPath (area, c), juce::PathStrokeType (borderSize));
                     else
                         g.drawRect (area, borderSize);
                 });
}

ActionBase* setGradientFill (const juce::ColourGradient& gradient)
{
    // The arguments name just the first and last colour and whether the gradient is radial. Its
    // end points and any stops in between live only in the captured gradient, which the replay
    // uses.
    return make ("setGradientFill",
                 { toVar (gradient.getColour (0)), toVar (gradient.getColour (gradient.getNumColours() - 1)),
                   gradient.isRadial },
                 [gradient] (juce::Graphics& g) { g.setGradientFill (gradient); });
}

ActionBase* addTransform (const juce::AffineTransform& t)
{
    return make ("addTransform", { t.mat00, t.mat01, t.mat02, t.mat10, t.mat11, t.mat12 },
                 [t] (juce::Graphics& g) { g.addTransform (t); });
}

ActionBase* drawFittedText (const juce::String& text, juce::Rectangle<int> area, juce::Justification j, int maxLines,
                            float minimumScale)
{
    return make ("drawFittedText", { text, toVar (area.toFloat()), j.getFlags(), maxLines, minimumScale },
                 [=] (juce::Graphics& g) { g.drawFittedText (text, area, j, maxLines, minimumScale); });
}

ActionBase* drawMultiLineText (const juce::String& text, int startX, int baselineY, int maxWidth, juce::Justification j,
                               float leading)
{
    return make ("drawMultiLineText", { text, startX, baselineY, maxWidth, j.getFlags(), leading },
                 [=] (juce::Graphics& g) { g.drawMultiLineText (text, startX, baselineY, maxWidth, j, leading); });
}

ActionBase* drawShadowFromPath (const juce::Path& p, juce::Colour c, int radius, juce::Point<int> offset, int spread,
                                bool inner)
{
    // Drop and inner shadows share this action name and are told apart by the last argument. The
    // path is described by its bounds alone; the replay blurs the captured path.
    return make ("drawDropShadowFromPath",
                 { toVar (p.getBounds()), toVar (c), radius, offset.x, offset.y, spread, inner },
                 [=] (juce::Graphics& g) { StackBlur::drawShadow (g, p, c, radius, offset, spread, inner); });
}

ActionBase* drawDropShadow (juce::Rectangle<int> area, juce::Colour c, int radius)
{
    // The rectangle becomes a path once, at recording time, and each replay reuses it. The shadow
    // has no offset and no spread, so it lies evenly around the area.
    juce::Path p;
    p.addRectangle (area.toFloat());
    return make (
        "drawDropShadow",
        { juce::Array<juce::var>{ area.getX(), area.getY(), area.getWidth(), area.getHeight() }, toVar (c), radius },
        [=] (juce::Graphics& g) { StackBlur::drawShadow (g, p, c, radius, {}, 0, false); });
}

namespace
{
// Both blurs are the stack blur with the amount as its radius (held to 2 ... 254 there), whatever
// the scale of the replay.
DrawActions::PostActionBase* blur (const char* name, int amount)
{
    return new PostEffect (name, { amount },
                           [amount] (juce::Image& image, float)
                           {
                               // Zero has to be caught here: the blur raises small radii to 2, so
                               // an amount of 0 would otherwise still soften the image.
                               if (amount != 0)
                                   StackBlur::apply (image, amount);
                           });
}
} // namespace

// Gives the same pixels as boxBlur for the same amount; only the recorded name differs.
DrawActions::PostActionBase* guassianBlur (int amount)
{
    return blur ("guassianBlur", amount);
}

DrawActions::PostActionBase* boxBlur (int amount)
{
    return blur ("boxBlur", amount);
}

DrawActions::PostActionBase* desaturate()
{
    return new PostEffect ("desaturate", {},
                           [] (juce::Image& image, float)
                           {
                               // BitmapData needs an image with pixels behind it, so a null image
                               // is skipped. The temporary lives until the call has finished,
                               // which keeps the pixels accessible throughout.
                               if (image.isValid())
                                   ImageEffects::desaturate (
                                       juce::Image::BitmapData (image, juce::Image::BitmapData::readWrite));
                           });
}

ActionBase* drawLine (juce::Line<float> line, float thickness)
{
    return make ("drawLine", { line.getStartX(), line.getStartY(), line.getEndX(), line.getEndY(), thickness },
                 [line, thickness] (juce::Graphics& g) { g.drawLine (line, thickness); });
}

// Fills a strip one unit high from x1 to x2; nothing appears unless x1 is less than x2.
ActionBase* drawHorizontalLine (int y, float x1, float x2)
{
    return make ("drawHorizontalLine", { y, x1, x2 },
                 [y, x1, x2] (juce::Graphics& g) { g.drawHorizontalLine (y, x1, x2); });
}

ActionBase* drawVerticalLine (int x, float y1, float y2)
{
    return make ("drawVerticalLine", { x, y1, y2 },
                 [x, y1, y2] (juce::Graphics& g) { g.drawVerticalLine (x, y1, y2); });
}

ActionBase* fillEllipse (juce::Rectangle<float> area)
{
    return make ("fillEllipse", { toVar (area) }, [area] (juce::Graphics& g) { g.fillEllipse (area); });
}

ActionBase* drawEllipse (juce::Rectangle<float> area, float thickness)
{
    return make ("drawEllipse", { toVar (area), thickness },
                 [area, thickness] (juce::Graphics& g) { g.drawEllipse (area, thickness); });
}

ActionBase* fillPath (const juce::Path& p)
{
    return make ("fillPath", { toVar (p.getBounds()) }, [p] (juce::Graphics& g) { g.fillPath (p); });
}

ActionBase* drawPath (const juce::Path& p, const juce::PathStrokeType& stroke)
{
    // Only the thickness is recorded as an argument; the joint and end styles travel in the
    // captured stroke.
    return make ("drawPath", { toVar (p.getBounds()), stroke.getStrokeThickness() },
                 [p, stroke] (juce::Graphics& g) { g.strokePath (p, stroke); });
}

ActionBase* setFont (const juce::Font& f)
{
    return make ("setFont", { f.getTypefaceName(), f.getHeight() }, [f] (juce::Graphics& g) { g.setFont (f); });
}

ActionBase* drawText (const juce::String& text, juce::Rectangle<float> area, juce::Justification j)
{
    return make ("drawText", { text, toVar (area), j.getFlags() },
                 [text, area, j] (juce::Graphics& g) { g.drawText (text, area, j); });
}

// The captured image is a handle that shares its pixels with the caller's, so changes made to
// those pixels after recording show up in the replay.
ActionBase* drawImage (const juce::Image& image, juce::Rectangle<float> area, float scale, int yOffset)
{
    return make ("drawImage", { toVar (area), scale, yOffset },
                 [image, area, scale, yOffset] (juce::Graphics& g)
                 {
                     // One frame of a vertical strip: the full width, the area's height in image
                     // pixels, from the y offset on. A frame cut off by the image's end is drawn
                     // at its own scale rather than stretched over the area.
                     const auto areaHeight = (double) area.getHeight();
                     // For an area 50 high at scale 2 this gives 100 image rows, so a yOffset of
                     // 100 shows the second frame of the strip. A fraction of a row is cut off.
                     const auto sourceHeight = (int) (areaHeight * (double) scale);

                     // The source height is a divisor when the image is scaled to the area, so a
                     // frame of no rows must stop here: an area 0.4 high at scale 2 gives 0.
                     if (!image.isValid() || scale <= 0.0f || sourceHeight <= 0)
                         return;

                     // The area is cut to whole units for the target. The final false draws the
                     // image's own colours instead of using its alpha as a stencil for the current
                     // brush.
                     g.drawImage (image, (int) area.getX(), (int) area.getY(), (int) area.getWidth(),
                                  (int) area.getHeight(), 0, yOffset, image.getWidth(), sourceHeight, false);
                 });
}

ActionBase* drawImageWithin (const juce::Image& image, juce::Rectangle<float> area, int placement)
{
    return make ("drawImageWithin", { toVar (area), placement },
                 [image, area, placement] (juce::Graphics& g)
                 {
                     if (image.isValid())
                         g.drawImageWithin (image, (int) area.getX(), (int) area.getY(), (int) area.getWidth(),
                                            (int) area.getHeight(), juce::RectanglePlacement (placement));
                 });
}

} // namespace vezu::ScriptedDrawActions
