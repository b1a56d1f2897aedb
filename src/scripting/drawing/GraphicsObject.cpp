#include "scripting/drawing/GraphicsObject.h"

#include "scripting/api/VarConversions.h"
#include "scripting/drawing/PathObject.h"
#include "scripting/drawing/ScriptedDrawActions.h"

#include <cmath>

namespace vezu::ScriptingObjects
{

namespace Actions = ScriptedDrawActions;

struct GraphicsMethods
{
    static GraphicsObject& self (ApiClass* o) { return *static_cast<GraphicsObject*> (o); }

    static juce::Rectangle<float> area (const juce::var& v) { return VarConversions::toRectangleFloat (v); }
    static juce::Colour colour (const juce::var& v) { return juce::Colour (VarConversions::toColour (v)); }

    /** Zero, denormal, infinite and NaN values become 0. */
    static float number (const juce::var& v)
    {
        const auto f = (float) (double) v;
        return std::isnormal (f) ? f : 0.0f;
    }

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

    static float cornerSize (const juce::var& v)
    {
        if (auto* obj = v.getDynamicObject())
            return number (obj->getProperty ("CornerSize"));

        return number (v);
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

    static juce::var setFont (ApiClass* o, const juce::var& name, const juce::var& size)
    {
        juce::Font f (number (size));
        const auto n = name.toString();

        if (n.endsWith (" Bold"))
            f.setBold (true);
        else if (n.endsWith (" Italic"))
            f.setItalic (true);

        self (o).record (Actions::setFont (f));
        return none();
    }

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

    static juce::var drawImage (ApiClass* o, const juce::var& name, const juce::var& a, const juce::var&,
                                const juce::var& yOffset)
    {
        auto& g = self (o);
        const auto image = g.images != nullptr ? g.images->getLoadedImage (name.toString()) : juce::Image();
        const auto r = area (a);

        if (r.getWidth() == 0.0f)
            return none();

        if (image.isValid())
        {
            const auto scale = (float) ((double) image.getWidth() / (double) r.getWidth());
            g.record (Actions::drawImage (image, r, scale, (int) yOffset));
            return none();
        }

        // A placeholder shows where the missing image would be.
        g.record (Actions::setColour (juce::Colour (0xFF808080)));
        g.record (Actions::fillRect (r));
        g.record (Actions::setColour (juce::Colours::black));
        g.record (Actions::drawRect (r, 1.0f));
        g.record (Actions::setFont (juce::Font (14.0f)));
        g.record (Actions::drawText ("XXX", r, juce::Justification::centred));
        return none();
    }

    static bool fitPath (juce::Path& p, const juce::var& a)
    {
        if (!a.isArray() && dynamic_cast<RectangleDynamicObject*> (a.getObject()) == nullptr)
            return true;

        const auto r = area (a);
        const auto b = p.getBounds();

        if (b.getWidth() <= 0.0f || b.getHeight() <= 0.0f || r.getWidth() <= 0.0f || r.getHeight() <= 0.0f)
            return false;

        const auto sx = r.getWidth() / b.getWidth();
        const auto sy = r.getHeight() / b.getHeight();
        p.applyTransform (juce::AffineTransform (sx, 0, r.getX() - b.getX() * sx, 0, sy, r.getY() - b.getY() * sy));
        return true;
    }

    static juce::var fillPath (ApiClass* o, const juce::var& path, const juce::var& a)
    {
        if (auto* po = PathObject::fromVar (path))
        {
            auto p = po->getPath();
            const auto b = p.getBounds();

            if (b.getWidth() > 0.0f && b.getHeight() > 0.0f && fitPath (p, a))
                self (o).record (Actions::fillPath (p));
        }

        return none();
    }

    static juce::var drawPath (ApiClass* o, const juce::var& path, const juce::var& a, const juce::var& stroke)
    {
        if (auto* po = PathObject::fromVar (path))
        {
            auto p = po->getPath();

            if (fitPath (p, a))
                self (o).record (Actions::drawPath (p, toStroke (stroke)));
        }

        return none();
    }

    static juce::PathStrokeType toStroke (const juce::var& v)
    {
        auto* obj = v.getDynamicObject();

        if (obj == nullptr)
            return juce::PathStrokeType (number (v));

        const auto joint = obj->getProperty ("JointStyle").toString();
        const auto cap = obj->getProperty ("EndCapStyle").toString();

        return juce::PathStrokeType (number (obj->getProperty ("Thickness")),
                                     joint == "curved"    ? juce::PathStrokeType::curved
                                     : joint == "beveled" ? juce::PathStrokeType::beveled
                                                          : juce::PathStrokeType::mitered,
                                     cap == "square"    ? juce::PathStrokeType::square
                                     : cap == "rounded" ? juce::PathStrokeType::rounded
                                                        : juce::PathStrokeType::butt);
    }
};

GraphicsObject::GraphicsObject (JavascriptProcessor* p, ImageProvider* provider)
    : ConstScriptingObject (p, 0), images (provider)
{
    using M = GraphicsMethods;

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
}

GraphicsObject::~GraphicsObject()
{
    images = nullptr;
    masterReference.clear();
}

} // namespace vezu::ScriptingObjects
