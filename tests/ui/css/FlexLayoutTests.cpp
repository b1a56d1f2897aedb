// What a sheet says about a flex container and its items, and the first/last marks the layout
// writes for the renderer.

#include "ui/css/FlexboxComponent.h"

#include "SheetsOfValues.h"

#include <gtest/gtest.h>

#include <vector>

namespace vezu::test
{
namespace
{
using namespace simple_css;

using FB = juce::FlexBox;

// Runs five sheets through getFlexBox. The first two lack "display: flex" and must give the plain
// juce::FlexBox defaults, even when other flex properties are set. The other three show that
// "display: flex" lets the sheet's own values through and moves the unset alignments from stretch
// to center.
TEST (CssFlexLayout, ContainerFieldsFollowTheSheetOnlyWithDisplayFlex)
{
    struct Case
    {
        std::vector<std::pair<juce::String, juce::String>> values;
        FB::Direction direction;
        FB::Wrap wrap;
        FB::JustifyContent justify;
        FB::AlignItems items;
        FB::AlignContent content;
    };

    // In the second row "column" and "center" have no effect because display is not flex. In the
    // last row the unknown keyword "sideways" falls back to row, and "default" for align-items
    // gives center, the same value as leaving it out under display flex.
    const std::vector<Case> cases = {
        { {},
          FB::Direction::row,
          FB::Wrap::noWrap,
          FB::JustifyContent::flexStart,
          FB::AlignItems::stretch,
          FB::AlignContent::stretch },
        { { { "flex-direction", "column" }, { "align-items", "center" } },
          FB::Direction::row,
          FB::Wrap::noWrap,
          FB::JustifyContent::flexStart,
          FB::AlignItems::stretch,
          FB::AlignContent::stretch },
        { { { "display", "flex" } },
          FB::Direction::row,
          FB::Wrap::noWrap,
          FB::JustifyContent::flexStart,
          FB::AlignItems::center,
          FB::AlignContent::center },
        { { { "display", "flex" },
            { "flex-direction", "column-reverse" },
            { "flex-wrap", "wrap" },
            { "justify-content", "space-between" },
            { "align-items", "flex-end" },
            { "align-content", "stretch" } },
          FB::Direction::columnReverse,
          FB::Wrap::wrap,
          FB::JustifyContent::spaceBetween,
          FB::AlignItems::flexEnd,
          FB::AlignContent::stretch },
        { { { "display", "flex" }, { "flex-direction", "sideways" }, { "align-items", "default" } },
          FB::Direction::row,
          FB::Wrap::noWrap,
          FB::JustifyContent::flexStart,
          FB::AlignItems::center,
          FB::AlignContent::center },
    };

    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto fb = plainSheetWith (cases[i].values)->getFlexBox();
        // The rows have no names, so a failed check is told apart by its index in the table.
        SCOPED_TRACE (i);
        EXPECT_EQ (fb.flexDirection, cases[i].direction);
        EXPECT_EQ (fb.flexWrap, cases[i].wrap);
        EXPECT_EQ (fb.justifyContent, cases[i].justify);
        EXPECT_EQ (fb.alignItems, cases[i].items);
        EXPECT_EQ (fb.alignContent, cases[i].content);
        // The sheet supplies container settings alone; adding the items is left to the caller.
        EXPECT_TRUE (fb.items.isEmpty());
    }
}

TEST (CssFlexLayout, ItemSizesOrderAndFactorsComeFromThePlainState)
{
    juce::Component child;
    // Width and height differ on purpose: a percentage then shows which side it was taken from.
    const juce::Rectangle<float> full (0, 0, 200, 100);

    const auto plain = plainSheetWith ({})->getFlexItem (&child, full);
    EXPECT_EQ (plain.associatedComponent, &child);
    // -1 is juce::FlexItem's "not assigned", so an unset size leaves the decision to the flex
    // layout. A 0 here would instead pin the item to no size at all.
    EXPECT_EQ (plain.width, -1.0f);
    EXPECT_EQ (plain.height, -1.0f);
    EXPECT_EQ (plain.minWidth, -1.0f);
    EXPECT_EQ (plain.maxHeight, -1.0f);
    EXPECT_EQ (plain.order, 0);
    EXPECT_EQ (plain.alignSelf, juce::FlexItem::AlignSelf::autoAlign);
    EXPECT_EQ (plain.flexGrow, 0.0f);
    EXPECT_EQ (plain.flexShrink, 1.0f);
    EXPECT_EQ (plain.flexBasis, 0.0f);
    EXPECT_EQ (plain.margin.left, 0.0f);

    // The values mix units to pin the conversions: "3px" as an order becomes the whole number 3,
    // "50%" as a grow factor becomes 0.5, and "default" as a shrink factor becomes 1.
    const auto styled = plainSheetWith ({ { "width", "50%" },
                                          { "height", "20px" },
                                          { "max-width", "80px" },
                                          { "min-height", "10%" },
                                          { "order", "3px" },
                                          { "align-self", "stretch" },
                                          { "flex-grow", "50%" },
                                          { "flex-shrink", "default" },
                                          { "flex-basis", "auto" } })
                            ->getFlexItem (&child, full);

    // 50% of the area's width of 200.
    EXPECT_FLOAT_EQ (styled.width, 100.0f);
    EXPECT_FLOAT_EQ (styled.height, 20.0f);
    EXPECT_FLOAT_EQ (styled.maxWidth, 80.0f);
    // 10% of the width 200 is 20; taken from the height of 100 it would be 10.
    EXPECT_FLOAT_EQ (styled.minHeight, 20.0f) << "limits in percent are of the width";
    EXPECT_EQ (styled.order, 3);
    EXPECT_EQ (styled.alignSelf, juce::FlexItem::AlignSelf::stretch);
    EXPECT_FLOAT_EQ (styled.flexGrow, 0.5f);
    EXPECT_FLOAT_EQ (styled.flexShrink, 1.0f);
    // "auto" gives a basis of 1, unlike the 0 of a sheet that does not mention flex-basis.
    EXPECT_FLOAT_EQ (styled.flexBasis, 1.0f);
}

// With no size in the sheet, getFlexItem looks at the component itself: first through the
// defaultHeight and defaultWidth properties, then through the text of a text display.
TEST (CssFlexLayout, UnsetSizesFallBackOnDefaultBoundsAndText)
{
    juce::Component child;
    child.getProperties().set ("defaultHeight", 30);
    // A default of 0 counts as no default: the width stays at -1 below, while the default height
    // of 30 is taken over.
    child.getProperties().set ("defaultWidth", 0);

    auto item = plainSheetWith ({})->getFlexItem (&child, { 0, 0, 100, 100 });
    EXPECT_EQ (item.height, 30.0f);
    EXPECT_EQ (item.width, -1.0f);

    FlexboxComponent::SimpleTextDisplay text (ElementType::Paragraph);
    text.setText ("Hello world");
    auto sheet = plainSheetWith ({});
    // The expected size is measured with the same sheet that builds the item, so the check does
    // not depend on the fonts of the machine.
    const auto measured = sheet->getLocalBoundsFromText ("Hello world", 0);
    item = sheet->getFlexItem (&text, { 0, 0, 100, 100 });
    // The item is 4 pixels wider than the measured text; the height gets no such extra.
    EXPECT_FLOAT_EQ (item.width, measured.getWidth() + 4.0f);
    EXPECT_FLOAT_EQ (item.height, measured.getHeight());
    // Guards the two checks above: if measuring gave a width of 0, they could still pass with an
    // item width of exactly 4.
    EXPECT_GT (item.width, 4.0f);
}

// The smallest component that can act as a CSS root. The animator's timer is stopped in the
// constructor, so layouts in the test come from its own calls and not from a timer.
struct FlexLayoutMarksRoot : juce::Component, CSSRootComponent
{
    FlexLayoutMarksRoot() { animator.stopTimer(); }
};

TEST (CssFlexLayout, LayoutMarksTheFirstAndLastVisibleItems)
{
    // The marks come with the sheet's layout: an empty collection under a root gives one.
    FlexLayoutMarksRoot root;
    FlexboxComponent box ("div");
    setInlineStyle (&box, "display: flex;");
    root.addAndMakeVisible (box);
    juce::Component a, b, c;

    for (auto* child : { &a, &b, &c })
        box.addFlexItem (*child);

    box.setCSS (root.css);

    // A missing property reads as a void var, which converts to false. These pairs therefore
    // cannot tell "marked false" from "not marked"; the test of the box without a root uses
    // contains() for that.
    const auto marks = [] (juce::Component& x)
    { return std::pair<bool, bool> (x.getProperties()["first-child"], x.getProperties()["last-child"]); };

    box.setBounds (0, 0, 300, 40);
    // setBounds already calls resized() when the size changes; the explicit call repeats the
    // layout, and the marks have to hold after both.
    box.resized();
    EXPECT_EQ (marks (a), std::make_pair (true, false));
    EXPECT_EQ (marks (b), std::make_pair (false, false));
    EXPECT_EQ (marks (c), std::make_pair (false, true));

    // With a and c hidden, b is the one visible item left and takes both marks. It had neither
    // before, so this also shows that a new layout rewrites old marks.
    a.setVisible (false);
    c.setVisible (false);
    box.resized();
    EXPECT_EQ (marks (b), std::make_pair (true, true));
}

// The sheet asks for a column, a gap and a red background, yet without a root the children must
// keep their bounds, get no marks, and box and text must paint nothing.
TEST (CssFlexLayout, ABoxWithoutARootMovesHidesAndDrawsNothingOfItsOwn)
{
    FlexboxComponent box ("div");
    setInlineStyle (&box, "display: flex; flex-direction: column; gap: 10px; background: red;");
    FlexboxComponent::SimpleTextDisplay text (ElementType::Paragraph);
    juce::Component plain, styledNone, flagged, notAnItem, hiddenByOwner;
    text.setText ("Gain");
    setInlineStyle (&plain, "width: 50px; height: 20px;");
    setInlineStyle (&styledNone, "display: none;");

    // The order of this list fixes the item indices: text 0, plain 1, styledNone 2, flagged 3,
    // hiddenByOwner 4. The cast gives the list one common pointer type.
    for (auto* c : { (juce::Component*) &text, &plain, &styledNone, &flagged, &hiddenByOwner })
        box.addFlexItem (*c);

    hiddenByOwner.setVisible (false);

    // Added as an ordinary child and not as a flex item, so it does not count towards the indices.
    box.addAndMakeVisible (notAnItem);
    setInlineStyle (&notAnItem, "display: none;");
    // Index 3 is "flagged", the fourth component added above; reordering that list would hide
    // another one.
    box.setFlexChildVisibility (3, false, true);

    struct Case
    {
        juce::Component* child;
        // Both the bounds given to the child and the bounds expected afterwards. For "plain" they
        // are 7 by 9 against 50 by 20 in its sheet, so a layout that applied the sheet would show.
        juce::Rectangle<int> bounds;
        bool visibleAfter;
    };

    // The item flags still hide an item (the matrix rows outside a root need them); its inline
    // "display" does not, and an item without a sheet or flags keeps what its owner set.
    const Case cases[] = { { &text, { 0, 0, 40, 30 }, true },     { &plain, { 3, 50, 7, 9 }, true },
                           { &styledNone, { 0, 0, 0, 0 }, true }, { &flagged, { 20, 20, 20, 20 }, false },
                           { &notAnItem, { 1, 2, 3, 4 }, true },  { &hiddenByOwner, { 5, 5, 5, 5 }, false } };

    for (const auto& c : cases)
        c.child->setBounds (c.bounds);

    // Three ways into the layout run one after the other, after the children got their bounds, so
    // a move by one of them would be caught below.
    box.setBounds (0, 0, 300, 100);
    box.resized();
    box.updateVisibility();
    EXPECT_EQ (box.getAutoHeightForWidth (300), 0);

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.child->getBounds(), c.bounds) << c.child->getComponentID();
        EXPECT_EQ (c.child->isVisible(), c.visibleAfter) << c.bounds.toString();
        // Asks for the property itself, since a mark written as false would also mean that a
        // layout had run.
        EXPECT_FALSE (c.child->getProperties().contains ("first-child")) << c.bounds.toString();
    }

    for (auto* c : { (juce::Component*) &box, (juce::Component*) &text })
    {
        // The image starts out cleared to transparent, so a pixel with alpha above 0 must come
        // from paint().
        juce::Image img (juce::Image::ARGB, c->getWidth(), c->getHeight(), true);
        {
            // The Graphics lives in its own block so that drawing is finished before the pixels
            // are read.
            juce::Graphics g (img);
            c->paint (g);
        }

        auto drawn = 0;

        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = 0; x < img.getWidth(); ++x)
                drawn += img.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

        EXPECT_EQ (drawn, 0) << (c == &box ? "box" : "text");
    }
}

