/*
 * Builds the expansion icons by name in a square of about 40 units. A lookup first registers the
 * whole set of keys, then cleans the name and returns the first match. Undo and redo share one
 * shape, mirrored for redo.
 */
#include "ui/look/ExpansionPathFactory.h"

#include "runtime/gui/PathFactory.h"
#include "ui/markdown/MarkdownLink.h"

namespace vezu
{

namespace
{
juce::Path fileBased()
{
    // A folder with a page standing in it.
    juce::Path p;
    // Even-odd filling clears the area where page and folder overlap, which makes the page's lower
    // part show as a cut-out.
    p.setUsingNonZeroWinding (false);
    p.addPath (PathFactory::polygon ({ { 0, 8 }, { 14, 8 }, { 18, 12 }, { 40, 12 }, { 40, 36 }, { 0, 36 } }));
    p.addRectangle (10, 2, 20, 18);
    return p;
}

juce::Path plus()
{
    return PathFactory::rectangles ({ { 16, 0, 8, 40 }, { 0, 16, 40, 8 } });
}

juce::Path open()
{
    // A pencil over a line.
    return PathFactory::polygon ({ { 28, 2 }, { 38, 12 }, { 14, 36 }, { 2, 38 }, { 4, 26 } });
}

juce::Path circularArrow (bool clockwise)
{
    juce::Path p;
    const auto start = clockwise ? 0.3f : -0.3f, end = clockwise ? 5.2f : -5.2f;
    p.addCentredArc (20, 20, 16, 16, 0, start, end, true);
    // Replaces the arc by its 5 unit wide outline. This has to happen before the arrow head is
    // added, or the head would be stroked as well.
    juce::PathStrokeType (5.0f).createStrokedPath (p, p);

    // The point on the arc's centre line at the end angle, measured clockwise from the top: 5.2
    // gives about (5.9, 12.5).
    const auto tip = juce::Point<float> (20.0f + 16.0f * std::sin (end), 20.0f - 16.0f * std::cos (end));
    const auto dir = clockwise ? 1.0f : -1.0f;
    p.addTriangle (tip.x - 7.0f, tip.y - 7.0f * dir, tip.x + 7.0f, tip.y + 7.0f * dir, tip.x + 6.0f * dir,
                   tip.y - 6.0f);
    return p;
}

juce::Path rebuild()
{
    return circularArrow (true);
}

juce::Path arrow (bool right)
{
    // A bent arrow pointing back (undo) or forward (redo).
    auto p = PathFactory::polyline ({ { 4, 16 }, { 18, 4 }, { 18, 11 } });
    p.quadraticTo (40, 11, 36, 36);
    p.quadraticTo (32, 20, 18, 21);
    p.lineTo (18, 28);
    p.closeSubPath();

    // Mirrors x to 40 - x, so the tip at (4, 16) moves to (36, 16). Scaling alone would leave the
    // arrow at negative x.
    if (right)
        p.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (40.0f, 0.0f));

    return p;
}

const struct
{
    const char* key;
    juce::Path (*create)();
} expansionPathFactoryIcons[] = {
    { "filebased", fileBased },
    { "new", plus },
    { "open", open },
    { "rebuild", rebuild },
    { "undo", [] { return arrow (false); } },
    { "redo", [] { return arrow (true); } },
};
} // namespace

juce::Path ExpansionPathFactory::createPath (const juce::String& name) const
{
    // Registration needs its own loop because the lookup below returns at its first match.
    for (const auto& icon : expansionPathFactoryIcons)
        registerId (icon.key);

    const auto key = getIconKey (name);

    for (const auto& icon : expansionPathFactoryIcons)
        if (key == icon.key)
            return icon.create();

    return {};
}

} // namespace vezu
