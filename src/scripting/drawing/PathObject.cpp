/*
 * Lets a script build, reshape, measure and serialise the one juce::Path its object holds. Methods
 * are registered in two batches, and each is a lambda that fetches the path through the helper
 * struct, converts the script values and calls JUCE. Building calls add to the path in the order
 * they arrive, so the current point and the bounds depend on what came before. Queries leave the
 * path as it is, and stroking returns a new object instead of changing this one.
 */
#include "scripting/drawing/PathObject.h"

#include "runtime/gui/PathHelpers.h"

#include "scripting/api/core/ApiHelpers.h"
#include "scripting/api/core/VarConversions.h"
#include "scripting/processor/JavascriptProcessor.h"

#include <cmath>

namespace vezu::ScriptingObjects
{

struct PathMethods
{
    // The cast is unchecked, which holds because these methods are registered only by PathObject
    // itself.
    static juce::Path& p (ApiClass* o) { return static_cast<PathObject*> (o)->path; }

    // Infinite and NaN become 0: they would make the path's bounds non-finite, and the
    // rasteriser turns those into integers (undefined behaviour, huge edge tables).
    static float f (const juce::var& v)
    {
        // The test comes after the narrowing to float, so that 1e300, finite as a double but too
        // large for a float, is caught as well.
        const auto x = (float) (double) v;
        return std::isfinite (x) ? x : 0.0f;
    }

    /** Zero, subnormal, infinite and NaN values become 0. */
    static float cleaned (const juce::var& v)
    {
        // Differs from f only for subnormal values: 1e-40 becomes 0 here, while f keeps it.
        const auto x = (float) (double) v;
        return std::isnormal (x) ? x : 0.0f;
    }

    /** Elements 0 and 1 of an array of any length; a missing element reads as 0. */
    static juce::Point<float> pointArray (const juce::var& v)
    {
        // getArray gives null for a value that is no array, so a plain number reads as (0, 0). [5]
        // reads as (5, 0), and [5, 6, 7] as (5, 6).
        auto* a = v.getArray();
        auto at = [a] (int i) { return a != nullptr && i < a->size() ? f (a->getReference (i)) : 0.0f; };
        return { at (0), at (1) };
    }

