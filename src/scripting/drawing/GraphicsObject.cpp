/*
 * Script drawing calls become recorded actions here instead of painting straight away. The
 * constructor binds script names to static functions, which convert their var arguments at call
 * time and hand the resulting action to record(), to be run later with a juce::Graphics. Effects
 * on a layer take another path: they go to the handler's open layer, so a script calls beginLayer
 * or beginBlendLayer first, then the effects, then endLayer. The font chosen last is also kept in
 * the object, because text width is answered at once and not at replay. Arguments of the wrong
 * type mostly end in a call that records nothing or falls back to zeros.
 */
#include "scripting/drawing/GraphicsObject.h"

#include "scripting/api/core/ApiHelpers.h"
#include "scripting/api/data/ScriptFFT.h"
#include "scripting/api/core/VarConversions.h"
#include "scripting/drawing/MarkdownObject.h"
#include "scripting/drawing/PathObject.h"
#include "scripting/drawing/SVGObject.h"
#include "scripting/drawing/ScriptShader.h"
#include "scripting/drawing/ScriptedDrawActions.h"
#include "scripting/drawing/ScriptedPostDrawActions.h"

#include "control/ModuleHost.h"
#include "control/FontProvider.h"
#include "scripting/processor/JavascriptProcessor.h"

#include <cmath>

namespace vezu::ScriptingObjects
{

namespace Actions = ScriptedDrawActions;
namespace Post = ScriptedPostDrawActions;

// The functions share one shape so that the constructor can register them as plain function
// pointers: the object first, then one var for each script argument, with a var as the result.
// State lives in the GraphicsObject, never here.
struct GraphicsMethods
{
    // The cast is unchecked. It holds because these functions are registered by the GraphicsObject
    // constructor on the object itself, so they must not be registered on another class.
    static GraphicsObject& self (ApiClass* o) { return *static_cast<GraphicsObject*> (o); }

    static juce::Rectangle<float> area (const juce::var& v) { return VarConversions::toRectangleFloat (v); }
    static juce::Colour colour (const juce::var& v) { return juce::Colour (VarConversions::toColour (v)); }

    /** Components rounded to the nearest integer (halves to even), from arrays as from
        rectangle objects: a 10.6 wide area is 11 pixels. */
    static juce::Rectangle<int> integerArea (const juce::var& v)
    {
        const auto r = area (v);
        // The limit comes before the cast because converting a float outside the int range is
        // undefined; 1.0e9 fits in an int. In the default rounding mode 2.5 gives 2 and 3.5 gives
        // 4. Each component is rounded on its own, so the right edge is the sum of two rounded
        // values.
        auto round = [] (float f) { return (int) std::nearbyint (juce::jlimit (-1.0e9f, 1.0e9f, f)); };
        return { round (r.getX()), round (r.getY()), round (r.getWidth()), round (r.getHeight()) };
    }

    /** Zero, denormal, infinite and NaN values become 0. */
    static float number (const juce::var& v)
    {
        const auto f = (float) (double) v;
        // One test covers all these cases. A double too large for a float, such as 1e300, becomes
        // infinite in the cast and so ends as 0 too.
        return std::isnormal (f) ? f : 0.0f;
    }

    // Drawing calls have no result for the script, but the registered signature needs a var, so
    // they return undefined.
    static juce::var none() { return juce::var::undefined(); }

    static juce::var fillAll (ApiClass* o, const juce::var& c)
    {
        self (o).record (Actions::fillAll (colour (c)));
        return none();
    }

    static juce::var setColour (ApiClass* o, const juce::var& c)
    {
        self (o).record (Actions::setColour (colour (c)));
        return none();
    }

    static juce::var setOpacity (ApiClass* o, const juce::var& a)
    {
        self (o).record (Actions::setOpacity ((float) (double) a));
        return none();
    }

    static juce::var drawRect (ApiClass* o, const juce::var& a, const juce::var& border)
    {
        self (o).record (Actions::drawRect (area (a), number (border)));
        return none();
    }

    static juce::var fillRect (ApiClass* o, const juce::var& a)
    {
        self (o).record (Actions::fillRect (area (a)));
        return none();
    }

    static juce::var drawRoundedRectangle (ApiClass* o, const juce::var& a, const juce::var& corner,
                                           const juce::var& border)
    {
        self (o).record (Actions::drawRoundedRectangle (area (a), cornerSize (corner), number (border)));
        return none();
    }