// Counts the calls of resized() and passes them on, so the box still lays out as usual. Calls made
// by setBounds on a size change count too.
struct FlexLayoutCountingBox : public FlexboxComponent
{
    FlexLayoutCountingBox() : FlexboxComponent ("div") {}

    void resized() override
    {
        ++layouts;
        FlexboxComponent::resized();
    }

    int layouts = 0;
};

TEST (CssFlexLayout, VisibilityUpdatesLayOutUnchangedChildContainersAgain)
{
    FlexboxComponent outer ("div");
    FlexLayoutCountingBox inner;
    setInlineStyle (&inner, "width:50px;height:20px;");
    outer.addFlexItem (inner);
    outer.setVisible (true);
    outer.setBounds (0, 0, 200, 40);
    outer.resized();

    // Taken after the first layout, so the comparisons below see just the later calls.
    const auto before = inner.layouts;
    outer.resized();
    EXPECT_EQ (inner.layouts, before) << "nothing pending, same size";

    // Sets childLayoutPending on the inner box. The next outer layout must then call
    // inner.resized() once even though its size is unchanged, which setBounds alone would not do.
    outer.updateVisibility();
    EXPECT_TRUE (inner.childLayoutPending);
    outer.resized();
    EXPECT_EQ (inner.layouts, before + 1);
    EXPECT_FALSE (outer.childLayoutPending);
}

