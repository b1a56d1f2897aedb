// What a script asks of a component's widget through its wrapper: stacking order, keyboard
// focus, repaints that carry a style-sheet state, fades, and the component's key callback for
// the keys and focus changes of its widget.

#include "support/MessageLoop.h"

#include "scripting/content/ScriptSlider.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "ui/widgets/MacroControlledObject.h"
#include "ui/css/CSSRootComponent.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"
#include "support/ScriptedInterface.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

// Each button has its part: A carries the style sheet for the pseudo state, B starts without a key
// callback and is the one that fades, and C records its keys and focus changes as short texts in
// events. C consumes only "x".
const char* notifiedInterface =
    "var events = [];\n"
    "const var laf = Content.createLocalLookAndFeel();\n"
    "laf.setInlineStyleSheet(\".scriptbutton { background: #FF3060A0; }\");\n"
    "const var a = Content.addButton(\"A\", 0, 0);\n"
    "a.setLocalLookAndFeel(laf);\n"
    "const var b = Content.addButton(\"B\", 0, 40);\n"
    "const var c = Content.addButton(\"C\", 0, 80);\n"
    "c.setConsumedKeyPresses(\"x\");\n"
    "c.setKeyPressCallback(function(e) {\n"
    "  events.push(e.isFocusChange ? (e.hasFocus ? \"focus in\" : \"focus out\") : \"key \" + e.keyCode); });\n";

// Unlike a fixture that compiles per test, this one gives each test the same script and a finished
// interface before its body runs.
struct WrapperNotifications : ::testing::Test
{
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Interface" };
    std::unique_ptr<ScriptContentComponent> ui;

    // The script runs first because the wrappers are made for the components it creates.
    void SetUp() override
    {
        compileScript (module, notifiedInterface);
        ui = std::make_unique<ScriptContentComponent> (&module);
        ui->setSize (300, 200);
    }

    void TearDown() override { ui = nullptr; }

    // The wrapper is dereferenced unchecked, so the name must be one of the script's buttons.
    juce::Component* widget (const char* name) { return ui->getWrapperFor (name)->getComponent(); }
    ScriptCreatedComponentWrapper* wrapper (const char* name) { return ui->getWrapperFor (name); }
    // The whole array as JSON on a single line. It ends with the last event, a quote and a
    // bracket, which lets a test check the latest event by the end of the text.
    juce::String events() { return juce::JSON::toString (evaluateLocked (module, "events"), true); }
};

// The desktop's animator is shared, so this sees a fade no matter who started it.
bool isFading (juce::Component* c)
{
    return juce::Desktop::getInstance().getAnimator().isAnimating (c);
}

} // namespace

