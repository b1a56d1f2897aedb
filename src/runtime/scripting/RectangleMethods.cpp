// The 35 script methods of rectangle objects. Results that are rectangles are clones of the
// object the method was called on; only the removals and the three setters change it.

#include "runtime/scripting/RectangleDynamicObject.h"

#include <cmath>

namespace vezu
{

namespace
{
using Args = juce::var::NativeFunctionArgs;
using Self = RectangleDynamicObject;

// Plain working copy of a rectangle's numbers. Nothing is clamped, so a negative width or height
// is kept and right() then lies left of x.
struct Box
{
    double x = 0.0, y = 0.0, w = 0.0, h = 0.0;

    double right() const noexcept { return x + w; }
    double bottom() const noexcept { return y + h; }
    // The negated comparisons make a NaN size count as empty too, which w <= 0.0 would not.
    bool isEmpty() const noexcept { return !(w > 0.0) || !(h > 0.0); }
};

Box boxOf (const Self& r)
{
    const auto a = r.getRectangle();
    return { a.getX(), a.getY(), a.getWidth(), a.getHeight() };
}

void rectangleMethodsStore (Self& r, const Box& b)
{
    r.setRectangle ({ b.x, b.y, b.w, b.h });
}

double max0 (double v)
{
    return juce::jmax (v, 0.0);
}

double number (const Args& a, int i)
{
    // A missing argument reads as 0, so methods that don't check the argument count still get a
    // defined number.
    return i < a.numArguments ? (double) a.arguments[i] : 0.0;
}

/** Four numbers, one rectangle object or one array of four numbers. */
bool readRectangleArgument (const Args& a, Box& b)
{
    // Exactly four arguments or exactly one are accepted. On false, b is left as it was and the
    // caller picks its own fallback.
    if (a.numArguments == 4)
    {
        b = { number (a, 0), number (a, 1), number (a, 2), number (a, 3) };
        return true;
    }

    if (a.numArguments != 1)
        return false;

    // The cast gives null for a value that holds no object or another kind of object, and the
    // array form is then tried.
    if (auto* other = dynamic_cast<Self*> (a.arguments[0].getDynamicObject()))
    {
        b = boxOf (*other);
        return true;
    }

    if (auto* array = a.arguments[0].getArray(); array != nullptr && array->size() == 4)
    {
        b = { (double) (*array)[0], (double) (*array)[1], (double) (*array)[2], (double) (*array)[3] };
        return true;
    }

    return false;
}

juce::var createResult (Self& self, const Box& b)
{
    // Cloning through the virtual method gives the result the same script type as self. The cast
    // relies on that clone being a rectangle object, as ScriptRectangle's is. The local pointer
    // keeps the copy alive until the returned value holds its own reference.
    auto copy = self.clone();
    rectangleMethodsStore (*static_cast<Self*> (copy.get()), b);
    return juce::var (copy.get());
}

juce::var copyOf (Self& self)
{
    return juce::var (self.clone().get());
}

// The result is the very same object, not a copy, so a script that changes it changes the
// original. Several methods fall back to it when they can't read their arguments; reduced,
// expanded and withAspectRatioLike return a copy instead.
juce::var thisObject (Self& self)
{
    return juce::var (&self);
}

// The two forms of reduced and expanded: one amount for both axes, or one per axis.
bool readAmounts (const Args& a, double& dx, double& dy)
{
    if (a.numArguments == 1)
    {
        dx = dy = number (a, 0);
        return true;
    }

    if (a.numArguments == 2)
    {
        dx = number (a, 0);
        dy = number (a, 1);
        return true;
    }

    return false;
}

juce::var removeFromTop (Self& self, const Args& a)
{
    auto b = boxOf (self);
    // The amount is capped at the height. From {0, 0, 100, 50}, removing 20 returns {0, 0, 100,
    // 20} and leaves {0, 20, 100, 30}; removing 80 returns the whole area and leaves a height of 0
    // at y = 50.
    const auto n = juce::jmin (number (a, 0), b.h);
    const Box removed{ b.x, b.y, b.w, n };
    rectangleMethodsStore (self, { b.x, b.y + n, b.w, b.h - n });
    return createResult (self, removed);
}

juce::var removeFromLeft (Self& self, const Args& a)
{
    auto b = boxOf (self);
    const auto n = juce::jmin (number (a, 0), b.w);
    const Box removed{ b.x, b.y, n, b.h };
    rectangleMethodsStore (self, { b.x + n, b.y, b.w - n, b.h });
    return createResult (self, removed);
}

juce::var removeFromRight (Self& self, const Args& a)
{
    auto b = boxOf (self);
    const auto n = juce::jmin (number (a, 0), b.w);
    // The strip is cut from the far edge, so the object keeps its x: {0, 0, 100, 50} less 30
    // returns {70, 0, 30, 50} and leaves {0, 0, 70, 50}.
    const Box removed{ b.x + b.w - n, b.y, n, b.h };
    rectangleMethodsStore (self, { b.x, b.y, b.w - n, b.h });
    return createResult (self, removed);
}

juce::var removeFromBottom (Self& self, const Args& a)
{
    auto b = boxOf (self);
    const auto n = juce::jmin (number (a, 0), b.h);
    const Box removed{ b.x, b.y + b.h - n, b.w, n };
    rectangleMethodsStore (self, { b.x, b.y, b.w, b.h - n });
    return createResult (self, removed);
}

juce::var scaled (Self& self, const Args& a)
{
    if (a.numArguments != 1 && a.numArguments != 2)
        return thisObject (self);

    // The factors become floats because the affine transform works in them. With one argument, it
    // serves for both axes.
    const auto fx = (float) number (a, 0);
    const auto fy = a.numArguments == 2 ? (float) number (a, 1) : fx;
    const auto b = boxOf (self);
    // Scaling is about the origin, so the position moves as well: {10, 20, 30, 40} by 2 gives {20,
    // 40, 60, 80}. The result is the box around the transformed corners, so a negative factor
    // mirrors the position and the size stays positive.
    const auto t = juce::Rectangle<double> (b.x, b.y, b.w, b.h).transformedBy (juce::AffineTransform::scale (fx, fy));
    return createResult (self, { t.getX(), t.getY(), t.getWidth(), t.getHeight() });
}

juce::var constrainedWithin (Self& self, const Args& a)
{
    Box area;

    if (!readRectangleArgument (a, area))
        return thisObject (self);

    const auto b = boxOf (self);
    // The near edge wins first, then the far one. In an area {0, 0, 100, 100}, {90, -5, 20, 10}
    // becomes {80, 0, 20, 10}. A rectangle wider than the area has no room to move, so max0 pins
    // it to the area's left edge and its width is cut to the area's.
    auto nx = b.x < area.x ? area.x : juce::jmin (b.x, area.x + max0 (area.w - b.w));
    auto ny = b.y < area.y ? area.y : juce::jmin (b.y, area.y + max0 (area.h - b.h));
    return createResult (self, { nx, ny, juce::jmin (area.w, b.w), juce::jmin (area.h, b.h) });
}

juce::var contains (Self& self, const Args& a)
{
    const auto b = boxOf (self);
    Box r;

    // Rectangles are compared with closed edges, so a rectangle contains itself. This must be
    // tried before the point forms, since one array argument can mean either: four items are a
    // rectangle, two are a point.
    if (readRectangleArgument (a, r))
        return b.x <= r.x && b.y <= r.y && b.right() >= r.right() && b.bottom() >= r.bottom();

    double px = 0.0, py = 0.0;

    if (a.numArguments == 1)
    {
        auto* point = a.arguments[0].getArray();

        if (point == nullptr || point->size() != 2)
            return false;

        px = (double) (*point)[0];
        py = (double) (*point)[1];
    }
    else if (a.numArguments >= 2)
    {
        px = number (a, 0);
        py = number (a, 1);
    }
    else
    {
        return false;
    }

    // For points the right and bottom edges are outside: {0, 0, 10, 10} contains (0, 0) but not
    // (10, 10).
    return px >= b.x && py >= b.y && px < b.right() && py < b.bottom();
}

juce::var intersects (Self& self, const Args& a)
{
    Box r;

    if (!readRectangleArgument (a, r))
        return false;

    const auto b = boxOf (self);
    // The comparisons are strict, so rectangles that only share an edge don't intersect: {0, 0,
    // 10, 10} and {10, 0, 5, 5} give false. An empty rectangle intersects nothing, even when it
    // lies inside the other.
    return b.right() > r.x && b.bottom() > r.y && b.x < r.right() && b.y < r.bottom() && b.w > 0.0 && b.h > 0.0 &&
           r.w > 0.0 && r.h > 0.0;
}

juce::var getUnion (Self& self, const Args& a)
{
    Box r;

    if (!readRectangleArgument (a, r))
        return thisObject (self);

    const auto b = boxOf (self);

    // An empty side is left out, or its position alone would stretch the union. When both are
    // empty, the result is a copy of this object.
    if (r.isEmpty())
        return createResult (self, b);

    if (b.isEmpty())
        return createResult (self, r);

    const auto left = juce::jmin (b.x, r.x);
    const auto top = juce::jmin (b.y, r.y);
    // The far edges are found first and turned back into sizes: {0, 0, 10, 10} with {20, 5, 10,
    // 10} gives {0, 0, 30, 15}.
    return createResult (
        self, { left, top, juce::jmax (b.right(), r.right()) - left, juce::jmax (b.bottom(), r.bottom()) - top });
}

juce::var getIntersection (Self& self, const Args& a)
{
    Box r;

    if (!readRectangleArgument (a, r))
        return thisObject (self);

    // Disjoint rectangles keep the argument's position with a width or height of 0 or less.
    const auto b = boxOf (self);
    auto out = r;
    const auto nx = juce::jmax (b.x, r.x);
    out.w = juce::jmin (b.right(), r.right()) - nx;

    // The height is worked out only after the widths overlap, and the position moves only when
    // both do. For {0, 0, 10, 10}, the argument {20, 0, 5, 5} gives {20, 0, -10, 5}, and {5, 20,
    // 10, 10} gives {5, 20, 5, -10}.
    if (out.w > 0.0)
    {
        const auto ny = juce::jmax (b.y, r.y);
        out.h = juce::jmin (b.bottom(), r.bottom()) - ny;

        if (out.h > 0.0)
        {
            out.x = nx;
            out.y = ny;
        }
    }

    return createResult (self, out);
}

juce::var reduced (Self& self, const Args& a)
{
    const auto b = boxOf (self);
    double dx = 0.0, dy = 0.0;

    if (!readAmounts (a, dx, dy))
        return copyOf (self);

    // Each side moves in by the amount, so a size loses twice that: {0, 0, 100, 50} by 10 gives
    // {10, 10, 80, 30}. By 30 the height stops at 0, but y still moves the full 30.
    return createResult (self, { b.x + dx, b.y + dy, max0 (b.w - 2.0 * dx), max0 (b.h - 2.0 * dy) });
}

juce::var expanded (Self& self, const Args& a)
{
    const auto b = boxOf (self);
    double dx = 0.0, dy = 0.0;

    if (!readAmounts (a, dx, dy))
        return copyOf (self);

    // Negative amounts shrink the rectangle, and max0 then stops the size at 0.
    return createResult (self, { b.x - dx, b.y - dy, max0 (b.w + 2.0 * dx), max0 (b.h + 2.0 * dy) });
}

juce::var withAspectRatioLike (Self& self, const Args& a)
{
    Box r;

    if (!readRectangleArgument (a, r))
        return copyOf (self);

    const auto b = boxOf (self);
    // Only the argument's proportions matter, not its position. A ratio above 1 means taller than
    // wide: the height stays and the width follows, so {0, 0, 100, 50} with {0, 0, 10, 20} has
    // ratio 2 and gives {37.5, 0, 25, 50}. Otherwise the width stays and the height follows.
    const auto ratio = r.h / r.w;
    Box out = b;

    if (ratio > 1.0)
    {
        out.w = b.h / ratio;
        out.x = b.x + std::abs (b.h / ratio - b.w) * 0.5;
    }
    else
    {
        out.h = ratio * b.w;
        out.y = b.y + std::abs (ratio * b.w - b.h) * 0.5;
    }

    // Only the position is rounded to float precision; the size keeps its full double value.
    out.x = (double) (float) out.x;
    out.y = (double) (float) out.y;
    return createResult (self, out);
}

juce::var setSize (Self& self, const Args& a)
{
    auto b = boxOf (self);
    // Sizes are stored as given, without the lower limit of 0 that withSize applies. A missing
    // second argument sets the height to 0.
    rectangleMethodsStore (self, { b.x, b.y, number (a, 0), number (a, 1) });
    return juce::var::undefined();
}

juce::var toArray (Self& self, const Args&)
{
    const auto b = boxOf (self);
    return juce::Array<juce::var>{ b.x, b.y, b.w, b.h };
}

} // namespace

// Runs under the table lock from acquireMethodTable. Entries are plain function pointers, so the
// lambdas can't capture; whatever a method needs must come from self or the arguments.
void RectangleDynamicObject::fillMethodTable (RectangleMethodTable& t)
{
    // Every method that makes a rectangle from this one and a few numbers, as a function of both.
#define VEZU_RECTANGLE_FROM(name, expression)                                                                          \
    t.set (name,                                                                                                       \
           [] (Self& self, const Args& a) -> juce::var                                                                 \
           {                                                                                                           \
               const auto b = boxOf (self);                                                                            \
               const auto n0 = number (a, 0);                                                                          \
               const auto n1 = number (a, 1);                                                                          \
               juce::ignoreUnused (n0, n1);                                                                            \
               return createResult (self, expression);                                                                 \
           })

    t.set ("removeFromTop", removeFromTop);
    t.set ("removeFromLeft", removeFromLeft);
    t.set ("removeFromRight", removeFromRight);
    t.set ("removeFromBottom", removeFromBottom);
    VEZU_RECTANGLE_FROM ("withX", (Box{ n0, b.y, b.w, b.h }));
    VEZU_RECTANGLE_FROM ("withY", (Box{ b.x, n0, b.w, b.h }));
    // Moves the left edge while the right one stays, where withX shifts the whole rectangle. With
    // x 10 and width 30, withLeft(20) gives x 20 and width 20; a value past the right edge gives
    // width 0 there.
    VEZU_RECTANGLE_FROM ("withLeft", (Box{ n0, b.y, max0 (b.right() - n0), b.h }));
    // The left edge stays unless the new right edge lies before it: with x 10, withRight(5) gives
    // x 5 and width 0.
    VEZU_RECTANGLE_FROM ("withRight", (Box{ juce::jmin (b.x, n0), b.y, max0 (n0 - b.x), b.h }));
    VEZU_RECTANGLE_FROM ("withBottom", (Box{ b.x, juce::jmin (b.y, n0), b.w, max0 (n0 - b.y) }));
    // Keeps the height and shifts the rectangle, unlike withBottom, which resizes it: with height
    // 30, withBottomY(100) gives y 70.
    VEZU_RECTANGLE_FROM ("withBottomY", (Box{ b.x, n0 - b.h, b.w, b.h }));
    VEZU_RECTANGLE_FROM ("withWidth", (Box{ b.x, b.y, max0 (n0), b.h }));
    VEZU_RECTANGLE_FROM ("withHeight", (Box{ b.x, b.y, b.w, max0 (n0) }));
    VEZU_RECTANGLE_FROM ("withCentre", (Box{ n0 - b.w / 2.0, n1 - b.h / 2.0, b.w, b.h }));
    VEZU_RECTANGLE_FROM ("withSize", (Box{ b.x, b.y, max0 (n0), max0 (n1) }));
    // Half the difference in size goes to each side: {0, 0, 100, 50} with 40 and 20 gives {30, 15,
    // 40, 20}.
    VEZU_RECTANGLE_FROM ("withSizeKeepingCentre", (Box{ b.x + (b.w - n0) / 2.0, b.y + (b.h - n1) / 2.0, n0, n1 }));
    VEZU_RECTANGLE_FROM ("translated", (Box{ b.x + n0, b.y + n1, b.w, b.h }));
    VEZU_RECTANGLE_FROM ("withTrimmedBottom", (Box{ b.x, b.y, b.w, max0 (b.h - n0) }));
    // The width is measured from the new left edge to the old right one: x 10 and width 30 trimmed
    // by 5 give x 15 and width 25. Trimming by 50 gives width 0 at x 60.
    VEZU_RECTANGLE_FROM ("withTrimmedLeft", (Box{ b.x + n0, b.y, max0 (b.right() - (b.x + n0)), b.h }));
    VEZU_RECTANGLE_FROM ("withTrimmedRight", (Box{ b.x, b.y, max0 (b.w - n0), b.h }));
    VEZU_RECTANGLE_FROM ("withTrimmedTop", (Box{ b.x, b.y + n0, b.w, max0 (b.bottom() - (b.y + n0)) }));
#undef VEZU_RECTANGLE_FROM

    t.set ("scaled", scaled);
    t.set ("setPosition",
           [] (Self& self, const Args& a) -> juce::var
           {
               const auto b = boxOf (self);
               rectangleMethodsStore (self, { number (a, 0), number (a, 1), b.w, b.h });
               return juce::var::undefined();
           });
    t.set ("setSize", setSize);
    t.set ("setCentre",
           [] (Self& self, const Args& a) -> juce::var
           {
               const auto b = boxOf (self);
               // The size stays and the position is worked back from the centre: a 40 by 20
               // rectangle centred on (100, 50) gets the position (80, 40).
               rectangleMethodsStore (self, { number (a, 0) - 0.5 * b.w, number (a, 1) - 0.5 * b.h, b.w, b.h });
               return juce::var::undefined();
           });
    t.set ("setSize", setSize);
    t.set ("constrainedWithin", constrainedWithin);
    t.set ("contains", contains);
    t.set ("intersects", intersects);
    t.set ("getUnion", getUnion);
    t.set ("getIntersection", getIntersection);
    // Scripts get the same text as the debugger shows, so a change to getDebugValue changes script
    // output too.
    t.set ("toString", [] (Self& self, const Args&) -> juce::var { return self.getDebugValue(); });
    t.set ("isEmpty", [] (Self& self, const Args&) -> juce::var { return boxOf (self).isEmpty(); });
    t.set ("toArray", toArray);
    t.set ("reduced", reduced);
    t.set ("expanded", expanded);
    t.set ("withAspectRatioLike", withAspectRatioLike);
}

} // namespace vezu
