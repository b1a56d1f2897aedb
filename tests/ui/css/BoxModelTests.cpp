// Box model getters: areas inside and outside margins and paddings, boxes, pseudo-element
// areas, borders and outlines, fonts, text, alignment and cursors.

#include "ui/css/CSSRootComponent.h"

#include "SheetsOfValues.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
using namespace simple_css;
using R = juce::Rectangle<float>;
using Values = SheetValues;

// Short names for the element column of the tables below; "none" addresses the component itself.
constexpr auto none = PseudoElementType::None;
constexpr auto before = PseudoElementType::Before;
constexpr auto after = PseudoElementType::After;

TEST (CssBoxModel, MarginsAndPaddingsShrinkAndGrowTheArea)
{
    struct Case
    {
        Values values;
        const char* name;
        R area, inner;
    };

    // The first case asks for 60 px of top padding in a height of 50: the top edge stops at 50 and
    // the height becomes 0 instead of negative. Percentages follow their own axis here, so 10% of
    // 200 by 100 is 20 on the left and 10 at the top. The bottom margin of 1em is 16 px at the
    // default font size, leaving 50 - 16 = 34. An auto margin without a reference size resolves to
    // -1, which moves the area and keeps its width.
    const Case cases[] = {
        { { { none, "padding-left", "10px" }, { none, "padding-top", "60px" } },
          "padding",
          { 0, 0, 100, 50 },
          { 10, 50, 90, 0 } },
        { { { none, "margin-left", "10%" }, { none, "margin-top", "10%" } },
          "margin",
          { 0, 0, 200, 100 },
          { 20, 10, 180, 90 } },
        { { { none, "margin-right", "5px" }, { none, "margin-bottom", "1em" } },
          "margin",
          { 0, 0, 100, 50 },
          { 0, 0, 95, 34 } },
        { { { none, "padding-right", "500px" } }, "padding", { 0, 0, 100, 50 }, { 0, 0, 0, 50 } },
        { { { none, "margin-left", "auto" } }, "margin", { 0, 0, 100, 50 }, { -1, 0, 100, 50 } },
        { {}, "padding", { 3, 4, 100, 50 }, { 3, 4, 100, 50 } },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        auto s = sheetWith (cases[i].values);
        // The key names the group without a side; the sheet looks up the four sides from it.
        const auto inner = s->getArea (cases[i].area, { cases[i].name, 0 });
        EXPECT_EQ (inner, cases[i].inner) << "case " << i;
    }

    auto centred = sheetWith ({ { none, "margin-left", "auto" } });
    // The reference size is what gives an auto margin free space to share: (300 - 100) / 2 = 100,
    // which becomes the new x.
    centred->referenceSize.width = 300.0f;
    centred->referenceSize.height = 100.0f;
    EXPECT_EQ (centred->getArea ({ 0, 0, 100, 50 }, { "margin", 0 }), R (100, 0, 100, 50)) << "half the free width";

    auto s = sheetWith ({ { none, "padding-left", "10px" },
                          { none, "padding-right", "5px" },
                          { none, "padding-top", "2px" },
                          { none, "padding-bottom", "50%" } });
    // Expanding adds the paddings outwards. The left side moves x from 20 to 10 and the width is
    // 100 + 10 + 5 = 115. The bottom padding is 50% of the height 40, so the height is 40 + 2 + 20
    // = 62.
    EXPECT_EQ (s->expandArea ({ 20, 20, 100, 40 }, { "padding", 0 }), R (10, 18, 115, 62));
}

TEST (CssBoxModel, BoxesFollowSizesLimitsAndOffsets)
{
    struct Case
    {
        Values values;
        PseudoElementType element;
        R box;
    };

    const R area (0, 0, 200, 100);

    // Sizes are limited to the area, so 500px gives 200. An "after" box of half the width sits at
    // the right end, at x = 100. Distances from the right and bottom are measured from the far
    // edge: 200 - 10 - 50 = 140, and 100 - 10 - 20 = 70. The minimum height of 10% is taken from
    // the width, giving 20, not 10. Left and top move a box without shrinking it, so the one at y
    // = 6 keeps its height of 100 and ends below the area.
    const Case cases[] = {
        { { { none, "width", "50%" } }, none, { 0, 0, 100, 100 } },
        { { { after, "width", "50%" } }, after, { 100, 0, 100, 100 } },
        { { { none, "width", "500px" } }, none, { 0, 0, 200, 100 } },
        { { { none, "width", "50px" }, { none, "min-width", "80px" } }, none, { 0, 0, 80, 100 } },
        { { { none, "max-width", "30px" } }, none, { 0, 0, 30, 100 } },
        { { { none, "height", "50%" } }, none, { 0, 0, 200, 50 } },
        { { { none, "min-height", "10%" }, { none, "height", "5px" } }, none, { 0, 0, 200, 20 } },
        { { { none, "width", "50px" }, { none, "right", "10px" } }, none, { 140, 0, 50, 100 } },
        { { { none, "height", "20px" }, { none, "bottom", "10%" } }, none, { 0, 70, 200, 20 } },
        { { { none, "width", "20px" }, { none, "left", "5px" }, { none, "top", "6px" } }, none, { 5, 6, 20, 100 } },
        { { { none, "width", "auto" }, { none, "height", "auto" } }, none, { 0, 0, 200, 100 } }, // the measured size
    };

    // The element is packed into the same integer as the state, which is how getBounds() tells a
    // pseudo-element's box from the component's own.
    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (sheetWith (cases[i].values)->getBounds (area, makeStateAndElement (0, cases[i].element)),
                   cases[i].box)
            << "case " << i;
}

