// A script's style sheet styling its interface: the interface component is the CSS root, a
// local look-and-feel with a sheet draws its widgets from the sheet, a class change restyles,
// the components' colours and properties reach the sheet as variables, the value popup takes
// the "label" rule, and without a rule the widgets keep the base look.

#include "support/TestPaths.h"
#include "engine/EngineTestSupport.h"
#include "support/MessageLoop.h"
#include "support/ReferenceImages.h"

#include "scripting/processor/JavascriptMidiProcessor.h"
#include "ui/look/ScriptedLookAndFeel.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
using CSSLaf = ScriptingObjects::ScriptedLookAndFeel::CSSLaf;

const juce::File referenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("scriptcomponents");

const char* callbacks = "function onNoteOn() {}\nfunction onNoteOff() {}\nfunction onController() {}\n"
                        "function onTimer() {}\nfunction onControl(c, value) {}\n";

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

struct ScriptStyleSheet : ::testing::Test
{
    HeadlessMainController mc;
    JavascriptMidiProcessor module{ &mc, "Interface" };
    std::unique_ptr<ScriptContentComponent> ui;

    void compile (const juce::String& onInit)
    {
        ui = nullptr;
        ASSERT_TRUE (module.splitScriptIntoCallbacks (onInit + "\n" + callbacks));
        module.compileScript();
        ASSERT_TRUE (module.getLastResult().wasOk()) << module.getLastResult().getErrorMessage();
        ui = std::make_unique<ScriptContentComponent> (&module);
        ui->animator.stopTimer();
        ui->setSize (320, 120);

        // The listeners' first reports.
        pumpUntil ([] { return false; }, 50);
    }

    void TearDown() override { ui = nullptr; }

    ScriptingApi::Content::ScriptComponent* component (const char* name)
    {
        return module.getScriptingContent()->getComponentWithName (name);
    }

    juce::Component* widget (const char* name) { return ui->getWrapperFor (name)->getComponent(); }
    CSSLaf* cssOf (const char* name) { return dynamic_cast<CSSLaf*> (&widget (name)->getLookAndFeel()); }

    juce::Image snapshot() { return ui->createComponentSnapshot (ui->getLocalBounds(), true, 1.0f); }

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

    for (auto* name : { "B", "K", "L" })
        ASSERT_NE (cssOf (name), nullptr) << name;

    EXPECT_EQ (cssOf ("Plain"), nullptr);

    // The widget matches its id and the class of its type.
    const auto& props = widget ("K")->getProperties();
    EXPECT_EQ (props["id"].toString(), "K");
    ASSERT_NE (props["class"].getArray(), nullptr);
    EXPECT_TRUE (props["class"].getArray()->contains ("scriptslider"));

    // A style-sheet look keeps the four colours in the component's tree where the sheet reads them.
    const auto tree = component ("B")->getPropertyValueTree();

    for (auto* id : { "bgColour", "itemColour", "itemColour2", "textColour" })
        EXPECT_TRUE (tree.hasProperty (id)) << id;

    EXPECT_EQ (component ("B")->getStyleSheetProperties()["class"].toString(), ".scriptbutton ");

    EXPECT_EQ (pixelIn ("B", 10, 14), juce::Colour (0xFF3060A0));
    EXPECT_EQ (pixelIn ("L", 4, 4), juce::Colour (0xFF204020));

    // The knob's colour and the object's property reach the sheet as variables.
    EXPECT_EQ (cssOf ("K")->getVariables()["bgColour"].toString(), "#FF00A000");
    EXPECT_EQ (cssOf ("K")->getVariables()["accent"].toString(), "#FFFFFF00");
    EXPECT_EQ (pixelIn ("K", 64, 6), juce::Colour (0xFF00A000));
    EXPECT_EQ (pixelIn ("K", 64, 0), juce::Colour (0xFFFFFF00));

    expectMatchesReference (snapshot(), referenceFolder, "script-style-sheet", 0.01, 32, 1);
}

