// A dynamic container under a style-sheet root: the nodes' properties reaching the sheets as
// variables (and colours following their changes), the root painting its sheet's background,
// a label's editor taking the sheet of its element, a text box whose height takes the margin
// and padding of its sheet around the text (and settles under a flex box), a flex box laying
// its children out by the sheets, floating tiles built from the data's tile descriptions, a
// drag container drawing its sheet, and a panel, flex box, tile and text box drawn together
// against a kept reference image.

#include "support/TestPaths.h"
#include "support/ModuleHostFixtures.h"
#include "support/MessageLoop.h"
#include "support/ReferenceImages.h"

#include "ui/css/CSSRootComponent.h"
#include "ui/css/ComponentSelectors.h"
#include "ui/css/Parser.h"
#include "ui/css/StyleSheetLookAndFeel.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/FloatingTileContent.h"
#include "ui/scriptcomponents/DynamicComponentWrapper.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
using ScriptCreatedComponentWrappers::DynamicComponentWrapper;

// Builds component trees from JSON below a root that carries a parsed style sheet, then checks the
// widgets, their sheets and the data tree against each other. Tests mostly enter through show(),
// which puts the CSS into the host, creates the data, hands it to the wrapper and waits for the
// children of the root. After that a test changes properties on a node of the tree and polls for
// the effect, because updates arrive through the message loop. Look-and-feels are locals of the
// tests while the wrapper belongs to the fixture, so each test detaches its own before it ends.
const juce::File dynamicComponentsStyleReferenceFolder =
    juce::File (VEZU_TEST_DATA_DIR).getChildFile ("scriptcomponents");

// The widgets get their sheets because this root is above them. Under a plain parent component
// they have none, which one of the tests relies on.
struct StyleRoot : juce::Component, simple_css::CSSRootComponent
{
    // Stops the animator's timer from the start, so it does not tick while the tests take
    // snapshots.
    StyleRoot() { animator.stopTimer(); }
};

struct StyledDynamicComponents : ::testing::Test
{
    // The members depend on each other in this order: the data is built with the controller of mc,
    // and the wrapper is a child of host, so it is destroyed before its parent.
    BareModuleHost mc;
    StyleRoot host;
    DynamicComponentWrapper::WrapperComponent wrapper;
    dyncomp::Data::Ptr data;

    StyledDynamicComponents()
    {
        // The JSON names its component types as strings, so the types are registered before any
        // test builds data from it.
        dyncomp::registerComponentTypes();
        host.setSize (300, 120);
        host.addAndMakeVisible (wrapper);
        wrapper.setBounds (host.getLocalBounds());
    }

    // Runs before any member is destroyed, so the wrapper lets go of the data and its widgets
    // while the host and the controller still exist.
    ~StyledDynamicComponents() override { wrapper.setData (nullptr); }

    // numChildren counts the direct children of the root only; children inside a flex box need a
    // wait of their own. A failed assertion leaves show() but not the test, so callers still check
    // the pointers they fetch.
    void show (const juce::String& css, const char* json, int numChildren)
    {
        simple_css::Parser p (css);
        const auto r = p.parse();
        ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();
        host.css = p.getCSSValues();
        // The assignment above replaces the whole sheet collection, so the animator is set again
        // with each call.
        host.css.setAnimator (&host.animator);

        data = new dyncomp::Data (mc.controller(), juce::JSON::parse (json), host.getLocalBounds());
        wrapper.setData (data);
        // The children are created later through the message loop, not inside setData().
        ASSERT_TRUE (pumpUntil ([&] { return root()->getNumDynamicChildren() == numChildren; }));
        // The children may exist before their first updates have arrived, so the loop runs a
        // little longer.
        pumpUntil ([] { return false; }, 50);
    }

