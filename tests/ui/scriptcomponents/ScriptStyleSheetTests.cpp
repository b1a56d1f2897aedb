// A script's style sheet styling its interface: the interface component is the CSS root, a
// local look-and-feel with a sheet draws its widgets from the sheet, a class change restyles,
// the components' colours and properties reach the sheet as variables, the value popup takes
// the "label" rule, and without a rule the widgets keep the base look.

#include "support/TestPaths.h"
#include "support/MessageLoop.h"
#include "support/ReferenceImages.h"

#include "scripting/processor/JavascriptMidiProcessor.h"
#include "ui/complexdata/AudioDisplayComponent.h"
#include "ui/complexdata/SliderPack.h"
#include "ui/complexdata/TableEditor.h"
#include "ui/css/ComponentSelectors.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "ui/look/ScriptedLookAndFeel.h"
#include "ui/presetbrowser/PresetBrowser.h"
#include "ui/presetbrowser/PresetBrowserChildComponents.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"
#include "support/ScriptedInterface.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
using CSSLaf = ScriptingObjects::ScriptedLookAndFeel::CSSLaf;

// The folder of the stored reference picture that the first test compares with. The other tests
// read single pixels or compare two pictures drawn in the same run, so they need no file from
// here.
const juce::File scriptStyleSheetReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("scriptcomponents");