// The tree is root with first, plain and second, and nested inside first. Parents come before
// their children, and a plain component is passed over because it is no container.
TEST (CssFlexLayout, TheContainerWalkVisitsDepthFirstAndStopsAtTheFirstTrue)
{
    FlexboxComponent root ("div"), first ("div"), nested ("div"), second ("div");
    juce::Component plain;
    root.addFlexItem (first);
    first.addFlexItem (nested);
    root.addFlexItem (plain);
    root.addFlexItem (second);

    std::vector<FlexboxContainer*> visited;
    EXPECT_FALSE (simple_css::callRecursive (&root,
                                             [&visited] (FlexboxContainer* fc)
                                             {
                                                 visited.push_back (fc);
                                                 return false;
                                             }));
    EXPECT_EQ (visited, (std::vector<FlexboxContainer*>{ &root, &first, &nested, &second }));

    visited.clear();
    EXPECT_TRUE (simple_css::callRecursive (&root,
                                            [&visited, &nested] (FlexboxContainer* fc)
                                            {
                                                visited.push_back (fc);
                                                return fc == &nested;
                                            }));
    // The true from nested ends the walk through first and root as well, so second is not reached.
    EXPECT_EQ (visited, (std::vector<FlexboxContainer*>{ &root, &first, &nested }));
}

TEST (CssFlexLayout, RemovingAnItemTakesItOutOfTheBox)
{
    FlexboxComponent box ("div");
    juce::Component a, b, stranger;
    box.addFlexItem (a);
    box.addFlexItem (b);

    // The removed component is handed back and loses its parent, and b moves up from index 1 to 0.
    // A component that was not an item gives nullptr and leaves the count alone.
    EXPECT_EQ (box.removeFlexItem (a), &a);
    EXPECT_EQ (a.getParentComponent(), nullptr);
    EXPECT_EQ (box.getNumFlexItems(), 1);
    EXPECT_EQ (box.getFlexItem (0), &b);
    EXPECT_EQ (box.removeFlexItem (stranger), nullptr);
    EXPECT_EQ (box.getNumFlexItems(), 1);
}

} // namespace
} // namespace vezu::test