    dyncomp::Root* root() { return wrapper.getRoot(); }
    // Gives null when the child at this index is of another type, so a test can assert on the type
    // and the presence together.
    template <class T> T* child (int index) { return dynamic_cast<T*> (root()->getDynamicChild (index)); }
    // Finds a node at any depth by its id. Writing to the returned tree changes the live data, as
    // value trees share their content.
    juce::ValueTree node (const char* id)
    {
        // A std::function, because a lambda has no name to call itself by. It refers to itself by
        // reference, which is fine as it is only used within this call.
        std::function<juce::ValueTree (const juce::ValueTree&)> find = [&] (const juce::ValueTree& t)
        {
            // A child is compared before its own children are searched, and the first match ends
            // the search, so with equal ids the earlier node in document order wins.
            for (const auto& c : t)
                if (c["id"].toString() == id)
                    return c;
                else if (auto inner = find (c); inner.isValid())
                    return inner;

            // An invalid tree tells the caller on the level above to go on with the next sibling.
            return juce::ValueTree();
        };

        return find (data->getTree (false));
    }

    // The placeholder text keeps a widget without a sheet apart from a sheet without a value for
    // the property.
    static juce::String valueOf (dyncomp::Base& c, const char* property)
    {
        auto sheet = c.getStyleSheet();
        return sheet != nullptr ? sheet->getPropertyValueString ({ property, 0 }) : juce::String ("(no sheet)");
    }
};

TEST_F (StyledDynamicComponents, TheNodesPropertiesReachTheSheetAsVariables)
{
    // Several CSS properties serve only as carriers here: font-family takes the id, content the
    // text and height the type, so reading them back shows the variable's value.
    show (R"(
      body { background-color: var(--bgColour); }
      .tag { color: var(--textColour); background-color: var(--itemColour); font-family: var(--id);
             width: var(--width); content: var(--text); }
      .wide { height: var(--type); }
    )",
          R"({ "id": "top", "bgColour": "0xFF204060", "childComponents": [
                 { "id": "l", "type": "ScriptLabel", "x": 10, "y": 10, "width": 120, "height": 30, "text": "Hello",
                   "class": ".tag", "textColour": "0xFFFF8000", "itemColour": 4278255360 } ] })",
          1);

    auto* l = child<dyncomp::Label> (0);
    ASSERT_NE (l, nullptr);
    ASSERT_NE (root()->getStyleSheet(), nullptr);
    EXPECT_EQ (valueOf (*root(), "background-color"), "#FF204060");

    struct Expected
    {
        const char* property;
        const char* value;
    };

    // Colours come out in one form, whether the JSON holds a hex string or a number: 4278255360 is
    // 0xFF00FF00 and reads as "#FF00FF00".
    for (const auto& e : { Expected{ "color", "#FFFF8000" }, Expected{ "background-color", "#FF00FF00" },
                           Expected{ "font-family", "l" }, Expected{ "width", "120" }, Expected{ "content", "Hello" } })
        EXPECT_EQ (valueOf (*l, e.property), e.value) << e.property;

    // Colours and the other variables follow the node.
    node ("l").setProperty ("textColour", (juce::int64) 0xFF0000FF, nullptr);
    node ("l").setProperty ("width", 150, nullptr);
    // The width was written last, so once it has arrived the colour written before it is expected
    // to be there too and is checked without polling.
    ASSERT_TRUE (pumpUntil ([&] { return valueOf (*l, "width") == "150"; }));
    EXPECT_EQ (valueOf (*l, "color"), "#FF0000FF");
    EXPECT_EQ (l->getWrappedWidget().findColour (dyncomp::Base::textColourId), juce::Colour (0xFF0000FF));

    // A new class makes a new sheet for the widget; it has the variables too.
    node ("l").setProperty ("class", ".wide", nullptr);
    // The type reads "Label" although the JSON says "ScriptLabel", so the variable holds the name
    // without the prefix.
    ASSERT_TRUE (pumpUntil ([&] { return valueOf (*l, "height") == "Label"; }));
    // The rule for .wide sets only the height, yet colour and width must still read as the node's
    // current values.
    EXPECT_EQ (valueOf (*l, "color"), "#FF0000FF");
    EXPECT_EQ (valueOf (*l, "width"), "150");

    // The script's inline style adds to the rules and keeps the variables.
    node ("l").setProperty ("elementStyle", "margin-left: var(--x);", nullptr);
    // The node's x was 10 in the JSON, so a variable in the inline style is resolved like one in
    // the sheet.
    ASSERT_TRUE (pumpUntil ([&] { return valueOf (*l, "margin-left") == "10"; }));
    EXPECT_EQ (valueOf (*l, "content"), "Hello");
}