// The sheet is pasted into a double-quoted script string, with its line breaks turned into spaces,
// so a rule added here must contain no double quote. "--bgColour" comes from the component's own
// colour, "--accent" from setStyleSheetProperty in the script below. ".big" stands after
// ".scriptbutton": both are single class selectors, so the later background wins when a button has
// both classes.
const char* sheet = R"(
  .scriptbutton { background: #FF3060A0; border-radius: 6px; color: #FFFFFFFF; }
  .big { background: #FFA03030; }
  .scriptslider { background-color: var(--bgColour); border-width: 2px; border-style: solid; border-color: var(--accent); border-radius: 50%; }
  .scriptlabel { background: #FF204020; color: #FFEEEEEE; font-size: 16px; }
  label { background: #FF101010; color: #FFFFFFFF; padding: 4px 8px; font-size: 14px; }
)";

// Three widgets that share one local look-and-feel with a sheet, and one without a look.
const juce::String styledInterface =
    juce::String ("const laf = Content.createLocalLookAndFeel();\n"
                  "laf.setInlineStyleSheet(\"") +
    juce::String (sheet).replace ("\n", " ") +
    "\");\n"
    "laf.setStyleSheetProperty(\"accent\", 0xFFFFFF00, \"color\");\n"
    "const b = Content.addButton(\"B\", 10, 10);\n"
    "const k = Content.addKnob(\"K\", 160, 10);\n"
    "k.set(\"bgColour\", 0xFF00A000);\n"
    "const l = Content.addLabel(\"L\", 10, 70);\n"
    "l.set(\"text\", \"Styled\");\n"
    "const plain = Content.addButton(\"Plain\", 160, 70);\n"
    "b.setLocalLookAndFeel(laf); k.setLocalLookAndFeel(laf); l.setLocalLookAndFeel(laf);\n";

// Compiles a script, builds its interface without a window and gives the tests two views of a
// component by name: component() is the script's object, widget() the JUCE component that draws
// it. Pointers from either belong to the latest compile() and must be fetched again after another
// one.
struct ScriptStyleSheet : ::testing::Test
{
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Interface" };
    // Null until compile() has run; widget(), cssOf(), snapshot() and pixelIn() use it unchecked.
    // Being declared last, it is also destroyed before the module and the host it is built on.
    std::unique_ptr<ScriptContentComponent> ui;

    // Can run several times in one test. It replaces the whole interface, so a test can compare
    // two sheets or a styled and an unstyled script with the same fixture.
    void compile (const juce::String& onInit)
    {
        // The old interface shows the module's content, so it goes before the script that fills
        // this content is compiled again.
        ui = nullptr;
        compileScript (module, onInit);
        ui = std::make_unique<ScriptContentComponent> (&module);
        // Stopped before any message is pumped, so the animator's ticks do not run in between and
        // change what a snapshot shows.
        ui->animator.stopTimer();
        // The size fixes the coordinate space of the snapshots: every position tested in an
        // interface picture must lie within 320 x 120.
        ui->setSize (320, 120);

        // The listeners' first reports.
        pumpUntil ([] { return false; }, 50);
    }

    void TearDown() override { ui = nullptr; }

    // The script side of a component: class, colour and style-sheet changes start here and reach
    // the widget later, which is why the tests pump messages after them.
    ScriptingApi::Content::ScriptComponent* component (const char* name)
    {
        return module.getContent()->getComponent (name);
    }

    // The name must exist in the compiled script, because the wrapper found for it is dereferenced
    // without a check.
    juce::Component* widget (const char* name) { return ui->getWrapperFor (name)->getComponent(); }
    // Null if the look in effect is not a CSSLaf. JUCE looks for a component's look up through its
    // parents, so null also tells that no parent passes a CSSLaf down to a widget without its own
    // look.
    CSSLaf* cssOf (const char* name) { return dynamic_cast<CSSLaf*> (&widget (name)->getLookAndFeel()); }

    // At scale 1.0 one image pixel is one interface pixel, so widget bounds can be used directly
    // as image coordinates.
    juce::Image snapshot() { return ui->createComponentSnapshot (ui->getLocalBounds(), true, 1.0f); }

    /** One knob whose look is the sheet alone. */
    void compileKnobWithSheet (const juce::String& css)
    {
        // The CSS goes into a double-quoted script string as it is, so it must be free of double
        // quotes and line breaks. The knob also serves as a carrier: several tests fetch its look
        // to draw keys, edges or tags that have nothing to do with a knob.
        compile ("const laf = Content.createLocalLookAndFeel();\n"
                 "laf.setInlineStyleSheet(\"" +
                 css +
                 "\");\n"
                 "Content.addKnob(\"K\", 0, 0).setLocalLookAndFeel(laf);");
        // A failing ASSERT returns from this helper alone, not from the test, so callers wrap the
        // call in ASSERT_NO_FATAL_FAILURE before they use the look.
        ASSERT_NE (cssOf ("K"), nullptr);
    }

    // Runs one drawing call on an image of its own, away from the interface. The image starts
    // cleared, so a pixel the drawing leaves alone reads as 0x00000000 and "nothing drawn" can be
    // told from any opaque colour.
    template <typename Draw> static juce::Image draw (int w, int h, Draw&& drawing)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        drawing (g);
        return image;
    }

    // Draws the whole interface anew at each call, so it can be polled while a change is on its
    // way. The offset counts from the widget's top left corner. Its bounds are relative to its
    // parent, so this fits widgets placed directly on the interface or inside a parent at 0, 0,
    // such as the panel "P" below.
    juce::Colour pixelIn (const char* name, int dx, int dy)
    {
        const auto image = snapshot();
        const auto b = widget (name)->getBounds();
        return image.getPixelAt (b.getX() + dx, b.getY() + dy);
    }
};

} // namespace

TEST_F (ScriptStyleSheet, TheInterfaceIsTheRootAndTheWidgetsDrawFromTheScriptsSheet)
{
    ASSERT_NO_FATAL_FAILURE (compile (styledInterface));

    EXPECT_EQ (simple_css::CSSRootComponent::findRootComponent (widget ("B")), ui.get());

    // The pointers are asserted here because the checks below call through cssOf() without looking
    // again.
    for (auto* name : { "B", "K", "L" })
        ASSERT_NE (cssOf (name), nullptr) << name;

    // The button without a look shows that the sheet stays with the components that were given it
    // and does not spread over the interface.
    EXPECT_EQ (cssOf ("Plain"), nullptr);

    // The widget matches its id and the class of its type.
    const auto& props = widget ("K")->getProperties();
    // The widget carries bare names, "K" and "scriptslider", without the "#" and "." of a
    // selector, whereas the script component's own class text further down keeps its dot.
    EXPECT_EQ (props["id"].toString(), "K");
    // getArray() returns null when the property is missing or is no array, so this must hold
    // before the next line dereferences it.
    ASSERT_NE (props["class"].getArray(), nullptr);
    EXPECT_TRUE (props["class"].getArray()->contains ("scriptslider"));

    // A style-sheet look keeps the four colours in the component's tree where the sheet reads them.
    const auto tree = component ("B")->getPropertyValueTree();

    for (auto* id : { "bgColour", "itemColour", "itemColour2", "textColour" })
        EXPECT_TRUE (tree.hasProperty (id)) << id;

    // Compared to the letter, including the trailing space after the type's class.
    EXPECT_EQ (component ("B")->getStyleSheetProperties()["class"].toString(), ".scriptbutton ");

    // The button is at 10, 10, so this reads interface pixel 20, 24: inside the button and clear
    // of its 6 px rounded corners.
    EXPECT_EQ (pixelIn ("B", 10, 14), juce::Colour (0xFF3060A0));
    EXPECT_EQ (pixelIn ("L", 4, 4), juce::Colour (0xFF204020));

    // The knob's colour and the object's property reach the sheet as variables.
    EXPECT_EQ (cssOf ("K")->getVariables()["bgColour"].toString(), "#FF00A000");
    // Colours become text with alpha first, as in the sheet: 0xFFFFFF00 set as a "color" reads
    // "#FFFFFF00", opaque yellow.
    EXPECT_EQ (cssOf ("K")->getVariables()["accent"].toString(), "#FFFFFF00");
    // With a radius of 50% the outline reaches the top edge only around its middle, hence the 64
    // px to the right. There the 2 px border takes rows 0 and 1: row 6 is inside it and shows the
    // background, row 0 shows the accent colour.
    EXPECT_EQ (pixelIn ("K", 64, 6), juce::Colour (0xFF00A000));
    EXPECT_EQ (pixelIn ("K", 64, 0), juce::Colour (0xFFFFFF00));

    expectMatchesReference (snapshot(), scriptStyleSheetReferenceFolder, "script-style-sheet", 0.01, 32, 1);
}

TEST_F (ScriptStyleSheet, AClassChangeRestylesAndAColourChangeReachesTheSheet)
{
    ASSERT_NO_FATAL_FAILURE (compile (styledInterface));

    component ("B")->setStyleSheetClass (".big");
    // The class change is not visible at once, so the pixel is polled. Both classes now match the
    // button, and ".big" wins the background by its later place in the sheet.
    ASSERT_TRUE (pumpUntil ([&] { return pixelIn ("B", 10, 14) == juce::Colour (0xFFA03030); }));
    EXPECT_TRUE (widget ("B")->getProperties()["class"].getArray()->contains ("big"));

    // Back again: the widget's sheet follows the class both ways.
    component ("B")->setStyleSheetClass ("");
    // An empty text removes the script's own class but not the class of the type, so
    // ".scriptbutton" colours the button again.
    ASSERT_TRUE (pumpUntil ([&] { return pixelIn ("B", 10, 14) == juce::Colour (0xFF3060A0); }));

    auto* knob = component ("K");
    // The cast is needed: 0xFF0000C0 does not fit a signed int, and juce::var has no constructor
    // for an unsigned one. As int64 the value stays positive, with alpha in its top byte.
    knob->setScriptObjectProperty (juce::Identifier ("bgColour"), (juce::int64) 0xFF0000C0);
    const auto centre = [&] { return pixelIn ("K", 64, 6); };
    ASSERT_TRUE (pumpUntil ([&] { return centre() == juce::Colour (0xFF0000C0); }));
    EXPECT_EQ (cssOf ("K")->getVariables()["bgColour"].toString(), "#FF0000C0");

    // A variable of the component's own style-sheet properties too; after a class change it stays.
    knob->setStyleSheetProperty ("accent", (juce::int64) 0xFF00FFFF, "color");
    // The look-and-feel object already defines "accent" as yellow. The component's own value of
    // the same name takes its place for this widget.
    ASSERT_TRUE (pumpUntil ([&] { return cssOf ("K")->getVariables()["accent"].toString() == "#FF00FFFF"; }));
    // No rule names ".other", so the knob keeps drawing from ".scriptslider". What is tested is
    // that the variables survive the restyling: the background must still resolve to the blue set
    // above.
    knob->setStyleSheetClass (".other");
    ASSERT_TRUE (pumpUntil ([&] { return widget ("K")->getProperties()["class"].getArray()->contains ("other"); }));
    EXPECT_EQ (centre(), juce::Colour (0xFF0000C0));
}

// The class text's parts reach the widget as selector texts: only a part with a leading "."
// is a class, and a "#" part never replaces the widget's own id.
TEST_F (ScriptStyleSheet, OnlyDottedClassPartsTagTheWidgetAndItKeepsItsOwnId)
{
    ASSERT_NO_FATAL_FAILURE (compile (styledInterface));

    component ("B")->setStyleSheetClass ("big .other #elsewhere");
    // "other" is the one part of the text that has to arrive, so it is the signal that the change
    // has been handled. Checking for the missing "big" without this wait would pass before
    // anything had happened.
    ASSERT_TRUE (pumpUntil ([&] { return widget ("B")->getProperties()["class"].getArray()->contains ("other"); }));

    // Fetched after the wait, since the pointer leads into the array the property held at that
    // moment and a class change can replace it.
    const auto* classes = widget ("B")->getProperties()["class"].getArray();
    EXPECT_TRUE (classes->contains ("scriptbutton"));
    EXPECT_FALSE (classes->contains ("big")) << "a bare name is no class selector";
    EXPECT_EQ (widget ("B")->getProperties()["id"].toString(), "B");
    EXPECT_EQ (pixelIn ("B", 10, 14), juce::Colour (0xFF3060A0)) << "the .big rule does not apply";
}

TEST_F (ScriptStyleSheet, TheValuePopupTakesTheLabelRuleAndWithoutOneTheInterfacesLook)
{
    ASSERT_NO_FATAL_FAILURE (compile (styledInterface));

    auto* css = cssOf ("K");
    const auto size = css->getValuePopupSize (*widget ("K"), "50%");
    // The label rule pads with 4px 8px, which makes 16 px across and 8 px down for an empty text.
    // A size beyond both shows that the text itself was measured too.
    EXPECT_GT (size.getWidth(), 16.0f);
    EXPECT_GT (size.getHeight(), 8.0f);
    EXPECT_GT (css->getValuePopupSize (*widget ("K"), "a much longer text").getWidth(), size.getWidth());

    juce::Component popup;
    popup.setSize ((int) size.getWidth(), (int) size.getHeight());
    // The popup is put into the interface because that is the CSS root, found by going up from a
    // component through its parents.
    ui->addAndMakeVisible (popup);
    juce::Image image (juce::Image::ARGB, popup.getWidth(), popup.getHeight(), true);
    {
        juce::Graphics g (image);
        EXPECT_TRUE (css->drawValuePopup (g, popup, "50%"));
    }
    // Pixel 1, 1 lies in the padding, 8 px wide at the left and 4 px high at the top, so it shows
    // the background and no part of the text.
    EXPECT_EQ (image.getPixelAt (1, 1), juce::Colour (0xFF101010));
    // The next compile() destroys the interface while the popup lives on to the end of the test,
    // so the two are parted first.
    ui->removeChildComponent (&popup);

    // A sheet without a "label" rule leaves size and drawing to the interface's popup look.
    ASSERT_NO_FATAL_FAILURE (compile ("const laf = Content.createLocalLookAndFeel();\n"
                                      "laf.setInlineStyleSheet(\".scriptslider { background: red; }\");\n"
                                      "Content.addKnob(\"K\", 0, 0).setLocalLookAndFeel(laf);"));
    ASSERT_NE (cssOf ("K"), nullptr);
    // An empty size and, below, a false from drawValuePopup are the signs by which a caller knows
    // that the sheet has no say and that it must use its own popup look.
    EXPECT_TRUE (cssOf ("K")->getValuePopupSize (*widget ("K"), "50%").isEmpty());
    juce::Graphics g (image);
    EXPECT_FALSE (cssOf ("K")->drawValuePopup (g, popup, "50%"));
}

TEST_F (ScriptStyleSheet, WithoutARuleTheWidgetsDrawTheBaseLook)
{
    // Both compiles use the same widgets, so a difference between the two pictures can come from
    // the look alone.
    const juce::String widgets = "const b = Content.addButton(\"B\", 10, 10);\n"
                                 "const k = Content.addKnob(\"K\", 160, 10);\n"
                                 "const l = Content.addLabel(\"L\", 10, 70); l.set(\"text\", \"Plain\");\n";

    // The sheet's single rule matches none of the widgets. They still get a CSSLaf, and it is this
    // look that has to fall back to the base drawing.
    ASSERT_NO_FATAL_FAILURE (
        compile ("const laf = Content.createLocalLookAndFeel();\n"
                 "laf.setInlineStyleSheet(\".nothing-here { background: red; }\");\n" +
                 widgets + "b.setLocalLookAndFeel(laf); k.setLocalLookAndFeel(laf); l.setLocalLookAndFeel(laf);"));
    ASSERT_NE (cssOf ("B"), nullptr);
    const auto styled = snapshot();

    GlobalVezuLookAndFeel base;
    ASSERT_NO_FATAL_FAILURE (compile (widgets));
    // The widgets have no look of their own in this script, so they take the one of the interface
    // above them.
    ui->setLookAndFeel (&base);
    const auto plain = snapshot();
    // The base look is a local of this test, while the interface lives until TearDown. It must be
    // let go here, or the interface would keep a look that no longer exists.
    ui->setLookAndFeel (nullptr);

    // Both limits are zero, as the two pictures are drawn in the same run and have to agree
    // exactly.
    expectMatchesImage (styled, plain, "script-style-sheet-without-rule", 0.0, 0);
}

// The order in the script matters: the button is placed in the panel first, then the panel gets
// the look and hands it down, then the panel's look is cleared. The button must keep what it was
// handed.
TEST_F (ScriptStyleSheet, APanelsLookReachesTheComponentsBelowItAndClearingItLeavesThem)
{
    ASSERT_NO_FATAL_FAILURE (compile ("const laf = Content.createLocalLookAndFeel();\n"
                                      "laf.setInlineStyleSheet(\".scriptbutton { background: #FF3060A0; }\");\n"
                                      "const p = Content.addPanel(\"P\", 0, 0);\n"
                                      "const b = Content.addButton(\"Inner\", 5, 5);\n"
                                      "b.set(\"parentComponent\", \"P\");\n"
                                      "p.setLocalLookAndFeel(laf);\n"
                                      "p.setLocalLookAndFeel(undefined);\n"));

    EXPECT_EQ (cssOf ("P"), nullptr);
    ASSERT_NE (cssOf ("Inner"), nullptr);
    // Here the text has no trailing space, unlike that of a button given its look directly.
    EXPECT_EQ (component ("Inner")->getStyleSheetProperties()["class"].toString(), ".scriptbutton");
    // The button is at 5, 5 in a panel at 0, 0, so the pixel read is 9, 19 of the interface.
    EXPECT_EQ (pixelIn ("Inner", 4, 14), juce::Colour (0xFF3060A0));
}

TEST_F (ScriptStyleSheet, KeysTakeTheirColourAndStateFromTheirRulesAndEveryCIsNamed)
{
    ASSERT_NO_FATAL_FAILURE (compileKnobWithSheet (
        ".whitekey { background-color: var(--keyColour); color: #FF000000; font-size: 14px; } "
        ".whitekey:active { background-color: #FF0000FF; } .blackkey { background-color: var(--keyColour); }"));
    auto* css = cssOf ("K");
    auto* k = widget ("K");

    // The state supplies the keys' own colours, which reach the sheet as "--keyColour". Notes 61
    // and 64 get none, so the variable is transparent for them and the cleared image shows
    // through.
    CustomKeyboardState state;
    state.setColourForSingleKey (60, juce::Colour (0xFF00FF00));
    state.setColourForSingleKey (62, juce::Colour (0xFF00FF00));
    state.setColourForSingleKey (63, juce::Colour (0xFF00FF00));

    // One key drawing and what it must show: the colour at pixel 1, 1 and whether a name is
    // written on the key.
    struct Case
    {
        bool white;
        int note;
        bool down;
        juce::uint32 background;
        bool named;
    };

    const Case cases[] = {
        { true, 60, false, 0xFF00FF00, true },                                            // "C3"
        { true, 62, false, 0xFF00FF00, false },  { true, 64, false, 0x00000000, false },  // no colour of its own
        { true, 62, true, 0xFF0000FF, false },                                            // pressed: ":active"
        { false, 63, false, 0xFF00FF00, false }, { false, 61, false, 0x00000000, false }, // "transparent"
    };

    for (const auto& c : cases)
    {
        const auto image = draw (24, 60,
                                 [&] (juce::Graphics& g)
                                 {
                                     if (c.white)
                                         css->drawWhiteNote (&state, k, c.note, g, 0, 0, 24, 60, c.down, false, {}, {});
                                     else
                                         css->drawBlackNote (&state, k, c.note, g, 0, 0, 24, 60, c.down, false, {}, {});
                                 });

        EXPECT_EQ (image.getPixelAt (1, 1).getARGB(), c.background) << c.note;

        // Counts the pixels of the black key name. Brightness is that of the strongest channel, so
        // the pure green and blue backgrounds have 1.0 and do not count, nor do transparent pixels
        // because of the alpha limit. Any pixel left must be text.
        int dark = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto p = image.getPixelAt (x, y); p.getAlpha() > 200 && p.getBrightness() < 0.5f)
                    ++dark;

        EXPECT_EQ (dark > 0, c.named) << c.note;
    }
}