    static juce::var none() { return juce::var::undefined(); }
};

PathObject::PathObject (JavascriptProcessor* proc) : ConstScriptingObject (proc, 0)
{
    using M = PathMethods;
    using VarConversions::toPointFloat;

    // In the order the debugger and the completion list show them; addMoreMethods goes on.
    addFunction1 ("loadFromData",
                  [] (ApiClass* o, const juce::var& data)
                  {
                      ApiHelpers::loadPathFromData (M::p (o), data);
                      return M::none();
                  });
    addFunction0 ("closeSubPath",
                  [] (ApiClass* o)
                  {
                      M::p (o).closeSubPath();
                      return M::none();
                  });
    addFunction0 ("clear",
                  [] (ApiClass* o)
                  {
                      M::p (o).clear();
                      return M::none();
                  });
    addFunction2 ("startNewSubPath",
                  [] (ApiClass* o, const juce::var& x, const juce::var& y)
                  {
                      M::p (o).startNewSubPath (M::cleaned (x), M::cleaned (y));
                      return M::none();
                  });
    addFunction2 ("lineTo",
                  [] (ApiClass* o, const juce::var& x, const juce::var& y)
                  {
                      M::p (o).lineTo (M::cleaned (x), M::cleaned (y));
                      return M::none();
                  });
    addFunction4 ("quadraticTo",
                  [] (ApiClass* o, const juce::var& cx, const juce::var& cy, const juce::var& x, const juce::var& y)
                  {
                      M::p (o).quadraticTo (M::f (cx), M::f (cy), M::f (x), M::f (y));
                      return M::none();
                  });
    addFunction4 ("cubicTo",
                  [] (ApiClass* o, const juce::var& cp1, const juce::var& cp2, const juce::var& x, const juce::var& y)
                  {
                      // The control points are arrays but the end point is two plain numbers, as
                      // in cubicTo([10, 0], [20, 0], 30, 0).
                      M::p (o).cubicTo (M::pointArray (cp1), M::pointArray (cp2), { M::f (x), M::f (y) });
                      return M::none();
                  });
    addFunction4 ("addQuadrilateral",
                  [] (ApiClass* o, const juce::var& a, const juce::var& b, const juce::var& c, const juce::var& d)
                  {
                      // The corners are joined in the order given, so they must run around the
                      // shape; a crossed order gives a bow-tie.
                      const auto p1 = M::pointArray (a), p2 = M::pointArray (b), p3 = M::pointArray (c),
                                 p4 = M::pointArray (d);
                      M::p (o).addQuadrilateral (p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, p4.x, p4.y);
                      return M::none();
                  });
    addFunction3 ("addArc",
                  [] (ApiClass* o, const juce::var& a, const juce::var& from, const juce::var& to)
                  {
                      // The area is the box around the full ellipse, so it is halved into radii:
                      // 100 by 60 at the origin gives the centre (50, 30) and radii 50 and 30.
                      // Angles are in radians, clockwise from the top. The final true starts a new
                      // sub-path, without which a line would join the arc to the previous point.
                      const auto r = VarConversions::toRectangleFloat (a);
                      M::p (o).addCentredArc (r.getCentreX(), r.getCentreY(), r.getWidth() * 0.5f, r.getHeight() * 0.5f,
                                              0.0f, M::cleaned (from), M::cleaned (to), true);
                      return M::none();
                  });
    addFunction1 ("addEllipse",
                  [] (ApiClass* o, const juce::var& a)
                  {
                      M::p (o).addEllipse (VarConversions::toRectangleFloat (a));
                      return M::none();
                  });
    addFunction1 ("addRectangle",
                  [] (ApiClass* o, const juce::var& a)
                  {
                      M::p (o).addRectangle (VarConversions::toRectangleFloat (a));
                      return M::none();
                  });
    addFunction2 ("addRoundedRectangle",
                  [] (ApiClass* o, const juce::var& a, const juce::var& corner)
                  {
                      M::p (o).addRoundedRectangle (VarConversions::toRectangleFloat (a), M::f (corner));
                      return M::none();
                  });
    addFunction3 ("addRoundedRectangleCustomisable",
                  [] (ApiClass* o, const juce::var& a, const juce::var& sizes, const juce::var& curves)
                  {
                      const auto r = VarConversions::toRectangleFloat (a);
                      // Horizontal and vertical corner size; [10] alone gives a vertical size of
                      // 0.
                      const auto cs = M::pointArray (sizes);

                      // A short flag array leaves the missing corners square.
                      bool flags[4] = { false, false, false, false };

                      // The order is top left, top right, bottom left, bottom right, so [true,
                      // true] rounds the two upper corners. Elements after the fourth are ignored,
                      // and a value that is no array leaves all four square.
                      if (auto* list = curves.getArray())
                          for (int i = 0; i < juce::jmin (4, list->size()); ++i)
                              flags[i] = (bool) list->getReference (i);

                      M::p (o).addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), cs.x, cs.y,
                                                    flags[0], flags[1], flags[2], flags[3]);
                      return M::none();
                  });
    addFunction3 ("addTriangle",
                  [] (ApiClass* o, const juce::var& a, const juce::var& b, const juce::var& c)
                  {
                      M::p (o).addTriangle (M::pointArray (a), M::pointArray (b), M::pointArray (c));
                      return M::none();
                  });
    addFunction4 ("addPolygon",
                  [] (ApiClass* o, const juce::var& centre, const juce::var& sides, const juce::var& radius,
                      const juce::var& startAngle)
                  {
                      const auto n = (int) sides;

                      // Also keeps the division below away from zero, since a value that is no
                      // number converts to 0. Two sides are let through and give a line there and
                      // back.
                      if (n < 2)
                          return M::none();

                      const auto c = toPointFloat (centre);
                      const auto r = M::f (radius);
                      const auto step = 6.2831855f / (float) n;
                      auto& path = M::p (o);

                      for (int i = 0; i < n; ++i)
                      {
                          // Angle 0 points up and grows clockwise, because y runs downwards and
                          // the cosine is subtracted. Four sides with radius 10 around (50, 50)
                          // and start angle 0 give (50, 40), (60, 50), (50, 60) and (40, 50).
                          const auto angle = M::f (startAngle) + (float) i * step;
                          const juce::Point<float> v (c.x + r * std::sin (angle), c.y - r * std::cos (angle));

                          if (i == 0)
                              path.startNewSubPath (v);
                          else
                              path.lineTo (v);
                      }

                      // Adds the last side, from the final corner back to the first; the loop
                      // draws only n - 1 of them.
                      path.closeSubPath();
                      return M::none();
                  });
    // Has to stay last, since the order of registration is the order in which the methods are
    // listed.
    addMoreMethods();
}