TEST_F (WrapperNotifications, ScriptRequestsReachTheWidgetsAndTheKeyCallbackHearsKeysAndFocus)
{
    // A component must be showing before it can take the keyboard focus, so the interface gets a
    // window of its own.
    ui->addToDesktop (0);
    ui->setVisible (true);

    // Grabbing is only checked where the display hands out the focus at all.
    juce::Component probe;
    probe.setWantsKeyboardFocus (true);
    ui->addAndMakeVisible (probe);
    probe.grabKeyboardFocus();
    // Focus may be granted late or not at all, so the answer is polled for up to two seconds and
    // kept for the cases that depend on it.
    const bool displayGivesFocus = pumpUntil ([&] { return probe.hasKeyboardFocus (false); }, 2000);
    // Taken out before the cases run, as they check the order of the children and who has the
    // focus.
    ui->removeChildComponent (&probe);

    // One step of the test: act makes the request and holds is polled until it is true. needsFocus
    // defaults to false, so only the cases that need a real focus name it.
    struct Case
    {
        const char* what;
        std::function<void()> act;
        std::function<bool()> holds;
        bool needsFocus = false;
    };

    // Wraps the code in a function, so building the table runs nothing and each script is executed
    // only when its case is reached.
    const auto script = [this] (const char* code) { return [this, code] { executeLocked (module, code); }; };

    // The order counts, as cases build on the state left before them: Default undoes AlwaysOnTop,
    // loseFocus follows grabFocus, and the fade in needs the hidden button. The events are never
    // cleared, so the two direct focus changes look at the last entry, since an earlier one may
    // already read the same. During the fade out the widget is already invisible while the
    // animation still runs, and both must be seen together. Key 120 is the code of "x".
    const Case cases[] = {
        { "z-level AlwaysOnTop", script ("a.setZLevel(\"AlwaysOnTop\");"),
          [&] { return widget ("A")->isAlwaysOnTop(); } },
        { "z-level Back", script ("c.setZLevel(\"Back\");"),
          [&] { return ui->getIndexOfChildComponent (widget ("C")) == 0; } },
        { "z-level Default leaves on-top", script ("a.setZLevel(\"Default\");"),
          [&] { return !widget ("A")->isAlwaysOnTop(); } },
        { "grabFocus", script ("c.grabFocus();"),
          [&] { return widget ("C")->hasKeyboardFocus (false) && events().contains ("focus in"); }, true },
        { "loseFocus", script ("c.loseFocus();"),
          [&] { return !widget ("C")->hasKeyboardFocus (false) && events().contains ("focus out"); }, true },
        { "a focus change", [&] { wrapper ("C")->globalFocusChanged (widget ("C")); },
          [&] { return events().endsWith ("\"focus in\"]"); } },
        { "the focus moves on", [&] { wrapper ("C")->globalFocusChanged (widget ("B")); },
          [&] { return events().endsWith ("\"focus out\"]"); } },
        { "repaint with a pseudo state", script ("a.setStyleSheetPseudoState(\":hover\");"),
          [&] { return simple_css::getManualPseudoState (widget ("A")) == 8; } },
        { "fade out", script ("b.fadeComponent(false, 400);"),
          [&] { return isFading (widget ("B")) && !widget ("B")->isVisible(); } },
        { "fade in", script ("b.fadeComponent(true, 400);"),
          [&] { return isFading (widget ("B")) && widget ("B")->isVisible(); } },
        { "a consumed key", [&] { EXPECT_TRUE (wrapper ("C")->keyPressed (juce::KeyPress ('x'), widget ("C"))); },
          [&] { return events().contains ("key 120"); } },
    };

    for (const auto& c : cases)
    {
        // Skips just the two focus cases where the display gave the probe no focus; the direct
        // calls to globalFocusChanged still run.
        if (c.needsFocus && !displayGivesFocus)
            continue;

        SCOPED_TRACE (c.what);
        c.act();
        // A case that fails prints the events so far, and the remaining cases still run.
        EXPECT_TRUE (pumpUntil (c.holds, 5000)) << events();
    }

    // An unlisted key travels on and the script never hears it.
    EXPECT_FALSE (wrapper ("C")->keyPressed (juce::KeyPress ('y'), widget ("C")));
    EXPECT_FALSE (wrapper ("B")->keyPressed (juce::KeyPress ('x'), widget ("B"))) << "B has no key callback";
    // The condition is never true, so this simply pumps messages for the full time. A callback
    // queued for "y", code 121, would have arrived by then.
    pumpUntil ([] { return false; }, 200);
    EXPECT_FALSE (events().contains ("key 121")) << events();

    // The widget with a key callback wants the focus for its keys.
    EXPECT_TRUE (widget ("C")->getWantsKeyboardFocus());
}

TEST (WrapperModulationMenu, AModuleWidgetGetsTheModulationMenuOfItsComponent)
{
    // Does nothing itself, as the test only compares which menu object a widget holds.
    struct Menu final : ModulationPopupData
    {
        void addToPopupMenu (juce::PopupMenu&) override {}
        bool handlePopupResult (juce::Component*, int) override { return false; }
    };

    HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Interface" };
    compileScript (module, "Content.addKnob(\"WithMenu\", 0, 0); Content.addKnob(\"Plain\", 0, 50);");

    // Held for the whole test, so the address compared at the end stays valid.
    ModulationPopupData::Ptr menu (new Menu());
    auto* content = module.getContent();
    // Set before the interface is built, so the wrapper has to pass it on when it creates the
    // widget.
    dynamic_cast<ScriptingApi::Content::ScriptSlider*> (content->getComponent ("WithMenu"))
        ->setModulationPopupData (menu);

    const ScriptContentComponent ui (&module);
    const auto menuOf = [&] (const char* name) {
        return dynamic_cast<MacroControlledObject*> (ui.getWrapperFor (name)->getComponent())->getModulationPopupData();
    };

    // The widget must hold the very same object, not an equal one.
    EXPECT_EQ (menuOf ("WithMenu"), menu.get());
    EXPECT_EQ (menuOf ("Plain"), nullptr);
}

TEST_F (WrapperNotifications, TheFocusKeysNeverMoveTheFocusFromOneWidgetToAnother)
{
    // Gives B a callback too, so that two widgets want the focus. Otherwise a null from the
    // traverser could just mean that there was no other candidate.
    executeLocked (module, "b.setKeyPressCallback(function(e) {});");
    // Built again after the change, so the new wrappers start out with B's callback in place.
    ui = std::make_unique<ScriptContentComponent> (&module);
    ASSERT_TRUE (widget ("B")->getWantsKeyboardFocus() && widget ("C")->getWantsKeyboardFocus());

    const auto traverser = ui->createKeyboardFocusTraverser();
    // B lies directly above C, so ordinary traversal would lead from B on to C and from C back to
    // B.
    EXPECT_EQ (traverser->getNextComponent (widget ("B")), nullptr);
    EXPECT_EQ (traverser->getPreviousComponent (widget ("C")), nullptr);
    EXPECT_TRUE (traverser->getAllComponents (ui.get()).empty());
    EXPECT_EQ (traverser->getDefaultComponent (ui.get()), ui.get()) << "the interface itself wants the keys";
}

} // namespace vezu::test
