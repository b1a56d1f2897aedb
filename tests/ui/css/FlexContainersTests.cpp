// The ready-made flex containers: the header-content-footer root, the scrolling viewport, the
// text display, and the flex box operations that build children and change selectors.

#include "support/TestPaths.h"
#include "support/ReferenceImages.h"
#include "ui/css/ComponentMatching.h"
#include "ui/css/ComponentSelectors.h"
#include "ui/css/HeaderContentFooter.h"
#include "ui/css/Parser.h"
#include "ui/css/StyleSheetLookAndFeel.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
using namespace simple_css;

const juce::File flexContainersReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("css");

StyleSheet::Collection parse (const juce::String& css)
{
    Parser p (css);
    EXPECT_TRUE (p.parse().wasOk()) << css;
    return p.getCSSValues();
}

struct Dialog : HeaderContentFooter
{
    explicit Dialog (bool useViewport) : HeaderContentFooter (useViewport) { animator.stopTimer(); }

    void resized() override
    {
        ++layouts;
        HeaderContentFooter::resized();
    }

    void styleSheetCollectionChanged() override { ++collectionChanges; }

    int layouts = 0, collectionChanges = 0;
};

struct FlexContainersRoot : juce::Component, CSSRootComponent
{
    FlexContainersRoot() { animator.stopTimer(); }
};

/** Plain children with a class, owned by the test. */
struct Children
{
    Children (FlexboxContainer& box, const juce::String& cls, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            auto* c = items.add (new juce::Component());
            setSelectorsOfComponent (c, { cls });
            box.addFlexItem (*c);
        }
    }

    juce::OwnedArray<juce::Component> items;
};

const char* const dialogCss = "body { padding: 10px; }"
                              "#header { padding: 5px; }"
                              ".title { height: 24px; }"
                              "#footer { height: 30px; }"
                              "#content { flex-direction: column; }"
                              ".row { width: 100%; height: 30px; }";

TEST (CssHeaderContentFooter, HeaderContentAndFooterShareTheBodyColumn)
{
    for (const auto useViewport : { false, true })
    {
        Dialog d (useViewport);
        EXPECT_EQ (dynamic_cast<FlexboxViewport*> (&d.getContentComponent()) != nullptr, useViewport);
        EXPECT_EQ (dynamic_cast<FlexboxComponent*> (&d.getContentComponent()) != nullptr, !useViewport);

        d.getHeader().addTextElement ({ ".title" }, "Amp");
        d.setStyleSheetCollection (parse (dialogCss));
        d.setBounds (0, 0, 300, 200);

        // The header is as high as its title and its padding; the content takes what is left.
        EXPECT_EQ (d.getBody().getBounds(), juce::Rectangle<int> (0, 0, 300, 200));
        EXPECT_EQ (d.getHeader().getBounds(), juce::Rectangle<int> (10, 10, 280, 34)) << useViewport;
        EXPECT_EQ (d.getContentComponent().getBounds(), juce::Rectangle<int> (10, 44, 280, 116)) << useViewport;
        EXPECT_EQ (d.getFooter().getBounds(), juce::Rectangle<int> (10, 160, 280, 30)) << useViewport;
    }
}

TEST (CssHeaderContentFooter, WithoutRulesTheBodyStillStacksHeaderContentAndFooter)
{
    // The inline styles are sheets under the root even when the collection has no rule.
    struct Case
    {
        bool useViewport;
        const char* installed; // null: the constructor's empty collection
    };

    for (const auto& c :
         { Case{ false, nullptr }, Case{ true, nullptr }, Case{ false, "" }, Case{ true, "/* none */" } })
    {
        Dialog d (c.useViewport);
        d.getHeader().addTextElement ({ ".title" }, "Amp");
        d.getFooter().addTextElement ({}, "Ok");

        if (c.installed != nullptr)
            d.setStyleSheetCollection (parse (c.installed));

        d.setBounds (0, 0, 300, 200);
        const auto header = d.getHeader().getBounds();
        const auto content = d.getContentComponent().getBounds();
        const auto footer = d.getFooter().getBounds();
        const auto label = juce::String (c.useViewport ? "viewport " : "box ") + (c.installed ? "installed" : "built");

        EXPECT_EQ (header.getX(), 0) << label;
        EXPECT_EQ (header.getWidth(), 300) << label;
        EXPECT_EQ (content.getX(), 0) << label;
        EXPECT_EQ (content.getWidth(), 300) << label;
        EXPECT_EQ (footer.getX(), 0) << label;
        EXPECT_EQ (footer.getWidth(), 300) << label;
        EXPECT_GT (header.getHeight(), 0) << label;
        EXPECT_GT (footer.getHeight(), 0) << label;
        EXPECT_EQ (header.getY(), 0) << label;
        EXPECT_EQ (content.getY(), header.getBottom()) << label;
        EXPECT_EQ (footer.getY(), content.getBottom()) << label;
        EXPECT_EQ (footer.getBottom(), 200) << label;
    }
}