void PathObject::addMoreMethods()
{
    using M = PathMethods;
    using VarConversions::toPointFloat;

    addFunction5 ("addArrow",
                  [] (ApiClass* o, const juce::var& start, const juce::var& end, const juce::var& thickness,
                      const juce::var& headWidth, const juce::var& headLength)
                  {
                      // The braces make a line from start to end, and the head sits at its end.
                      M::p (o).addArrow ({ toPointFloat (start), toPointFloat (end) }, M::f (thickness),
                                         M::f (headWidth), M::f (headLength));
                      return M::none();
                  });
    addFunction5 ("addStar",
                  [] (ApiClass* o, const juce::var& centre, const juce::var& points, const juce::var& inner,
                      const juce::var& outer, const juce::var& startAngle)
                  {
                      // juce::Path asserts on fewer than two points.
                      if ((int) points > 1)
                          M::p (o).addStar (toPointFloat (centre), (int) points, M::f (inner), M::f (outer),
                                            M::f (startAngle));

                      return M::none();
                  });
    addFunction5 ("scaleToFit",
                  [] (ApiClass* o, const juce::var& x, const juce::var& y, const juce::var& w, const juce::var& h,
                      const juce::var& keep)
                  {
                      auto& path = M::p (o);
                      // Changes the stored coordinates, so later calls add to the path in the
                      // fitted space. With keep set, a 100 by 50 path fitted into 200 by 200 is
                      // scaled by 2 to 200 by 100 and centred, leaving 50 above and below; without
                      // it, the path is stretched to fill the area.
                      path.applyTransform (path.getTransformToScaleToFit (M::f (x), M::f (y), M::f (w), M::f (h),
                                                                          (bool) keep, juce::Justification::centred));
                      return M::none();
                  });
    addFunction1 ("roundCorners",
                  [] (ApiClass* o, const juce::var& radius)
                  {
                      // The rounded copy replaces the path, so the sharp corners are lost and a
                      // second call works on the already rounded outline.
                      M::p (o) = M::p (o).createPathWithRoundedCorners (M::f (radius));
                      return M::none();
                  });
    addFunction1 ("getPointOnPath",
                  [] (ApiClass* o, const juce::var& distance)
                  {
                      // A distance beyond the end gives the last point. The tolerance of 0.6
                      // flattens curves more finely than the 1.0 used by getLength, so distances
                      // along a curve can differ slightly from the length reported there.
                      const auto pt = M::p (o).getPointAlongPath (M::f (distance), {}, 0.6f);
                      return juce::var (juce::Array<juce::var>{ pt.x, pt.y });
                  });
    addFunction3 ("getIntersection",
                  [] (ApiClass* o, const juce::var& start, const juce::var& end, const juce::var& keepOutside)
                  {
                      const auto s0 = toPointFloat (start), e = toPointFloat (end);
                      // The start is lifted by 0.001, so a line from (0, 10) to (100, 10) begins
                      // at y = 9.999 and is not exactly horizontal, and equal start and end points
                      // still make a line with some length.
                      const juce::Line<float> line (s0.x, s0.y - 0.001f, e.x, e.y);
                      const auto& path = M::p (o);
                      bool crosses = false;

                      // Crossing is tested separately because getClippedLine returns a line, not
                      // whether anything was hit. Curves are flattened into segments, and the
                      // search stops at the first one that crosses.
                      for (juce::PathFlatteningIterator it (path, {}, 1.0f); !crosses && it.next();)
                          crosses = line.intersects ({ it.x1, it.y1, it.x2, it.y2 });

                      if (!crosses)
                          return juce::var (false);

                      const auto clipped = path.getClippedLine (line, (bool) keepOutside);
                      // For a line that starts inside the shape and ends outside, both choices
                      // give the crossing point: the outer part starts there and the inner part
                      // ends there.
                      const auto pt = (bool) keepOutside ? clipped.getStart() : clipped.getEnd();
                      return juce::var (juce::Array<juce::var>{ pt.x, pt.y });
                  });
    addFunction1 ("contains", [] (ApiClass* o, const juce::var& point)
                  { return juce::var (M::p (o).contains (VarConversions::toPointFloat (point))); });
    addFunction1 ("getBounds",
                  [] (ApiClass* o, const juce::var& scale)
                  {
                      // Only the returned bounds are scaled, not the path: bounds of 10, 20, 30,
                      // 40 at scale 2 come back as 20, 40, 60, 80.
                      const auto b = M::p (o).getBoundsTransformed (juce::AffineTransform::scale (M::f (scale)));
                      return VarConversions::rectangleToVar (b);
                  });
    addFunction1 ("setBounds",
                  [] (ApiClass* o, const juce::var& a)
                  {
                      const auto r = VarConversions::toRectangleFloat (a);
                      // Two sub-paths with nothing in them draw nothing but count towards the
                      // bounds. A path lying between 10 and 20 reports 0 to 100 after an area of
                      // 0, 0, 100, 100. This can only widen the bounds, never shrink them, and it
                      // moves the current point, so a lineTo that follows starts from the bottom
                      // right corner.
                      M::p (o).startNewSubPath (r.getTopLeft());
                      M::p (o).startNewSubPath (r.getBottomRight());
                      return M::none();
                  });
    // Only drawn segments count, so the empty sub-paths setBounds adds leave the length unchanged.
    addFunction0 ("getLength", [] (ApiClass* o) { return juce::var (M::p (o).getLength ({}, 1.0f)); });
    addFunction2 ("createStrokedPath",
                  [] (ApiClass* o, const juce::var& strokeData, const juce::var& dotData)
                  {
                      const auto& source = M::p (o);
                      auto* obj = dynamic_cast<PathObject*> (o);
                      // The new object has no owner until the var at the end takes the first
                      // reference, so a return added in between would leak it.
                      auto* result = new PathObject (obj->getScriptProcessor());

                      const auto stroke = ApiHelpers::createPathStrokeType (strokeData);

                      if (auto* dots = dotData.getArray(); dots != nullptr && !dots->isEmpty())
                      {
                          juce::Array<float> lengths;

                          // A dash of no length would never move along the path: plain stroke then.
                          for (const auto& d : *dots)
                              if (M::f (d) > 0.0f)
                                  lengths.add (M::f (d));

                          // One unusable entry drops the whole pattern: [4, 0] keeps one length
                          // out of two and gives a plain stroke, while [4, 2] gives dashes of 4
                          // with gaps of 2.
                          if (lengths.size() != dots->size())
                              stroke.createStrokedPath (result->path, source);
                          else
                              stroke.createDashedStroke (result->path, source, lengths.getRawDataPointer(),
                                                         lengths.size());
                      }
                      else
                          stroke.createStrokedPath (result->path, source);

                      // Makes the result's bounds cover at least those of the source, even where a
                      // dashed stroke stops short of them. It has to follow the stroking, which
                      // replaces whatever the destination path held.
                      const auto b = source.getBounds();
                      result->path.startNewSubPath (b.getTopLeft());
                      result->path.startNewSubPath (b.getBottomRight());
                      return juce::var (result);
                  });
    addFunction0 ("toString", [] (ApiClass* o) { return juce::var (M::p (o).toString()); });
    addFunction0 ("toBase64",
                  [] (ApiClass* o)
                  {
                      // Writes the path's binary form, then encodes it in JUCE's own base-64 with
                      // the byte count in front; a standard decoder does not read that as it
                      // stands. fromString takes the text of toString, not this.
                      juce::MemoryOutputStream out;
                      M::p (o).writePathToStream (out);
                      return juce::var (out.getMemoryBlock().toBase64Encoding());
                  });
    addFunction1 ("fromString",
                  [] (ApiClass* o, const juce::var& text)
                  {
                      // Replaces the whole path; what was built before is dropped, not added to.
                      M::p (o).restoreFromString (text.toString());
                      return M::none();
                  });
    addFunction1 ("getYAt",
                  [] (ApiClass* o, const juce::var& xValue) -> juce::var
                  {
                      // Void only when no segment spans x: an outline that really is at y = -1
                      // there must still answer -1, so the -1 of the plain lookup is not used.
                      if (const auto y = PathHelpers::findYAtX (M::p (o), (float) (double) xValue))
                          return *y;

                      return {};
                  });
}

PathObject::~PathObject()
{
    // Weak references become null first, while the path still exists.
    masterReference.clear();
}

const PathObject* PathObject::fromVar (const juce::var& value)
{
    // Null when the value holds no object or another kind. The pointer adds no reference, so it is
    // good only while something else keeps the object alive.
    return dynamic_cast<const PathObject*> (value.getObject());
}

} // namespace vezu::ScriptingObjects