TEST_F (ScriptStyleSheet, SampleAreaEdgesDrawTheirSideAndWithoutARuleFillRed)
{
    // Collects one pixel of each resizable edge of a sample area, in child order. It asks for the
    // knob's look at each call and so follows the latest compile. The area is 40 px high, so row
    // 20 is half way down.
    const auto edgeColours = [this]
    {
        AudioDisplayComponent::SampleArea area (0, nullptr);
        area.setSize (100, 40);
        std::vector<juce::uint32> colours;

        for (auto* child : area.getChildren())
            if (auto* edge = dynamic_cast<juce::ResizableEdgeComponent*> (child))
            {
                edge->setLookAndFeel (cssOf ("K"));
                colours.push_back (edge->createComponentSnapshot (edge->getLocalBounds()).getPixelAt (3, 20).getARGB());
                // The edge is borrowed the look just for the snapshot and gives it back at once.
                edge->setLookAndFeel (nullptr);
            }

        return colours;
    };

    ASSERT_NO_FATAL_FAILURE (compileKnobWithSheet (".waveformedge:first-child { background: #FF00FF00; } "
                                                   ".waveformedge:last-child { background: #FF0000FF; }"));
    // Comparing whole vectors also checks that there are exactly two edges, the first child before
    // the last.
    EXPECT_EQ (edgeColours(), (std::vector<juce::uint32>{ 0xFF00FF00, 0xFF0000FF }));

    ASSERT_NO_FATAL_FAILURE (compileKnobWithSheet (".scriptslider { background: #FF00FF00; }"));
    // This sheet has a rule, but none for ".waveformedge", so both edges fall back to opaque red.
    EXPECT_EQ (edgeColours(), (std::vector<juce::uint32>{ 0xFFFF0000, 0xFFFF0000 }));
}