    static juce::var fillRoundedRectangle (ApiClass* o, const juce::var& a, const juce::var& corner)
    {
        self (o).record (Actions::fillRoundedRect (area (a), cornerSize (corner)));
        return none();
    }

    // Accepts a plain number for four equal corners, or an object with a size and optional flags
    // for each corner. CornerSize 5 with Rounded [true, false] gives size 5 and the flags true,
    // false, false, false.
    static Actions::Corners cornerSize (const juce::var& v)
    {
        Actions::Corners c;

        auto* obj = v.getDynamicObject();

        if (obj == nullptr)
        {
            c.size = number (v);
            return c;
        }

        c.size = number (obj->getProperty ("CornerSize"));

        // Without an array here, uniform keeps its default and the flags are not filled in.
        if (auto* flags = obj->getProperty ("Rounded").getArray())
        {
            // A short array: the missing corners are square.
            c.uniform = false;

            // The index is tested before the element is read, so the loop can run over four
            // corners whatever the array's length. Elements after the fourth are ignored.
            for (int i = 0; i < 4; ++i)
                c.rounded[i] = i < flags->size() && (bool) flags->getReference (i);
        }

        return c;
    }

    // The conversion to int drops the fraction before the limit applies: 7.9 gives 7, 150 gives
    // 100 and -3 gives 0.
    static int clampedAmount (const juce::var& v) { return juce::jlimit (0, 100, (int) v); }

    static juce::var beginLayer (ApiClass* o, const juce::var& onParent)
    {
        // Layers are opened on the handler and not through record(), since the handler holds the
        // layer that addPost later adds effects to.
        self (o).handler.beginLayer ((bool) onParent);
        return none();
    }

    static juce::var endLayer (ApiClass* o)
    {
        self (o).handler.endLayer();
        return none();
    }

    static juce::var beginBlendLayer (ApiClass* o, const juce::var& mode, const juce::var& alpha)
    {
        self (o).handler.beginBlendLayer (mode.toString(), (float) (double) alpha);
        return none();
    }

    static juce::var gaussianBlur (ApiClass* o, const juce::var& amount)
    {
        addPost (o, Actions::guassianBlur (clampedAmount (amount)));
        return none();
    }

    static juce::var boxBlur (ApiClass* o, const juce::var& amount)
    {
        addPost (o, Actions::boxBlur (clampedAmount (amount)));
        return none();
    }

    static juce::var desaturate (ApiClass* o)
    {
        addPost (o, Actions::desaturate());
        return none();
    }

    // Shared way in for the effects that change a layer's pixels. The effect is already built when
    // the handler gets it, so the pointer is handed over here and must not be used afterwards.
    static void addPost (ApiClass* o, DrawActions::PostActionBase* effect)
    {
        // Without an open layer the effect is dropped here.
        self (o).handler.addPostAction (effect);
    }

    // Reads past the end give 0, so callers can index a list of unknown length without a test of
    // their own.
    static float element (const juce::Array<juce::var>& a, int i)
    {
        return i < a.size() ? number (a.getReference (i)) : 0.0f;
    }

    // The list holds the first colour with its x and y, the second colour with its x and y, then
    // an optional radial flag, then further colour and position pairs. With fewer than six
    // elements nothing is recorded, so the earlier fill stays in force.
    static juce::var setGradientFill (ApiClass* o, const juce::var& data)
    {
        auto* a = data.getArray();

        if (a == nullptr || a->size() < 6)
            return none();

        const auto& d = *a;
        juce::ColourGradient gradient (colour (d[0]), element (d, 1), element (d, 2), colour (d[3]), element (d, 4),
                                       element (d, 5), d.size() > 6 && (bool) d[6]);

        // Pairs start at index 7, after the radial flag. In a list of nine elements, the colour at
        // 7 gets the position at 8. With only eight, the position is missing and reads as 0. The
        // limit is needed because ColourGradient takes positions from 0 to 1 only.
        for (int i = 7; i < d.size(); i += 2)
            gradient.addColour (juce::jlimit (0.0, 1.0, (double) element (d, i + 1)), colour (d[i]));

        self (o).record (Actions::setGradientFill (gradient));
        return none();
    }

    static juce::var rotate (ApiClass* o, const juce::var& angle, const juce::var& centre)
    {
        const auto c = VarConversions::toPointFloat (centre);
        // The angle is in radians and the turn is around the given centre, so about 1.5708 is a
        // quarter turn that leaves that point in place. An infinite or NaN angle becomes 0, which
        // is no rotation.
        self (o).record (Actions::addTransform (juce::AffineTransform::rotation (number (angle), c.x, c.y)));
        return none();
    }