TEST (CssHeaderContentFooter, DefaultStylesGiveWayToOnesAlreadyWritten)
{
    Dialog d (true);
    EXPECT_EQ (getInlineStyle (&d.getBody()), "display: flex; flex-direction: column;");
    EXPECT_EQ (getInlineStyle (&d.getFooter()), "width: 100%; height: auto; display:flex;");
    EXPECT_EQ (getInlineStyle (&d.getContentComponent()), "width: 100%;flex-grow: 1;display: flex;");

    auto& inner = dynamic_cast<FlexboxViewport&> (d.getContentComponent()).getContent();
    EXPECT_EQ (getInlineStyle (&inner), "display: flex; width: 100%;height: auto;");

    d.getHeader().setDefaultInlineStyle ("height: 50px;");
    EXPECT_EQ (getInlineStyle (&d.getHeader()), "width: 100%;height: auto;");
}

TEST (CssHeaderContentFooter, InstallingACollectionSetsLookVariablesAndStylesOnce)
{
    Dialog d (false);
    auto* title = d.getHeader().addTextElement ({ ".title" }, "Amp");
    d.setBounds (0, 0, 300, 200);

    auto vars = new juce::DynamicObject();
    vars->setProperty ("titleHeight", "40px");
    d.setStyleVariables (vars);

    const auto css = parse ("#footer { height: 30px; } .title { height: var(--titleHeight); }");
    d.setStyleSheetCollection (css);
    EXPECT_EQ (d.collectionChanges, 1);
    auto* laf = d.getStyleSheetLookAndFeel();
    ASSERT_NE (laf, nullptr);
    EXPECT_EQ (&d.getLookAndFeel(), laf);
    EXPECT_EQ (&title->getLookAndFeel(), laf);
    EXPECT_EQ (title->getHeight(), 40) << "the variables stored before reach the new sheets";

    // The same rules again: no new look-and-feel, but the tree is styled again.
    d.setStyleSheetCollection (css);
    EXPECT_EQ (d.collectionChanges, 1);
    EXPECT_EQ (d.getStyleSheetLookAndFeel(), laf);

    vars = new juce::DynamicObject();
    vars->setProperty ("titleHeight", "20px");
    d.setStyleVariables (vars);
    d.setStyleSheetCollection (parse ("#footer { height: 30px; } .title { height: var(--titleHeight); }"));
    EXPECT_EQ (d.collectionChanges, 2);
    EXPECT_EQ (title->getHeight(), 20);
    EXPECT_EQ (&d.getLookAndFeel(), d.getStyleSheetLookAndFeel());

    // The deferred form reaches only a live root of this kind.
    juce::Component other;
    auto toOther = HeaderContentFooter::makeDeferredCollectionSetter (&other);
    toOther (parse ("p { color: red; }"));

    std::function<void (const StyleSheet::Collection&)> later;
    {
        Dialog gone (false);
        later = HeaderContentFooter::makeDeferredCollectionSetter (&gone);
        later (parse ("#footer { height: 10px; }"));
        EXPECT_EQ (gone.collectionChanges, 1);
    }
    later (parse ("#footer { height: 12px; }"));
}

