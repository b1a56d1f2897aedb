// Shadow values through their stored form into painter parameters, their blending, and
// transform lists read, composed about the area's centre, blended and printed.

#include "ui/css/CSSRootComponent.h"
#include "ui/css/ShadowPainters.h"
#include "ui/css/ShadowParser.h"
#include "ui/css/TransformParser.h"

#include "SheetsOfValues.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
using namespace simple_css;
using melatonin::ShadowParameters;

// Compares shadow and transform values with hand-computed results at each stage between style text
// and painting. Shadows go from tokens to a stored text, and that text is resolved against an area
// into painter parameters; transforms go from a function list to entries and then to one affine
// transform about a centre. The parsers are tested directly first, then through a StyleSheet,
// which adds variables and fallback between states. The last test places half-finished animation
// items in a root whose timer is stopped, so the blend it reads depends on the progress set by
// hand.
ShadowParameters shadow (int x, int y, int blur, int spread, juce::uint32 argb, bool inner = false)
{
    ShadowParameters p;
    p.offset = { x, y };
    p.radius = blur;
    p.spread = spread;
    p.colour = juce::Colour (argb);
    p.inner = inner;
    return p;
}

// Sends tokens through the whole chain, so a fault in writing the stored text shows up as well as
// one in reading it. The area resolves percentages, and inset picks one kind: an inset shadow
// asked for with false gives an empty list.
std::vector<ShadowParameters> read (const juce::StringArray& tokens, bool inset,
                                    juce::Rectangle<float> area = { 0, 0, 100, 100 })
{
    return ShadowParser::getParameters (
        ShadowParser::parseStored (ShadowParser::toText (ShadowParser::parseTokens (tokens)), area), inset);
}

