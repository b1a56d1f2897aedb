// The shared script value conversions: stroke styles, paths, cursors, notification kinds and
// points, each with the inputs that fall back.

#include "scripting/api/core/ApiHelpers.h"
#include "scripting/api/core/VarConversions.h"

#include <gtest/gtest.h>

#include <limits>

namespace vezu::test
{
namespace
{
// Feeds script values into the conversion helpers and compares the results with native JUCE
// values, mixing valid input with wrong types, unknown names and odd numbers. Stroke styles are
// built from property lists by strokeObject(), whose new object is owned by the var it returns.
// Paths are checked through their bounds, and notification kinds are converted in both directions.
// The tests share no state.
juce::var strokeObject (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* o = new juce::DynamicObject();

    for (const auto& [name, value] : properties)
        o->setProperty (name, value);

    return juce::var (o);
}

TEST (ApiHelpers, StrokeStylesFromNumbersAndObjects)
{
    struct Case
    {
        const char* what;
        juce::var value;
        juce::PathStrokeType expected;
    };

    using S = juce::PathStrokeType;
    // The defaults depend on the kind of value. A number gives a mitered joint and a butt end,
    // while an object falls back to curved and rounded for whatever it leaves out or misnames, and
    // to thickness 0. As a float, 1e-40 is below the smallest normal value, about 1.2e-38, and is
    // turned into 0, as is NaN.
    const Case cases[] = {
        { "a number", 2, S (2.0f, S::mitered, S::butt) },
        { "NaN", std::numeric_limits<double>::quiet_NaN(), S (0.0f) },
        { "a denormal", 1e-40, S (0.0f) },
        { "thickness only", strokeObject ({ { "Thickness", 3 } }), S (3.0f, S::curved, S::rounded) },
        { "only a joint", strokeObject ({ { "JointStyle", "beveled" } }), S (0.0f, S::beveled, S::rounded) },
        { "both styles",
          strokeObject ({ { "Thickness", 1.5 }, { "JointStyle", "curved" }, { "EndCapStyle", "rounded" } }),
          S (1.5f, S::curved, S::rounded) },
        { "unknown names", strokeObject ({ { "JointStyle", "Curved" }, { "EndCapStyle", "flat" } }),
          S (0.0f, S::curved, S::rounded) },
    };

    // The comparison covers thickness, joint and end style together, so a wrong default in any of
    // them fails the row.
    for (const auto& c : cases)
        EXPECT_TRUE (ApiHelpers::createPathStrokeType (c.value) == c.expected) << c.what;
}

TEST (ApiHelpers, PathsLoadFromTextOrBytesAndAnythingElseKeepsThePath)
{
    juce::Path triangle;
    triangle.addTriangle (0, 0, 10, 0, 5, 8);
    juce::MemoryOutputStream out;
    triangle.writePathToStream (out);
    const auto block = out.getMemoryBlock();

    juce::Array<juce::var> bytes;

    // Adding 256 leaves the low byte as it was: 65 becomes 321, and 321 & 255 is 65 again.
    for (size_t i = 0; i < block.getSize(); ++i)
        bytes.add ((int) (juce::uint8) block[i] + 256); // only the low 8 bits count

    for (const auto& data : { juce::var (block.toBase64Encoding()), juce::var (bytes) })
    {
        juce::Path p;
        // The path starts with a rectangle larger than the triangle. Bounds equal to the
        // triangle's therefore prove that loading replaces the content and does not add to it.
        p.addRectangle (0, 0, 100, 100);
        ApiHelpers::loadPathFromData (p, data);
        EXPECT_EQ (p.getBounds(), triangle.getBounds());
    }

    juce::Path kept;
    kept.addRectangle (0, 0, 100, 100);
    ApiHelpers::loadPathFromData (kept, 42);
    EXPECT_EQ (kept.getBounds(), juce::Rectangle<float> (0, 0, 100, 100));
}

TEST (ApiHelpers, CursorsNotificationKindsPointsAndNames)
{
    auto result = juce::Result::ok();
    EXPECT_EQ (ApiHelpers::getMouseCursorFromString ("ParentCursor", &result), 0);
    EXPECT_EQ (ApiHelpers::getMouseCursorFromString ("BottomRightCornerResizeCursor", &result), 19);
    EXPECT_TRUE (result.wasOk());
    // An unknown name still gives a usable number, 2, the normal cursor in JUCE's enum; the
    // failure shows only in the result object.
    EXPECT_EQ (ApiHelpers::getMouseCursorFromString ("Hand", &result), 2);
    EXPECT_EQ (result.getErrorMessage(), "Unknown Cursor name. Use the JUCE enum as string");

    struct Case
    {
        juce::var value;
        dispatch::DispatchType falseIsNone, falseIsAsync;
    };

    // The flag matters for false alone: it means no notification with true and an asynchronous one
    // with false. Any other number, such as 5, counts as synchronous, just like true.
    for (const auto& c :
         { Case{ 911, dispatch::sendNotificationSync, dispatch::sendNotificationSync },
           Case{ 912, dispatch::sendNotificationAsync, dispatch::sendNotificationAsync },
           Case{ 913, dispatch::sendNotificationAsyncHiPriority, dispatch::sendNotificationAsyncHiPriority },
           Case{ true, dispatch::sendNotificationSync, dispatch::sendNotificationSync },
           Case{ 5, dispatch::sendNotificationSync, dispatch::sendNotificationSync },
           Case{ false, dispatch::dontSendNotification, dispatch::sendNotificationAsync } })
    {
        EXPECT_EQ (ApiHelpers::getDispatchType (c.value, true), c.falseIsNone) << c.value.toString();
        EXPECT_EQ (ApiHelpers::getDispatchType (c.value, false), c.falseIsAsync) << c.value.toString();
        // Here false counts as not synchronous, which matches the second reading, where it means
        // asynchronous.
        EXPECT_EQ (ApiHelpers::isSynchronous (c.value), c.falseIsAsync == dispatch::sendNotificationSync);
    }

    // Each kind's script value reads back as that kind.
    for (auto t :
         { dispatch::sendNotificationSync, dispatch::sendNotificationAsync, dispatch::sendNotificationAsyncHiPriority })
        EXPECT_EQ (ApiHelpers::getDispatchType (ApiHelpers::getVarFromDispatchType (t), true), t);

    EXPECT_EQ (ApiHelpers::getVarFromDispatchType (dispatch::dontSendNotification), juce::var (false));
    EXPECT_EQ (ApiHelpers::getVarFromDispatchType (dispatch::sendNotification), juce::var (true));
    EXPECT_EQ (ApiHelpers::getVarFromDispatchType ((dispatch::DispatchType) 9), juce::var (false));

    // Both floats have an exact double value, so the coordinates can be compared without a
    // tolerance.
    const auto point = VarConversions::pointToVar ({ 1.5f, -2.0f });
    ASSERT_EQ (point.size(), 2);
    EXPECT_TRUE (point[0].isDouble());
    EXPECT_EQ ((double) point[1], -2.0);

    auto names = ApiHelpers::getGlobalApiClassNames();
    EXPECT_EQ (names.size(), 13);
    EXPECT_EQ (names[0], "Engine");
    EXPECT_EQ (names[12], "Date");
    // Emptying the returned list must not touch the next caller's, which still has 13 names.
    names.clear();
    EXPECT_EQ (ApiHelpers::getGlobalApiClassNames().size(), 13);
}
} // namespace
} // namespace vezu::test