TEST (CssFlexboxViewport, ContentScrollsAndLeavesRoomForTheBarOnlyWhenTooHigh)
{
    Dialog d (true);
    auto& viewport = dynamic_cast<FlexboxViewport&> (d.getContentComponent());
    auto& inner = viewport.getContent();
    Children rows (viewport, ".row", 10);
    d.setStyleSheetCollection (parse (juce::String (dialogCss) + "#content { margin: 4px; }"));
    d.setBounds (0, 0, 300, 200);

    // The viewport fills the content item (140 high under an empty header) inside the margin;
    // ten rows of 30 do not fit in it.
    EXPECT_EQ (viewport.getViewport().getBounds(), juce::Rectangle<int> (4, 4, 272, 132));
    EXPECT_EQ (inner.getWidth(), 272 - FlexboxViewport::scrollBarThickness);
    EXPECT_EQ (inner.getHeight(), 300);
    EXPECT_EQ (rows.items[9]->getBounds(), juce::Rectangle<int> (0, 270, 259, 30));
    EXPECT_TRUE (viewport.getViewport().getVerticalScrollBar().isVisible());
    EXPECT_FALSE (viewport.getViewport().getHorizontalScrollBar().isVisible());

    // A new layout keeps the scroll position.
    viewport.getViewport().setViewPosition (0, 100);
    EXPECT_EQ (inner.getY(), -100);
    d.setBounds (0, 0, 300, 210);
    EXPECT_EQ (inner.getY(), -100);

    // Hidden rows make the content fit: it is as wide as the area again.
    for (int i = 3; i < 10; ++i)
        setInlineStyle (rows.items[i], "display: none;");

    d.setStyleSheetCollection (parse (juce::String (dialogCss) + "#content { margin: 4px; } "));
    EXPECT_EQ (inner.getHeight(), 90);
    EXPECT_EQ (inner.getWidth(), 272);
}

