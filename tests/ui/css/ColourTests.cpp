// Colour texts to ARGB, value kinds, linear gradients and their text forms, blending, and the
// colour getter of a sheet with its cache, defaults and background area.

#include "ui/css/CSSRootComponent.h"

#include "SheetsOfValues.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
using namespace simple_css;

// Pins how colour texts become ARGB values, from single parsing functions up to a whole sheet. The
// free functions come first (colour texts, keywords, value kinds, gradients), then ColourInfo's
// text form and blending, and last the sheet's getter, alone and under a running transition.
// Tables hold malformed input beside good input, so a changed fallback fails a row. Sheet tests
// ask getColourOrGradient for a name without "-color" and pass the area as a variable, because the
// getter can change it.
TEST (CssColours, ColourTextsGiveTheirArgb)
{
    struct Case
    {
        const char* text;
        juce::uint32 argb;
    };

    // Short hex is filled up with F on the left, apart from three digits, which double: "#abc" is
    // AABBCC, but "#abcd" becomes FFFFABCD and "0x0" becomes FFFFFFF0. A channel keeps its low
    // eight bits, so 300 becomes 300 - 256 = 44 (2C) and -1 becomes FF. Alpha is limited to 0..1
    // before scaling: 2 gives FF, 0.5 gives 80, and text that is no number gives 0. A missing
    // channel is 0, and keywords are case-sensitive, so "Red" ends up as transparent like unknown
    // text.
    const Case cases[] = {
        { "#abc", 0xFFAABBCC },
        { "#112233", 0xFF112233 },
        { "#80112233", 0x80112233 },
        { "#abcd", 0xFFFFABCD },
        { "0x80112233", 0x80112233 },
        { "0x112233", 0xFF112233 },
        { "0x0", 0xFFFFFFF0 },
        { "0x00000000", 0x00000000 },
        { "rgb(255, 0, 0)", 0xFFFF0000 },
        { "rgba(0, 0, 255, 0.5)", 0x800000FF },
        { "rgb(300, 0, 0)", 0xFF2C0000 },
        { "rgb(-1, 0, 0)", 0xFFFF0000 },
        { "rgb(1, 2, 3, 2)", 0xFF010203 },
        { "rgba(1, 2, 3, 1e10)", 0xFF010203 }, // was wrapped to transparent
        { "rgba(1, 2, 3, -1e10)", 0x00010203 },
        { "rgba(1, 2, 3, nan)", 0x00010203 },
        { "rgba(1, 2, 3, half)", 0x00010203 },
        { "rgb(255 0 0)", 0xFFFF0000 },
        { "rgb(10, 20", 0xFF0A1400 },
        { "rebeccapurple", 0xFF663399 },
        { "transparent", 0x00000000 },
        { "Red", 0x00000000 },
        { "", 0x00000000 },
        { "nonsense", 0x00000000 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseColour (c.text).getARGB(), c.argb) << c.text;

    // All three hsl numbers are read on a scale of 0 to 255 and a percent sign does not change
    // them: 120 gives a hue of 120/255 and 100% a saturation of 100/255. Alpha 0.5 becomes the
    // byte 128 first, hence 128/255.
    EXPECT_EQ (parseColour ("hsl(0, 255, 127)"), juce::Colour::fromHSL (0.0f, 1.0f, 127.0f / 255.0f, 1.0f));
    EXPECT_EQ (parseColour ("hsl(120, 100%, 50%, 0.5)"),
               juce::Colour::fromHSL (120.0f / 255.0f, 100.0f / 255.0f, 50.0f / 255.0f, 128.0f / 255.0f));

    // Called directly, without the checks for keywords and prefixes: in "red" only e and d are hex
    // digits, so the result is ED below a fill of F.
    EXPECT_EQ (parseHexColour ("red").getARGB(), 0xFFFFFFEDu);
    // Seven digits get a leading zero here, whereas parseColour reads "#a112233" as 0xFA112233,
    // which the gradient text test relies on.
    EXPECT_EQ (parseHexColour ("a112233").getARGB(), 0x0A112233u);
}

TEST (CssColours, TheKeywordTableHoldsTheCssColours)
{
    int count = 0;

    for (const auto* name : { "aliceblue", "black", "silver", "gray", "white", "maroon", "red", "purple", "fuchsia",
                              "green", "lime", "olive", "yellow", "navy", "blue", "teal", "aqua", "yellowgreen" })
        count += getNamedColour (name).found ? 1 : 0;

    // One total for the 18 names above: a failure tells how many are missing, not which, and a
    // name added to the list must raise this number too.
    EXPECT_EQ (count, 18);
    EXPECT_EQ (getNamedColour ("cornflowerblue").colour.getARGB(), 0xFF6495EDu);
    EXPECT_EQ (getNamedColour ("lightgoldenrodyellow").colour.getARGB(), 0xFFFAFAD2u);
    // The found flag is what tells an unknown name from a known colour; parseColour turns the same
    // miss into plain 0.
    EXPECT_FALSE (getNamedColour ("Red").found);
}

TEST (CssColours, ValueTextsHaveTheirKinds)
{
    struct Case
    {
        const char* text;
        ValueType type;
    };

    // A number with a unit is a Size, a bare number a Number, and a unit without a number, like
    // "ms", is Undefined. "transparent" must come out as a Colour although it parses to the same 0
    // as unknown text, so the kind cannot be judged from the parsed colour.
    for (const auto& c :
         { Case{ "var(--x)", ValueType::Variable }, Case{ "#fff", ValueType::Colour }, Case{ "12px", ValueType::Size },
           Case{ "50%", ValueType::Size }, Case{ "2em", ValueType::Size }, Case{ "red", ValueType::Colour },
           Case{ "transparent", ValueType::Colour }, Case{ "linear-gradient(red, blue)", ValueType::Gradient },
           Case{ "300", ValueType::Number }, Case{ "ms", ValueType::Undefined },
           Case{ "hsla(1, 2, 3, 0.5)", ValueType::Undefined }, Case{ "rgba(1, 2, 3, 0.5)", ValueType::Colour },
           Case{ "", ValueType::Undefined } })
        EXPECT_EQ (getValueType (c.text), c.type) << c.text;
}

struct Stop
{
    // Share of the way from point1 to point2, 0 to 1.
    double position;
    juce::uint32 argb;
};

// Compares direction first and stops second. The points get a tolerance of 0.01 because directions
// given in degrees go through floating-point trigonometry. Failures are reported at lines in this
// helper, so the text is the one clue to the table row that caused them.
void expectGradient (const juce::ColourGradient& g, juce::Point<float> p1, juce::Point<float> p2,
                     const std::vector<Stop>& stops, const char* text)
{
    EXPECT_NEAR (g.point1.x, p1.x, 0.01f) << text;
    EXPECT_NEAR (g.point1.y, p1.y, 0.01f) << text;
    EXPECT_NEAR (g.point2.x, p2.x, 0.01f) << text;
    EXPECT_NEAR (g.point2.y, p2.y, 0.01f) << text;
    EXPECT_FALSE (g.isRadial);
    // Has to be an ASSERT: the loop below indexes both lists by the expected count. It leaves only
    // this helper, so the caller still goes on with its next row.
    ASSERT_EQ (g.getNumColours(), (int) stops.size()) << text;

    for (int i = 0; i < (int) stops.size(); ++i)
    {
        EXPECT_NEAR (g.getColourPosition (i), stops[(size_t) i].position, 1e-6) << text << " stop " << i;
        EXPECT_EQ (g.getColour (i).getARGB(), stops[(size_t) i].argb) << text << " stop " << i;
    }
}

TEST (CssColours, LinearGradientsReadTheirDirectionAndStops)
{
    // Width and height differ, so a direction that mixed up the two sides would give wrong points.
    const juce::Rectangle<float> area (0.0f, 0.0f, 100.0f, 50.0f);
    constexpr juce::uint32 red = 0xFFFF0000, green = 0xFF008000, blue = 0xFF0000FF;

    struct Case
    {
        // Only what stands between the parentheses; parseLinearGradient does not get the function
        // name.
        const char* arguments;
        juce::Point<float> p1, p2;
        // The stops as stored, not as written. A first colour that starts later is repeated at 0,
        // so "red 20%, blue 80%" has three stops, while the last one stays at 0.8. A colour with
        // two positions gives two stops. A lone colour fills both ends, and colours without
        // positions are spread evenly, as with green at 0.5.
        std::vector<Stop> stops;
    };

    // Without a direction the line runs from top to bottom. Side keywords may come in either order
    // and end on the edges or corners of the area. Degrees instead turn a line of length 100 about
    // the centre (50, 25), so 180deg runs from y = -25 to 75, where "to bottom" would run from 0
    // to 50. An unknown or contradictory direction leaves both points at the origin but still uses
    // up the first argument, so the colours are read as usual.
    const Case cases[] = {
        { "red, blue", { 0, 0 }, { 0, 50 }, { { 0, red }, { 1, blue } } },
        { "to left top, red, green, blue", { 100, 50 }, { 0, 0 }, { { 0, red }, { 0.5, green }, { 1, blue } } },
        { "to top left, red, blue", { 100, 50 }, { 0, 0 }, { { 0, red }, { 1, blue } } },
        { "to right, red, blue", { 0, 0 }, { 100, 0 }, { { 0, red }, { 1, blue } } },
        { "to bottom right, red, blue", { 0, 0 }, { 100, 50 }, { { 0, red }, { 1, blue } } },
        { "to right top, red, blue", { 0, 50 }, { 100, 0 }, { { 0, red }, { 1, blue } } },
        { "90deg, red, blue", { 0, 25 }, { 100, 25 }, { { 0, red }, { 1, blue } } },
        { "0deg, red, blue", { 50, 75 }, { 50, -25 }, { { 0, red }, { 1, blue } } },
        { "180deg, red, blue", { 50, -25 }, { 50, 75 }, { { 0, red }, { 1, blue } } },
        { "red 20%, blue 80%", { 0, 0 }, { 0, 50 }, { { 0, red }, { 0.2, red }, { 0.8, blue } } },
        { "red 10% 30px, blue", { 0, 0 }, { 0, 50 }, { { 0, red }, { 0.1, red }, { 0.3, red }, { 1, blue } } },
        { "red", { 0, 0 }, { 0, 50 }, { { 0, red }, { 1, red } } },
        { "", { 0, 0 }, { 0, 50 }, { { 1, 0 }, { 1, 0 } } },
        { "red, , blue",
          { 0, 0 },
          { 0, 50 },
          { { 0, red }, { 0.5, 0 }, { 1, blue } } }, // an empty stop keeps its place
        { "to right, , blue", { 0, 0 }, { 100, 0 }, { { 0, 0 }, { 1, blue } } },
        { "to middle, red, blue", { 0, 0 }, { 0, 0 }, { { 0, red }, { 1, blue } } },
        { "to left right, red, blue", { 0, 0 }, { 0, 0 }, { { 0, red }, { 1, blue } } },
        { "rgba(255, 0, 0, 1) 0%, rgb(0, 0, 255) 100%", { 0, 0 }, { 0, 50 }, { { 0, red }, { 1, blue } } },
    };

    for (const auto& c : cases)
        expectGradient (parseLinearGradient (area, c.arguments), c.p1, c.p2, c.stops, c.arguments);

    const auto g45 = parseLinearGradient (area, "45.9deg, red, blue");
    const auto g45exact = parseLinearGradient (area, "45deg, red, blue");
    EXPECT_EQ (g45.point2, g45exact.point2) << "fractions of degrees are dropped";
}

TEST (CssColours, GradientTextsReadBackToTheSameDirection)
{
    // Away from the origin on purpose: writing the text and reading it back must both take the
    // area's position into account.
    const juce::Rectangle<float> area (10.0f, 20.0f, 100.0f, 50.0f);

    // Only the resulting points are compared, not the wording, so the writer is free to choose
    // another text for the same direction.
    for (const auto* direction : { "to top", "to bottom", "to left", "to right", "to left top", "to right top",
                                   "to left bottom", "to right bottom", "90deg", "45deg", "-135deg", "180deg" })
    {
        const auto g = parseLinearGradient (area, juce::String (direction) + ", #ff112233, #80445566");
        const auto text = gradientToString (area, g);
        // Cuts "linear-gradient(" and the final ")" off, as the parser takes the arguments alone.
        const auto again =
            parseLinearGradient (area, text.fromFirstOccurrenceOf ("(", false, false).dropLastCharacters (1));
        EXPECT_NEAR (again.point1.x, g.point1.x, 0.01f) << direction << " -> " << text;
        EXPECT_NEAR (again.point1.y, g.point1.y, 0.01f) << direction << " -> " << text;
        EXPECT_NEAR (again.point2.x, g.point2.x, 0.01f) << direction << " -> " << text;
        EXPECT_NEAR (again.point2.y, g.point2.y, 0.01f) << direction << " -> " << text;
        // The half-transparent second stop shows that alpha survives the text form as well.
        EXPECT_EQ (again.getColour (1).getARGB(), 0x80445566u) << text;
    }

    EXPECT_EQ (gradientToString (area, parseLinearGradient (area, "to right, red, blue")),
               "linear-gradient(to right, #ffff0000, #ff0000ff)");
    // Stops keep their leading zeros: a short "#0" or "#a112233" would read back opaque (0xFFFFFFF0,
    // 0xFA112233), so an interrupted fade of a gradient with a transparent stop flashed white.
    const auto faded = gradientToString (area, parseLinearGradient (area, "90deg, transparent, #0a112233"));
    EXPECT_EQ (faded, "linear-gradient(90deg, #00000000, #0a112233)");
    const auto back =
        parseLinearGradient (area, faded.fromFirstOccurrenceOf ("(", false, false).dropLastCharacters (1));
    EXPECT_EQ (back.getColour (0).getARGB(), 0u);
    EXPECT_EQ (back.getColour (1).getARGB(), 0x0a112233u);

    EXPECT_EQ (parseColour ("#0").getARGB(), 0xFFFFFFF0u);
    EXPECT_EQ (parseColour ("#a112233").getARGB(), 0xFA112233u);

    // A plain colour is written as bare hex digits without "#", and an empty one as "0". The sheet
    // test below feeds both forms to parseColourValue and gets the same colours back, so the
    // writer and that reader have to change together.
    EXPECT_EQ (ColourInfo (juce::Colour (0xff112233)).toString (area), "ff112233");
    EXPECT_EQ (ColourInfo().toString (area), "0");
}

TEST (CssColours, ColoursAndGradientsBlend)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, 100.0f, 50.0f);
    const ColourInfo red (juce::Colours::red), blue (juce::Colours::blue);

    // The ends must equal their inputs exactly, not nearly, so that a finished blend is the target
    // itself.
    EXPECT_EQ (ColourInfo::interpolate (red, blue, 0.0f), red);
    EXPECT_EQ (ColourInfo::interpolate (red, blue, 1.0f), blue);
    EXPECT_EQ (ColourInfo::interpolate (red, blue, 0.5f).colour,
               juce::Colours::red.interpolatedWith (juce::Colours::blue, 0.5f));

    const ColourInfo g1 ({}, parseLinearGradient (area, "to right, #ff000000, #ffffffff"));
    // A plain colour mixed with a gradient gives a gradient: it keeps the points of the gradient,
    // and each stop is blended with the plain colour. Half way, the black stop becomes half red,
    // half black. The plain colour of the result stays 0.
    const auto mixed = ColourInfo::interpolate (red, g1, 0.5f);
    ASSERT_TRUE (mixed.isGradient());
    EXPECT_EQ (mixed.colour.getARGB(), 0u);
    EXPECT_EQ (mixed.gradient.point1, g1.gradient.point1);
    EXPECT_EQ (mixed.gradient.point2, g1.gradient.point2);
    ASSERT_EQ (mixed.gradient.getNumColours(), 2);
    EXPECT_EQ (mixed.gradient.getColour (0), juce::Colours::red.interpolatedWith (juce::Colours::black, 0.5f));
    EXPECT_EQ (mixed.gradient.getColour (1), juce::Colours::red.interpolatedWith (juce::Colours::white, 0.5f));

    const ColourInfo g2 ({}, parseLinearGradient (area, "to bottom, red, green, blue"));
    // Both lines start at (0, 0) and end at (100, 0) and (0, 50). A quarter of the way the end is
    // x = 100 - 25 = 75 and y = 50 / 4 = 12.5. The middle stop at 0.5 exists only in the second
    // gradient.
    const auto both = ColourInfo::interpolate (g1, g2, 0.25f);
    EXPECT_EQ (both.gradient.getNumColours(), 3) << "the positions of the longer one";
    EXPECT_NEAR (both.gradient.point2.x, 75.0f, 0.001f);
    EXPECT_NEAR (both.gradient.point2.y, 12.5f, 0.001f);
    EXPECT_NEAR (both.gradient.getColourPosition (1), 0.5, 1e-6);
}