TEST_F (ScriptStyleSheet, PresetBrowserTagsShowTheirStatesAsPseudoClasses)
{
    // The five backgrounds differ only in red, from 0x00 to 0x40, so one pixel tells which rule
    // has won.
    ASSERT_NO_FATAL_FAILURE (compileKnobWithSheet (
        ".scriptslider { background: #FF000000; } .scriptslider:hover { background: #FF100000; } "
        ".scriptslider:focus { background: #FF200000; } .scriptslider:active { background: #FF300000; } "
        ".scriptslider:checked { background: #FF400000; }"));
    auto* css = cssOf ("K");
    auto* k = widget ("K");

    struct Case
    {
        bool hover, blinking, value, selected;
        juce::uint32 background;
    };

    // Each state is set alone: hover answers to ":hover", blinking to ":focus", value to ":active"
    // and selected to ":checked". How the rules rank when several states hold at once is not
    // covered.
    const Case cases[] = {
        { false, false, false, false, 0xFF000000 }, { true, false, false, false, 0xFF100000 },
        { false, true, false, false, 0xFF200000 },  { false, false, true, false, 0xFF300000 },
        { false, false, false, true, 0xFF400000 },
    };

    for (const auto& c : cases)
    {
        const auto image = draw (
            k->getWidth(), k->getHeight(),
            [&] (juce::Graphics& g)
            { css->drawPresetBrowserTag (g, *k, c.hover, c.blinking, c.value, c.selected, {}, k->getLocalBounds()); });
        EXPECT_EQ (image.getPixelAt (2, 2).getARGB(), c.background) << c.hover << c.blinking << c.value << c.selected;
    }
}