    static juce::var flip (ApiClass* o, const juce::var& horizontal, const juce::var& a)
    {
        const auto r = integerArea (a);
        // The horizontal matrix maps x to width - x and the vertical one maps y to height - y:
        // with a width of 100, x = 10 lands on 90. Only the size of the area enters, so the mirror
        // axis is the middle of an area that starts at 0, 0.
        self (o).record (Actions::addTransform ((bool) horizontal
                                                    ? juce::AffineTransform (-1, 0, (float) r.getWidth(), 0, 1, 0)
                                                    : juce::AffineTransform (1, 0, 0, 0, -1, (float) r.getHeight())));
        return none();
    }

    static juce::var drawDropShadow (ApiClass* o, const juce::var& a, const juce::var& c, const juce::var& radius)
    {
        self (o).record (Actions::drawDropShadow (integerArea (a), colour (c), (int) radius));
        return none();
    }

    // Both path shadows come through here and differ only in the inner flag. A value that is no
    // path object records nothing.
    static void shadowFromPath (ApiClass* o, const juce::var& path, const juce::var& a, const juce::var& c,
                                const juce::var& radius, const juce::var& offset, bool inner)
    {
        if (auto* po = PathObject::fromVar (path))
        {
            // A copy, so that the scaling below leaves the script's path object unchanged.
            auto p = po->getPath();

            // A path without extent (a straight line) keeps its coordinates.
            if (const auto r = area (a); !p.getBounds().isEmpty() && !r.isEmpty())
                p.applyTransform (p.getTransformToScaleToFit (r, true, juce::Justification::centred));

            const auto off = VarConversions::toPointFloat (offset);
            // The offset loses its fraction in the cast, so 2.7 moves the shadow by 2 pixels and
            // -2.7 by -2.
            self (o).record (
                Actions::drawShadowFromPath (p, colour (c), (int) radius, { (int) off.x, (int) off.y }, 0, inner));
        }
    }

    static juce::var drawDropShadowFromPath (ApiClass* o, const juce::var& path, const juce::var& a, const juce::var& c,
                                             const juce::var& radius, const juce::var& offset)
    {
        shadowFromPath (o, path, a, c, radius, offset, false);
        return none();
    }

    static juce::var drawInnerShadowFromPath (ApiClass* o, const juce::var& path, const juce::var& a,
                                              const juce::var& c, const juce::var& radius, const juce::var& offset)
    {
        shadowFromPath (o, path, a, c, radius, offset, true);
        return none();
    }

    static juce::var drawFittedText (ApiClass* o, const juce::var& text, const juce::var& a, const juce::var& align,
                                     const juce::var& maxLines, const juce::var& minScale)
    {
        const auto rounded = integerArea (a);
        self (o).record (Actions::drawFittedText (
            text.toString(), rounded, juce::Justification (VarConversions::toJustification (align.toString())),
            (int) maxLines, (float) (double) minScale));
        return none();
    }

    static juce::var drawMultiLineText (ApiClass* o, const juce::var& text, const juce::var& position,
                                        const juce::var& width, const juce::var& align, const juce::var& leading)
    {
        // A position that is not two numbers: the missing coordinates are 0.
        int xy[2] = { 0, 0 };

        // Extra elements are ignored, and a value that is no array leaves both coordinates at 0.
        // Fractions are dropped, so 12.7 gives 12.
        if (auto* a = position.getArray())
            for (int i = 0; i < juce::jmin (2, a->size()); ++i)
                xy[i] = (int) a->getReference (i);

        self (o).record (Actions::drawMultiLineText (
            text.toString(), xy[0], xy[1], (int) width,
            juce::Justification (VarConversions::toJustification (align.toString())), (float) (double) leading));
        return none();
    }

    static juce::var drawLine (ApiClass* o, const juce::var& x1, const juce::var& x2, const juce::var& y1,
                               const juce::var& y2, const juce::var& thickness)
    {
        // The argument order is x1, x2, y1, y2.
        self (o).record (
            Actions::drawLine ({ number (x1), number (y1), number (x2), number (y2) }, number (thickness)));
        return none();
    }