TEST (CssColours, TheSheetResolvesColoursWithItsDefaultsAndCache)
{
    auto s = plainSheetWith ({ { "background-color", "0xFF112233" },
                               { "border-color", "var(--accent)" },
                               { "color", "linear-gradient(to right, 0xFFFF0000, 0xFF0000FF)" } });
    s->setPropertyVariable ("accent", "red");
    // Defaults are stored under the full property name, while the getter below is asked for
    // "caret".
    s->defaultColours["caret-color"] = juce::Colours::green;

    juce::Rectangle<float> area (0.0f, 0.0f, 100.0f, 50.0f);
    EXPECT_EQ (s->getColourOrGradient (area, { "background", 0 }, {}).colour.getARGB(), 0xFF112233u);
    EXPECT_EQ (s->getColourOrGradient (area, { "border", 0 }, {}).colour, juce::Colours::red)
        << "a keyword from a variable";
    // The order of fallbacks: with no such property in the sheet, a colour passed by the caller
    // wins (white), then the sheet's own default (green), and "outline", which has neither, gives
    // 0.
    EXPECT_EQ (s->getColourOrGradient (area, { "caret", 0 }, {}).colour, juce::Colours::green);
    EXPECT_EQ (s->getColourOrGradient (area, { "caret", 0 }, juce::Colours::white).colour, juce::Colours::white);
    EXPECT_EQ (s->getColourOrGradient (area, { "outline", 0 }, {}).colour.getARGB(), 0u);

    // Resolves the gradient once for the narrow area, so that the next call with a wider one would
    // expose a cached result that ignored the area.
    const auto first = s->getColourOrGradient (area, { "color", 0 }, {});
    EXPECT_EQ (first.gradient.point2, juce::Point<float> (100.0f, 0.0f));

    juce::Rectangle<float> wider (0.0f, 0.0f, 200.0f, 50.0f);
    EXPECT_EQ (s->getColourOrGradient (wider, { "color", 0 }, {}).gradient.point2, juce::Point<float> (200.0f, 0.0f))
        << "a gradient follows the area it is drawn in";

    // The border colour has already been resolved to red for this very area, so a cached value
    // would still be red here.
    s->setPropertyVariable ("accent", "blue");
    EXPECT_EQ (s->getColourOrGradient (area, { "border", 0 }, {}).colour, juce::Colours::blue) << "never cached";

    // The share belongs to the first colour: 25% red means going 0.75 of the way from red to blue.
    // The next check writes the same share as 0.25.
    EXPECT_EQ (s->parseColourValue ("color-mix(in srgb, red 25%, blue)", area, {}).colour,
               juce::Colours::red.interpolatedWith (juce::Colours::blue, 0.75f));
    EXPECT_EQ (s->parseColourValue ("color-mix(in srgb, 0xFFFF0000 0.25, blue)", area, {}).colour,
               juce::Colours::red.interpolatedWith (juce::Colours::blue, 0.75f));
    EXPECT_EQ (s->parseColourValue ("color-mix(in srgb, red, blue)", area, {}).colour, juce::Colours::blue);
    EXPECT_EQ (s->parseColourValue ("color-mix(in srgb, , blue)", area, {}).colour, juce::Colours::blue)
        << "an empty first colour keeps the second in its place";
    EXPECT_EQ (s->parseColourValue ("ff112233", area, {}).colour.getARGB(), 0xFF112233u);
    EXPECT_EQ (s->parseColourValue ("0", area, {}).colour.getARGB(), 0u);
}