TEST_F (ScriptStyleSheet, ARuleOnTheSearchClassTakesThePresetBrowsersSearchBarFromTheDefaultDrawing)
{
    // An unused name in the temporary directory, with the preset folder one level below it.
    // Removing the parent at the end therefore takes everything along.
    const auto presets = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getNonexistentChildFile ("orvallis-search-bar", {}, false)
                             .getChildFile ("User Presets");
    presets.createDirectory();
    // Set before a browser is built from the same controller, so the browsers work on this empty
    // folder.
    mc.getUserPresetHandler().setUserPresetFolder (presets);

    struct Case
    {
        const char* sheet;
        bool defaultDrawn;
    };

    const Case cases[] = {
        { ".search { background: #FF00A000; }", false },
        { ".nothing-here { background: red; }", true },
    };

    for (const auto& c : cases)
    {
        ASSERT_NO_FATAL_FAILURE (compileKnobWithSheet (c.sheet));

        // Within the widget whose look it takes, as a browser in a styled interface is.
        PresetBrowser browser (mc.controller());
        // The browser needs both: its place below the knob, which leads up to the interface as the
        // CSS root, and the knob's look.
        widget ("K")->addChildComponent (browser);
        browser.setLookAndFeel (cssOf ("K"));
        auto& bar = browser.getSearchBar();
        bar.setSize (200, 28);

        // The bar's own drawing: the outline's left edge and the icon, in the 24 px left of the label.
        const auto image = draw (bar.getWidth(), bar.getHeight(), [&] (juce::Graphics& g) { bar.paint (g); });
        // Counts drawn pixels in columns 3 to 23 and rows 3 to 24, which keeps clear of the
        // outline. paint() is called directly and does not draw child components, so the bar's
        // label cannot add to the count.
        int iconPixels = 0;

        for (int y = 3; y < 25; ++y)
            for (int x = 3; x < 24; ++x)
                iconPixels += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

        // Column 1 at half of the 28 px height is on the outline's left edge. With a ".search"
        // rule it stays transparent, because the bar then leaves out its default drawing.
        EXPECT_EQ (image.getPixelAt (1, 14).getAlpha() > 0, c.defaultDrawn) << c.sheet;
        EXPECT_EQ (iconPixels > 20, c.defaultDrawn) << c.sheet << " " << iconPixels;

        // The browser is destroyed at the end of each round, and the next compile replaces the
        // widget and its look, so both ties are undone here.
        browser.setLookAndFeel (nullptr);
        widget ("K")->removeChildComponent (&browser);
    }

    presets.getParentDirectory().deleteRecursively();
}