    static juce::var drawHorizontalLine (ApiClass* o, const juce::var& y, const juce::var& x1, const juce::var& x2)
    {
        self (o).record (Actions::drawHorizontalLine ((int) y, number (x1), number (x2)));
        return none();
    }

    static juce::var drawVerticalLine (ApiClass* o, const juce::var& x, const juce::var& y1, const juce::var& y2)
    {
        self (o).record (Actions::drawVerticalLine ((int) x, number (y1), number (y2)));
        return none();
    }

    static juce::var drawEllipse (ApiClass* o, const juce::var& a, const juce::var& thickness)
    {
        self (o).record (Actions::drawEllipse (area (a), (float) (double) thickness));
        return none();
    }

    static juce::var fillEllipse (ApiClass* o, const juce::var& a)
    {
        self (o).record (Actions::fillEllipse (area (a)));
        return none();
    }

    // Null when the object has no script processor or the processor has no controller. Callers
    // must then manage with plain JUCE fonts.
    static MainController* controller (ApiClass* o)
    {
        auto* p = self (o).getScriptProcessor();
        return p != nullptr ? p->getScriptMainController() : nullptr;
    }

    // Builds the font, remembers it for getStringWidth and records it for the replay. Font changes
    // made by a script should pass through here, or measured and drawn text would no longer agree.
    static void applyFont (ApiClass* o, const juce::String& n, float size, float kerning)
    {
        juce::Font f (size);

        // The controller's "Default" is the global font at the global font's own height.
        if (auto* mc = controller (o))
            f = hostOf (mc)->getFontProvider().getFontFromString (n, size);
        else if (n.endsWith (" Bold"))
            f.setBold (true);
        else if (n.endsWith (" Italic"))
            f.setItalic (true);

        // The factor is a proportion of the font height: 0.1 at height 20 adds 2 pixels to each
        // character. At 0 the font is left as it was made.
        if (kerning != 0.0f)
            f.setExtraKerningFactor (kerning);

        auto& g = self (o);
        // The name, size and kerning are kept next to the finished font because the font provider
        // measures from these three, while the fallback measures with the font itself.
        g.currentFont = f;
        g.currentFontName = n;
        g.currentFontSize = size;
        g.currentKerning = kerning;
        g.record (Actions::setFont (f));
    }

    static juce::var setFont (ApiClass* o, const juce::var& name, const juce::var& size)
    {
        // The zero also clears earlier spacing: after setFontWithSpacing, a plain setFont returns
        // to normal kerning.
        applyFont (o, name.toString(), number (size), 0.0f);
        return none();
    }

    static juce::var setFontWithSpacing (ApiClass* o, const juce::var& name, const juce::var& size,
                                         const juce::var& spacing)
    {
        applyFont (o, name.toString(), number (size), (float) (double) spacing);
        return none();
    }

    // Answers at once and records nothing. The result depends on the last font call made before
    // it, so a script has to set the font before it measures.
    static juce::var getStringWidth (ApiClass* o, const juce::var& text)
    {
        auto& g = self (o);

        if (auto* mc = controller (o))
            return hostOf (mc)->getFontProvider().measureTextWidth (g.currentFontName, text.toString(),
                                                                    g.currentFontSize, g.currentKerning);

        return g.currentFont.getStringWidthFloat (text.toString());
    }

    static juce::var drawAlignedTextShadow (ApiClass* o, const juce::var& text, const juce::var& a,
                                            const juce::var& align, const juce::var& shadow)
    {
        // No shadow object: a transparent shadow of radius 1.
        juce::Colour c;
        int radius = 1, spread = 0;
        juce::Point<int> offset;
        bool inner = false;

        if (auto* obj = shadow.getDynamicObject())
        {
            // Colour needs its own test because a missing property would otherwise be converted as
            // if it were a colour. A shadow object without one gets black.
            c = obj->hasProperty ("Colour") ? colour (obj->getProperty ("Colour")) : juce::Colours::black;
            const auto off = VarConversions::toPointFloat (obj->getProperty ("Offset"));
            offset = { (int) off.x, (int) off.y };
            // A missing number reads as 0 and a missing flag as false. An object with only a
            // Colour therefore has radius 0, and not the 1 that applies when there is no object.
            radius = (int) obj->getProperty ("Radius");
            spread = (int) obj->getProperty ("Spread");
            inner = (bool) obj->getProperty ("Inner");
        }

        auto& g = self (o);
        g.record (Post::drawTextShadow (text.toString(), area (a),
                                        juce::Justification (VarConversions::toJustification (align.toString())), c,
                                        radius, offset, spread, inner));
        return none();
    }

