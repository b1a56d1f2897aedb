// The flex layout under a style-sheet root: content area, gap margins, absolute children,
// "display: none", wrappers, the size queries and the painted box.

#include "ui/css/ComponentSelectors.h"
#include "ui/css/FlexboxComponent.h"
#include "ui/css/Parser.h"
#include "ui/markdown/SimpleMarkdownDisplay.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
using namespace simple_css;

struct FlexLayoutStyledRoot : juce::Component, CSSRootComponent
{
    FlexLayoutStyledRoot() { animator.stopTimer(); }
};

/** A root with the rules, holding a 200 x 50 box ".box" with children ".a", ".b", ".c"... */
struct StyledBox
{
    explicit StyledBox (const juce::String& rules, int numChildren = 3)
    {
        root.setBounds (0, 0, 400, 400);
        root.addAndMakeVisible (box);
        setSelectorsOfComponent (&box, { ".box" });

        for (int i = 0; i < numChildren; ++i)
        {
            auto* c = children.add (new juce::Component());
            setSelectorsOfComponent (c, { "." + juce::String::charToString ((juce::juce_wchar) ('a' + i)) });
            box.addFlexItem (*c);
        }

        Parser p (rules);
        EXPECT_TRUE (p.parse().wasOk());
        root.css = p.getCSSValues();
        box.setCSS (root.css);
        box.setBounds (0, 0, 200, 50);
        box.resized();
    }

    juce::Component& child (int i) { return *children[i]; }

    FlexLayoutStyledRoot root;
    FlexboxComponent box{ "div" };
    juce::OwnedArray<juce::Component> children;
};

using Margin = std::array<float, 4>; // left, right, top, bottom

Margin marginOf (const juce::FlexItem& item)
{
    return { item.margin.left, item.margin.right, item.margin.top, item.margin.bottom };
}

TEST (CssFlexStyledLayout, GapMarginsLeaveTheOuterEndsOfTheMainAxisFree)
{
    struct Case
    {
        const char* rules;
        int numChildren;
        std::vector<Margin> expected;
    };

    const std::vector<Case> cases = {
        { ".box { display: flex; gap: 10px; } .a, .b, .c { width: 20px; }",
          3,
          { { 0, 5, 5, 5 }, { 5, 5, 5, 5 }, { 5, 0, 5, 5 } } },
        { ".box { display: flex; flex-direction: column-reverse; gap: 10px; } .a, .b { height: 20px; }",
          2,
          { { 5, 5, 0, 5 }, { 5, 5, 5, 0 } } },
        { ".box { display: flex; gap: 10px; } .a { width: 20px; }", 1, { { 0, 0, 5, 5 } } },
        { ".box { display: flex; gap: 10%; } .a, .b { width: 20px; }", 2, { { 0, 10, 10, 10 }, { 10, 0, 10, 10 } } },
        { ".box { display: flex; } .a, .b { width: 20px; }", 2, { { 0, 0, 0, 0 }, { 0, 0, 0, 0 } } },
    };

    for (const auto& c : cases)
    {
        StyledBox s (c.rules, c.numChildren);
        const auto layout = s.box.createFlexLayout();
        ASSERT_EQ (layout.flexBox.items.size(), (int) c.expected.size()) << c.rules;

        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ (marginOf (layout.flexBox.items[(int) i]), c.expected[i]) << c.rules << " item " << i;
    }
}

TEST (CssFlexStyledLayout, ChildrenArePlacedInTheContentAreaInsideMarginAndPadding)
{
    StyledBox s (".box { display: flex; gap: 10px; margin: 2px; padding: 3px; }"
                 ".a, .b, .c { width: 20px; height: 10px; }");

    EXPECT_EQ (s.box.createFlexLayout().contentArea, juce::Rectangle<float> (5.0f, 5.0f, 190.0f, 40.0f));

    // Centred on the cross axis by default: (40 - 10) / 2 below the top of the content.
    EXPECT_EQ (s.child (0).getBounds(), juce::Rectangle<int> (5, 20, 20, 10));
    EXPECT_EQ (s.child (1).getBounds(), juce::Rectangle<int> (35, 20, 20, 10));
    EXPECT_EQ (s.child (2).getBounds(), juce::Rectangle<int> (65, 20, 20, 10));

    // Without "display: flex": a row that stretches its items.
    StyledBox plain (".box { padding: 5px; } .a, .b, .c { width: 20px; }");
    EXPECT_EQ (plain.child (1).getBounds(), juce::Rectangle<int> (25, 5, 20, 40));

    // The margin is not applied when the box says so.
    s.box.applyMargin = false;
    EXPECT_EQ (s.box.createFlexLayout().contentArea, juce::Rectangle<float> (3.0f, 3.0f, 194.0f, 44.0f));
}