TEST (CssColours, BackgroundSizeAndPositionAdjustTheArea)
{
    struct Case
    {
        const char* size;
        const char* position;
        juce::Rectangle<float> area, expected;
    };

    // One value serves both axes, and percentages refer to the matching side: 50% of 100 x 40 is
    // 50 x 20, and a position of 10% in 200 x 100 moves by 20 and 10. A position moves the area
    // without shrinking it, and "default" leaves it alone.
    const Case cases[] = {
        { "50%", "", { 0, 0, 100, 40 }, { 0, 0, 50, 20 } },
        { "cover", "", { 0, 0, 100, 40 }, { 0, 0, 0, 0 } },
        { "", "10px", { 0, 0, 100, 40 }, { 10, 10, 100, 40 } },
        { "", "10%", { 0, 0, 200, 100 }, { 20, 10, 200, 100 } },
        { "default", "default", { 5, 5, 100, 40 }, { 5, 5, 100, 40 } },
    };

    for (const auto& c : cases)
    {
        auto s = plainSheetWith ({ { "background-size", c.size },
                                   { "background-position", c.position },
                                   { "background-color", "linear-gradient(red, blue)" } });
        // A copy, since the getter writes the adjusted area back into its argument and the row is
        // const.
        auto area = c.area;
        const auto v = s->getColourOrGradient (area, { "background", 0 }, {});
        EXPECT_EQ (area, c.expected) << c.size << " / " << c.position;
        // A gradient without a direction ends at the bottom edge, so its end must follow the
        // adjusted area: 10 + 40 = 50 in the "10px" row.
        EXPECT_EQ (v.gradient.point2.y, c.expected.getBottom()) << "the gradient fills the adjusted area";
    }
}