    static juce::var addDropShadowFromAlpha (ApiClass* o, const juce::var& c, const juce::var& radius)
    {
        // Built by the Post namespace but recorded like ordinary drawing. It does not pass through
        // addPost, which is for effects on an open layer.
        self (o).record (Post::addDropShadowFromAlpha (colour (c), (int) radius));
        return none();
    }

    // The shape starts in a unit square with its tip at the top centre. ok is false when the area
    // has no extent, and callers must then not use the path.
    static juce::Path triangle (const juce::var& a, const juce::var& angle, bool& ok)
    {
        juce::Path p;
        p.startNewSubPath (0.5f, 0.0f);
        p.lineTo (1.0f, 1.0f);
        p.lineTo (0.0f, 1.0f);
        p.closeSubPath();
        // Turned before it is fitted, so the bounds of the turned shape fill the area. The
        // rotation is around the origin, which does no harm, because fitPath then moves the result
        // by its bounds. At an angle of pi the tip points down.
        p.applyTransform (juce::AffineTransform::rotation ((float) (double) angle));
        ok = fitPath (p, a);
        return p;
    }

    static juce::var drawTriangle (ApiClass* o, const juce::var& a, const juce::var& angle, const juce::var& thickness)
    {
        bool ok = false;
        const auto p = triangle (a, angle, ok);

        if (ok)
            self (o).record (Actions::drawPath (p, juce::PathStrokeType ((float) (double) thickness)));

        return none();
    }

    static juce::var fillTriangle (ApiClass* o, const juce::var& a, const juce::var& angle)
    {
        bool ok = false;
        const auto p = triangle (a, angle, ok);

        if (ok)
            self (o).record (Actions::fillPath (p));

        return none();
    }

    static juce::var addNoise (ApiClass* o, const juce::var& data)
    {
        auto& g = self (o);
        // The painted area is the default target. Without an image provider it is empty, so noise
        // is then recorded only if the script gives an area of its own.
        const auto parentArea = g.images != nullptr ? g.images->getPaintedArea() : juce::Rectangle<int>();
        float alpha = 0.0f, scale = 1.0f;
        auto noiseArea = parentArea;
        bool mono = false;

        if (auto* obj = data.getDynamicObject())
        {
            alpha = (float) (double) obj->getProperty ("alpha");
            mono = (bool) obj->getProperty ("monochromatic");

            if (obj->hasProperty ("scaleFactor"))
                scale = (float) (double) obj->getProperty ("scaleFactor");

            // -1 stands for the display's scale: the one the last replay of this drawing used.
            if (scale == -1.0f)
                scale = g.handler.getScaleFactor();

            if (obj->getProperty ("area").isArray())
                noiseArea = integerArea (obj->getProperty ("area"));
        }
        else if (data.isInt() || data.isDouble() || data.isInt64())
            alpha = (float) (double) data;
        else
            return none();

        if (noiseArea.getWidth() < 1 || noiseArea.getHeight() < 1)
            return none();

        // Out of range values are pulled in and not rejected: an alpha of 1.5 becomes 1 and a
        // scale of 0.05 becomes 0.125.
        g.record (
            Post::addNoise (juce::jlimit (0.0f, 1.0f, alpha), juce::jlimit (0.125f, 2.0f, scale), noiseArea, mono));
        return none();
    }

    static juce::var applyMask (ApiClass* o, const juce::var& path, const juce::var& a, const juce::var& invert)
    {
        if (auto* po = PathObject::fromVar (path))
        {
            auto p = po->getPath();

            // A path with no extent still masks: it clears the layer, or keeps it when inverted.
            if (!fitPath (p, a))
                p.clear();

            addPost (o, Post::applyMask (p, (bool) invert));
        }

        return none();
    }

    static juce::var applyHSL (ApiClass* o, const juce::var& h, const juce::var& s, const juce::var& l)
    {
        addPost (o, Post::applyHSL ((float) (double) h, (float) (double) s, (float) (double) l));
        return none();
    }

    static juce::var applyGamma (ApiClass* o, const juce::var& gamma)
    {
        addPost (o, Post::applyGamma ((float) (double) gamma));
        return none();
    }

    static juce::var applyGradientMap (ApiClass* o, const juce::var& dark, const juce::var& bright)
    {
        addPost (o, Post::applyGradientMap (colour (dark), colour (bright)));
        return none();
    }