TEST (CssFlexStyledLayout, AbsoluteChildrenAreNoItemsAndGetTheirPositionedBounds)
{
    StyledBox s (".box { display: flex; gap: 10px; padding: 5px; }"
                 ".a { position: absolute; left: 3.4px; top: 4.6px; width: 10px; height: 10px; }"
                 ".b, .c { width: 20px; height: 10px; }");

    const auto layout = s.box.createFlexLayout();
    EXPECT_EQ (layout.flexBox.items.size(), 2);
    ASSERT_EQ (layout.absoluteChildren.size(), 1u);
    EXPECT_EQ (layout.absoluteChildren[0].first, &s.child (0));

    EXPECT_EQ (s.child (0).getBounds(), juce::Rectangle<int> (8, 10, 10, 10));
    EXPECT_EQ (s.box.getIndexOfChildComponent (&s.child (0)), 2) << "brought to the front";
    EXPECT_FALSE ((bool) s.child (0).getProperties()["first-child"]);
    EXPECT_FALSE ((bool) s.child (0).getProperties()["last-child"]);
    EXPECT_TRUE ((bool) s.child (1).getProperties()["first-child"]);
    EXPECT_TRUE ((bool) s.child (2).getProperties()["last-child"]);
    EXPECT_EQ (s.child (1).getX(), 5) << "the first flex item has no leading gap";
}

TEST (CssFlexStyledLayout, FirstAndLastFollowTheOrderWithUnorderedChildrenFirst)
{
    struct Case
    {
        const char* rules;
        int first, last;
    };

    const std::vector<Case> cases = {
        { ".box { display: flex; }", 0, 2 },
        { ".box { display: flex; } .a { order: 5; } .b { order: 1; } .c { order: 3; }", 1, 0 },
        { ".box { display: flex; } .a { order: 0; }", 1, 0 },
        { ".box { display: flex; } .c { display: none; }", 0, 1 },
    };

    for (const auto& c : cases)
    {
        StyledBox s (c.rules);
        const auto [first, last] = s.box.getFirstAndLastChild();
        EXPECT_EQ (first, &s.child (c.first)) << c.rules;
        EXPECT_EQ (last, &s.child (c.last)) << c.rules;
    }
}

TEST (CssFlexStyledLayout, DisplayNoneFromASheetHidesTheChild)
{
    StyledBox s (".box { display: flex; } .a, .c { width: 20px; } .b { display: none; }");

    EXPECT_FALSE (s.child (1).isVisible());
    EXPECT_EQ (s.box.createFlexLayout().flexBox.items.size(), 2);
    EXPECT_TRUE ((bool) s.child (2).getProperties()["last-child"]);
}

TEST (CssFlexStyledLayout, ChildrenWithoutASheetTakeTheirDefaultBounds)
{
    StyledBox s (".box { display: flex; }", 0);
    juce::Component sized, unsized;
    writeDefaultSize (&sized, { 0, 0, 0, 30 });
    s.box.addFlexItem (sized);
    s.box.addFlexItem (unsized);

    const auto layout = s.box.createFlexLayout();
    ASSERT_EQ (layout.flexBox.items.size(), 2);
    EXPECT_EQ (layout.flexBox.items[0].height, 30.0f);
    EXPECT_EQ (layout.flexBox.items[0].width, -1.0f);
    EXPECT_EQ (layout.flexBox.items[1].height, -1.0f);
}

