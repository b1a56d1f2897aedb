/*
 * Builds, cleans up and fits the vector paths used as icons, and turns requested names into
 * comparable keys. Fitting runs from the component through the area to one check, which refuses
 * numbers that would spoil the transform before the path is changed. The drawn icons are put
 * together from small shape helpers that each return a new path. Those made of bare lines need a
 * stroke before they can be filled.
 */
#include "runtime/gui/PathFactory.h"
#include "runtime/gui/Polyline.h"
#include "runtime/gui/SanitizedNames.h"

#include <cstdint>
#include <cstring>

namespace vezu
{

namespace
{
// Read from the bits: with denormals flushed (as on audio threads) a compare calls them zero.
bool pathFactoryIsPlain (float v) noexcept
{
    // Copying the bytes is the permitted way to read a float's bits. Exponent 0 with a non-zero
    // mantissa is a denormal, so 1e-40f is refused, while 0.0f and -0.0f have an empty mantissa
    // and pass.
    uint32_t bits;
    std::memcpy (&bits, &v, sizeof (bits));
    const auto exponent = (bits >> 23) & 0xffu, mantissa = bits & 0x7fffffu;

    if (exponent == 0xffu)
        return false; // infinite or NaN

    return exponent != 0u || mantissa == 0u;
}

bool pathFactoryIsPlain (juce::Rectangle<float> r) noexcept
{
    return pathFactoryIsPlain (r.getX()) && pathFactoryIsPlain (r.getY()) && pathFactoryIsPlain (r.getWidth()) &&
           pathFactoryIsPlain (r.getHeight());
}

// The toolkit's bounds skip a NaN that is not the first point, so every point is looked at.
bool holdsOnlyPlainPoints (const juce::Path& p)
{
    using E = juce::Path::Iterator;
    E it (p);

    while (it.next())
    {
        // The number of points the element really has: moves and lines have one, closing has none.
        // Coordinates beyond n do not belong to the element and must not decide the result.
        const int n = it.elementType == E::cubicTo       ? 3
                      : it.elementType == E::quadraticTo ? 2
                      : it.elementType == E::closePath   ? 0
                                                         : 1;
        const float xs[] = { it.x1, it.x2, it.x3 }, ys[] = { it.y1, it.y2, it.y3 };

        for (int i = 0; i < n; ++i)
            if (!pathFactoryIsPlain (xs[i]) || !pathFactoryIsPlain (ys[i]))
                return false;
    }

    return true;
}
} // namespace

juce::String PathFactory::sanitizePathId (const juce::String& name)
{
    // Trimming stops at the first character that is neither digit nor blank, and the brackets go
    // last. "01 icons\Play (big)" becomes "icons/Play big".
    return name.replaceCharacter ('\\', '/').trimCharactersAtStart ("01234567890 ").removeCharacters ("()[]");
}

juce::String PathFactory::getIconKey (const juce::String& name)
{
    // Only the prefix is tested, with case, so any name that begins with "http" comes back
    // unchanged.
    if (name.startsWith ("http"))
        return name;

    return MarkdownLinkHelpers::getSanitizedFilename (sanitizePathId (name));
}

bool PathFactory::canScalePath (const juce::Path& p, juce::Rectangle<float> area)
{
    if (!pathFactoryIsPlain (p.getBounds()) || !holdsOnlyPlainPoints (p))
        return false;

    // An empty area passes whatever its numbers are, because JUCE's proportional fit then uses the
    // identity transform. A NaN width fails both comparisons and is caught by the last check.
    return area.getWidth() <= 0.0f || area.getHeight() <= 0.0f || pathFactoryIsPlain (area);
}

bool PathFactory::scalePathToArea (juce::Path& p, juce::Rectangle<float> area)
{
    if (!canScalePath (p, area))
        return false;

    // With an empty area the path keeps its size and place, and the result is still true.
    p.scaleToFit (area.getX(), area.getY(), area.getWidth(), area.getHeight(), true);
    return true;
}

bool PathFactory::scalePathToComponent (juce::Path& p, const juce::Component& c, float inset)
{
    // The bounds once transformed: getBoundsInParent already applies the component's transform.
    auto area = c.getBounds().toFloat();

    if (c.isTransformed())
        area = area.transformedBy (c.getTransform());

    // The inset is taken off after the transform, so it counts in the parent's units. A width of
    // 20 with an inset of 12 would give -4; it is held at 0, and the path then stays unscaled.
    area = { area.getX() + inset, area.getY() + inset, juce::jmax (area.getWidth() - 2.0f * inset, 0.0f),
             juce::jmax (area.getHeight() - 2.0f * inset, 0.0f) };

    return scalePathToArea (p, area);
}

juce::Path PathFactory::loadPath (const void* data, size_t numBytes)
{
    juce::Path p;

    if (data != nullptr && numBytes > 0)
        p.loadPathFromData (data, numBytes);

    return p;
}

juce::Path PathFactory::polygon (std::initializer_list<juce::Point<float>> points)
{
    auto p = polyline (points);
    p.closeSubPath();
    return p;
}

juce::Path PathFactory::polyline (std::initializer_list<juce::Point<float>> points)
{
    return makePolyline (points);
}

juce::Path PathFactory::rectangles (std::initializer_list<juce::Rectangle<float>> areas)
{
    juce::Path p;

    for (auto r : areas)
        p.addRectangle (r);

    return p;
}

juce::Path PathFactory::bars (int count, float pitch, float thickness, float length, bool stacked)
{
    juce::Path p;

    // The pitch runs from one bar's start to the next. Three stacked bars with pitch 4 and
    // thickness 2 start at y = 0, 4 and 8 and end at 10; a count of 0 or less gives an empty path.
    for (int i = 0; i < count; ++i)
    {
        if (stacked)
            p.addRectangle (0.0f, (float) i * pitch, length, thickness);
        else
            p.addRectangle ((float) i * pitch, 0.0f, thickness, length);
    }

    return p;
}

juce::Path PathFactory::cross (juce::Rectangle<float> area)
{
    // Two separate open lines enclose no area, so the result has to be stroked to be seen.
    juce::Path p;
    p.startNewSubPath (area.getTopLeft());
    p.lineTo (area.getBottomRight());
    p.startNewSubPath (area.getTopRight());
    p.lineTo (area.getBottomLeft());
    return p;
}

juce::Path PathFactory::ring (juce::Rectangle<float> outer, juce::Rectangle<float> inner)
{
    juce::Path p;
    p.addEllipse (outer);

    juce::Path hole;
    hole.addEllipse (inner);
    // An ellipse mirrored about its own centre keeps its shape and place; only the direction of
    // its outline changes.
    p.addPath (hole, juce::AffineTransform::scale (-1.0f, 1.0f, inner.getCentreX(), inner.getCentreY()));
    return p;
}

juce::Path PathFactory::magnifier()
{
    auto p = ring ({ 0.0f, 0.0f, 70.0f, 70.0f }, { 12.0f, 12.0f, 46.0f, 46.0f });

    // Drawn downwards from the glass's centre, from within its rim, then turned to the lower right.
    juce::Path handle;
    // The handle starts 30 from the centre, between the hole's radius of 23 and the outer 35, so
    // it joins the rim without showing in the glass. Its far end at (0, 80) lands near (91.6,
    // 91.6).
    handle.addRoundedRectangle (-7.0f, 30.0f, 14.0f, 50.0f, 5.0f);
    p.addPath (handle,
               juce::AffineTransform::rotation (-juce::MathConstants<float>::pi * 0.25f).translated (35.0f, 35.0f));
    return p;
}

juce::Path PathFactory::magnifierUpsideDown()
{
    auto p = magnifier();
    // The turn is about the origin, not the icon's centre, so the ring's centre moves from (35,
    // 35) to (-35, -35). Callers have to fit or move the path before drawing it.
    p.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi));
    return p;
}

juce::Path PathFactory::stroked (const juce::Path& lines, float thickness, bool rounded)
{
    // The outline goes into a path of its own, to be filled rather than stroked again; the lines
    // passed in stay as they are.
    juce::Path p;

    if (rounded)
        juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath (p, lines);
    else
        juce::PathStrokeType (thickness).createStrokedPath (p, lines);

    return p;
}

} // namespace vezu