    static juce::var applySharpness (ApiClass* o, const juce::var& steps)
    {
        addPost (o, Post::applySharpness ((int) steps));
        return none();
    }

    static juce::var applySepia (ApiClass* o)
    {
        addPost (o, Post::applySepia());
        return none();
    }

    static juce::var applyVignette (ApiClass* o, const juce::var& a, const juce::var& b, const juce::var& c)
    {
        addPost (o, Post::applyVignette ((float) (double) a, (float) (double) b, (float) (double) c));
        return none();
    }

    static juce::var drawRepaintMarker (ApiClass* o, const juce::var& label)
    {
        self (o).record (Post::drawRepaintMarker (label.toString()));
        return none();
    }

    /** The FFT object's input spectrogram as it is now, time left to right and frequency bottom to
        top; a value that is no FFT object records nothing. */
    static juce::var drawFFTSpectrum (ApiClass* o, const juce::var& fft, const juce::var& a)
    {
        auto* object = ScriptFFT::fromVar (fft);

        if (object == nullptr)
            return none();

        // Quality and image are read now and captured by value, so the replay shows this moment
        // and does not need the FFT object.
        const auto quality = object->getParameters()->resamplingQuality;
        const auto image = object->getCurrentSpectrum (false);
        const auto r = area (a).toNearestInt();

        // The list in the middle describes the action by quality, image size as text, such as
        // "512x256", and area. The size is void when there is no valid image. The lambda does the
        // drawing.
        self (o).record (new Actions::Action (
            "drawFFTSpectrum",
            { quality,
              image.isValid() ? juce::var (juce::String (image.getWidth()) + "x" + juce::String (image.getHeight()))
                              : juce::var(),
              juce::Array<juce::var>{ r.getX(), r.getY(), r.getWidth(), r.getHeight() } },
            [image, r, quality] (juce::Graphics& g)
            { Spectrum2D::draw (g, image, r, Spectrum2D::Parameters::toGraphicsQuality (quality)); }));
        return none();
    }

    static juce::var drawSVG (ApiClass* o, const juce::var& svg, const juce::var& a, const juce::var& opacity)
    {
        if (SVGObject::fromVar (svg) == nullptr)
            return none();

        const auto r = area (a);
        const auto alpha = (float) (double) opacity;
        // The lambda captures this counted pointer, so the SVG object lives as long as the action
        // does, even if the script lets go of it.
        SVGObject::Ptr object (SVGObject::fromVar (svg));

        self (o).record (new Actions::Action (
            "drawSVG", { alpha, juce::Array<juce::var>{ r.getX(), r.getY(), r.getWidth(), r.getHeight() } },
            [object, r, alpha] (juce::Graphics& g) { object->draw (g, r, alpha); }));
        return none();
    }

    static juce::var drawMarkdownText (ApiClass* o, const juce::var& markdown)
    {
        if (auto* m = MarkdownObject::fromVar (markdown))
            if (auto* action = m->getAction())
                self (o).record (action);

        return none();
    }

    // Unlike the drawing calls, this tells the script whether the value was a shader. True means
    // that the action was recorded, not that the shader has drawn anything.
    static juce::var applyShader (ApiClass* o, const juce::var& shader, const juce::var& a)
    {
        if (ScriptShader::fromVar (shader) == nullptr)
            return false;

        // Halves round to even, as the rendering thread's integer areas do.
        const auto r = integerArea (a);

        self (o).record (
            new ShaderAction (ScriptShader::Ptr (ScriptShader::fromVar (shader)), r, self (o).getDrawHandler()));
        return true;
    }

    /** Replays the shader at the handler's scale and component position; holds the shader
        weakly, so a shader the script dropped draws nothing. */
    struct ShaderAction final : public DrawActions::ActionBase
    {
        // The counted pointer is only a way to pass the shader in. Just a weak reference is kept,
        // so the action does not prolong the shader's life.
        ShaderAction (ScriptShader::Ptr s, juce::Rectangle<int> r, DrawActions::Handler& h)
            : shader (s.get()), handler (&h), area (r)
        {
        }

        juce::Identifier getActionName() const override { return "addShader"; }

        void draw (juce::Graphics& g) override
        {
            if (auto* s = shader.get())
            {
                // The handler's scale is set by every replay for a component, also one that
                // gives no action a layer image (and so never sets the action's own).
                const auto* h = handler.get();
                // If the handler is gone, the action's own scale and empty bounds stand in for it.
                s->draw (g, area, h != nullptr ? h->getScaleFactor() : scaleFactor,
                         h != nullptr ? h->getGlobalBounds() : juce::Rectangle<int>());
            }
        }