TEST (CssFlexStyledLayout, MarkdownWithoutAHeightIsAsHighAsItsText)
{
    StyledBox s (".box { display: flex; } .md { width: 150px; } .fixed { width: 150px; height: 12px; }", 0);
    SimpleMarkdownDisplay md, fixed;
    setSelectorsOfComponent (&md, { ".md" });
    setSelectorsOfComponent (&fixed, { ".fixed" });

    for (auto* d : { &md, &fixed })
    {
        d->setText ("# Title\n\nA paragraph long enough to wrap into more than one line at this width.");
        s.box.addFlexItem (*d);
    }

    const auto layout = s.box.createFlexLayout();
    ASSERT_EQ (layout.flexBox.items.size(), 2);
    EXPECT_FLOAT_EQ (layout.flexBox.items[0].height, md.renderer.getHeightForWidth (150.0f));
    EXPECT_GT (layout.flexBox.items[0].height, 30.0f);
    EXPECT_EQ (layout.flexBox.items[1].height, 12.0f);
}

TEST (CssFlexStyledLayout, AutoHeightAddsGapsInColumnsAndTakesTheTallestInRows)
{
    struct Case
    {
        const char* direction;
        int expected;
    };

    for (const auto& c : { Case{ "column", 70 }, Case{ "row", 40 } })
    {
        StyledBox s (juce::String (".box { display: flex; flex-direction: ") + c.direction +
                         "; gap: 10px; padding: 5px; } .a { height: 20px; } .b { height: 30px; }",
                     2);
        EXPECT_EQ (s.box.getAutoHeightForWidth (200), c.expected) << c.direction;
    }

    // A wrapping row measures the placed children.
    StyledBox wrapping (".box { display: flex; flex-wrap: wrap; align-content: flex-start; }"
                        ".a, .b, .c { width: 80px; height: 20px; }");
    EXPECT_EQ (wrapping.box.getAutoHeightForWidth (200), 40);

    StyledBox fractional (".box { display: flex; flex-direction: column; } .a { height: 20.25px; }", 1);
    EXPECT_FLOAT_EQ (fractional.box.getAutoHeightForWidth (200.0f), 20.25f) << "not rounded";
}

TEST (CssFlexStyledLayout, AutoWidthCountsItemsWithOneGapHalfAndThePadding)
{
    StyledBox s (".box { display: flex; gap: 10px; padding: 4px; } .a, .b, .c { width: 20px; }");

    // 20 + 5, 20 + 5, 20 + 5 and the paddings.
    EXPECT_FLOAT_EQ (s.box.getAutoWidthForHeight (50.0f), 83.0f);
}

TEST (CssFlexStyledLayout, AnInvisibleWrapperLendsItsChildsItemAndFillsIt)
{
    StyledBox s (".box { display: flex; } .a { height: 40px; max-height: 30px; width: 50px; min-width: 60px; }", 1);
    s.box.isInvisibleWrapper = true;

    EXPECT_FLOAT_EQ (s.box.getAutoHeightForWidth (100.0f), 30.0f);
    EXPECT_FLOAT_EQ (s.box.getAutoWidthForHeight (100.0f), 60.0f);

    s.box.resized();
    EXPECT_EQ (s.child (0).getBounds(), s.box.getLocalBounds());

    // As a nested item, the wrapper brings its child's item along.
    StyledBox outer (".box { display: flex; } .a { height: 40px; width: 50px; }", 0);
    FlexboxComponent wrapper ("div");
    wrapper.isInvisibleWrapper = true;
    setSelectorsOfComponent (&wrapper, { ".w" });
    juce::Component inner;
    setSelectorsOfComponent (&inner, { ".a" });
    wrapper.addFlexItem (inner);
    outer.box.addFlexItem (wrapper);

    const auto layout = outer.box.createFlexLayout();
    ASSERT_EQ (layout.flexBox.items.size(), 1);
    EXPECT_EQ (layout.flexBox.items[0].width, 50.0f);
    EXPECT_EQ (layout.flexBox.items[0].height, 40.0f);
}