TEST_F (StyledDynamicComponents, OutsideAStyleSheetRootColoursOnlyReachTheWidget)
{
    juce::Component plain;
    plain.setSize (300, 120);
    // A component has one parent, so this takes the wrapper away from the styled host. The local
    // parent is destroyed before the fixture and only releases the wrapper, which it does not own.
    plain.addAndMakeVisible (wrapper);
    data = new dyncomp::Data (mc.controller(),
                              juce::JSON::parse (R"([{ "id": "l", "type": "ScriptLabel", "text": "x" }])"),
                              plain.getLocalBounds());
    // This test does not use show(), because that would fill the host's sheet and build the data
    // with the host's bounds.
    wrapper.setData (data);
    ASSERT_TRUE (pumpUntil ([&] { return root()->getNumDynamicChildren() == 1; }));

    auto* l = child<dyncomp::Label> (0);
    node ("l").setProperty ("textColour", (juce::int64) 0xFF123456, nullptr);
    ASSERT_TRUE (pumpUntil (
        [&] { return l->getWrappedWidget().findColour (dyncomp::Base::textColourId) == juce::Colour (0xFF123456); }));
    EXPECT_EQ (l->getStyleSheet(), nullptr);
    EXPECT_EQ (root()->getStyleSheet(), nullptr);

    // Without a sheet the root paints nothing.
    juce::Image image (juce::Image::ARGB, 300, 120, true);
    // The image starts out cleared, so a pixel that is still fully zero after paint() shows that
    // nothing was drawn there.
    juce::Graphics g (image);
    root()->paint (g);
    EXPECT_EQ (image.getPixelAt (150, 60).getARGB(), 0u);
}

TEST_F (StyledDynamicComponents, TheRootPaintsItsSheetsBackground)
{
    show (R"(
      body { background-color: var(--bgColour); border: 3px solid #FFE0E0E0; border-radius: 12px; }
    )",
          R"({ "id": "top", "bgColour": "0xFF204060", "childComponents": [] })", 0);

    const auto image = host.createComponentSnapshot (host.getLocalBounds(), true, 1.0f);
    // The three pixels probe different parts: the centre lies on the background, y = 1 is inside
    // the 3 px border, and the corner pixel is outside the curve. Its centre is about 16 px from
    // the centre of the corner circle at (12, 12), more than the radius of 12.
    EXPECT_EQ (image.getPixelAt (150, 60), juce::Colour (0xFF204060));
    EXPECT_EQ (image.getPixelAt (150, 1), juce::Colour (0xFFE0E0E0));
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    expectMatchesReference (image, dynamicComponentsStyleReferenceFolder, "dynamic-root-sheet", 0.01, 32, 1);
}

TEST_F (StyledDynamicComponents, ALabelsEditorTakesTheSheetOfItsElement)
{
    show ("input { color: #FFFF2020; font-size: 22px; padding: 4px; }",
          R"([{ "id": "l", "type": "ScriptLabel", "x": 10, "y": 10, "width": 200, "height": 40, "text": "Edit me",
                "editable": true }])",
          1);

    auto& label = child<dyncomp::Label> (0)->getWrappedWidget();
    // A label has a text editor only while it is being edited, so the editor is fetched after this
    // call and must not be used once it is hidden.
    label.showEditor();
    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);

    EXPECT_EQ (editor->findColour (juce::TextEditor::textColourId), juce::Colour (0xFFFF2020));
    EXPECT_FLOAT_EQ (editor->getFont().getHeight(), 22.0f);
    // The padding of 4px in the sheet becomes the editor's border on all four sides.
    EXPECT_EQ (editor->getBorder(), juce::BorderSize<int> (4));
    // True discards the editor's content, so the label keeps its text.
    label.hideEditor (true);
}