TEST (CssShadows, TokensBecomeShadowsThroughTheStoredForm)
{
    const auto one = ShadowParser::parseTokens ({ "0px", "2px", "4px", "rgba(0, 0, 0, 0.5)" });
    // Lengths keep their units in the stored text, because no area is known until it is read. The
    // missing spread is filled in as 0px, the alpha of 0.5 becomes 80 in hexadecimal, and "|"
    // closes the shadow.
    EXPECT_EQ (ShadowParser::toText (one), "t:outer;c:80000000;p:[ 0px 2px 4px 0px ]|");

    struct Case
    {
        juce::StringArray tokens;
        bool inset;
        std::vector<ShadowParameters> expected;
        juce::Rectangle<float> area;
    };

    // A comma separates shadows whether it ends a token, starts one or stands alone, and a colour
    // may come before or after the lengths. A shadow without a colour is transparent, and the
    // unknown word "weird" is skipped without disturbing its neighbours. The 10% offset in a 200
    // by 100 area gives 10, so it is not taken from the width.
    const Case cases[] = {
        { { "0px", "2px", "4px", "rgba(0, 0, 0, 0.5)" }, false, { shadow (0, 2, 4, 0, 0x80000000) }, { 0, 0, 10, 10 } },
        { { "inset", "0", "0", "10px", "red" }, true, { shadow (0, 0, 10, 0, 0xFFFF0000, true) }, { 0, 0, 10, 10 } },
        { { "inset", "0", "0", "10px", "red" }, false, {}, { 0, 0, 10, 10 } },
        { { "2px", "2px", "red,", "inset", "0", "0", "4px", "blue" },
          false,
          { shadow (2, 2, 0, 0, 0xFFFF0000) },
          { 0, 0, 10, 10 } },
        { { "2px", "2px", "red,", "inset", "0", "0", "4px", "blue" },
          true,
          { shadow (0, 0, 4, 0, 0xFF0000FF, true) },
          { 0, 0, 10, 10 } },
        { { "1px", "1px", "red", ",blue", "3px", "3px" },
          false,
          { shadow (1, 1, 0, 0, 0xFFFF0000), shadow (3, 3, 0, 0, 0xFF0000FF) },
          { 0, 0, 10, 10 } },
        { { "1px", "1px", ",", "2px", "2px" },
          false,
          { shadow (1, 1, 0, 0, 0), shadow (2, 2, 0, 0, 0) },
          { 0, 0, 10, 10 } },
        // A lone comma after a shadow starts one more, empty and transparent.
        { { "1px", "1px", "red", "," },
          false,
          { shadow (1, 1, 0, 0, 0xFFFF0000), shadow (0, 0, 0, 0, 0) },
          { 0, 0, 10, 10 } },
        { { "1px", "1px", "red", ",", ",", "2px", "2px" },
          false,
          { shadow (1, 1, 0, 0, 0xFFFF0000), shadow (0, 0, 0, 0, 0), shadow (2, 2, 0, 0, 0) },
          { 0, 0, 10, 10 } },
        { { "10%", "50%", "0", "0", "black" }, false, { shadow (10, 50, 0, 0, 0xFF000000) }, { 0, 0, 200, 100 } },
        { { "1em", "2px", "1px", "3px", "weird", "#fff" },
          false,
          { shadow (16, 2, 1, 3, 0xFFFFFFFF) },
          { 0, 0, 10, 10 } },
        { {}, false, {}, { 0, 0, 10, 10 } },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (read (cases[i].tokens, cases[i].inset, cases[i].area), cases[i].expected) << "case " << i;

    const auto lengths = ShadowParser::parseTokens ({ "3px", "3px" });
    ASSERT_EQ (lengths.size(), 1u);
    // Two lengths are filled up to four, in the order x, y, blur and spread.
    EXPECT_EQ (lengths[0].lengths, juce::StringArray ({ "3px", "3px", "0px", "0px" }));
    EXPECT_EQ (lengths[0].colour.getARGB(), 0u);
    // A single length ends up with three entries, so code that reads this list must not count on
    // four.
    EXPECT_EQ (ShadowParser::parseTokens ({ "3px" })[0].lengths.size(), 3);

    // "none" means no shadow with or without the closing "|".
    EXPECT_TRUE (ShadowParser::parseStored ("none", { 0, 0, 10, 10 }).empty());
    EXPECT_TRUE (ShadowParser::parseStored ("none|", { 0, 0, 10, 10 }).empty());
    // The last shadow needs no closing "|" to be read, and its missing lengths do not discard it.
    EXPECT_EQ (ShadowParser::parseStored ("t:outer;c:ff000000", { 0, 0, 10, 10 }).size(), 1u)
        << "missing lengths read 0";
}

TEST (CssShadows, HugeLengthsAreLimitedAndAHugeBlurStillPaints)
{
    // 1e30px rounded to an int was undefined; a 5000px blur allocated a 10000-pixel-square mask
    // and blurred it 10000 times per paint.
    EXPECT_EQ (read ({ "1e30px", "-1e30px", "1e30px", "1e30px", "black" }, false),
               std::vector<ShadowParameters> ({ shadow (100000, -100000, 100000, 100000, 0xFF000000) }));

    // The image starts cleared, so alpha found at the end must come from the shadows. The box
    // covers 10 to 30 on both axes, which puts its middle at (20, 20).
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    juce::Path box;
    box.addRectangle (10.0f, 10.0f, 20.0f, 20.0f);

    // A huge blur alone, a huge blur with a huge spread, and an inner shadow with each length at a
    // limit. The loop checks nothing itself: it has to finish without failing or stalling.
    for (const auto& p : { shadow (0, 0, 5000, 0, 0xFF000000), shadow (0, 0, 5000, 100000, 0xFF000000),
                           shadow (100000, -100000, 100000, -100000, 0xFF000000, true) })
    {
        // New painters for each set keep one set's shadow out of the next, while the image is
        // shared and collects what all of them paint. Both painters get the same set, whatever its
        // inner flag says.
        melatonin::DropShadow outer;
        melatonin::InnerShadow inner;
        outer.setShadow (0, p);
        inner.setShadow (0, p);
        juce::Graphics g (image);
        outer.render (g, box);
        inner.render (g, box);
    }

    // The capped blur still darkens the middle of the box.
    EXPECT_GT (image.getPixelAt (20, 20).getAlpha(), 0);
}

TEST (CssShadows, ShadowsBlendPairByPairAndPrintBack)
{
    // At a quarter of the way 10 gives 2.5, which rounds to the even 2; 3 gives 0.75 and so 1, 5
    // gives 1.25 and so 1, and 1 gives 0.25 and so 0.
    EXPECT_EQ (
        ShadowParser::interpolate ({ shadow (0, 0, 0, 0, 0xFF000000) }, { shadow (10, 3, 5, 1, 0xFFFFFFFF) }, 0.25f),
        std::vector<ShadowParameters> ({ shadow (
            2, 1, 1, 0, juce::Colour (0xFF000000).interpolatedWith (juce::Colours::white, 0.25f).getARGB()) }));
    EXPECT_EQ (ShadowParser::interpolate ({ shadow (0, 0, 0, 0, 0) }, { shadow (3, 0, 0, 0, 0, true) }, 0.5f)[0],
               shadow (2, 0, 0, 0, 0, true))
        << "1.5 rounds to even; inner when either is";
    // Lists of different lengths are not blended in part: the result is empty, even though the
    // first pair could be matched.
    EXPECT_TRUE (
        ShadowParser::interpolate ({ shadow (1, 1, 1, 1, 0) }, { shadow (1, 1, 1, 1, 0), shadow (2, 2, 2, 2, 0) }, 0.5f)
            .empty());
    EXPECT_TRUE (ShadowParser::interpolate ({}, {}, 0.5f).empty());

    // One inner and one outer shadow, so that reading back also shows the two kinds being told
    // apart.
    const std::vector<ShadowParameters> params{ shadow (0, 2, 6, 1, 0x80000000, true),
                                                shadow (-3, 4, 0, 0, 0xFF00FF00) };
    const auto text = ShadowParser::parametersToString (params);
    EXPECT_TRUE (text.startsWith ("t:inset;c:80000000;p:[ 0 2 6 1 ]|"));

    // The printed lengths carry no unit and are read back as pixels, which is what lets the
    // parameters survive the round trip.
    const auto back = ShadowParser::parseStored (text, { 0, 0, 10, 10 });
    EXPECT_EQ (ShadowParser::getParameters (back, true), std::vector<ShadowParameters> ({ params[0] }));
    EXPECT_EQ (ShadowParser::getParameters (back, false), std::vector<ShadowParameters> ({ params[1] }));
}

TEST (CssShadows, TheSheetResolvesShadowVariables)
{
    // The value is a token list joined by "|", with the variable left in it until getShadow
    // resolves it. An unresolved colour costs the colour alone; the lengths still count.
    auto s = plainSheetWith ({ { "box-shadow", "|0px|2px|4px|var(--c)" } });
    EXPECT_EQ (s->getShadow ({ 0, 0, 10, 10 }, { "box-shadow", 0 }, false),
               std::vector<ShadowParameters> ({ shadow (0, 2, 4, 0, 0) }))
        << "without the variable the shadow is transparent";

    // Set after the first read on the same sheet: the next getShadow must see the new value and
    // not repeat the earlier result.
    s->setPropertyVariable ("c", "blue");
    EXPECT_EQ (s->getShadow ({ 0, 0, 10, 10 }, { "box-shadow", 0 }, false),
               std::vector<ShadowParameters> ({ shadow (0, 2, 4, 0, 0xFF0000FF) }));

    // A value already in the stored form is accepted too. Hover has no value of its own, so the
    // plain one is used, and 50% of the height 40 gives the offset 20.
    auto stored = plainSheetWith ({ { "text-shadow", "t:outer;c:ff000000;p:[ 1px 50% 0px 0px ]|" } });
    EXPECT_EQ (stored->getShadow ({ 0, 0, 10, 40 }, { "text-shadow", Hover }, false),
               std::vector<ShadowParameters> ({ shadow (1, 20, 0, 0, 0xFF000000) }));
    EXPECT_TRUE (plainSheetWith ({ { "box-shadow", "none" } })
                     ->getShadow ({ 0, 0, 10, 10 }, { "box-shadow", 0 }, false)
                     .empty());
    EXPECT_TRUE (plainSheetWith ({ { "box-shadow", "default" } })
                     ->getShadow ({ 0, 0, 10, 10 }, { "box-shadow", 0 }, false)
                     .empty());
}

// Gives the separate functions before they are combined, with percentages resolved against the
// area, so tests can look at single entries and their value counts.
std::vector<TransformParser::TransformData> shadowTransformParse (const juce::String& text,
                                                                  juce::Rectangle<float> area = { 0, 0, 100, 50 })
{
    return TransformParser (KeywordDatabase::Ptr(), text).parse (area, 16.0f);
}

juce::Point<float> apply (const juce::String& text, juce::Point<float> p,
                          juce::Rectangle<float> area = { 0, 0, 100, 50 })
{
    // The same area resolves percentages and supplies the centre; with the default area that
    // centre is (50, 25).
    return p.transformedBy (TransformParser::toTransform (shadowTransformParse (text, area), area.getCentre()));
}

// Sines, cosines and matrix products in float are rarely exact, so points are compared within a
// thousandth.
void expectPoint (juce::Point<float> actual, juce::Point<float> expected, const juce::String& what)
{
    EXPECT_NEAR (actual.x, expected.x, 0.001f) << what;
    EXPECT_NEAR (actual.y, expected.y, 0.001f) << what;
}

TEST (CssTransforms, FunctionListsMovePointsAboutTheCentre)
{
    struct Case
    {
        const char* text;
        juce::Point<float> from, to;
    };

    // Scale, rotation and skew work on the distance from the centre: scale(2) takes x 60, which is
    // 10 from 50, to 70. A single argument serves both axes, also under translateY and scaleX, but
    // the comma in "translate(10px,)" makes the second one 0. Functions apply from left to right:
    // translate(10px)scale(2) moves (50, 25) to (60, 35), then doubles the distance to reach (70,
    // 45). An unknown name leaves the point where it was.
    const Case cases[] = {
        { "translate(10px, 20px)", { 3, 4 }, { 13, 24 } },
        { "translate(50%, 10px)", { 0, 0 }, { 50, 10 } },
        { "translateY(5px)", { 0, 0 }, { 5, 5 } },
        { "translate(10px,)", { 0, 0 }, { 10, 0 } },
        { "rotate(90deg)", { 50, 25 }, { 50, 25 } },
        { "rotate(90deg)", { 100, 25 }, { 50, 75 } },
        { "scale(2)", { 60, 25 }, { 70, 25 } },
        { "scale(50%)", { 60, 35 }, { 55, 30 } },
        { "scaleX(2)", { 60, 35 }, { 70, 45 } },
        { "translate(10px)scale(2)", { 50, 25 }, { 70, 45 } },
        { "translate(10px)\nscale(2)\n", { 50, 25 }, { 70, 45 } },
        { "skew()", { 60, 35 }, { 60, 35 } },
        { "skew(", { 60, 35 }, { 70, 45 } },
        { "skew(0.5, 0)", { 50, 35 }, { 55, 35 } },
        { "foo(3)", { 7, 9 }, { 7, 9 } },
        { "rotate (90deg)", { 100, 25 }, { 100, 25 } }, // the name ends at "(": "rotate " is none
        { "rotate(45deg", { 7, 9 }, { 7, 9 } },
        { "none", { 7, 9 }, { 7, 9 } },
        { "", { 7, 9 }, { 7, 9 } },
    };

    for (const auto& c : cases)
        expectPoint (apply (c.text, c.from), c.to, c.text);

    // Degrees become radians while a bare number is already in radians, so the first two rotations
    // end up near 1.57 and 1.5. A percentage in scale is a factor, 50% being 0.5, and not a length
    // of the area.
    const auto rotated = shadowTransformParse ("rotate(90deg) rotate(1.5) scale(50%, 3) skew(1, 2, 3)");
    ASSERT_EQ (rotated.size(), 4u);
    EXPECT_NEAR (rotated[0].values[0], 1.5707964f, 1e-6f);
    EXPECT_FLOAT_EQ (rotated[1].values[0], 1.5f);
    EXPECT_FLOAT_EQ (rotated[2].values[0], 0.5f);
    EXPECT_FLOAT_EQ (rotated[2].values[1], 3.0f);
    EXPECT_EQ (rotated[3].numValues, 2) << "arguments beyond two are dropped";
    EXPECT_EQ (rotated[3].type, TransformParser::TransformType::skew);

    const auto unfinished = shadowTransformParse ("rotate(45deg");
    // Without its closing bracket the function still makes an entry, but one with no values, which
    // is why the same text moves no point in the table above.
    ASSERT_EQ (unfinished.size(), 1u);
    EXPECT_EQ (unfinished[0].numValues, 0);
}

TEST (CssTransforms, TransformsBlendAndPrint)
{
    const auto text = [] (const std::vector<TransformParser::TransformData>& e)
    { return TransformParser::toString (e); };

    // Halfway from (10, 20) to (0, 0) is (5, 10). Printing drops the units and ends each function
    // with a line break.
    EXPECT_EQ (text (TransformParser::interpolate (shadowTransformParse ("translate(10px, 20px)"),
                                                   shadowTransformParse ("translate(0px, 0px)"), 0.5f)),
               "translate(5,10)\n");
    EXPECT_EQ (text (TransformParser::interpolate (shadowTransformParse ("scale(2)"), shadowTransformParse ("scale(4)"),
                                                   0.5f)),
               "scale(3)\n");
    // An empty list stands in with neutral values. For scale that is 1, so halfway to 2 is 1.5.
    EXPECT_EQ (text (TransformParser::interpolate ({}, shadowTransformParse ("scale(2)"), 0.5f)), "scale(1.5)\n");
    // Skew starts from 1 here as well: halfway from 1 to 0.5 is 0.75.
    EXPECT_EQ (text (TransformParser::interpolate ({}, shadowTransformParse ("skew(0.5)"), 0.5f)), "skew(0.75)\n");
    EXPECT_EQ (text (TransformParser::interpolate (shadowTransformParse ("rotate(1)"),
                                                   shadowTransformParse ("scale(3)"), 0.5f)),
               "rotate(2)\n")
        << "paired by position under the larger type";
    // An unknown function keeps its place in the list and prints as "none", so the entries after
    // it would not shift.
    EXPECT_EQ (text (shadowTransformParse ("translate(10px, 20px) rotate(0.5) matrix(1)")),
               "translate(10,20)\nrotate(0.5)\nnone\n");
    EXPECT_EQ (text (shadowTransformParse ("rotate(45deg)")), "rotate(0.785398)\n");

    // A printed list reads back to the same transform.
    const auto list = shadowTransformParse ("translate(10px, 20px) rotate(0.5) scale(2)");
    // The printed text separates functions by line breaks and has no units, and the parser must
    // accept both. Moved points are compared afterwards, which tests the effect and not the
    // spelling.
    const auto again = shadowTransformParse (text (list));
    ASSERT_EQ (again.size(), 3u);
    expectPoint (juce::Point<float> (3, 4).transformedBy (TransformParser::toTransform (again, { 50, 25 })),
                 juce::Point<float> (3, 4).transformedBy (TransformParser::toTransform (list, { 50, 25 })),
                 "read back");
}

TEST (CssTransforms, TheSheetComposesItsTransformAboutTheArea)
{
    // The variable sits inside the function's argument, so it has to be resolved before the
    // transform is parsed.
    auto s = plainSheetWith ({ { "transform", "rotate(var(--angle))" } });
    s->setPropertyVariable ("angle", "90deg");
    expectPoint (juce::Point<float> (100, 25).transformedBy (s->getTransform ({ 0, 0, 100, 50 }, { "width", 0 })),
                 { 50, 75 }, "the key's name is not read");
    // A sheet without a transform property gives the identity, even when the key asks for one by
    // name.
    EXPECT_TRUE (
        plainSheetWith ({ { "width", "10px" } })->getTransform ({ 0, 0, 100, 50 }, { "transform", 0 }).isIdentity());
}

} // namespace
} // namespace vezu::test