TEST (CssFlexStyledLayout, ANestedBoxWithAutoSizesAsksItsContent)
{
    StyledBox s (".box { display: flex; align-items: flex-start; }"
                 ".inner { display: flex; width: auto; height: auto; padding: 2px; gap: 10px; }"
                 ".g { width: 20px; height: 15px; }",
                 0);
    FlexboxComponent inner ("div");
    setSelectorsOfComponent (&inner, { ".inner" });
    juce::Component g1, g2;

    for (auto* g : { &g1, &g2 })
    {
        setSelectorsOfComponent (g, { ".g" });
        inner.addFlexItem (*g);
    }

    s.box.addFlexItem (inner);
    s.box.setCSS (s.root.css); // reaches the nested box too

    // Two items with one gap half each and the paddings; the tallest item and the paddings.
    const auto layout = s.box.createFlexLayout();
    ASSERT_EQ (layout.flexBox.items.size(), 1);
    EXPECT_FLOAT_EQ (layout.flexBox.items[0].width, 54.0f);
    EXPECT_FLOAT_EQ (layout.flexBox.items[0].height, 19.0f);

    s.box.resized();
    EXPECT_EQ (inner.getBounds(), juce::Rectangle<int> (0, 0, 54, 19));
    EXPECT_EQ (g2.getBounds(), juce::Rectangle<int> (32, 2, 20, 15));
}

TEST (CssFlexStyledLayout, AZeroSizedBoxMovesNothing)
{
    StyledBox s (".box { display: flex; } .a, .b, .c { width: 20px; height: 10px; }");
    const auto before = s.child (1).getBounds();

    s.box.setBounds (0, 0, 0, 50);
    s.box.resized();
    EXPECT_EQ (s.child (1).getBounds(), before);
}

struct CountingBox : public FlexboxComponent
{
    CountingBox() : FlexboxComponent ("div") {}

    void resized() override
    {
        ++layouts;
        FlexboxComponent::resized();
    }

    int layouts = 0;
};

TEST (CssFlexStyledLayout, AChildContainerOfUnchangedSizeLaysOutAgainAfterAVisibilityUpdate)
{
    StyledBox s (".box { display: flex; } .inner { width: 50px; height: 20px; }", 0);
    CountingBox inner;
    setSelectorsOfComponent (&inner, { ".inner" });
    s.box.addFlexItem (inner);
    s.box.resized();

    const auto before = inner.layouts;
    s.box.resized();
    EXPECT_EQ (inner.layouts, before);

    s.box.updateVisibility(); // lays out again itself
    EXPECT_EQ (inner.layouts, before + 1);
    EXPECT_FALSE (s.box.childLayoutPending);
}

TEST (CssFlexStyledLayout, TheBoxPaintsItsSheetsBackground)
{
    StyledBox s (".box { background-color: #FF0000; margin: 10px; }");

    juce::Image image (juce::Image::ARGB, 200, 50, true);
    {
        juce::Graphics g (image);
        s.box.paint (g);
    }

    EXPECT_EQ (image.getPixelAt (100, 25).getARGB(), 0xFFFF0000u);
    EXPECT_EQ (image.getPixelAt (5, 25).getAlpha(), 0) << "inside the margin";

    s.box.applyMargin = false;
    image.clear (image.getBounds());
    {
        juce::Graphics g (image);
        s.box.paint (g);
    }
    EXPECT_EQ (image.getPixelAt (5, 25).getARGB(), 0xFFFF0000u);
}

TEST (CssFlexStyledLayout, TheBoxResolvesItsSheetsInTheRootsCollection)
{
    StyledBox s (".box { display: flex; } .a { width: var(--w); height: 10px; }", 1);
    EXPECT_EQ (s.box.getStyleSheet(), s.root.css.getForComponent (&s.box)) << "one sheet per component";

    // A variable the root sets later (a script's style variables) reaches the child's sheet.
    s.root.css.setPropertyVariable ("w", [] { return juce::String ("30px"); });
    s.box.updateVisibility();
    EXPECT_EQ (s.child (0).getWidth(), 30);
}

} // namespace
} // namespace vezu::test