TEST_F (StyledDynamicComponents, ATextBoxIsAsHighAsItsTextWithTheSheetsMarginAndPadding)
{
    // The text arrives when the box has its size, or before (then it shows at the first resize).
    for (const int initialWidth : { 220, 0 })
    {
        // Names the starting width in a failure message, as both rounds run the same checks.
        SCOPED_TRACE (initialWidth);
        const auto json = juce::String (R"([{ "id": "t", "type": "TextBox", "x": 10, "y": 10, "width": )") +
                          juce::String (initialWidth) +
                          R"(, "height": 20, "text": "Some **markdown** text that wraps over a few lines here." }])";
        show ("p { margin: 5px; padding: 10px 6px; color: #FF80FF80; font-size: 15px; }", json.toRawUTF8(), 1);
        auto* t = child<dyncomp::TextBox> (0);
        ASSERT_NE (t, nullptr);

        // With a width of 0 there is no room to lay the text out, so it stays pending until the
        // new width resizes the box. Both rounds then end at the same width of 220.
        if (initialWidth == 0)
        {
            ASSERT_TRUE (t->isTextPending());
            node ("t").setProperty ("width", 220, nullptr);
        }

        auto& display = t->getWrappedWidget();
        // The text height alone is not enough: the width has to have arrived as well, since the
        // wrapping and with it the height depend on it.
        ASSERT_TRUE (pumpUntil ([&] { return display.getTextHeight() > 0.0f && t->getWidth() == 220; }));
        pumpUntil ([] { return false; }, 50);

        ASSERT_NE (t->getDisplaySheet(), nullptr);
        // Margin and padding add up on each side: 5 + 6 = 11 on the left and 5 + 10 = 15 at the
        // top. That leaves 220 - 22 = 198 for the width and takes 30 off the height.
        EXPECT_EQ (display.getBounds(), juce::Rectangle<int> (11, 15, 198, t->getHeight() - 30));
        // The box writes its height back into the node: the height of the text plus 15 above and
        // 15 below, rounded to whole pixels.
        EXPECT_EQ ((int) node ("t")["height"], juce::roundToInt (display.getTextHeight() + 30.0f));
        EXPECT_EQ (t->getHeight(), (int) node ("t")["height"]);
        EXPECT_EQ (display.renderer.getStyleData().textColour, juce::Colour (0xFF80FF80));
        EXPECT_FLOAT_EQ (display.renderer.getStyleData().fontSize, 15.0f);

        // Removes this round's widgets before the next show(); t and display must not be used
        // after it.
        wrapper.setData (nullptr);
    }
}

TEST_F (StyledDynamicComponents, ATextBoxWhoseHeightFollowsItsTextSettles)
{
    // Laid out by a flex box, the box gets its size (and its text) only from the layout; the
    // height it writes then must not start another layout once it is what the box has.
    show (".scriptviewport { display: flex; flex-direction: column; } p { padding: 4px; }",
          R"([{ "id": "fb", "type": "ScriptViewport", "x": 0, "y": 0, "width": 300, "height": 120, "childComponents": [
                 { "id": "t", "type": "TextBox", "width": 200, "height": 20,
                   "text": "Some **markdown** text that wraps over a few lines in the box." } ] }])",
          1);

    auto* fb = child<dyncomp::FlexBox> (0);
    ASSERT_NE (fb, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return fb->getNumDynamicChildren() == 1; }));
    auto* t = dynamic_cast<dyncomp::TextBox*> (fb->getDynamicChild (0));
    ASSERT_NE (t, nullptr);
    // Waits until the box has its text and no layout is pending, so that what is counted below
    // comes after the first settling.
    ASSERT_TRUE (pumpUntil ([&] { return t->getWrappedWidget().getTextHeight() > 0.0f && !fb->isRelayoutPending(); }));

    int heightWrites = 0, relayouts = 0;
    valuetree::PropertyListener writes;
    // Synchronous delivery runs the callback inside each write, so writes that follow each other
    // closely are counted one by one and not merged.
    writes.setCallback (node ("t"), { "height" }, valuetree::DeliveryMode::Synchronous,
                        [&] (const juce::Identifier&, const juce::var&) { ++heightWrites; });
    // Set back to zero after registering, so a call made during the registration does not count.
    heightWrites = 0;

    const auto end = juce::Time::getMillisecondCounter() + 300;

    // Runs the loop in slices of 5 ms for 300 ms and looks after each slice whether a layout is
    // pending. A box and a flex box that kept triggering each other would show up here or in the
    // height writes.
    while (juce::Time::getMillisecondCounter() < end)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        relayouts += fb->isRelayoutPending() ? 1 : 0;
    }

    EXPECT_EQ (relayouts, 0);
    EXPECT_EQ (heightWrites, 0);

    // The same height again changes nothing: no write, no new placement.
    t->resized();
    EXPECT_FALSE (fb->isRelayoutPending());
    EXPECT_EQ (heightWrites, 0);
}