TEST (CssBoxModel, PseudoElementsTakeRoomOnlyWhenTheyShowContentInTheFlow)
{
    const R area (0, 0, 200, 20);

    struct Case
    {
        Values values;
        R truncated;
    };

    // A width alone takes no room; the element also needs a content property. Display "none" or
    // "block" and an absolute position give the whole area back. A fixed position still cuts its
    // 20 px here, unlike in the text measurement further down.
    const Case cases[] = {
        { { { before, "content", "''" }, { before, "width", "20px" } }, { 20, 0, 180, 20 } },
        { { { after, "content", "''" }, { after, "width", "30px" } }, { 0, 0, 170, 20 } },
        { { { before, "content", "''" }, { before, "width", "20px" }, { before, "display", "none" } },
          { 0, 0, 200, 20 } },
        { { { before, "display", "block" }, { before, "content", "''" }, { before, "width", "20px" } },
          { 0, 0, 200, 20 } },
        { { { before, "content", "''" }, { before, "width", "20px" }, { before, "position", "absolute" } },
          { 0, 0, 200, 20 } },
        { { { before, "content", "''" }, { before, "width", "20px" }, { before, "position", "fixed" } },
          { 20, 0, 180, 20 } },
        { { { before, "width", "20px" } }, { 0, 0, 200, 20 } },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (sheetWith (cases[i].values)->truncateArea (area, 0), cases[i].truncated) << "case " << i;

    auto padded = sheetWith ({ { none, "padding-left", "5px" },
                               { none, "padding-right", "5px" },
                               { none, "padding-top", "5px" },
                               { none, "padding-bottom", "5px" } });
    const auto fontHeight = padded->getFont (0, {}).getHeight();
    // Empty text has no width, so what remains is the padding: 5 + 5 = 10 across, and the font
    // height plus 10 down.
    EXPECT_EQ (padded->getLocalBoundsFromText ("", 0), R (0, 0, 10, fontHeight + 10));

    auto icon = sheetWith ({ { before, "content", "''" }, { before, "width", "12px" } });
    // The width of the bare text is measured rather than written down, because it depends on the
    // fonts of the machine.
    const auto textWidth = sheetWith ({})->getLocalBoundsFromText ("MMMM", 0).getWidth();
    EXPECT_FLOAT_EQ (icon->getLocalBoundsFromText ("MMMM", 0).getWidth(), textWidth + 12.0f);

    // The same 12 px icon as above, but fixed: the measured text width no longer includes it,
    // although truncateArea() still reserves its room.
    auto fixed =
        sheetWith ({ { before, "content", "''" }, { before, "width", "12px" }, { before, "position", "fixed" } });
    EXPECT_FLOAT_EQ (fixed->getLocalBoundsFromText ("MMMM", 0).getWidth(), textWidth) << "out of the flow";

    // "auto" keeps the text's own size; a length replaces it.
    auto automatic = sheetWith ({ { none, "width", "auto" }, { none, "height", "auto" } });
    EXPECT_FLOAT_EQ (automatic->getLocalBoundsFromText ("MMMM", 0).getWidth(), textWidth);
    EXPECT_FLOAT_EQ (automatic->getLocalBoundsFromText ("MMMM", 0).getHeight(), fontHeight);
    EXPECT_FLOAT_EQ (sheetWith ({ { none, "width", "8px" } })->getLocalBoundsFromText ("MMMM", 0).getWidth(), 8.0f);
    // Position types are compared as plain numbers, so these values depend on the order of the
    // enum. The component itself has no position property and reports 0, which shows that the two
    // elements are looked up separately.
    EXPECT_EQ (fixed->getPositionType (makeStateAndElement (0, before)), 3);
    EXPECT_EQ (fixed->getPositionType (0), 0);
}

TEST (CssBoxModel, BordersAreBuiltPerSideOnlyWhenASideDiffers)
{
    const R area (0, 0, 100, 50);

    // With one width and colour for all sides the result stays empty and unchanged. A caller can
    // use that to tell an ordinary border from one that must be drawn side by side.
    auto uniform = sheetWith ({ { none, "border-width", "2px" }, { none, "border-color", "0xFFFF0000" } });
    const auto empty = uniform->getBorderData (area, 0);
    EXPECT_TRUE (empty.totalArea.isEmpty());
    EXPECT_FALSE (empty.changed);

    // The general width and colour act as defaults, and the left width and bottom colour override
    // them for one side each.
    auto sides = sheetWith ({ { none, "border-width", "2px" },
                              { none, "border-color", "0xFFFF0000" },
                              { none, "border-left-width", "6px" },
                              { none, "border-bottom-color", "0xFF0000FF" } });
    const auto data = sides->getBorderData (area, 0);
    EXPECT_TRUE (data.changed);
    EXPECT_EQ (data.totalArea, area);
    EXPECT_FLOAT_EQ (data.defaultWidth, 2.0f);
    // The sides are stored in the order top, left, bottom, right. Strips on the far edges start at
    // the size minus their width: 50 - 2 = 48 for the bottom and 100 - 2 = 98 for the right. The
    // strips overlap in the corners.
    EXPECT_EQ (data.sides[0].sideArea, R (0, 0, 100, 2));
    EXPECT_EQ (data.sides[1].sideArea, R (0, 0, 6, 50));
    EXPECT_EQ (data.sides[2].sideArea, R (0, 48, 100, 2));
    EXPECT_EQ (data.sides[3].sideArea, R (98, 0, 2, 50));
    EXPECT_EQ (data.sides[0].fill.colour, juce::Colours::red);
    EXPECT_EQ (data.sides[2].fill.colour, juce::Colours::blue);

    // No width or colour is set here, yet a single corner radius is enough to fill in the total
    // area.
    auto radius = sheetWith ({ { none, "border-top-left-radius", "3px" } });
    EXPECT_EQ (radius->getBorderData (area, 0).totalArea, area) << "a corner counts as a side";

    // The image starts out transparent, so an alpha of 0 in the middle proves that nothing was
    // painted there.
    juce::Image image (juce::Image::ARGB, 100, 50, true);
    {
        // The inner block ends the graphics context before the pixels are read.
        juce::Graphics g (image);
        StyleSheet::drawBorderSides (data, g);
    }
    EXPECT_EQ (image.getPixelAt (50, 0), juce::Colours::red);
    // Column 2 lies just past the default width of 2, so it is red only because the left side is 6
    // wide. Row 49 below falls into the bottom strip, which covers 48 to 50.
    EXPECT_EQ (image.getPixelAt (2, 25), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (50, 49), juce::Colours::blue);
    EXPECT_EQ (image.getPixelAt (50, 25).getAlpha(), 0);
}

TEST (CssBoxModel, OutlinesRoundTheCornersThatHaveARadius)
{
    const R area (0, 0, 100, 50);
    const auto inside = [] (const juce::Path& p, float x, float y) { return p.contains (x, y); };

    const auto plain = sheetWith ({})->getBorderPath (area, 0);
    EXPECT_TRUE (inside (plain, 0.5f, 0.5f));

    const auto round = sheetWith ({ { none, "border-top-left-radius", "10px" },
                                    { none, "border-top-right-radius", "10px" },
                                    { none, "border-bottom-left-radius", "10px" },
                                    { none, "border-bottom-right-radius", "10px" } })
                           ->getBorderPath (area, 0);
    // With a radius of 10 the corner's circle is centred on (10, 10). The point (1, 1) is 9 *
    // 1.414 = 12.7 away from it and so lies outside; the point at the bottom right mirrors it.
    EXPECT_FALSE (inside (round, 1.0f, 1.0f));
    EXPECT_FALSE (inside (round, 99.0f, 49.0f));

    // Corners must be handled one by one. At the top left the distance is 3 * 1.414 = 4.24 against
    // a radius of 4, and at the bottom right 7 * 1.414 = 9.9 against 8. The two corners without a
    // radius stay square and contain their points.
    const auto mixed =
        sheetWith ({ { none, "border-top-left-radius", "4px" }, { none, "border-bottom-right-radius", "8px" } })
            ->getBorderPath (area, 0);
    EXPECT_FALSE (inside (mixed, 1.0f, 1.0f));
    EXPECT_FALSE (inside (mixed, 99.0f, 49.0f));
    EXPECT_TRUE (inside (mixed, 99.0f, 1.0f));
    EXPECT_TRUE (inside (mixed, 1.0f, 49.0f));

    // A background image may also be a path, written to a stream and encoded with JUCE's own
    // base64 form. It then replaces the outline: the 10 by 10 triangle grows by 50 / 10 = 5 to fit
    // the height, and is centred at x = (100 - 50) / 2 = 25.
    juce::Path triangle;
    triangle.addTriangle (0, 0, 10, 0, 0, 10);
    juce::MemoryOutputStream out;
    triangle.writePathToStream (out);
    const auto data = out.getMemoryBlock().toBase64Encoding();
    const auto shaped = sheetWith ({ { none, "background-image", data.toRawUTF8() } })->getBorderPath (area, 0);
    EXPECT_EQ (shaped.getBounds(), R (25, 0, 50, 50)) << "scaled to fit, centred";

    // Both kinds of quotes are stripped along with the url() wrapper, and a property that is not
    // set gives an empty string.
    auto url = sheetWith ({ { none, "background-image", "url('icons/a.png')" }, { none, "content", "url(\"x\")" } });
    EXPECT_EQ (url->getURL ({ "background-image", 0 }), "icons/a.png");
    EXPECT_EQ (url->getURL ({ "content", 0 }), "x");
    EXPECT_EQ (url->getURL ({ "width", 0 }), "");
}

TEST (CssBoxModel, FontsTextAndAlignmentComeFromTheSheet)
{
    struct FontCase
    {
        const char* weight;
        bool bold;
    };

    // JUCE's bold flag is on or off, so numeric weights are split: 500 counts as bold and 400 does
    // not. A word the sheet does not know falls back to regular.
    for (const auto& c : { FontCase{ "500", true }, FontCase{ "400", false }, FontCase{ "bold", true },
                           FontCase{ "normal", false }, FontCase{ "heavy", false } })
        EXPECT_EQ (sheetWith ({ { none, "font-weight", c.weight } })->getFont (0, {}).isBold(), c.bold) << c.weight;

    auto styled = sheetWith ({ { none, "font-size", "20px" },
                               { none, "font-style", "italic" },
                               { none, "font-family", "monospace" },
                               { none, "font-stretch", "120%" },
                               { none, "letter-spacing", "2px" } });
    const auto f = styled->getFont (0, {});
    EXPECT_FLOAT_EQ (f.getHeight(), 20.0f);
    EXPECT_TRUE (f.isItalic());
    EXPECT_EQ (f.getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
    EXPECT_FLOAT_EQ (f.getHorizontalScale(), 1.2f);
    // JUCE's kerning factor is a proportion of the font height, so 2px at a height of 20 becomes 2
    // / 20 = 0.1.
    EXPECT_FLOAT_EQ (f.getExtraKerningFactor(), 0.1f);
    EXPECT_FLOAT_EQ (sheetWith ({})->getFont (0, {}).getHeight(), 16.0f);

    auto custom = sheetWith ({ { none, "font-family", "House" }, { none, "font-size", "13px" } });
    // The custom font supplies the typeface, not the size: it is stored with a height of 40, and
    // the sheet's 13px wins.
    custom->customFonts.add ({ "House", juce::Font (juce::Font::getDefaultSerifFontName(), 40.0f, juce::Font::plain) });
    EXPECT_EQ (custom->getFont (0, {}).getTypefaceName(), juce::Font::getDefaultSerifFontName());
    EXPECT_FLOAT_EQ (custom->getFont (0, {}).getHeight(), 13.0f);

    EXPECT_EQ (sheetWith ({ { none, "text-transform", "uppercase" } })->getText ("Abc", 0), "ABC");
    EXPECT_EQ (sheetWith ({ { none, "text-transform", "lowercase" } })->getText ("Abc", 0), "abc");
    EXPECT_EQ (sheetWith ({ { none, "text-transform", "capitalize" } })->getText ("Abc", 0), "Abc");
    // For a pseudo-element the content property replaces the text passed in.
    EXPECT_EQ (sheetWith ({ { before, "content", "icon" } })->getText ("Abc", makeStateAndElement (0, before)), "icon");

    struct AlignCase
    {
        const char* textAlign;
        const char* verticalAlign;
        int expected;
    };

    // The horizontal and vertical parts are read separately and combined into one set of flags.
    // Unset values give left and vertically centred.
    for (const auto& c : { AlignCase{ "", "", juce::Justification::centredLeft },
                           AlignCase{ "center", "top", juce::Justification::centredTop },
                           AlignCase{ "end", "text-bottom", juce::Justification::bottomRight },
                           AlignCase{ "start", "middle", juce::Justification::centredLeft } })
    {
        auto s = sheetWith ({ { none, "text-align", c.textAlign }, { none, "vertical-align", c.verticalAlign } });
        EXPECT_EQ (s->getJustification (0).getFlags(), c.expected) << c.textAlign << " " << c.verticalAlign;
    }

    // A default passed by the caller supplies the horizontal part when the sheet has no
    // text-align; the vertical part is still centred.
    EXPECT_EQ (sheetWith ({})->getJustification (0, juce::Justification::right).getFlags(),
               juce::Justification::centredRight);

    EXPECT_EQ (sheetWith ({ { none, "cursor", "pointer" } })->getMouseCursor(),
               juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (sheetWith ({ { none, "cursor", "text" } })->getMouseCursor(),
               juce::MouseCursor (juce::MouseCursor::IBeamCursor));
    EXPECT_EQ (sheetWith ({})->getMouseCursor(), juce::MouseCursor());
}

TEST (CssBoxModel, PixelValuesFollowTheirAxisAndRunningTransitions)
{
    auto s = sheetWith ({ { none, "max-height", "10%" },
                          { none, "height", "10%" },
                          { none, "opacity", "50%" },
                          { none, "font-size", "2em" },
                          { none, "width", "auto" } });
    const R area (0, 0, 200, 100);
    // Two heights with the same 10% give different results: max-height is taken from the width,
    // 200 * 0.1 = 20, while height is taken from the height, 100 * 0.1 = 10.
    EXPECT_FLOAT_EQ (s->getPixelValue (area, { "max-height", 0 }), 20.0f) << "of the width";
    EXPECT_FLOAT_EQ (s->getPixelValue (area, { "height", 0 }), 10.0f);
    // 2em is twice the default font size of 16.
    EXPECT_FLOAT_EQ (s->getPixelValue (area, { "font-size", 0 }), 32.0f);
    // An auto length is reported as -1, so callers must check for it before using the value as a
    // size. A property that is missing returns the caller's default instead, as with the 7 below.
    EXPECT_FLOAT_EQ (s->getPixelValue (area, { "width", 0 }), -1.0f);
    EXPECT_FLOAT_EQ (s->getPixelValue (area, { "gap", 0 }, 7.0f), 7.0f);
    EXPECT_FLOAT_EQ (s->getOpacity (0), 0.5f);
    EXPECT_FLOAT_EQ (sheetWith ({})->getOpacity (Hover), 1.0f);
    // A missing offset is an empty optional rather than 0, which keeps "not set" distinct from
    // "left: 0".
    EXPECT_FALSE (s->getPositionValue ({ "left", 0 }, area, true).has_value());

    struct Root : juce::Component, CSSRootComponent
    {
        // The timer would advance the running items. Stopped, the progress stays at the value the
        // test sets.
        Root() { animator.stopTimer(); }
    } root;

    StyleSheet::Ptr animated = new StyleSheet ("div");
    // One property with a value per state: 10px normally and 50% under hover, which is 100 in the
    // area of width 200.
    Property p ("width");
    p.setValue (0, { PropertyType::Positioning, "10px" });
    p.setValue (Hover, { PropertyType::Positioning, "50%" });
    animated->getProperties (none).push_back (p);
    animated->setAnimator (&root.animator);

    Transition t;
    t.active = true;
    t.duration = 1.0;
    // Opened before the item is created and kept until the end of the test, so the item and both
    // lookups see the same current component.
    const CSSRootComponent::ScopedCurrentComponent scope{ CurrentComponentInfo (&root) };
    auto* item = root.animator.items.add (new Animator::Item (root.animator, animated, t));
    // The lookup for the hover state must find this item through its end key; the start key
    // supplies the value to blend from.
    item->startKey = { "width", 0 };
    item->endKey = { "width", Hover };
    item->progress = 0.25f;

    // A quarter of the way through, the width is 7.5 + 25 = 32.5. The percentage is resolved to
    // pixels before blending, since the two ends have different units.
    EXPECT_FLOAT_EQ (animated->getPixelValue (area, { "width", Hover }), 10.0f * 0.75f + 100.0f * 0.25f);
    // The box uses the same blended width, so layout follows the transition without any code of
    // its own in this test.
    EXPECT_EQ (animated->getBounds (area, makeStateAndElement (Hover, none)).getWidth(), 32.5f);
}

} // namespace
} // namespace vezu::test