namespace vezu::test
{
namespace
{
struct AnimatedRoot : juce::Component, simple_css::CSSRootComponent
{
    // Stops the timer so that progress stays where the test puts it.
    AnimatedRoot() { animator.stopTimer(); }
};

TEST (CssShadows, ShadowsAndTransformsBlendWhileTheirTransitionRuns)
{
    using namespace simple_css;
    // Declared before the sheet, so it outlives the local reference to the sheet, which is given a
    // pointer to this root's animator.
    AnimatedRoot root;
    StyleSheet::Ptr s = new StyleSheet ("div");

    Property shadowProperty ("box-shadow");
    shadowProperty.setValue (0, { PropertyType::Shadow, "t:outer;c:ff000000;p:[ 0px 0px 0px 0px ]|" });
    shadowProperty.setValue (Hover, { PropertyType::Shadow, "t:outer;c:ff000000;p:[ 10px 20px 4px 0px ]|" });
    Property transformProperty ("transform");
    transformProperty.setValue (0, { PropertyType::Transform, "translate(0px, 0px)" });
    transformProperty.setValue (Hover, { PropertyType::Transform, "translate(10px, 20px)" });
    // push_back stores a copy, so both states' values have to be set on the property before this
    // point.
    s->getProperties (PseudoElementType::None).push_back (shadowProperty);
    s->getProperties (PseudoElementType::None).push_back (transformProperty);
    s->setAnimator (&root.animator);

    Transition t;
    t.active = true;
    t.duration = 1.0;

    // Lasts to the end of the test, so the items are created and the sheet is read with the same
    // current component.
    const CSSRootComponent::ScopedCurrentComponent scope{ CurrentComponentInfo (&root) };

    for (const auto* name : { "box-shadow", "transform" })
    {
        auto* item = root.animator.items.add (new Animator::Item (root.animator, s, t));
        // The item runs from the plain to the hover value. The reads below ask for the hover key,
        // the end of this pair, and must get the blend instead of the final value.
        item->startKey = { name, 0 };
        item->endKey = { name, Hover };
        item->progress = 0.5;
    }

    const auto shadows = s->getShadow ({ 0, 0, 10, 10 }, { "box-shadow", Hover }, false);
    ASSERT_EQ (shadows.size(), 1u);
    // Half of the way from 0 to 10 and 0 to 20; the blur goes from 0 to 4 and so stands at 2.
    EXPECT_EQ (shadows[0].offset, juce::Point<int> (5, 10));
    EXPECT_EQ (shadows[0].radius, 2);

    const auto moved =
        juce::Point<float> (0, 0).transformedBy (s->getTransform ({ 0, 0, 10, 10 }, { "transform", Hover }));
    EXPECT_NEAR (moved.x, 5.0f, 0.001f);
    EXPECT_NEAR (moved.y, 10.0f, 0.001f);
}

} // namespace
} // namespace vezu::test
