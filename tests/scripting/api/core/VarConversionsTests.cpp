// Script value conversions to rectangles, points, justifications, colours, shadows and key
// presses: results and the error texts of each failing input.

#include "scripting/api/core/VarConversions.h"
#include "scripting/drawing/PathObject.h"
#include "scripting/interpreter/VezuJavascriptEngine.h"

#include <gtest/gtest.h>

#include <limits>

namespace vezu::test
{
namespace
{
juce::var varConversionsArray (std::initializer_list<juce::var> values)
{
    return juce::Array<juce::var> (values);
}

// The new object is reference-counted and owned by the var it is returned in, so nobody has to
// delete it.
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* o = new juce::DynamicObject();

    for (auto& [name, value] : properties)
        o->setProperty (name, value);

    return o;
}
} // namespace

TEST (VarConversions, RectanglesFromArraysObjectsAndWrongValues)
{
    struct Case
    {
        const char* what;
        juce::var value;
        juce::Rectangle<int> asInt;
        juce::Rectangle<float> asFloat;
        juce::String error;
    };

    // The whole-number column shows two ways of rounding. An array drops the fraction, so 1.9 and
    // -1.9 become 1 and -1. A rectangle object rounds to the nearest and halves to the even
    // number, so 2.5 and 1.5 both become 2, 3.4 becomes 3 and 4.6 becomes 5. 1e-40 is below the
    // smallest normal float, about 1.2e-38.
    const Case cases[] = {
        { "fractions truncate",
          varConversionsArray ({ 1.9, -1.9, 10, 20 }),
          { 1, -1, 10, 20 },
          { 1.9f, -1.9f, 10, 20 },
          "" },
        { "subnormal float becomes 0", varConversionsArray ({ 0, 0, 1e-40, 5 }), { 0, 0, 0, 5 }, { 0, 0, 0, 5 }, "" },
        { "three elements", varConversionsArray ({ 1, 2, 3 }), {}, {}, "Rectangle array needs 4 elements" },
        { "a number", 5, {}, {}, "Rectangle data is not an array" },
        { "a plain object", object ({ { "x", 1 } }), {}, {}, "Rectangle data is not an array" },
        { "rectangle object rounds halves to even",
          new ScriptingObjects::ScriptRectangle ({ 2.5, 1.5, 3.4, 4.6 }),
          { 2, 2, 3, 5 },
          { 2.5f, 1.5f, 3.4f, 4.6f },
          "unchanged" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The start text tells "cleared" from "not touched": an array that converts empties the
        // error text, while a rectangle object leaves it as it was.
        juce::String error = "unchanged";
        const auto i = VarConversions::toRectangleInt (c.value, &error);
        EXPECT_EQ (error, c.error);

        EXPECT_EQ (i, c.asInt);

        // Set again because the call above may have written to it; otherwise an old error could
        // pass for one from the float conversion.
        error = "unchanged";
        EXPECT_EQ (VarConversions::toRectangleFloat (c.value, &error), c.asFloat);
        EXPECT_EQ (error, c.error);
    }

    // 1e39 is above the largest float, about 3.4e38, and would turn infinite; the conversion gives
    // 0 for it and keeps the other three numbers.
    EXPECT_EQ (VarConversions::toRectangleFloat (varConversionsArray ({ 1e39, 1, 2, 3 })),
               juce::Rectangle<float> (0, 1, 2, 3));
    EXPECT_EQ (VarConversions::toRectangleInt ("x"), juce::Rectangle<int>()); // no error text: silent
}

TEST (VarConversions, RectangleValuesRoundTrip)
{
    // All four numbers have an exact float form, so the round trips can be compared with == and
    // need no tolerance.
    const juce::Rectangle<float> area (1.5f, 2.0f, 30.0f, 40.25f);
    const auto asArray = VarConversions::rectangleToVar (area);
    const auto asObject = VarConversions::rectangleToVar (area, true);

    ASSERT_TRUE (asArray.isArray());
    EXPECT_EQ (asArray.size(), 4);
    // The object form has to be the class that the conversions look for, not just any object with
    // the same property names: a plain object with an "x" is refused in the test above.
    ASSERT_NE (dynamic_cast<RectangleDynamicObject*> (asObject.getDynamicObject()), nullptr);
    EXPECT_TRUE (asObject["width"].isDouble());
    EXPECT_EQ (VarConversions::toRectangleFloat (asArray), area);
    EXPECT_EQ (VarConversions::toRectangleFloat (asObject), area);
}

// The script function makes the rectangle object the conversions read; scripts see its members.
TEST (VarConversions, TheRectangleFunctionTakesAnArrayTwoOrFourNumbers)
{
    VezuJavascriptEngine engine;

    struct Case
    {
        const char* call;
        juce::Rectangle<float> expected;
    };

    // Two numbers are a width and a height at position 0, 0. Argument counts that fit no form,
    // such as 1, 2, 3 or none, still give a rectangle object, only an empty one, so scripts can go
    // on using its members.
    for (const auto& c :
         { Case{ "Rectangle([1, 2, 3, 4])", { 1, 2, 3, 4 } }, Case{ "Rectangle(10, 20)", { 0, 0, 10, 20 } },
           Case{ "Rectangle(5, 6, 7, 8)", { 5, 6, 7, 8 } }, Case{ "Rectangle(1, 2, 3)", {} }, Case{ "Rectangle()", {} },
           Case{ "Rectangle([1, 2, 3])", {} } })
    {
        const auto r = engine.evaluate (c.call);
        ASSERT_NE (dynamic_cast<RectangleDynamicObject*> (r.getDynamicObject()), nullptr) << c.call;
        EXPECT_EQ (VarConversions::toRectangleFloat (r), c.expected) << c.call;
    }

    EXPECT_EQ ((double) engine.evaluate ("Rectangle(10, 20).height"), 20.0);
    // The variable is set in one call and read in the next, which works because the engine keeps
    // its globals between calls. The new width must be seen there, so the members can be written
    // as well as read.
    ASSERT_TRUE (engine.execute ("var r = Rectangle(1, 2); r.width = 5;").wasOk());
    EXPECT_EQ ((double) engine.evaluate ("r.width"), 5.0);
}

TEST (VarConversions, Points)
{
    // One error text serves all three calls: the success has to clear it, and each failure has to
    // replace it. 1e-40 becomes 0 here too, as for rectangles.
    juce::String error = "unchanged";
    EXPECT_EQ (VarConversions::toPointFloat (varConversionsArray ({ 3, 1e-40 }), &error), juce::Point<float> (3, 0));
    EXPECT_EQ (error, "");
    EXPECT_EQ (VarConversions::toPointFloat ("1, 2", &error), juce::Point<float>());
    EXPECT_EQ (error, "Point is not an array");
    EXPECT_EQ (VarConversions::toPointFloat (varConversionsArray ({ 1, 2, 3 }), &error), juce::Point<float>());
    EXPECT_EQ (error, "Point array needs 2 elements");
}

TEST (VarConversions, JustificationsByExactName)
{
    const auto& names = VarConversions::getJustificationNames();
    // These are JUCE's justification flags in the order of the names, so the two lists must be
    // changed together. The combined ones are sums: 36 is 4 + 32, centred both ways; 9 is 1 + 8,
    // left and top; 18 is 2 + 16, right and bottom.
    const int flags[] = { 1, 2, 8, 16, 36, 12, 20, 9, 10, 17, 18 };
    ASSERT_EQ (names.size(), 11);

    for (int i = 0; i < names.size(); ++i)
    {
        juce::String error = "unchanged";
        EXPECT_EQ (VarConversions::toJustification (names[i], &error), flags[i]) << names[i];
        // A name that is found leaves the error text alone, unlike the point conversion, which
        // clears it. A caller that reuses a text must empty it first.
        EXPECT_EQ (error, "unchanged");
    }

    juce::String error;
    // Capitals count, so "Centred" is not found. The fallback is still usable: 36, centred both
    // ways.
    EXPECT_EQ (VarConversions::toJustification ("Centred", &error), 36);
    EXPECT_EQ (error, "Justification not found: Centred");
    EXPECT_EQ (VarConversions::toJustification ("left", nullptr), juce::Justification::left);
}

TEST (VarConversions, Colours)
{
    struct Case
    {
        juce::var value;
        juce::uint32 colour;
    };

    // Doubles outside the 32-bit range, such as -1.0 and 5.0e9, and not-a-number give 0, whereas
    // an int64 that is too large keeps its lower 32 bits: 0x1FF112233 becomes 0xFF112233. Hex
    // texts with fewer than eight digits are filled up with F from the left, so "0xFF0000" turns
    // into opaque red and "0x1" into 0xFFFFFFF1. A text without 0x is read as a decimal number.
    const Case cases[] = {
        { (juce::int64) 4278190080LL, 0xFF000000u },
        // Stored trees give colours back as number texts, read as doubles: the same colour.
        { 4278190080.0, 0xFF000000u },
        { 4293848814.0, 0xFFEEEEEEu },
        { -1.0, 0u },
        { 5.0e9, 0u },
        { std::numeric_limits<double>::quiet_NaN(), 0u },
        { (int) 0xFF112233, 0xFF112233u },
        { (juce::int64) 0x1FF112233LL, 0xFF112233u },
        { "0xFF112233", 0xFF112233u },
        { "0xff112233", 0xFF112233u },
        { "0xFF0000", 0xFFFF0000u },
        { "0x1", 0xFFFFFFF1u },
        { "255", 255u },
        { "red", 0u },
        { true, 0u },
        { varConversionsArray ({ 1, 2 }), 0u },
        { juce::var::undefined(), 0u },
    };

    for (const auto& c : cases)
        EXPECT_EQ (VarConversions::toColour (c.value), c.colour) << c.value.toString();
}

TEST (VarConversions, SerialisableValues)
{
    auto* pathObject = new ScriptingObjects::PathObject (nullptr);
    pathObject->getPath().addRectangle (1.0f, 2.0f, 3.0f, 4.0f);
    // From here on the var owns the path object; the raw pointer stays usable only because path
    // lives to the end of the test.
    const juce::var path (pathObject);

    struct Case
    {
        const char* id;
        juce::var value, expected;
    };

    // The property name decides as much as the value does. The same path object becomes its text
    // under "path" and stays an object under "text", and a number under "path" is passed on.
    // Colours are always written with eight digits, so 0x102 becomes "#00000102".
    for (const auto& c :
         { Case{ "color", (int) 0xFF00FF00, "#FF00FF00" }, Case{ "color", 0x102, "#00000102" },
           Case{ "color", "0xFF112233", "#FF112233" }, Case{ "path", path, pathObject->getPath().toString() },
           Case{ "path", 12, 12 }, Case{ "text", "abc", "abc" }, Case{ "text", path, path } })
    {
        SCOPED_TRACE (juce::String (c.id) + " " + c.value.toString());
        // The types are compared as well, since a plain comparison of vars would take the number
        // 12 and the text "12" for equal.
        EXPECT_TRUE (VarConversions::toSerialisableValue (c.id, c.value).equalsWithSameType (c.expected));
    }

    EXPECT_TRUE (pathObject->getPath().toString().isNotEmpty());
}

TEST (VarConversions, DropShadows)
{
    juce::String error;
    // A value of the wrong kind gives a different shadow from an object without entries: radius 1
    // and a fully transparent colour here, radius 0 and opaque black below.
    const auto fromText = VarConversions::toDropShadow ("shadow", &error);
    EXPECT_EQ (error, "shadowData needs to be a JSON object with the shadow parameters");
    EXPECT_EQ (fromText.radius, 1);
    EXPECT_EQ (fromText.colour, 0u);

    error = {};
    const auto defaults = VarConversions::toDropShadow (object ({}), &error);
    EXPECT_EQ (error, "");
    EXPECT_EQ (defaults.colour, 0xFF000000u);
    EXPECT_EQ (defaults.radius, 0);
    EXPECT_EQ (defaults.offset, juce::Point<int>());
    EXPECT_EQ (defaults.spread, 0);
    EXPECT_FALSE (defaults.inner);

    const auto full = VarConversions::toDropShadow (object ({ { "Colour", "0x80FF0000" },
                                                              { "Offset", varConversionsArray ({ 2.9, -3.9 }) },
                                                              { "Inner", true },
                                                              { "Radius", 7 },
                                                              { "Spread", 2 } }));
    EXPECT_EQ (full.colour, 0x80FF0000u);
    // Offsets drop their fraction towards zero, so 2.9 and -3.9 become 2 and -3, as in the array
    // form of whole-number rectangles.
    EXPECT_EQ (full.offset, juce::Point<int> (2, -3));
    EXPECT_TRUE (full.inner);
    EXPECT_EQ (full.radius, 7);
    EXPECT_EQ (full.spread, 2);
}

TEST (VarConversions, KeyPresses)
{
    juce::String error;
    const auto combined =
        VarConversions::toKeyPress (object ({ { "keyCode", 65 }, { "shift", true }, { "alt", true } }), &error);
    EXPECT_EQ (error, "");
    EXPECT_EQ (combined.getKeyCode(), 65);
    // The raw flags add up: shift is 1 and alt is 4.
    EXPECT_EQ (combined.getModifiers().getRawFlags(), 5);

    const auto ctrl =
        VarConversions::toKeyPress (object ({ { "keyCode", 66 }, { "ctrl", true }, { "character", "bx" } }));
    // "ctrl" sets JUCE's command modifier, which is the command key on macOS and the control key
    // elsewhere, so the expected value is taken from JUCE and not written as a number. Of the
    // "character" text only the first letter is used.
    EXPECT_EQ (ctrl.getModifiers().getRawFlags(), juce::ModifierKeys::commandModifier);
    EXPECT_EQ (ctrl.getTextCharacter(), (juce::juce_wchar) 'b');

    // Modifiers alone make no key press: without a "keyCode" the error text is set.
    VarConversions::toKeyPress (object ({ { "shift", true } }), &error);
    EXPECT_EQ (error, "not a valid key code");

    // Emptied by hand, so that the empty text expected after the next call does not depend on
    // whether a success clears it.
    error = {};
    EXPECT_EQ (VarConversions::toKeyPress ("shift + A", &error).getKeyCode(), 'A');
    EXPECT_EQ (error, "");
    VarConversions::toKeyPress ("", &error);
    EXPECT_EQ (error, "not a valid key press");

    EXPECT_EQ (VarConversions::toKeyPress (12, &error), juce::KeyPress());
    EXPECT_EQ (error, "invalid keypress information, use a JSON or a string");
}

TEST (VarConversions, CursorNamesAreNumberedByCursorType)
{
    const auto& names = VarConversions::getCursorNames();
    // The position of a name is the number of its cursor type, so a name added or left out in the
    // middle shifts all that follow. The count and the last name, at index 19, catch that.
    ASSERT_EQ (names.size(), 20);
    EXPECT_EQ (names.indexOf ("NormalCursor"), (int) juce::MouseCursor::NormalCursor);
    EXPECT_EQ (names.indexOf ("BottomRightCornerResizeCursor"), (int) juce::MouseCursor::BottomRightCornerResizeCursor);
}

} // namespace vezu::test