TEST_F (StyledDynamicComponents, APanelDrawsItsTextWithItsSheetUnderAStyleSheetLookAndFeel)
{
    simple_css::StyleSheetLookAndFeel laf (host);
    // The background is transparent, so red can only come from the text. The rule covers both
    // panels, but only p has a text.
    show ("#p, #q { color: #FFFF0000; font-size: 40px; background-color: transparent; }",
          R"([{ "id": "p", "type": "ScriptPanel", "x": 0, "y": 0, "width": 140, "height": 60, "text": "WWW" },
              { "id": "q", "type": "ScriptPanel", "x": 150, "y": 0, "width": 140, "height": 60 }])",
          2);

    // Counts pixels that are clearly red and nearly opaque, which leaves out the faint pixels at
    // the edges of the letters.
    auto redPixels = [] (juce::Component& c)
    {
        const auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
        int n = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto p = image.getPixelAt (x, y); p.getRed() > 200 && p.getGreen() < 60 && p.getAlpha() > 200)
                    ++n;

        return n;
    };

    auto* p = child<dyncomp::Panel> (0);
    auto* q = child<dyncomp::Panel> (1);
    ASSERT_TRUE (pumpUntil ([&] { return p->getWidth() == 140 && q->getWidth() == 140; }));

    // Without a style-sheet look-and-feel the text is not drawn.
    EXPECT_EQ (redPixels (*p), 0);

    wrapper.setLookAndFeel (&laf);
    // Only a lower bound, since the exact number depends on how the font is drawn.
    EXPECT_GT (redPixels (*p), 50);
    EXPECT_EQ (redPixels (*q), 0); // no text
    // The look-and-feel is a local of this test and the wrapper outlives it, so it has to be taken
    // off before the test returns.
    wrapper.setLookAndFeel (nullptr);
}

TEST_F (StyledDynamicComponents, AFlexBoxLaysItsChildrenOutByTheSheetsOnceForABatchOfChanges)
{
    show (R"(
      .scriptviewport { display: flex; flex-direction: row; gap: 10px; }
      #b { flex-grow: 1; }
    )",
          R"([{ "id": "fb", "type": "ScriptViewport", "x": 0, "y": 0, "width": 300, "height": 40, "childComponents": [
                 { "id": "a", "type": "ScriptButton", "width": 50, "height": 30 },
                 { "id": "b", "type": "ScriptButton", "width": 50, "height": 30 },
                 { "id": "c", "type": "ScriptButton", "width": 60, "height": 30 } ] }])",
          1);

    auto* fb = child<dyncomp::FlexBox> (0);
    ASSERT_NE (fb, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return fb->getNumDynamicChildren() == 3; }));
    // The last child touching the right edge at 300 shows that the layout has been applied; the
    // mere presence of the three children would not.
    ASSERT_TRUE (pumpUntil ([&] { return fb->getDynamicChild (2)->getRight() == 300; }));

    auto* a = fb->getDynamicChild (0);
    auto* b = fb->getDynamicChild (1);
    auto* c = fb->getDynamicChild (2);
    // The children sit in the viewport's content component, not directly in the flex box.
    EXPECT_EQ (a->getParentComponent(), &fb->getViewport().getContent());
    // The vertical position is set to 0 on purpose, so only x and the size are compared.
    EXPECT_EQ (a->getBounds().withY (0), juce::Rectangle<int> (0, 0, 50, 30));
    EXPECT_EQ (b->getX(), 60);
    // The row has 300 - 50 - 60 - 2 * 10 = 170 left for b, which therefore reaches from 60 to 230.
    EXPECT_EQ (b->getRight(), 230); // grows into the free room
    EXPECT_EQ (c->getWidth(), 60);
    // The width from the data is kept beside the laid-out one: 50 here, although b is now 170
    // wide.
    EXPECT_EQ ((int) b->getProperties()["defaultWidth"], 50);

    // Hiding one child and resizing another are laid out together, after the batch.
    node ("b").setProperty ("visible", false, nullptr);
    node ("c").setProperty ("width", 80, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return !b->isVisible(); }));
    ASSERT_TRUE (pumpUntil ([&] { return !fb->isRelayoutPending() && c->getWidth() == 80; }));
    // A hidden child takes neither room nor a gap: c follows a directly at 50 + 10 = 60, and
    // nothing is left that grows.
    EXPECT_EQ (c->getX(), 60);
    EXPECT_EQ (a->getX(), 0);

    node ("b").setProperty ("visible", true, nullptr);
    // Back in the row, b fills the free room again and pushes c to the right edge, now from 220 to
    // 300.
    ASSERT_TRUE (pumpUntil ([&] { return b->isVisible() && c->getRight() == 300; }));
}