TEST (CssFlexboxViewport, AnEmptyViewportSaysSoInTheEmptyState)
{
    Dialog d (true);
    auto& viewport = dynamic_cast<FlexboxViewport&> (d.getContentComponent());
    d.setStyleSheetCollection (parse ("#content { background: #ff202020; color: white; font-size: 14px; }"));
    d.setBounds (0, 0, 240, 120);

    const auto image = viewport.createComponentSnapshot (viewport.getLocalBounds(), true, 1.0f);

    const auto stateOf = [&]
    {
        for (const auto& e : d.stateTracker.getStates())
            if (e.info.component.getComponent() == &viewport)
                return e.state;

        return -1;
    };

    EXPECT_TRUE ((stateOf() & Empty) != 0);

    // The text is drawn somewhere in the middle row of the box.
    auto textPixels = 0;

    for (int x = 0; x < image.getWidth(); ++x)
        if (image.getPixelAt (x, image.getHeight() / 2).getBrightness() > 0.5f)
            ++textPixels;

    EXPECT_GT (textPixels, 5);

    juce::Component child;
    viewport.addFlexItem (child);
    viewport.createComponentSnapshot (viewport.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (stateOf() & Empty, 0);
}

TEST (CssFlexboxViewport, DrawsTheStyledDialog)
{
    Dialog d (true);
    auto& viewport = dynamic_cast<FlexboxViewport&> (d.getContentComponent());
    d.getHeader().addTextElement ({ ".title" }, "Cabinet");

    // Flex boxes paint their own box; plain components would stay invisible.
    juce::OwnedArray<FlexboxComponent> rows;

    for (int i = 0; i < 5; ++i)
        viewport.addFlexItem (*rows.add (new FlexboxComponent (Selector (".row"))));

    d.getFooter().addSpacer();
    d.getFooter().addTextElement ({ ".note" }, "5 rows");

    d.setStyleSheetCollection (parse ("body { background: #ff1c1c1c; padding: 6px; }"
                                      "#header { background: #ff35507a; border-radius: 4px; padding: 4px; }"
                                      ".title { height: 22px; color: white; font-size: 15px; }"
                                      "#content { flex-direction: column; gap: 4px; margin: 4px 0px; }"
                                      ".row { width: 100%; height: 26px; background: #ff4a4a4a; border-radius: 3px; }"
                                      ".row:first-child { background: #ffb06a2a; }"
                                      "#footer { height: 22px; background: #ff262626; }"
                                      ".note { color: #ffa0a0a0; font-size: 12px; }"));
    d.setBounds (0, 0, 220, 180);

    expectMatchesReference (d.createComponentSnapshot (d.getLocalBounds(), true, 1.0f), flexContainersReferenceFolder,
                            "header-content-footer", 0.01, 24, 1);
}

TEST (CssTextDisplay, ItsTextSizesItAndANewTextLaysTheRootOut)
{
    Dialog d (false);
    d.getHeader().textElementType = ElementType::Label;
    auto* t = d.getHeader().addTextElement ({ ".t" }, "Gain");
    EXPECT_EQ (getTypeSelectorOfComponent (t).toString(), "label");
    EXPECT_EQ (getInlineStyle (t), "background:transparent;");
    EXPECT_EQ (t->getTextToCalculate(), "Gain");

    d.setStyleSheetCollection (parse ("label { font-size: 16px; }"));
    d.setBounds (0, 0, 400, 200);

    const auto measured = [&] { return d.css.getForComponent (t)->getLocalBoundsFromText (t->getText(), 0); };
    EXPECT_EQ (t->getWidth(), (int) (measured().getWidth() + 4.0f));
    EXPECT_EQ (t->getHeight(), (int) measured().getHeight());

    const auto layouts = d.layouts;
    const auto narrow = t->getWidth();
    t->setText ("Gain");
    EXPECT_EQ (d.layouts, layouts) << "the same text lays nothing out";

    t->setText ("Output gain of the cabinet");
    EXPECT_EQ (d.layouts, layouts + 1);
    EXPECT_GT (t->getWidth(), narrow + 40);
    EXPECT_EQ (t->getWidth(), (int) (measured().getWidth() + 4.0f));

    // Added to a box that is styled already, a display follows its own classes at once.
    d.setStyleSheetCollection (parse ("label { font-size: 16px; } .wide { width: 120px; }"));
    auto* wide = d.getHeader().addTextElement ({ ".wide" }, "x");
    EXPECT_EQ (wide->getWidth(), 120);
}

TEST (CssTextDisplay, UnderARootWithoutRulesTheInlineSheetsStillDrawAndNoSheetDrawsNothing)
{
    FlexContainersRoot root;
    root.setSize (200, 60);
    FlexboxComponent box (Selector (".b"));
    root.addAndMakeVisible (box);
    box.setBounds (0, 0, 200, 60);

    FlexboxComponent::SimpleTextDisplay styled (ElementType::Paragraph), bare (ElementType::Paragraph);
    styled.getProperties().set ("style", "color: #ff0000; font-size: 20px;");
    styled.setText ("Gain");
    bare.setText ("Gain");
    box.addFlexItem (styled);
    root.addAndMakeVisible (bare);
    styled.setBounds (0, 0, 200, 30);
    bare.setBounds (0, 30, 200, 30);

    // The empty collection still resolves the inline sheet.
    ASSERT_TRUE (root.css.isEmpty());
    box.setCSS (root.css);
    EXPECT_NE (box.getChildSheet (&styled), nullptr);

    const auto count = [] (const juce::Image& img, auto predicate)
    {
        int n = 0;
        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = 0; x < img.getWidth(); ++x)
                n += predicate (img.getPixelAt (x, y)) ? 1 : 0;
        return n;
    };

    const auto drawn = renderComponent (styled);
    EXPECT_GT (
        count (drawn, [] (juce::Colour c) { return c.getAlpha() > 0x80 && c.getRed() > 0xc0 && c.getGreen() < 0x40; }),
        0)
        << "drawn in the sheet's colour";
    EXPECT_EQ (count (drawn, [] (juce::Colour c) { return c.getAlpha() > 0 && c.getGreen() > 0x40; }), 0)
        << "not in a plain white";

    EXPECT_EQ (count (renderComponent (bare), [] (juce::Colour c) { return c.getAlpha() > 0; }), 0)
        << "no sheet, nothing drawn";
}