        juce::WeakReference<ScriptShader> shader;
        // Both references turn null when their object is deleted, so draw() has to test each one
        // at every replay.
        juce::WeakReference<DrawActions::Handler> handler;
        const juce::Rectangle<int> area;
    };

    static juce::var drawText (ApiClass* o, const juce::var& text, const juce::var& a)
    {
        self (o).record (Actions::drawText (text.toString(), area (a), juce::Justification::centred));
        return none();
    }

    static juce::var drawAlignedText (ApiClass* o, const juce::var& text, const juce::var& a, const juce::var& align)
    {
        const auto j = VarConversions::toJustification (align.toString());
        self (o).record (Actions::drawText (text.toString(), area (a), juce::Justification (j)));
        return none();
    }

    // The third argument is accepted and ignored; it must stay, because the function is registered
    // with four.
    static juce::var drawImage (ApiClass* o, const juce::var& name, const juce::var& a, const juce::var&,
                                const juce::var& yOffset)
    {
        auto& g = self (o);
        const auto image = g.images != nullptr ? g.images->getLoadedImage (name.toString()) : juce::Image();
        const auto r = area (a);

        // Guards the division below. It comes before the placeholder too, so an area without width
        // records nothing at all.
        if (r.getWidth() == 0.0f)
            return none();

        if (image.isValid())
        {
            // Image pixels for each unit of the area's width: a 400 pixel wide image in a 200 wide
            // area gives 2. The height plays no part.
            const auto scale = (float) ((double) image.getWidth() / (double) r.getWidth());
            g.record (Actions::drawImage (image, r, scale, (int) yOffset));
            return none();
        }

        // A placeholder shows where the missing image would be.
        g.record (Actions::setColour (juce::Colour (0xFF808080)));
        g.record (Actions::fillRect (r));
        g.record (Actions::setColour (juce::Colours::black));
        g.record (Actions::drawRect (r, 1.0f));
        // Recorded directly and not through applyFont, so getStringWidth goes on measuring with
        // the font the script chose.
        g.record (Actions::setFont (juce::Font (14.0f)));
        g.record (Actions::drawText ("XXX", r, juce::Justification::centred));
        return none();
    }

    /** False when the path (or, with checkArea, the area) has no extent: then nothing is recorded. */
    static bool fitPath (juce::Path& p, const juce::var& a, bool checkArea = true)
    {
        // With no rectangle given, the path keeps its own coordinates and counts as usable, even
        // if it has no extent.
        if (!a.isArray() && dynamic_cast<RectangleDynamicObject*> (a.getObject()) == nullptr)
            return true;

        const auto r = area (a);
        const auto b = p.getBounds();

        // The path's width and height are divisors below, so they are tested in every case. The
        // area's are only factors, so a caller may let them be zero, which flattens the path.
        if (b.getWidth() <= 0.0f || b.getHeight() <= 0.0f ||
            (checkArea && (r.getWidth() <= 0.0f || r.getHeight() <= 0.0f)))
            return false;

        const auto sx = r.getWidth() / b.getWidth();
        const auto sy = r.getHeight() / b.getHeight();
        // Each axis is scaled on its own, so proportions can change. For a path from x = 10 to 30
        // and an area at x = 100 that is 60 wide, sx is 3 and the shift is 100 - 30 = 70, which
        // puts the ends at 100 and 160.
        p.applyTransform (juce::AffineTransform (sx, 0, r.getX() - b.getX() * sx, 0, sy, r.getY() - b.getY() * sy));
        return true;
    }

    static juce::var fillPath (ApiClass* o, const juce::var& path, const juce::var& a)
    {
        if (auto* po = PathObject::fromVar (path))
        {
            auto p = po->getPath();
            // Tested here as well because fitPath skips its own test when no area is given, and a
            // path without width or height has nothing to fill.
            const auto b = p.getBounds();

            // An area without extent still records: the fill covers nothing.
            if (b.getWidth() > 0.0f && b.getHeight() > 0.0f && fitPath (p, a, false))
                self (o).record (Actions::fillPath (p));
        }

        return none();
    }