TEST_F (StyledDynamicComponents, AFloatingTileIsBuiltFromItsDescriptionAndAnythingElseRemovesIt)
{
    // Each tile finds its description under its own id in FloatingTileData. The entry for n is a
    // number and not an object, so that tile stays empty.
    show ("", R"({ "ContentProperties": [
                   { "id": "ft", "type": "FloatingTile", "x": 0, "y": 0, "width": 200, "height": 60 },
                   { "id": "n", "type": "FloatingTile", "x": 0, "y": 60, "width": 200, "height": 60 } ],
                 "FloatingTileData": { "ft": { "Type": "Spacer" }, "n": 5 } })",
          2);

    auto* ft = child<dyncomp::FloatingTile> (0);
    auto* n = child<dyncomp::FloatingTile> (1);
    ASSERT_TRUE (ft != nullptr && n != nullptr);
    ASSERT_NE (ft->getTile(), nullptr);
    EXPECT_EQ (ft->getTile()->getCurrentFloatingPanel()->getIdentifierForBaseClass().toString(), "Spacer");
    // The tile carries its id in the form of a CSS selector, which is how a rule such as #ft can
    // address it.
    EXPECT_EQ (ft->getTile()->getProperties()["id"].toString(), "#ft");
    EXPECT_TRUE ((bool) ft->getProperties()["invisibleParent"]);
    EXPECT_EQ (ft->getTile()->getBounds(), ft->getLocalBounds());
    EXPECT_EQ (n->getTile(), nullptr);

    for (const auto* value : { "5", "\"text\"", "[1, 2]" })
    {
        // JSON::parse() reads only an object or an array at the top level, so the plain values are
        // wrapped in a property and taken out again.
        ft->updateValue (juce::JSON::parse (juce::String ("{\"v\": ") + value + "}")["v"]);
        // The first value removes the tile; the other two arrive when there is none and must leave
        // it that way.
        EXPECT_EQ (ft->getTile(), nullptr) << value;
    }

    // A tile can also be built later, in a widget that started without one.
    n->updateValue (juce::JSON::parse (R"({"Type": "Spacer"})"));
    ASSERT_NE (n->getTile(), nullptr);
    EXPECT_EQ (n->getTile()->getParentComponent(), n);
}