TEST_F (ScriptStyleSheet, AClassChangeRestylesAndAColourChangeReachesTheSheet)
{
    ASSERT_NO_FATAL_FAILURE (compile (styledInterface));

    component ("B")->setStyleSheetClass (".big");
    ASSERT_TRUE (pumpUntil ([&] { return pixelIn ("B", 10, 14) == juce::Colour (0xFFA03030); }, 5000));
    EXPECT_TRUE (widget ("B")->getProperties()["class"].getArray()->contains ("big"));

    // Back again: the widget's sheet follows the class both ways.
    component ("B")->setStyleSheetClass ("");
    ASSERT_TRUE (pumpUntil ([&] { return pixelIn ("B", 10, 14) == juce::Colour (0xFF3060A0); }, 5000));

    auto* knob = component ("K");
    knob->setScriptObjectProperty (juce::Identifier ("bgColour"), (juce::int64) 0xFF0000C0);
    const auto centre = [&] { return pixelIn ("K", 64, 6); };
    ASSERT_TRUE (pumpUntil ([&] { return centre() == juce::Colour (0xFF0000C0); }, 5000));
    EXPECT_EQ (cssOf ("K")->getVariables()["bgColour"].toString(), "#FF0000C0");

    // A variable of the component's own style-sheet properties too; after a class change it stays.
    knob->setStyleSheetProperty ("accent", (juce::int64) 0xFF00FFFF, "color");
    ASSERT_TRUE (pumpUntil ([&] { return cssOf ("K")->getVariables()["accent"].toString() == "#FF00FFFF"; }, 5000));
    knob->setStyleSheetClass (".other");
    ASSERT_TRUE (
        pumpUntil ([&] { return widget ("K")->getProperties()["class"].getArray()->contains ("other"); }, 5000));
    EXPECT_EQ (centre(), juce::Colour (0xFF0000C0));
}

TEST_F (ScriptStyleSheet, TheValuePopupTakesTheLabelRuleAndWithoutOneTheInterfacesLook)
{
    ASSERT_NO_FATAL_FAILURE (compile (styledInterface));

    auto* css = cssOf ("K");
    const auto size = css->getValuePopupSize (*widget ("K"), "50%");
    EXPECT_GT (size.getWidth(), 16.0f);
    EXPECT_GT (size.getHeight(), 8.0f);
    EXPECT_GT (css->getValuePopupSize (*widget ("K"), "a much longer text").getWidth(), size.getWidth());

    juce::Component popup;
    popup.setSize ((int) size.getWidth(), (int) size.getHeight());
    ui->addAndMakeVisible (popup);
    juce::Image image (juce::Image::ARGB, popup.getWidth(), popup.getHeight(), true);
    {
        juce::Graphics g (image);
        EXPECT_TRUE (css->drawValuePopup (g, popup, "50%"));
    }
    EXPECT_EQ (image.getPixelAt (1, 1), juce::Colour (0xFF101010));
    ui->removeChildComponent (&popup);

    // A sheet without a "label" rule leaves size and drawing to the interface's popup look.
    ASSERT_NO_FATAL_FAILURE (compile ("const laf = Content.createLocalLookAndFeel();\n"
                                      "laf.setInlineStyleSheet(\".scriptslider { background: red; }\");\n"
                                      "Content.addKnob(\"K\", 0, 0).setLocalLookAndFeel(laf);"));
    ASSERT_NE (cssOf ("K"), nullptr);
    EXPECT_TRUE (cssOf ("K")->getValuePopupSize (*widget ("K"), "50%").isEmpty());
    juce::Graphics g (image);
    EXPECT_FALSE (cssOf ("K")->drawValuePopup (g, popup, "50%"));
}

TEST_F (ScriptStyleSheet, WithoutARuleTheWidgetsDrawTheBaseLook)
{
    const juce::String widgets = "const b = Content.addButton(\"B\", 10, 10);\n"
                                 "const k = Content.addKnob(\"K\", 160, 10);\n"
                                 "const l = Content.addLabel(\"L\", 10, 70); l.set(\"text\", \"Plain\");\n";

    ASSERT_NO_FATAL_FAILURE (
        compile ("const laf = Content.createLocalLookAndFeel();\n"
                 "laf.setInlineStyleSheet(\".nothing-here { background: red; }\");\n" +
                 widgets + "b.setLocalLookAndFeel(laf); k.setLocalLookAndFeel(laf); l.setLocalLookAndFeel(laf);"));
    ASSERT_NE (cssOf ("B"), nullptr);
    const auto styled = snapshot();

    GlobalVezuLookAndFeel base;
    ASSERT_NO_FATAL_FAILURE (compile (widgets));
    ui->setLookAndFeel (&base);
    const auto plain = snapshot();
    ui->setLookAndFeel (nullptr);

    expectMatchesImage (styled, plain, "script-style-sheet-without-rule", 0.0, 0);
}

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
    EXPECT_EQ (component ("Inner")->getStyleSheetProperties()["class"].toString(), ".scriptbutton");
    EXPECT_EQ (pixelIn ("Inner", 4, 14), juce::Colour (0xFF3060A0));
}

} // namespace vezu::test