struct Root : juce::Component, CSSRootComponent
{
    // With the timer stopped, the progress set by the test is not moved on behind its back.
    Root() { animator.stopTimer(); }
};

TEST (CssColours, ARunningTransitionBlendsTheColour)
{
    Root root;
    StyleSheet::Ptr s = new StyleSheet ("div");
    Property p ("background-color");
    p.setValue (0, { PropertyType::Background, "0xFF000000" });
    // The same property holds one value per state: black for state 0 and white for Hover.
    p.setValue (Hover, { PropertyType::Background, "0xFFFFFFFF" });
    s->getProperties (PseudoElementType::None).push_back (p);
    s->setAnimator (&root.animator);

    Transition t;
    t.active = true;
    t.duration = 1.0;

    // Neither the item's constructor nor the getter is passed a component, so root is made the
    // current one before either runs and stays so to the end of the test.
    const CSSRootComponent::ScopedCurrentComponent scope{ CurrentComponentInfo (&root) };
    auto* item = root.animator.items.add (new Animator::Item (root.animator, s, t));
    // The two keys name the states to blend between; they must match the states given values
    // above.
    item->startKey = { "background-color", 0 };
    item->endKey = { "background-color", Hover };
    item->progress = 0.5;

    juce::Rectangle<float> area (0.0f, 0.0f, 10.0f, 10.0f);
    // Asks for the end state, which would be plain white without the running item; at progress 0.5
    // it is half way from black.
    EXPECT_EQ (s->getColourOrGradient (area, { "background", Hover }, {}).colour,
               juce::Colours::black.interpolatedWith (juce::Colours::white, 0.5f));
}

} // namespace
} // namespace vezu::test