TEST_F (ScriptStyleSheet, SliderPacksAndTablesDrawFromTheirRules)
{
    ASSERT_NO_FATAL_FAILURE (compile (
        "const laf = Content.createLocalLookAndFeel();\n"
        "laf.setInlineStyleSheet(\".scriptsliderpack { background: #FF203040; } "
        ".packslider { background: #FF00C000; } label { background: #FF101010; font-size: 14px; padding: 2px; } "
        ".scripttable { background: #FF402010; } .tablepoint { background: #FFFFFF00; } "
        ".tablepoint:active { background: #FF0000FF; } .playhead { background: #FFFF00FF; }\");\n"
        "const sp = Content.addSliderPack(\"SP\", 0, 0);\n"
        "sp.set(\"width\", 160); sp.set(\"height\", 60); sp.setLocalLookAndFeel(laf);\n"
        "const t = Content.addTable(\"T\", 170, 0);\n"
        "t.set(\"width\", 140); t.set(\"height\", 60); t.setLocalLookAndFeel(laf);\n"));

    auto* pack = dynamic_cast<SliderPack*> (widget ("SP"));
    auto* css = cssOf ("SP");
    ASSERT_NE (pack, nullptr);
    ASSERT_NE (css, nullptr);

    // A paint prepares the sliders: each becomes a ".packslider" and draws from that rule.
    const auto image = snapshot();
    ASSERT_GT (pack->getNumSliders(), 0);

    // The whole selector list is compared, so a slider that carried a second class would fail as
    // well.
    for (int i = 0; i < pack->getNumSliders(); ++i)
        EXPECT_EQ (simple_css::getClassSelectorsOfComponent (pack->getSlider (i)),
                   std::vector<simple_css::Selector>{ simple_css::Selector (".packslider") })
            << i;

    // Above the value text, which the slider draws in its middle.
    EXPECT_EQ (image.getPixelAt (pack->getSlider (0)->getBounds().getCentreX(), 4), juce::Colour (0xFF00C000));
    // The background is drawn on its own, because in the interface picture the sliders lie on top
    // of it.
    EXPECT_EQ (draw (160, 60, [&] (juce::Graphics& g) { css->drawSliderPackBackground (g, *pack); }).getPixelAt (1, 1),
               juce::Colour (0xFF203040));

    // The value text's box is the label rule's box for a long number.
    EXPECT_EQ (pack->getValueDisplayArea().getWidth(),
               juce::roundToInt (css->getLabelSize (*pack, "1234123412341234").getWidth()));

    auto* table = dynamic_cast<TableEditor*> (widget ("T"));
    ASSERT_NE (table, nullptr);
    auto* tableCss = cssOf ("T");
    juce::Path p;
    p.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);

    // The path comes first because it fills the table's whole area with the ".scripttable"
    // background; the points and the ruler go on top.
    const auto tableImage =
        draw (140, 60,
              [&] (juce::Graphics& g)
              {
                  tableCss->drawTablePath (g, *table, p, table->getLocalBounds().toFloat(), 1.0f);
                  tableCss->drawTablePoint (g, *table, { 10.0f, 10.0f, 10.0f, 10.0f }, false, false, false);
                  tableCss->drawTablePoint (g, *table, { 30.0f, 10.0f, 10.0f, 10.0f }, false, true, true);
                  tableCss->drawTableRuler (g, *table, { 60.0f, 0.0f, 2.0f, 60.0f }, 1.0f, 0.5);
              });

    // Pixel 100, 50 is clear of all other shapes. The next two are the middles of the 10 px
    // points, 10 + 5 and 30 + 5 across, where the second has its last two flags set and takes the
    // ":active" blue. The ruler covers columns 60 and 61.
    EXPECT_EQ (tableImage.getPixelAt (100, 50), juce::Colour (0xFF402010));
    EXPECT_EQ (tableImage.getPixelAt (15, 15), juce::Colour (0xFFFFFF00));
    EXPECT_EQ (tableImage.getPixelAt (35, 15), juce::Colour (0xFF0000FF));
    EXPECT_EQ (tableImage.getPixelAt (61, 30), juce::Colour (0xFFFF00FF));
}