TEST_F (StyledDynamicComponents, ADragContainerDrawsItsSheetMarkedEmptyWhileItHasNoChildren)
{
    simple_css::StyleSheetLookAndFeel laf (host);
    // A guard that takes the look-and-feel off the wrapper on each way out of the test, failed
    // assertions included. It is declared after laf and so runs before laf is destroyed. The
    // pointer to laf is there only because a unique_ptr does not call its deleter for null.
    const auto resetLookAndFeel =
        std::unique_ptr<void, std::function<void (void*)>> (&laf, [this] (void*) { wrapper.setLookAndFeel (nullptr); });

    show ("#row { background-color: #FF0000FF; } #row:empty { background-color: #FFFF0000; }",
          R"([{ "id": "row", "type": "DragContainer", "x": 0, "y": 0, "width": 100, "height": 100 }])", 1);
    auto* dc = child<dyncomp::DragContainer> (0);
    ASSERT_NE (dc, nullptr);

    // Looks near the bottom of the 100 px high container, below the 20 px high child that is added
    // later, so the pixel shows the container's own background.
    auto bottom = [dc] { return dc->createComponentSnapshot (dc->getLocalBounds(), true, 1.0f).getPixelAt (50, 95); };

    // Another look-and-feel draws nothing.
    EXPECT_EQ (bottom().getAlpha(), 0);

    wrapper.setLookAndFeel (&laf);
    EXPECT_EQ (bottom(), juce::Colour (0xFFFF0000));

    juce::ValueTree c ("Component");
    c.setProperty ("type", "Button", nullptr);
    c.setProperty ("id", "c", nullptr);
    c.setProperty ("height", 20, nullptr);
    // The child is added to the live tree, so the container has to notice it by itself and drop
    // its :empty state.
    node ("row").appendChild (c, nullptr);
    ASSERT_TRUE (pumpUntil ([dc] { return dc->getNumDraggers() == 1; }));
    EXPECT_EQ (bottom(), juce::Colour (0xFF0000FF));
}

TEST_F (StyledDynamicComponents, APanelAFlexBoxATileAndATextBoxLookAsTheirReference)
{
    simple_css::StyleSheetLookAndFeel laf (host);
    wrapper.setLookAndFeel (&laf);
    const auto resetLookAndFeel =
        std::unique_ptr<void, std::function<void (void*)>> (&laf, [this] (void*) { wrapper.setLookAndFeel (nullptr); });

    // The scene is higher than the fixture's 120, and the wrapper does not follow the host by
    // itself. Both are sized before show(), which passes the host's bounds to the data.
    host.setSize (300, 160);
    wrapper.setBounds (host.getLocalBounds());

    show (R"(
      body { background-color: #FF181C20; }
      #p { background-color: #FF2E5070; color: #FFFFFFFF; font-size: 18px; border-radius: 6px; }
      .scriptviewport { display: flex; flex-direction: row; gap: 8px; padding: 6px; background-color: #FF303030; }
      button { background-color: #FFB07030; border-radius: 4px; }
      #ft { background-color: #FF405030; }
      p { color: #FFE0E0E0; font-size: 14px; padding: 2px; }
    )",
          R"({ "ContentProperties": [
               { "id": "p", "type": "ScriptPanel", "x": 5, "y": 5, "width": 140, "height": 60, "text": "Panel" },
               { "id": "fb", "type": "ScriptViewport", "x": 155, "y": 5, "width": 140, "height": 60, "childComponents": [
                 { "id": "a", "type": "ScriptButton", "width": 40, "height": 30 },
                 { "id": "b", "type": "ScriptButton", "width": 60, "height": 30 } ] },
               { "id": "ft", "type": "FloatingTile", "x": 5, "y": 75, "width": 140, "height": 80 },
               { "id": "t", "type": "TextBox", "x": 155, "y": 75, "width": 140, "height": 20,
                 "text": "A **text box** that wraps its markdown." } ],
             "FloatingTileData": { "ft": { "Type": "Spacer" } } })",
          4);

    // The indices follow the order in ContentProperties: p is 0, fb 1, ft 2 and t 3.
    auto* fb = child<dyncomp::FlexBox> (1);
    auto* t = child<dyncomp::TextBox> (3);
    ASSERT_TRUE (fb != nullptr && t != nullptr);
    // show() has waited for the four outer widgets only, so the two buttons inside the flex box
    // are awaited here.
    ASSERT_TRUE (pumpUntil ([&] { return fb->getNumDynamicChildren() == 2 && !fb->isRelayoutPending(); }));
    // The box starts at a height of 20 and grows with its wrapped text; a snapshot before that
    // would show it cut off.
    ASSERT_TRUE (pumpUntil ([&] { return t->getHeight() > 20; }));
    pumpUntil ([] { return false; }, 100);

    const auto image = host.createComponentSnapshot (host.getLocalBounds(), true, 1.0f);
    expectMatchesReference (image, dynamicComponentsStyleReferenceFolder, "dynamic-panel-flexbox-tile-textbox", 0.01,
                            32, 1);
}

} // namespace
} // namespace vezu::test