    static juce::var drawPath (ApiClass* o, const juce::var& path, const juce::var& a, const juce::var& stroke)
    {
        if (auto* po = PathObject::fromVar (path))
        {
            auto p = po->getPath();

            // A straight line can be stroked in its own coordinates when no area is given. With an
            // area it cannot be scaled to fit, so it is not recorded.
            if (fitPath (p, a))
                self (o).record (Actions::drawPath (p, ApiHelpers::createPathStrokeType (stroke)));
        }

        return none();
    }
};

// The provider may be null; the functions that use it test for that and go on without images or a
// painted area.
GraphicsObject::GraphicsObject (JavascriptProcessor* p, ImageProvider* provider)
    : ConstScriptingObject (p, 0), images (provider)
{
    using M = GraphicsMethods;

    // The strings are the names scripts call, so changing one breaks existing scripts. The digit
    // in addFunction must match the number of var parameters after the object: drawLine takes
    // five, desaturate none.
    addFunction1 ("fillAll", M::fillAll);
    addFunction1 ("setColour", M::setColour);
    addFunction1 ("setOpacity", M::setOpacity);
    addFunction2 ("drawRect", M::drawRect);
    addFunction1 ("fillRect", M::fillRect);
    addFunction3 ("drawRoundedRectangle", M::drawRoundedRectangle);
    addFunction2 ("fillRoundedRectangle", M::fillRoundedRectangle);
    addFunction5 ("drawLine", M::drawLine);
    addFunction3 ("drawHorizontalLine", M::drawHorizontalLine);
    addFunction3 ("drawVerticalLine", M::drawVerticalLine);
    addFunction2 ("setFont", M::setFont);
    addFunction2 ("drawText", M::drawText);
    addFunction3 ("drawAlignedText", M::drawAlignedText);
    addFunction2 ("drawEllipse", M::drawEllipse);
    addFunction1 ("fillEllipse", M::fillEllipse);
    addFunction4 ("drawImage", M::drawImage);
    addFunction2 ("fillPath", M::fillPath);
    addFunction3 ("drawPath", M::drawPath);
    addFunction5 ("drawFittedText", M::drawFittedText);
    addFunction5 ("drawMultiLineText", M::drawMultiLineText);
    addFunction1 ("setGradientFill", M::setGradientFill);
    addFunction3 ("drawDropShadow", M::drawDropShadow);
    addFunction5 ("drawDropShadowFromPath", M::drawDropShadowFromPath);
    addFunction5 ("drawInnerShadowFromPath", M::drawInnerShadowFromPath);
    addFunction2 ("rotate", M::rotate);
    addFunction1 ("beginLayer", M::beginLayer);
    addFunction1 ("gaussianBlur", M::gaussianBlur);
    addFunction1 ("boxBlur", M::boxBlur);
    addFunction0 ("desaturate", M::desaturate);
    addFunction2 ("flip", M::flip);
    addFunction0 ("endLayer", M::endLayer);
    addFunction2 ("beginBlendLayer", M::beginBlendLayer);
    addFunction3 ("setFontWithSpacing", M::setFontWithSpacing);
    addFunction1 ("getStringWidth", M::getStringWidth);
    addFunction4 ("drawAlignedTextShadow", M::drawAlignedTextShadow);
    addFunction1 ("drawMarkdownText", M::drawMarkdownText);
    addFunction3 ("drawSVG", M::drawSVG);
    addFunction2 ("drawFFTSpectrum", M::drawFFTSpectrum);
    addFunction2 ("addDropShadowFromAlpha", M::addDropShadowFromAlpha);
    addFunction3 ("drawTriangle", M::drawTriangle);
    addFunction2 ("fillTriangle", M::fillTriangle);
    addFunction1 ("addNoise", M::addNoise);
    addFunction3 ("applyMask", M::applyMask);
    addFunction3 ("applyHSL", M::applyHSL);
    addFunction1 ("applyGamma", M::applyGamma);
    addFunction2 ("applyGradientMap", M::applyGradientMap);
    addFunction1 ("applySharpness", M::applySharpness);
    addFunction0 ("applySepia", M::applySepia);
    addFunction3 ("applyVignette", M::applyVignette);
    addFunction2 ("applyShader", M::applyShader);
    addFunction1 ("drawRepaintMarker", M::drawRepaintMarker);
}

GraphicsObject::~GraphicsObject()
{
    images = nullptr;
    // Makes weak references to this object read as null from here on, before its members are
    // destroyed.
    masterReference.clear();
}

} // namespace vezu::ScriptingObjects