TEST_F (ScriptStyleSheet, WithFunctionsAndASheetTheSheetDrawsWhatNoFunctionDraws)
{
    ASSERT_NO_FATAL_FAILURE (
        compile ("const laf = Content.createLocalLookAndFeel();\n"
                 "laf.setInlineStyleSheet(\".tablepoint { background-color: #FFFFFF00; }\");\n"
                 "laf.registerFunction(\"drawTablePath\", function(g, obj) { g.fillAll(0xFFFF0000); });\n"
                 "const t = Content.addTable(\"T\", 0, 0);\n"
                 "t.set(\"width\", 140); t.set(\"height\", 60); t.setLocalLookAndFeel(laf);\n"));

    auto* table = dynamic_cast<TableEditor*> (widget ("T"));
    ASSERT_NE (table, nullptr);
    // A look with both a sheet and a registered function is a CombinedLaf, which decides for each
    // drawing call whether the function or the sheet takes it.
    auto* combined = dynamic_cast<ScriptingObjects::ScriptedLookAndFeel::CombinedLaf*> (&table->getLookAndFeel());
    ASSERT_NE (combined, nullptr);

    juce::Path p;
    p.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    const auto image =
        draw (140, 60,
              [&] (juce::Graphics& g)
              {
                  combined->drawTablePath (g, *table, p, { 0.0f, 0.0f, 60.0f, 60.0f }, 1.0f);
                  // Drawn after the path and to the right of its 60 px area, so the red of the
                  // function cannot cover the yellow point.
                  combined->drawTablePoint (g, *table, { 100.0f, 10.0f, 10.0f, 10.0f }, false, false, false);
              });

    EXPECT_EQ (image.getPixelAt (30, 30), juce::Colour (0xFFFF0000));
    EXPECT_EQ (image.getPixelAt (105, 15), juce::Colour (0xFFFFFF00));
}

TEST_F (ScriptStyleSheet, AFunctionWhoseCallFailsDrawsTheDefaultNotTheSheet)
{
    // The unknown function is met when the drawing function runs, not when the script is compiled,
    // so compiling succeeds and the failure falls into the first draw.
    ASSERT_NO_FATAL_FAILURE (
        compile ("const laf = Content.createLocalLookAndFeel();\n"
                 "laf.setInlineStyleSheet(\".tablepoint { background-color: #FFFFFF00; }\");\n"
                 "laf.registerFunction(\"drawTablePoint\", function(g, obj) { noSuchFunction(); });\n"
                 "const t = Content.addTable(\"T\", 0, 0);\n"
                 "t.set(\"width\", 140); t.set(\"height\", 60); t.setLocalLookAndFeel(laf);\n"));

    auto* table = dynamic_cast<TableEditor*> (widget ("T"));
    ASSERT_NE (table, nullptr);
    auto* combined = dynamic_cast<ScriptingObjects::ScriptedLookAndFeel::CombinedLaf*> (&table->getLookAndFeel());
    ASSERT_NE (combined, nullptr);

    // Each call draws on a fresh image, so the second result holds nothing from the failed first
    // one.
    auto point = [&]
    {
        return draw (140, 60,
                     [&] (juce::Graphics& g) {
                         combined->drawTablePoint (g, *table, { 100.0f, 10.0f, 10.0f, 10.0f }, false, false, false);
                     });
    };

    // The failing call shows its (empty) drawing; from then on the default draws.
    point();
    // What is ruled out is the sheet's yellow; how the default point looks is left open.
    EXPECT_NE (point().getPixelAt (105, 15), juce::Colour (0xFFFFFF00));
}