TEST (CssFlexSelectors, TheConstructorSelectorIsWhatRulesMatch)
{
    struct Case
    {
        Selector selector;
        const char* expectedList;
    };

    const std::vector<Case> cases = {
        { Selector ("#amp"), "div #amp" },
        { Selector (".rack"), "div .rack" },
        { Selector ("tr"), "tr" },
        { Selector (ElementType::Body), "body" },
    };

    const auto listOf = [] (juce::Component* c)
    {
        juce::StringArray texts;

        for (const auto& s : getSelectorsOfComponent (c))
            texts.add (s.toString());

        return texts.joinIntoString (" ");
    };

    FlexContainersRoot root;
    root.css = parse ("#amp { height: 11px; } .rack { height: 12px; } tr { height: 13px; } body { height: 14px; }");

    for (const auto& c : cases)
    {
        FlexboxComponent box (c.selector);
        FlexboxViewport viewport (c.selector);

        for (auto* comp : std::initializer_list<juce::Component*>{ &box, &viewport })
        {
            EXPECT_EQ (listOf (comp), c.expectedList) << c.selector.toString();
            EXPECT_FALSE (comp->getProperties().contains ("custom-type"));

            root.addAndMakeVisible (comp);
            auto sheet = root.css.getForComponent (comp);
            ASSERT_NE (sheet, nullptr) << c.selector.toString();
            EXPECT_GT (sheet->getPixelValue ({}, { "height", 0 }), 10.0f);
            root.removeChildComponent (comp);
        }
    }
}

TEST (CssFlexSelectors, AWrapperHandsItsSelectorsToItsChildOnce)
{
    FlexboxComponent box (Selector ("#a"));
    setClassesOfComponent (&box, { ".b" }, true);
    juce::Component child;
    box.addFlexItem (child);

    box.makeInvisibleWrapper();
    EXPECT_TRUE (box.isInvisibleWrapper);
    EXPECT_EQ (getIdSelectorOfComponent (&child).toString(), "#a");
    ASSERT_EQ (getClassSelectorsOfComponent (&child).size(), 1u);
    EXPECT_EQ (getClassSelectorsOfComponent (&child)[0].toString(), ".b");
    EXPECT_EQ (getTypeSelectorOfComponent (&box).toString(), "div");
    EXPECT_EQ (getIdSelectorOfComponent (&box).type, SelectorType::None);
    EXPECT_TRUE (getClassSelectorsOfComponent (&box).empty());
    EXPECT_EQ (getInlineStyleOfComponent (&box), "display: flex; gap: 0px; width: auto; height: auto;");

    child.getProperties().set ("id", "moved");
    box.makeInvisibleWrapper();
    EXPECT_EQ (getIdSelectorOfComponent (&child).toString(), "#moved");

    // The class operations reach the wrapped child.
    box.changeClass (Selector (".on"), true);
    EXPECT_EQ (getClassSelectorsOfComponent (&child).size(), 2u);
    EXPECT_TRUE (getClassSelectorsOfComponent (&box).empty());
}

TEST (CssFlexSelectors, ChangingAClassAddsItOnceRemovesEveryCopyAndRestyles)
{
    FlexContainersRoot root;
    root.css = parse (".box { display: flex; } .box.wide { padding: 10px; } .a { width: 20px; height: 20px; }");
    root.setBounds (0, 0, 300, 100);

    FlexboxComponent box (Selector (".box"));
    root.addAndMakeVisible (box);
    juce::Component a;
    setSelectorsOfComponent (&a, { ".a" });
    box.addFlexItem (a);
    box.setCSS (root.css);
    box.setBounds (0, 0, 200, 50);
    EXPECT_EQ (a.getX(), 0);

    const auto classes = [&]
    {
        juce::StringArray texts;

        for (const auto& s : getClassSelectorsOfComponent (&box))
            texts.add (s.toString());

        return texts.joinIntoString (" ");
    };

    box.changeClass (Selector (".wide"), true);
    box.changeClass (Selector (".wide"), true);
    EXPECT_EQ (classes(), ".box .wide");
    EXPECT_EQ (a.getX(), 10) << "the new sheet lays the box out again";

    setClassesOfComponent (&box, { ".x", ".box", ".x" }, false);
    box.changeClass (Selector (".x"), false);
    EXPECT_EQ (classes(), ".box");
    EXPECT_EQ (a.getX(), 0);

    // Appended default styles pile up, and the next lookup sees them.
    appendDefaultInlineStyle (&a, "color: red;");
    appendDefaultInlineStyle (&a, "color: red;");
    EXPECT_EQ (getInlineStyle (&a), "color: red;color: red;");
    EXPECT_EQ (root.css.getForComponent (&a)->getPropertyValueString ({ "color", 0 }).isNotEmpty(), true);
}

