/*
 * Draws the icons of the node editor as vector paths, built on demand from small drawing functions
 * that work in a box of 100 by 100 units with y growing downwards. Two factories turn an id into a
 * path: both reduce it with getIconKey, then one walks the ordered nodeIcons table and the other
 * searches a map built on first use. The tables hold functions rather than finished paths, so a
 * lookup returns a fresh path the caller may change. The node factory can also add edge strips for
 * ids that begin with "fix" or contain "frame". An unknown id draws no shape.
 */
#include "ui/radedodade/NodeIcons.h"

#include "radedodade/routing/GlobalRoutingManager.h"
#include "runtime/gui/PathFactory.h"
#include "runtime/gui/SanitizedNames.h"

#include <map>

namespace radedodade
{

namespace
{

using Shape = juce::Path (*)();

juce::Path ring()
{
    juce::Path p;
    // Angles are radians clockwise from the top, so starting at 0.5 and stopping 0.5 short of a
    // full turn leaves a gap of one radian at the top. The bar added next stands in that gap; a
    // closed ring would merge with it.
    p.addPieSegment (10.0f, 10.0f, 80.0f, 80.0f, 0.5f, juce::MathConstants<float>::twoPi - 0.5f, 0.75f);
    p.addRectangle (45.0f, 0.0f, 10.0f, 50.0f);
    return p;
}

juce::Path cross()
{
    // The two bars are centred on the origin because the rotation below turns about the origin.
    // Only then are they moved to the middle of the box; moving them first would swing them out of
    // it.
    auto p = vezu::PathFactory::rectangles ({ { -5.0f, -50.0f, 10.0f, 100.0f }, { -50.0f, -5.0f, 100.0f, 10.0f } });
    p.applyTransform (
        juce::AffineTransform::rotation (juce::MathConstants<float>::pi * 0.25f).translated (50.0f, 50.0f));
    return p;
}

juce::Path plus()
{
    return vezu::PathFactory::rectangles ({ { 45.0f, 10.0f, 10.0f, 80.0f }, { 10.0f, 45.0f, 80.0f, 10.0f } });
}

juce::Path triangleDown()
{
    juce::Path p;
    p.addTriangle (10.0f, 25.0f, 90.0f, 25.0f, 50.0f, 80.0f);
    return p;
}

juce::Path arrowRight()
{
    juce::Path p;
    p.addRectangle (10.0f, 42.0f, 50.0f, 16.0f);
    p.addTriangle (55.0f, 20.0f, 95.0f, 50.0f, 55.0f, 80.0f);
    return p;
}

juce::Path bin()
{
    return vezu::PathFactory::rectangles (
        { { 20.0f, 15.0f, 60.0f, 10.0f }, { 40.0f, 5.0f, 20.0f, 10.0f }, { 25.0f, 30.0f, 50.0f, 65.0f } });
}

juce::Path knob()
{
    // The cable targets that drive a parameter show the same icon.
    return radedodade::routing::GlobalRoutingManager::CableTargetBase::getParameterIcon();
}

// Divides the box into equal steps, each with a bar of 60% of the step and a 20% margin on either
// side. Three bars give a step of 33.3, so they start at 6.7, 40 and 73.3 and are 20 thick.
// "vertical" is the direction of the bars themselves; they are then spread from left to right.
juce::Path bars (int numBars, bool vertical)
{
    juce::Path p;
    const auto step = 100.0f / (float) numBars;

    for (int i = 0; i < numBars; ++i)
    {
        const auto a = (float) i * step + step * 0.2f;
        if (vertical)
            p.addRectangle (a, 10.0f, step * 0.6f, 80.0f);
        else
            p.addRectangle (10.0f, a, 80.0f, step * 0.6f);
    }

    return p;
}

juce::Path chainLinks()
{
    juce::Path p;
    p.addRoundedRectangle (5.0f, 35.0f, 45.0f, 30.0f, 12.0f);
    p.addRoundedRectangle (50.0f, 35.0f, 45.0f, 30.0f, 12.0f);
    p.addRectangle (30.0f, 46.0f, 40.0f, 8.0f);
    return p;
}

// Dots are 20 wide and 30 apart, so three span 10 to 90. A fourth would start at 100, outside the
// box.
juce::Path dots (int n)
{
    juce::Path p;
    for (int i = 0; i < n; ++i)
        p.addEllipse (10.0f + (float) i * 30.0f, 40.0f, 20.0f, 20.0f);
    return p;
}

juce::Path oversample (int factor)
{
    auto p = bars (factor, true);
    // The bars end at y = 90, so this base line at 92 stays separate from them. The number of bars
    // equals the factor.
    p.addRectangle (0.0f, 92.0f, 100.0f, 8.0f);
    return p;
}

juce::Path frameMark()
{
    return vezu::PathFactory::rectangles ({ { 0.0f, 0.0f, 100.0f, 6.0f }, { 0.0f, 94.0f, 100.0f, 6.0f } });
}

juce::Path fixMark()
{
    return vezu::PathFactory::rectangles ({ { 0.0f, 0.0f, 6.0f, 100.0f }, { 94.0f, 0.0f, 6.0f, 100.0f } });
}

juce::Path square()
{
    juce::Path p;
    p.addRectangle (15.0f, 15.0f, 70.0f, 70.0f);
    return p;
}

// Puts a frame 10 units thick around a shape. With even-odd filling, a point between 10 and 90
// lies in both rectangles and is empty, and the inner shape adds a third layer that is filled
// again. Parts of the shape that reach into the frame band would cut holes in it, as they make a
// second layer there.
juce::Path outlined (juce::Path inner)
{
    auto p = vezu::PathFactory::rectangles ({ { 0.0f, 0.0f, 100.0f, 100.0f }, { 10.0f, 10.0f, 80.0f, 80.0f } });
    p.addPath (inner);
    p.setUsingNonZeroWinding (false);
    return p;
}

juce::Path star()
{
    juce::Path p;
    p.addStar ({ 50.0f, 50.0f }, 5, 20.0f, 48.0f);
    return p;
}

juce::Path circle()
{
    juce::Path p;
    p.addEllipse (20.0f, 20.0f, 60.0f, 60.0f);
    return p;
}

juce::Path diamond()
{
    juce::Path p;
    p.addQuadrilateral (50.0f, 5.0f, 95.0f, 50.0f, 50.0f, 95.0f, 5.0f, 50.0f);
    return p;
}

// Turns a path clockwise about the centre of the box, in whole turns: 0.25 moves the tip of
// arrowRight from (95, 50) to (50, 95), so it points down; 0.5 points it left and 0.75 up.
juce::Path rotated (juce::Path p, float turns)
{
    p.applyTransform (juce::AffineTransform::rotation (turns * juce::MathConstants<float>::twoPi, 50.0f, 50.0f));
    return p;
}

// One row of the node icon table. The shape is a plain function pointer, so a drawing that needs
// arguments, such as bars (3, true), has to be wrapped in a lambda without captures.
struct Icon
{
    const char* name;
    Shape shape;
    // Whether createPath hands the name to registerId while searching. A row with false can still
    // be drawn.
    bool listed;
};

// Compared (and listed) in this order; "on", "soft_bypass" and "branch" share one shape, as do
// "goto" and "drag".
const Icon nodeIcons[] = {
    { "on", ring, true },
    { "fold", triangleDown, true },
    { "close", cross, true },
    { "delete", bin, true },
    { "move",
      []
      {
          // The arms of the plus lie inside the diamond, so even-odd filling cuts them out of it.
          juce::Path p = diamond();
          p.addPath (plus());
          p.setUsingNonZeroWinding (false);
          return p;
      },
      true },
    { "soft_bypass", ring, true },
    { "goto", arrowRight, true },
    { "parameter", knob, true },
    { "split", [] { return bars (3, false); }, true },
    { "freeze", diamond, true },
    { "chain", chainLinks, true },
    { "branch", ring, true },
    { "multi", [] { return bars (3, true); }, true },
    { "modchain", [] { return outlined (bars (2, true)); }, true },
    { "midichain", [] { return dots (3); }, true },
    { "oversample2x", [] { return oversample (2); }, true },
    { "oversample4x", [] { return oversample (4); }, true },
    { "oversample8x", [] { return oversample (8); }, true },
    { "clipboard", [] { return outlined (bars (3, false)); }, false },
    { "newnode", plus, false },
    { "oldnode", square, false },
    { "clone",
      []
      {
          // The squares overlap from 30 to 85 on both axes; even-odd filling empties that part,
          // which keeps the two outlines distinct.
          juce::Path p = square();
          p.addRectangle (30.0f, 30.0f, 70.0f, 70.0f);
          p.setUsingNonZeroWinding (false);
          return p;
      },
      false },
    { "local", circle, false },
    { "drag", arrowRight, false },
    { "next", [] { return rotated (arrowRight(), 0.25f); }, true },
    { "workspace", star, true },
};

} // namespace

juce::Path NodeComponentFactory::createPath (const juce::String& id) const
{
    const auto name = getIconKey (id);
    juce::Path p;

    for (const auto& icon : nodeIcons)
    {
        // Registration comes before the comparison, so a matching listed name is included, and the
        // break below ends both jobs. A search for "fold" registers "on" and "fold"; a name that
        // matches nothing registers each listed row.
        if (icon.listed)
            registerId (icon.name);

        if (name == icon.name)
        {
            p = icon.shape();
            break;
        }
    }

    // The marks are tested on the raw id, case-sensitively, and not on the key used for the
    // lookup. They are added to whatever was found, so an id without a matching shape can still
    // give a path with only the strips. Left and right strips mean "fix", top and bottom ones
    // "frame", so both can appear together.
    if (id.startsWith ("fix"))
        p.addPath (fixMark());

    if (id.contains ("frame"))
        p.addPath (frameMark());

    return p;
}

// This list is written by hand and does not follow the listed flag: "clipboard" is here although
// its flag is false, while "freeze" is left out. A new row in nodeIcons appears here only if its
// id is added too.
juce::Array<vezu::PathFactory::Description> NodeComponentFactory::getDescriptionList() const
{
    juce::Array<Description> list;

    for (auto* id : { "on", "fold", "delete", "move", "goto", "parameter", "split", "chain", "multi", "modchain",
                      "midichain", "oversample2x", "oversample4x", "oversample8x", "newnode", "oldnode", "clipboard" })
        list.add ({ vezu::MarkdownLinkHelpers::getSanitizedFilename (id), id });

    return list;
}

namespace
{

// The ids that getDescriptionList reports, in this order. The map below also draws "lock" and
// "comment", which are not reported. An id added here needs an entry there, or its path will be
// empty.
const char* const toolbarIds[] = { "probe",    "colour",     "cable",     "fold",    "foldunselected",
                                   "deselect", "undo",       "eject",     "redo",    "rebuild",
                                   "goto",     "properties", "bypass",    "profile", "swap-orientation",
                                   "copy",     "delete",     "duplicate", "zoom",    "zoom-out",
                                   "zoom-fit", "zoom-sel",   "signal",    "error",   "export",
                                   "wrap",     "parameters", "surround",  "save",    "export",
                                   "debug" };

// The map is built once, on the first call, and shared by later calls through the reference. It is
// keyed by name, so unlike nodeIcons the order of its entries has no effect.
const std::map<juce::String, Shape>& toolbarShapes()
{
    static const std::map<juce::String, Shape> shapes = {
        { "probe",
          []
          {
              juce::Path p = circle();
              p.addRectangle (70.0f, 70.0f, 25.0f, 10.0f);
              return p;
          } },
        { "colour",
          []
          {
              juce::Path p;
              p.addPieSegment (5.0f, 5.0f, 90.0f, 90.0f, 0.0f, 4.0f, 0.0f);
              return p;
          } },
        { "cable",
          []
          {
              juce::Path p;
              p.addLineSegment ({ 10.0f, 80.0f, 90.0f, 20.0f }, 10.0f);
              return p;
          } },
        { "fold", triangleDown },
        { "foldunselected", [] { return outlined (triangleDown()); } },
        { "deselect", [] { return outlined (cross()); } },
        { "undo", [] { return juce::Path (rotated (arrowRight(), 0.5f)); } },
        { "eject",
          []
          {
              // Half a turn makes the triangle point up with its base at y = 75, which leaves 10
              // units above the bar at 85.
              juce::Path p = rotated (triangleDown(), 0.5f);
              p.addRectangle (10.0f, 85.0f, 80.0f, 10.0f);
              return p;
          } },
        { "redo", arrowRight },
        { "rebuild",
          []
          {
              juce::Path p;
              p.addPieSegment (10.0f, 10.0f, 80.0f, 80.0f, 0.0f, 5.0f, 0.7f);
              return p;
          } },
        { "goto", arrowRight },
        { "properties", [] { return bars (4, false); } },
        { "bypass", ring },
        { "profile",
          []
          {
              // Each top and height add up to 95, so the three rising bars share one base line.
              return vezu::PathFactory::rectangles (
                  { { 10.0f, 60.0f, 20.0f, 35.0f }, { 40.0f, 35.0f, 20.0f, 60.0f }, { 70.0f, 10.0f, 20.0f, 85.0f } });
          } },
        { "swap-orientation",
          []
          {
              juce::Path p = arrowRight();
              p.addPath (rotated (arrowRight(), 0.25f));
              return p;
          } },
        { "copy",
          []
          {
              auto p = vezu::PathFactory::rectangles ({ { 5.0f, 5.0f, 60.0f, 60.0f }, { 35.0f, 35.0f, 60.0f, 60.0f } });
              p.setUsingNonZeroWinding (false);
              return p;
          } },
        { "delete", bin },
        { "duplicate",
          []
          {
              // The arms of the plus run from 10 to 90 and the square from 15 to 85, so the arms
              // are holes inside the square and filled tips outside it.
              juce::Path p = square();
              p.addPath (plus());
              p.setUsingNonZeroWinding (false);
              return p;
          } },
        { "zoom",
          []
          {
              juce::Path p = circle();
              p.addPath (plus());
              p.setUsingNonZeroWinding (false);
              return p;
          } },
        { "zoom-out",
          []
          {
              juce::Path p = circle();
              p.addRectangle (10.0f, 45.0f, 80.0f, 10.0f);
              p.setUsingNonZeroWinding (false);
              return p;
          } },
        { "zoom-fit", [] { return outlined (square()); } },
        { "zoom-sel", [] { return outlined (circle()); } },
        { "signal",
          []
          {
              juce::Path p;
              // The sine is subtracted because y grows downwards, so positive values go up: i = 2
              // gives a top edge near 10.6. The top edges stay between 10 and 90, and the 8-unit
              // squares therefore stay in the box.
              for (int i = 0; i < 10; ++i)
                  p.addRectangle (i * 10.0f, 50.0f - 40.0f * std::sin (i * 0.7f), 8.0f, 8.0f);
              return p;
          } },
        { "error",
          []
          {
              juce::Path p;
              p.addTriangle (50.0f, 5.0f, 95.0f, 95.0f, 5.0f, 95.0f);
              p.addPath (
                  vezu::PathFactory::rectangles ({ { 45.0f, 35.0f, 10.0f, 35.0f }, { 45.0f, 78.0f, 10.0f, 10.0f } }));
              p.setUsingNonZeroWinding (false);
              return p;
          } },
        { "export",
          []
          {
              // Three quarters of a turn point the arrow up. Its tail then ends at y = 90 and
              // reaches into the bar that starts at 88, so the two join.
              juce::Path p = rotated (arrowRight(), 0.75f);
              p.addRectangle (10.0f, 88.0f, 80.0f, 10.0f);
              return p;
          } },
        { "wrap",
          []
          {
              auto p = vezu::PathFactory::rectangles ({ { 0.0f, 0.0f, 100.0f, 100.0f }, { 8.0f, 8.0f, 84.0f, 84.0f } });
              p.addPath (square());
              p.setUsingNonZeroWinding (false);
              return p;
          } },
        { "parameters",
          []
          {
              juce::Path p = knob();
              // Scaling works from the origin, so the first icon shrinks towards the top left; the
              // second gets the same scale and is then shifted by 50 both ways.
              p.applyTransform (juce::AffineTransform::scale (0.5f));
              p.addPath (knob(), juce::AffineTransform::scale (0.5f).translated (50.0f, 50.0f));
              return p;
          } },
        { "surround",
          []
          {
              return vezu::PathFactory::rectangles (
                  { { 0.0f, 30.0f, 20.0f, 40.0f }, { 80.0f, 30.0f, 20.0f, 40.0f }, { 30.0f, 30.0f, 40.0f, 40.0f } });
          } },
        { "save",
          []
          {
              auto p =
                  vezu::PathFactory::rectangles ({ { 10.0f, 10.0f, 80.0f, 80.0f }, { 25.0f, 10.0f, 50.0f, 30.0f } });
              p.setUsingNonZeroWinding (false);
              return p;
          } },
        { "debug",
          []
          {
              juce::Path p;
              p.addEllipse (25.0f, 20.0f, 50.0f, 70.0f);
              for (int i = 0; i < 3; ++i)
                  p.addRectangle (5.0f, 35.0f + i * 18.0f, 90.0f, 6.0f);
              return p;
          } },
        { "lock",
          []
          {
              juce::Path p;
              p.addRectangle (15.0f, 45.0f, 70.0f, 50.0f);
              // The negative start angle lies left of the top, so the arc runs over the top to the
              // right and forms slightly more than half a ring.
              p.addPieSegment (25.0f, 5.0f, 50.0f, 70.0f, -1.6f, 1.6f, 0.7f);
              return p;
          } },
        { "comment",
          []
          {
              juce::Path p;
              p.addRoundedRectangle (5.0f, 10.0f, 90.0f, 60.0f, 10.0f);
              p.addTriangle (20.0f, 70.0f, 40.0f, 70.0f, 20.0f, 95.0f);
              return p;
          } },
    };

    return shapes;
}

} // namespace

juce::Path DspNetworkPathFactory::createPath (const juce::String& id) const
{
    const auto& shapes = toolbarShapes();

    if (auto it = shapes.find (getIconKey (id)); it != shapes.end())
        return it->second();

    // An unknown key gives an empty path, which callers can detect with isEmpty().
    return {};
}

juce::Array<vezu::PathFactory::Description> DspNetworkPathFactory::getDescriptionList() const
{
    juce::Array<Description> list;

    for (auto* id : toolbarIds)
        list.add ({ id, id });

    return list;
}

} // namespace radedodade