TEST_F (ScriptStyleSheet, WithFunctionsAndASheetLabelsButtonTextScrollbarsAndMenusComeFromTheSheet)
{
    // The registered function draws rotary sliders, which this interface does not contain. It is
    // there to make the look a combined one. The label's text is empty, so its box shows plain
    // background, and the wide "WWWW" gives the button plenty of text pixels.
    ASSERT_NO_FATAL_FAILURE (
        compile ("const laf = Content.createLocalLookAndFeel();\n"
                 "laf.setInlineStyleSheet(\".scriptlabel { background: #FF204020; color: #FFEEEEEE; } "
                 ".scriptbutton { background: #FF3060A0; color: #FFFFFF00; font-size: 20px; } "
                 "scrollbar { background: #FF00FF00; } .popup { background: #FF102030; }\");\n"
                 "laf.registerFunction(\"drawRotarySlider\", function(g, obj) { g.fillAll(0xFFFF0000); });\n"
                 "const l = Content.addLabel(\"L\", 10, 10); l.set(\"text\", \"\"); l.setLocalLookAndFeel(laf);\n"
                 "const b = Content.addButton(\"B\", 160, 10); b.set(\"isMomentary\", true);\n"
                 "b.set(\"text\", \"WWWW\"); b.setLocalLookAndFeel(laf);\n"));

    auto* combined =
        dynamic_cast<ScriptingObjects::ScriptedLookAndFeel::CombinedLaf*> (&widget ("L")->getLookAndFeel());
    ASSERT_NE (combined, nullptr);

    // The interface as shown: the label's box and the button's text are the sheet's.
    ui->setVisible (true);
    pumpPosted();
    const auto shown = snapshot();
    const auto label = widget ("L")->getBounds();
    EXPECT_EQ (shown.getPixelAt (label.getX() + 3, label.getCentreY()), juce::Colour (0xFF204020));

    // Counts yellow text pixels. The button's background 0xFF3060A0 has too little red and too
    // much blue to pass, so it cannot be taken for text.
    int yellow = 0;
    const auto button = widget ("B")->getBounds();

    for (int y = button.getY(); y < button.getBottom(); ++y)
        for (int x = button.getX(); x < button.getRight(); ++x)
            if (const auto c = shown.getPixelAt (x, y); c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() < 60)
                ++yellow;

    EXPECT_GT (yellow, 10) << "the sheet's text colour";

    // A scrollbar thumb and a menu background without functions: the sheet's rules.
    juce::ScrollBar bar (true);
    // Gives the scrollbar a way up to the interface and its sheet. The bar is destroyed before the
    // interface and leaves its parent by itself.
    widget ("L")->addChildComponent (bar);
    const auto thumb =
        draw (20, 100,
              [&] (juce::Graphics& g) { combined->drawScrollbar (g, bar, 0, 0, 20, 100, true, 10, 40, false, false); });
    // The thumb starts at 10 and is 40 long, so row 30 is inside it. Row 80 is past its end at 50
    // and must stay transparent: the rule fills the thumb, not the whole track.
    EXPECT_EQ (thumb.getPixelAt (10, 30), juce::Colour (0xFF00FF00));
    EXPECT_EQ (thumb.getPixelAt (10, 80).getAlpha(), 0);

    const auto menu = draw (60, 60,
                            [&] (juce::Graphics& g)
                            { combined->drawPopupMenuBackgroundWithOptions (g, 60, 60, juce::PopupMenu::Options()); });
    EXPECT_EQ (menu.getPixelAt (30, 30), juce::Colour (0xFF102030));
}

TEST_F (ScriptStyleSheet, StyledAndPlainImagesSeeTheMouseWhileEnabledAndADisabledOneLetsClicksThrough)
{
    compile ("const laf = Content.createLocalLookAndFeel();\n"
             "laf.setInlineStyleSheet(\".scriptimage { background: #FF3060A0; }\");\n"
             "const styled = Content.addImage(\"Styled\", 0, 0); styled.setLocalLookAndFeel(laf);\n"
             "Content.addImage(\"Plain\", 0, 50);\n"
             "Content.addImage(\"Disabled\", 0, 100).set(\"enabled\", false);");

    struct Case
    {
        const char* name;
        bool self;
    };

    // "self" false means that the image itself takes no clicks and what lies behind it gets them.
    // The flag for children stays true even for the disabled image, so disabling changes the first
    // flag alone.
    for (const auto& c : { Case{ "Styled", true }, Case{ "Plain", true }, Case{ "Disabled", false } })
    {
        bool self = false, children = false;
        widget (c.name)->getInterceptsMouseClicks (self, children);
        EXPECT_EQ (self, c.self) << c.name;
        EXPECT_TRUE (children) << c.name;
    }
}

} // namespace vezu::test