TEST (CssFlexChildren, SpacersFillAndShapeButtonsTakeTheirSheetColours)
{
    FlexContainersRoot root;
    root.css = parse (".box { display: flex; } .a { width: 20px; height: 10px; } .b { width: 30px; height: 10px; }"
                      "button { width: 10px; height: 10px; background-color: #ff0000ff; }"
                      "button:hover { background-color: #ff00ff00; }");
    root.setBounds (0, 0, 300, 100);

    FlexboxComponent box (Selector (".box"));
    root.addAndMakeVisible (box);
    juce::Component a, b;
    setSelectorsOfComponent (&a, { ".a" });
    setSelectorsOfComponent (&b, { ".b" });
    box.addFlexItem (a);
    auto* spacer = box.addSpacer();
    box.addFlexItem (b);

    juce::ShapeButton shape ("s", juce::Colours::white, juce::Colours::white, juce::Colours::white);
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    shape.setShape (square, false, false, false);
    box.addFlexItem (shape);

    box.setCSS (root.css);
    box.setBounds (0, 0, 200, 50);

    EXPECT_EQ (getClassSelectorsOfComponent (spacer)[0].toString(), ".spacer");
    EXPECT_EQ (a.getX(), 0);
    EXPECT_EQ (spacer->getBounds().getWidth(), 140);
    EXPECT_EQ (b.getX(), 160);

    box.setShapeButtonColours (shape);
    const auto centreColour = [&] (juce::Button::ButtonState state)
    {
        shape.setState (state);
        return shape.createComponentSnapshot (shape.getLocalBounds()).getPixelAt (5, 5);
    };

    EXPECT_EQ (centreColour (juce::Button::buttonNormal), juce::Colour (0xff0000ff));
    EXPECT_EQ (centreColour (juce::Button::buttonOver), juce::Colour (0xff00ff00));

    // A child without a sheet keeps its colours.
    juce::ShapeButton plain ("p", juce::Colours::red, juce::Colours::red, juce::Colours::red);
    plain.setShape (square, false, false, false);
    plain.setBounds (0, 0, 10, 10);
    box.setShapeButtonColours (plain);
    plain.setState (juce::Button::buttonNormal);
    EXPECT_EQ (plain.createComponentSnapshot (plain.getLocalBounds()).getPixelAt (5, 5), juce::Colour (0xffff0000));
}

TEST (CssFlexChildren, TheOrderPropertySortsChildrenAndUnorderedOnesComeFirst)
{
    FlexContainersRoot root;
    root.css = parse (".box { display: flex; } .item { width: 20px; height: 10px; }"
                      "#c0 { order: 2; } #c2 { order: 1; }");
    root.setBounds (0, 0, 300, 100);

    FlexboxComponent box (Selector (".box"));
    root.addAndMakeVisible (box);
    juce::Component children[3];

    for (int i = 0; i < 3; ++i)
    {
        setSelectorsOfComponent (&children[i], { ".item", "#c" + juce::String (i) });
        box.addFlexItem (children[i]);
    }

    box.setCSS (root.css);
    box.setBounds (0, 0, 200, 50);

    // Orders 2, none and 1 lay out as child 1, child 2, child 0.
    EXPECT_EQ (children[1].getX(), 0);
    EXPECT_EQ (children[2].getX(), 20);
    EXPECT_EQ (children[0].getX(), 40);
}

} // namespace
} // namespace vezu::test
