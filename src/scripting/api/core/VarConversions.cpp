/*
 * Reads script values as rectangles, points, colours, justifications, shadows and key presses, and
 * writes some of these back as script values. Unusable input gives a default value, and a text is
 * set when the caller passed an error pointer; nothing is thrown. Success clears that text for
 * rectangle and point arrays only, so a caller who tests it should pass in an empty one. Shadows
 * are built from the colour and point readers, so a change to those shows there as well.
 */
#include "scripting/api/core/VarConversions.h"

#include "scripting/drawing/PathObject.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vezu
{

namespace VarConversions
{
namespace
{
/** Zero, subnormal, infinite and NaN floats become 0 (JUCE's geometry asserts on them). */
float sanitised (const juce::var& v)
{
    // The value is narrowed before the test, so it is the float that counts: 1e-40 is an ordinary
    // double but a subnormal float, and becomes 0. The eight exponent bits tell the cases apart:
    // all clear for zero and subnormals, all set for infinity and NaN.
    const auto f = (float) (double) v;
    juce::uint32 bits;
    std::memcpy (&bits, &f, sizeof (bits));
    const auto exponent = (bits >> 23) & 0xffu;
    return (exponent == 0 || exponent == 0xffu) ? 0.0f : f;
}

const RectangleDynamicObject* asRectangleObject (const juce::var& value)
{
    return dynamic_cast<const RectangleDynamicObject*> (value.getDynamicObject());
}

// The convert function is applied to array elements only; a rectangle object goes its own way and
// leaves the error text untouched. For whole numbers the two differ: 1.7 in an array is cut to 1,
// while in a rectangle object it is rounded to 2.
template <typename T, typename Convert>
juce::Rectangle<T> toRectangle (const juce::var& value, juce::String* error, Convert convert)
{
    if (auto* a = value.getArray())
    {
        if (a->size() != 4)
        {
            if (error != nullptr)
                *error = "Rectangle array needs 4 elements";

            return {};
        }

        if (error != nullptr)
            *error = {};

        return { convert ((*a)[0]), convert ((*a)[1]), convert ((*a)[2]), convert ((*a)[3]) };
    }

    if (auto* r = asRectangleObject (value))
    {
        const auto d = r->getRectangle();

        if constexpr (std::is_integral_v<T>)
            return { (int) std::nearbyint (d.getX()), (int) std::nearbyint (d.getY()),
                     (int) std::nearbyint (d.getWidth()), (int) std::nearbyint (d.getHeight()) };
        else
            return d.toFloat();
    }

    if (error != nullptr)
        *error = "Rectangle data is not an array";

    return {};
}

struct Justification
{
    const char* name;
    int flags;
};

// Combined names are sums of the single ones: topLeft is 1 + 8 = 9 and bottomRight is 2 + 16 = 18.
// Both the lookup and the list of names read this table, so a new entry appears in both.
constexpr Justification justifications[] = { { "left", 1 },           { "right", 2 },       { "top", 8 },
                                             { "bottom", 16 },        { "centred", 36 },    { "centredTop", 12 },
                                             { "centredBottom", 20 }, { "topLeft", 9 },     { "topRight", 10 },
                                             { "bottomLeft", 17 },    { "bottomRight", 18 } };
} // namespace

juce::Rectangle<int> toRectangleInt (const juce::var& value, juce::String* error)
{
    return toRectangle<int> (value, error, [] (const juce::var& v) { return (int) v; });
}

juce::Rectangle<float> toRectangleFloat (const juce::var& value, juce::String* error)
{
    return toRectangle<float> (value, error, sanitised);
}

juce::var rectangleToVar (juce::Rectangle<float> area, bool asObject)
{
    // The returned var takes shared ownership of the new object. The array form below has the
    // order that toRectangle reads: x, y, width, height.
    if (asObject)
        return new ScriptingObjects::ScriptRectangle (area.toDouble());

    juce::Array<juce::var> a{ area.getX(), area.getY(), area.getWidth(), area.getHeight() };
    return a;
}

juce::Point<float> toPointFloat (const juce::var& value, juce::String* error)
{
    auto* a = value.getArray();

    if (a == nullptr || a->size() != 2)
    {
        if (error != nullptr)
            *error = a == nullptr ? "Point is not an array" : "Point array needs 2 elements";

        return {};
    }

    if (error != nullptr)
        *error = {};

    return { sanitised ((*a)[0]), sanitised ((*a)[1]) };
}

// Names must match exactly, including case. An unknown name gives the value of "centred", so the
// result can be used even when the error is ignored.
int toJustification (const juce::String& name, juce::String* error)
{
    for (const auto& j : justifications)
        if (name == j.name)
            return j.flags;

    if (error != nullptr)
        *error = "Justification not found: " + name;

    return 36;
}

const juce::StringArray& getJustificationNames()
{
    static const juce::StringArray names = []
    {
        juce::StringArray s;

        for (const auto& j : justifications)
            s.add (j.name);

        return s;
    }();

    return names;
}

juce::uint32 toColour (const juce::var& value)
{
    // Going through 64 bits keeps the low 32 bits as they are, so a colour held as a negative
    // number survives: -16777216 gives 0xFF000000.
    if (value.isInt() || value.isInt64())
        return (juce::uint32) (juce::int64) value;

    // A colour above 0x7FFFFFFF read back from a number text (as stored trees hold it) is a
    // double: it is the same colour, not none.
    if (value.isDouble())
    {
        const auto d = (double) value;
        // Converting a double outside the target's range is undefined in C++, so the range is
        // tested before the cast; NaN and infinity give 0 as well.
        return std::isfinite (d) && d >= 0.0 && d <= 4294967295.0 ? (juce::uint32) (juce::int64) d : 0;
    }

    if (value.isString())
    {
        const auto text = value.toString();

        // Without the lower-case prefix the text is read as a decimal number, and one that does
        // not start with a number gives 0.
        if (!text.startsWith ("0x"))
            return (juce::uint32) std::atoi (text.toRawUTF8());

        // Every character counts, the prefix too: a non-digit sets all bits, so only a full
        // eight-digit value reads as written.
        juce::uint32 result = 0;

        // The x sets all 32 bits, and each digit after it pushes four of them out. Eight digits
        // remove them all; "0xFF0000" has six, so the top eight bits stay set and the result is
        // 0xFFFF0000.
        for (auto c : text)
            result = (result << 4) | (juce::uint32) juce::CharacterFunctions::getHexDigitValue (c);

        return result;
    }

    return 0;
}

juce::var pointToVar (juce::Point<float> p)
{
    return juce::Array<juce::var>{ (double) p.x, (double) p.y };
}

const juce::StringArray& getCursorNames()
{
    static const juce::StringArray names{ "ParentCursor",
                                          "NoCursor",
                                          "NormalCursor",
                                          "WaitCursor",
                                          "IBeamCursor",
                                          "CrosshairCursor",
                                          "CopyingCursor",
                                          "PointingHandCursor",
                                          "DraggingHandCursor",
                                          "LeftRightResizeCursor",
                                          "UpDownResizeCursor",
                                          "UpDownLeftRightResizeCursor",
                                          "TopEdgeResizeCursor",
                                          "BottomEdgeResizeCursor",
                                          "LeftEdgeResizeCursor",
                                          "RightEdgeResizeCursor",
                                          "TopLeftCornerResizeCursor",
                                          "TopRightCornerResizeCursor",
                                          "BottomLeftCornerResizeCursor",
                                          "BottomRightCornerResizeCursor" };
    return names;
}

juce::var toSerialisableValue (const juce::Identifier& id, const juce::var& value)
{
    static const juce::Identifier color ("color"), path ("path");

    if (id == path)
        if (auto* p = ScriptingObjects::PathObject::fromVar (value))
            return p->getPath().toString();

    // The colour is widened from an unsigned value, so no sign bits fill the upper half and the
    // text never exceeds eight digits. 0x0000FF00 is written as #0000FF00. A path entry that holds
    // no path object is returned unchanged further down.
    if (id == color)
        return "#" + juce::String::toHexString ((juce::int64) toColour (value)).paddedLeft ('0', 8).toUpperCase();

    return value;
}

DropShadow toDropShadow (const juce::var& value, juce::String* error)
{
    auto* o = value.getDynamicObject();

    if (o == nullptr || value.isArray())
    {
        if (error != nullptr)
            *error = "shadowData needs to be a JSON object with the shadow parameters";

        return {};
    }

    // The fallback is for a missing property only; one that is present but void is converted and
    // reads as 0 or false.
    auto get = [o] (const char* name, const juce::var& fallback)
    { return o->hasProperty (name) ? o->getProperty (name) : fallback; };

    DropShadow s;
    s.colour = toColour (get ("Colour", (juce::int64) 0xFF000000));
    // No error pointer is passed on, so an unusable offset silently becomes 0, 0. Fractions are
    // cut off below: [1.8, -1.8] gives 1 and -1.
    const auto offset = toPointFloat (get ("Offset", juce::Array<juce::var>{ 0, 0 }));
    s.offset = { (int) offset.x, (int) offset.y };
    s.inner = (bool) get ("Inner", false);
    s.radius = (int) get ("Radius", 0);
    s.spread = (int) get ("Spread", 0);
    return s;
}

// A failure sets the error text but does not always end the call: a key press is still returned,
// so callers must check the text and not the result.
juce::KeyPress toKeyPress (const juce::var& value, juce::String* error)
{
    auto fail = [error] (const char* message)
    {
        if (error != nullptr)
            *error = message;
    };

    if (value.isString())
    {
        const auto k = juce::KeyPress::createFromDescription (value.toString());
        const auto code = k.getKeyCode();
        const bool noKey =
            code == 0 || (code < 256 && juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code) == 0);

        // Both parts must be missing for a failure; a description with a recognised modifier
        // passes even without a key code.
        if (k.getModifiers().getRawFlags() == 0 && noKey)
            fail ("not a valid key press");

        return k;
    }

    if (auto* o = value.getDynamicObject(); o != nullptr && !value.isArray())
    {
        int mods = 0;

        if ((bool) o->getProperty ("shift"))
            mods |= juce::ModifierKeys::shiftModifier;

        // Either name sets JUCE's command modifier, which is the command key on macOS and ctrl
        // elsewhere.
        if ((bool) o->getProperty ("cmd") || (bool) o->getProperty ("ctrl"))
            mods |= juce::ModifierKeys::commandModifier;

        if ((bool) o->getProperty ("alt"))
            mods |= juce::ModifierKeys::altModifier;

        // A missing keyCode reads as 0 and is reported like an explicit 0. Of the character text,
        // the first character alone is used.
        const auto code = (int) o->getProperty ("keyCode");

        if (code == 0)
            fail ("not a valid key code");

        const auto text = o->getProperty ("character").toString();
        return { code, juce::ModifierKeys (mods), text.isEmpty() ? 0 : text[0] };
    }

    fail ("invalid keypress information, use a JSON or a string");
    return {};
}

} // namespace VarConversions
} // namespace vezu
