// The on-screen interface: wrappers made in content order and nested, property changes
// delivered on the message thread, gestures on the widgets running the interface's control
// path, the widgets each wrapper type sets up from its properties, screenshots and key callbacks.

#include "support/MessageLoop.h"
#include "support/MouseEvents.h"

#include "scripting/content/ScriptFloatingTile.h"
#include "scripting/content/ScriptPanel.h"
#include "scripting/drawing/ScriptShader.h"
#include "scripting/drawing/ScriptedDrawActions.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "control/InterfaceServices.h"
#include "engine/MainController.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/FloatingTileContent.h"
#include "ui/floatingtiles/FloatingTilePopup.h"
#include "ui/look/ScriptedLookAndFeel.h"
#include "ui/scriptcomponents/BorderPanel.h"
#include "ui/scriptcomponents/ImageComponentWithMouseCallback.h"
#include "ui/css/ComponentSelectors.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"
#include "ui/scriptcomponents/ScriptCreatedComponentWrappers.h"
#include "ui/scriptcomponents/ScriptWrapperRegistry.h"
#include "support/ReferenceImages.h"
#include "support/ScriptedInterface.h"

#include <gtest/gtest.h>

#include <thread>

namespace vezu::test
{
namespace
{
using namespace ScriptCreatedComponentWrappers;

// The view is declared last, so it would go first even without TearDown. Tests build it through
// compile and reach script, components and widgets with the helpers below.
struct Interface : ::testing::Test
{
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Interface" };
    std::unique_ptr<ScriptContentComponent> ui;

    void compile (const juce::String& onInit)
    {
        // As the interface script: the content's updates reach the widgets from then on.
        compileScript (module,
                       juce::String (countingScriptPrelude) + "Content.makeFrontInterface(600, 400);\n" + onInit,
                       countingScriptCallbacks());
        // The view is made after the script has run, so its first set of wrappers already covers
        // the components the script added. Calling compile again would replace the view and all
        // pointers into it.
        ui = std::make_unique<ScriptContentComponent> (&module);
        ui->setSize (600, 400);
    }

    // Runs after the test body, when its local objects are gone, and deletes the view while the
    // module and host still stand.
    void TearDown() override { ui = nullptr; }

    // Used both to read script variables and to run commands. It returns as soon as the code has
    // run; widgets may follow later, which is why many calls are followed by pumpUntil.
    juce::var eval (const juce::String& code) { return module.getScriptEngine()->evaluate (code); }
    ScriptingApi::Content::ScriptComponent* component (const char* name)
    {
        return module.getContent()->getComponent (name);
    }

    // Gives null for an unknown name as well as for a wrapper of another type, so one check
    // against null covers both.
    template <class W> W* wrapper (const char* name) { return dynamic_cast<W*> (ui->getWrapperFor (name)); }

    void set (const char* name, const char* id, const juce::var& v)
    {
        // A slider's style goes through its setter, as a script's set() does: that keeps its code.
        if (juce::String (id) == "style")
            component (name)->setScriptObjectPropertyWithChangeMessage (juce::Identifier (id), v, true);
        else
            component (name)->setScriptObjectProperty (juce::Identifier (id), v);
        // Changes are queued and delivered by the message loop. Waiting for an empty queue means
        // that a test can look at the widget right after set returns.
        pumpUntil ([&] { return ui->getWrapperFor (name)->getNumPendingChanges() == 0; });
    }

    /** The popup is the interface's top child, with the modal overlay right below it. */
    bool showsOnTop (const juce::Component* popup) const
    {
        // JUCE draws children from first to last, so the last one is on top. The test for two
        // children comes first, so that n - 2 cannot become negative.
        const auto n = ui->getNumChildComponents();
        return n >= 2 && ui->getChildComponent (n - 1) == popup &&
               ui->getChildComponent (n - 2) == ui->getModalOverlay();
    }

    // One way to close a popup, with the text that names it in a failure message.
    struct CloseWay
    {
        const char* how;
        std::function<void()> close;
    };

    /** The three ways a modal popup closes; the script names it by that variable. */
    std::vector<CloseWay> closeWays (BorderPanel& popup, const juce::String& variable)
    {
        // The closures hold the overlay pointer and a reference to the popup, so they must be used
        // before the interface is rebuilt. The variable name is copied, because the string passed
        // in may be a temporary.
        auto* overlay = ui->getModalOverlay();
        return { { "a press on the overlay",
                   [overlay] {
                       overlay->mouseDown (test::mouseEventAt (*overlay, { 5.0f, 5.0f }, { 5.0f, 5.0f }, false));
                   } },
                 { "the close button", [&popup] { popup.getCloseButton().triggerClick(); } },
                 { "the script", [this, variable] { eval (variable + ".closeAsPopup()"); } } };
    }
};

/** Counts what reaches updateComponent for the component it watches. */
struct RecordingWrapper final : public ScriptCreatedComponentWrapper
{
    // Can be created beside the real wrapper of the same component index: both then hear that
    // component's changes.
    RecordingWrapper (ScriptContentComponent& c, int i) : ScriptCreatedComponentWrapper (c, i) {}

    void updateComponent (int index, const juce::var& v) override { calls.add ({ index, v }); }
    void updateComponent() override {}

    // Property index and value of each call, in the order of arrival.
    juce::Array<std::pair<int, juce::var>> calls;
};

} // namespace

TEST_F (Interface, WrappersFollowTheContentOrderAndNestingAndCountPluginParameters)
{
    // The button is listed before its parent panel: it waits under the interface and moves in.
    compile ("const b = Content.addButton(\"Early\", 5, 6);\n"
             "Content.addPanel(\"Panel\", 10, 10);\n"
             "Content.addKnob(\"K1\", 0, 0); Content.addKnob(\"K2\", 0, 0);\n"
             "Content.addLabel(\"L\", 0, 0); Content.addComboBox(\"C\", 0, 0);\n"
             "b.set(\"parentComponent\", \"Panel\");\n"
             "Content.getComponent(\"K1\").set(\"isPluginParameter\", true);\n"
             "Content.getComponent(\"C\").set(\"isPluginParameter\", true);\n"
             "Content.getComponent(\"L\").set(\"visible\", false);");

    // Early, Panel, K1, K2, L and C: a nested component has a wrapper of its own and counts like
    // the others.
    ASSERT_EQ (ui->getNumWrappers(), 6);
    EXPECT_NE (wrapper<ButtonWrapper> ("Early"), nullptr);
    EXPECT_NE (wrapper<SliderWrapper> ("K1"), nullptr);
    EXPECT_NE (wrapper<LabelWrapper> ("L"), nullptr);
    EXPECT_NE (wrapper<ComboBoxWrapper> ("C"), nullptr);
    EXPECT_NE (wrapper<PanelWrapper> ("Panel"), nullptr);

    auto* early = ui->getWrapperFor ("Early")->getComponent();
    EXPECT_EQ (early->getParentComponent(), ui->getWrapperFor ("Panel")->getComponent());
    // The position (5, 6) is now relative to the panel, and 128 x 28 is the size a button has when
    // the script sets none.
    EXPECT_EQ (early->getBounds(), juce::Rectangle<int> (5, 6, 128, 28));
    EXPECT_FALSE (ui->getWrapperFor ("L")->getComponent()->isVisible());

    // The default of -1 stands for a widget that has no parameter index.
    const auto index = [&] (const char* n)
    { return ui->getWrapperFor (n)->getComponent()->getProperties().getWithDefault ("AAXPluginParameterIndex", -1); };
    EXPECT_EQ ((int) index ("K1"), 0);
    // The index counts plug-in parameters, not components: K2 lies between K1 and C in the content
    // but is no parameter, so C gets 1.
    EXPECT_EQ ((int) index ("C"), 1);
    EXPECT_EQ ((int) index ("K2"), -1);

    // An empty parent moves it back under the interface.
    set ("Early", "parentComponent", "");
    EXPECT_EQ (early->getParentComponent(), ui.get());
}

// Other parts of the interface find a component's widget by its script component.
TEST_F (Interface, TheWidgetOfAScriptComponentIsFoundByItsName)
{
    // A widget in the panel's neighbourhood is enough here: the lookup is compared with the
    // wrapper's own component for both types.
    compile ("Content.addPanel(\"Panel\", 10, 10);\n"
             "Content.addKnob(\"Knob\", 0, 0);");

    EXPECT_EQ (ui->getWrapperComponent (component ("Knob")), ui->getWrapperFor ("Knob")->getComponent());
    EXPECT_EQ (ui->getWrapperComponent (component ("Panel")), ui->getWrapperFor ("Panel")->getComponent());
    EXPECT_EQ (ui->getWrapperComponent (nullptr), nullptr);

    // A component of another interface is found by its name too, and a name that is not shown
    // gives nothing.
    JavascriptMidiProcessor other{ mc.controller(), "Other" };
    // A second module with its own content, but no view. Its Knob is another object than the one
    // shown, so a match can come from the name alone.
    compileScript (other, "Content.addKnob(\"Knob\", 0, 0); Content.addKnob(\"Elsewhere\", 0, 0);",
                   countingScriptCallbacks());
    auto* content = other.getContent();
    EXPECT_EQ (ui->getWrapperComponent (content->getComponent ("Knob")), ui->getWrapperFor ("Knob")->getComponent());
    EXPECT_EQ (ui->getWrapperComponent (content->getComponent ("Elsewhere")), nullptr);
}

TEST_F (Interface, AResizePlacesViewportContentAndADeletedModuleDropsTheComponents)
{
    // The panel is 400 high inside a viewport of 100, so there is something to scroll.
    compile ("Content.addViewport(\"V\", 0, 0).set(\"height\", 100);\n"
             "const p = Content.addPanel(\"Inside\", 0, 0);\n"
             "p.set(\"height\", 400); p.set(\"parentComponent\", \"V\");");
    auto* vp = dynamic_cast<juce::Viewport*> (ui->getWrapperFor ("V")->getComponent());
    auto* inside = ui->getWrapperFor ("Inside")->getComponent();
    ASSERT_NE (vp, nullptr);
    ASSERT_EQ (vp->getViewedComponent(), inside);

    // A refresh leaves the scrolled content where the viewport put it; a resize places it.
    vp->setViewPosition (0, 50);
    // Scrolling down by 50 moves the content to y = -50. This is the position a refresh must not
    // touch.
    ASSERT_EQ (inside->getY(), -50);
    ui->refreshAllWrappers();
    EXPECT_EQ (inside->getY(), -50);
    // A new width is enough to count as a resize. The content goes back to the top left corner
    // with its full size of 100 x 400.
    ui->setSize (640, 400);
    EXPECT_EQ (inside->getBounds(), juce::Rectangle<int> (0, 0, 100, 400));

    // Sent by hand while the module still exists, so its content can be looked at afterwards:
    // components and wrappers are both gone.
    ui->processorDeleted (&module);
    EXPECT_EQ (module.getContent()->getNumComponents(), 0);
    EXPECT_EQ (ui->getNumWrappers(), 0);
}

TEST_F (Interface, PropertyWritesFromAnotherThreadArriveOnceEachInOrderWithTheLastValue)
{
    compile ("Content.addKnob(\"Knob\", 0, 0);");
    // Component 0 is the knob. The recorder listens beside the knob's real wrapper and does not
    // replace it.
    RecordingWrapper recorder (*ui, 0);

    // The message thread waits in join while the four writes happen, so nothing can be delivered
    // between them. The three writes to x therefore have to collapse into one change.
    std::thread writer (
        [this]
        {
            auto* k = component ("Knob");
            for (int x : { 10, 20, 30 })
                k->setScriptObjectProperty ("x", x);
            k->setScriptObjectProperty ("y", 7);
        });
    writer.join();

    ASSERT_TRUE (pumpUntil ([&] { return recorder.calls.size() >= 2; }));
    // Two calls have arrived by now. The extra 100 ms give a surplus one the chance to show up
    // before the exact count is checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    ASSERT_EQ (recorder.calls.size(), 2);
    // The calls are told apart by property index, 4 for x and 5 for y. The first carries 30, the
    // last of the three values, and x comes before y as it was written first.
    EXPECT_EQ (recorder.calls[0].first, 4);
    EXPECT_EQ ((int) recorder.calls[0].second, 30);
    EXPECT_EQ (recorder.calls[1].first, 5);
    EXPECT_EQ ((int) recorder.calls[1].second, 7);

    // The real wrapper moves the widget there.
    ASSERT_TRUE (pumpUntil ([&] { return ui->getWrapperFor ("Knob")->getComponent()->getX() == 30; }));
}

TEST_F (Interface, DraggingTheSliderRunsTheControlCallbackAndScriptValuesReachTheWidgets)
{
    // The knob is made 100 x 100, so that the drag from (50, 50) to (50, 10) stays inside it.
    compile ("const k = Content.addKnob(\"Knob\", 0, 0); k.set(\"width\", 100); k.set(\"height\", 100);\n"
             "const b = Content.addButton(\"Button\", 0, 120);\n"
             "const l = Content.addLabel(\"Label\", 0, 200);");

    auto* slider = wrapper<SliderWrapper> ("Knob")->getSlider();
    ASSERT_NE (slider, nullptr);
    // An upward drag of 40 pixels, which has to raise the value above 0.
    const juce::Point<float> start (50.0f, 50.0f), end (50.0f, 10.0f);
    slider->mouseDown (test::mouseEventAt (*slider, start, start, false));
    slider->mouseDrag (test::mouseEventAt (*slider, end, start, true));
    slider->mouseUp (test::mouseEventAt (*slider, end, start, true));

    // The control callback runs later than the gesture. The counting script holds no entry for
    // Knob until its callback has run once, so a value there means it has happened.
    ASSERT_TRUE (pumpUntil ([&] { return !eval ("runs.Knob").isVoid(); }));
    EXPECT_GT ((double) eval ("seen.Knob"), 0.0);
    EXPECT_NEAR ((double) component ("Knob")->getValue(), slider->getValue(), 1.0e-6);

    // Values set by the script show without running the callback again.
    const auto runsBefore = (int) eval ("runs.Knob");
    for (const char* code : { "k.setValue(0.25);", "b.setValue(1);", "l.set(\"text\", \"hello\");" })
        eval (code);

    auto* button = wrapper<ButtonWrapper> ("Button")->getButton();
    auto* label = wrapper<LabelWrapper> ("Label")->getLabel();
    // The button and the label are waited for; once they have caught up, the slider's value and
    // the run count are compared.
    ASSERT_TRUE (pumpUntil ([&] { return button->getToggleState() && label->getText() == "hello"; }));
    EXPECT_NEAR (slider->getValue(), 0.25, 1.0e-9);
    EXPECT_EQ ((int) eval ("runs.Knob"), runsBefore);

    // A click on the button runs the control path too.
    button->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return !eval ("runs.Button").isVoid(); }));
    // The script had switched the button on with setValue(1), so the click turns it off.
    EXPECT_FALSE ((bool) component ("Button")->getValue());
}

/** The top level of a combo box's menu: "Name" for an item, "Name>" for a submenu, "*" when ticked. */
static juce::String describeMenu (juce::ComboBox& box)
{
    juce::StringArray entries;

    // The false flag keeps the iterator at the top level: a submenu appears as one entry, and its
    // items are not listed.
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu(), false); it.next();)
    {
        const auto& item = it.getItem();
        entries.add (item.text + (item.subMenu != nullptr ? ">" : "") + (item.isTicked ? "*" : ""));
    }

    return entries.joinIntoString ("|");
}

TEST_F (Interface, AComboBoxWithTheCustomPopupGroupsItsItemsIntoSubmenus)
{
    // Item ids run through the whole list and ignore the groups: One is 1, Two is 2 and Three is
    // 3. Value 2 is therefore an item of group A, which carries the tick, and the box shows the
    // name without its group.
    compile ("const c = Content.addComboBox(\"Combo\", 0, 0);\n"
             "c.set(\"items\", \"A::One\\nA::Two\\nB::Three\");\n"
             "c.set(\"useCustomPopup\", true);\n"
             "c.setValue(2);");

    auto* combo = wrapper<ComboBoxWrapper> ("Combo")->getComboBox();
    ASSERT_NE (combo, nullptr);
    EXPECT_EQ (describeMenu (*combo), "A>*|B>");
    EXPECT_EQ (combo->getSelectedId(), 2);
    EXPECT_EQ (combo->getText(), "Two");

    struct Case
    {
        const char* what;
        const char* property;
        juce::var value;
        const char* menu;
        int selectedId;
    };

    // Each step starts from the one before it.
    const Case cases[] = {
        { "new items regroup", "items", "B::Four\nC::Five\nC::Six", "B>|C>*", 2 },
        { "the switch turned off flattens them", "useCustomPopup", false, "B::Four|C::Five|C::Six", 2 },
        { "and on again regroups them", "useCustomPopup", true, "B>|C>*", 2 },
        { "items without a group stay plain", "items", "Plain\nG::Deep", "Plain|G>*", 2 },
    };

    // The same combo box is used for all rows, so each one also tests the change from the state
    // before it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        set ("Combo", c.property, c.value);
        EXPECT_EQ (describeMenu (*combo), c.menu);
        EXPECT_EQ (combo->getSelectedId(), c.selectedId);
    }

    // A value from the script moves the tick to the submenu that holds it.
    set ("Combo", "items", "A::One\nA::Two\nB::Three");
    // The value is set in the component and then handed to the wrapper directly, so the menu can
    // be read without pumping the message loop. Three is the only item of group B, so the tick
    // moves there.
    component ("Combo")->setValue (3);
    wrapper<ComboBoxWrapper> ("Combo")->updateValue (3);
    EXPECT_EQ (describeMenu (*combo), "A>|B>*");
    EXPECT_EQ (combo->getText(), "Three");
}

TEST_F (Interface, EachWrapperTurnsItsPropertiesIntoWidgetSettings)
{
    compile ("Content.addKnob(\"Knob\", 0, 0); Content.addButton(\"Button\", 0, 0);\n"
             "Content.addComboBox(\"Combo\", 0, 0); Content.addLabel(\"Label\", 0, 0);");

    auto* slider = wrapper<SliderWrapper> ("Knob")->getSlider();
    auto* button = wrapper<ButtonWrapper> ("Button")->getButton();
    auto* combo = wrapper<ComboBoxWrapper> ("Combo")->getComboBox();
    auto* label = wrapper<LabelWrapper> ("Label")->getLabel();
    // A class the wrapper did not set itself. It has to survive when the wrapper adds or drops its
    // own class for linear sliders.
    simple_css::setClassesOfComponent (slider, juce::StringArray (".mine"), false);
    const auto classesOf = [] (juce::Component& c)
    {
        juce::StringArray names;

        for (const auto& s : simple_css::getClassSelectorsOfComponent (&c))
            names.add (s.name);

        return names.joinIntoString (" ");
    };

    struct Case
    {
        const char* component;
        const char* property;
        juce::var value;
        std::function<bool()> holds;
    };

    // The rows run in order on the same four widgets, and several depend on the one before.
    // "Round" is no known style, so the slider keeps what "Range" gave it. Sensitivity 2.0 gives
    // 500 pixels, which is 250 times the value; 0.001 would give 0.25 and is expected as 1. A
    // maximum of 0 leaves the slider disabled with a range up to 1. The blank line between two
    // items is skipped, so Two has id 2.
    const Case cases[] = {
        { "Knob", "style", "Horizontal", [&] { return slider->getSliderStyle() == juce::Slider::LinearBar; } },
        { "Knob", "style", "Horizontal", [&] { return classesOf (*slider) == "mine linear-slider"; } },
        // A linear slider showing its text box takes no typed value through the gesture.
        { "Knob", "showTextBox", true, [&] { return !slider->enableShiftTextInput; } },
        { "Knob", "showTextBox", false, [&] { return slider->enableShiftTextInput; } },
        { "Knob", "style", "Vertical", [&] { return slider->getSliderStyle() == juce::Slider::LinearBarVertical; } },
        { "Knob", "showTextBox", true, [&] { return !slider->enableShiftTextInput; } },
        // Other styles drop the class and keep the rest.
        { "Knob", "style", "Knob", [&] { return classesOf (*slider) == "mine"; } },
        { "Knob", "style", "Knob", [&] { return slider->enableShiftTextInput; } },
        { "Knob", "style", "Range", [&] { return slider->getSliderStyle() == juce::Slider::TwoValueHorizontal; } },
        { "Knob", "style", "Round", [&] { return slider->getSliderStyle() == juce::Slider::TwoValueHorizontal; } },
        { "Knob", "mouseSensitivity", 2.0, [&] { return slider->getMouseDragSensitivity() == 500; } },
        { "Knob", "mouseSensitivity", 0.001, [&] { return slider->getMouseDragSensitivity() == 1; } },
        { "Knob", "max", 0.0, [&] { return !slider->isEnabled() && slider->getMaximum() == 1.0; } },
        { "Combo", "items", "One\n\nTwo", [&] { return combo->getNumItems() == 2 && combo->getItemId (1) == 2; } },
        { "Combo", "fontName", "Source Code Pro",
          [&]
          { return combo->getTextFont() != nullptr && combo->getTextFont()->getTypefaceName() == "Source Code Pro"; } },
        { "Combo", "text", "Pick one", [&] { return combo->getTextWhenNothingSelected() == "Pick one"; } },
        { "Button", "radioGroup", 3, [&] { return button->getRadioGroupId() == 3; } },
        { "Button", "isMomentary", true, [&] { return button->isMomentary(); } },
        { "Button", "setValueOnClick", true, [&] { return button->isSettingValueOnClick(); } },
        // Both write the MIDI-learn flag: the last write wins.
        { "Button", "saveInPreset", false, [&] { return !button->isMidiLearnEnabled(); } },
        { "Button", "enableMidiLearn", true, [&] { return button->isMidiLearnEnabled(); } },
        { "Button", "saveInPreset", true, [&] { return button->isMidiLearnEnabled(); } },
        { "Button", "enableMidiLearn", false, [&] { return !button->isMidiLearnEnabled(); } },
        { "Button", "text", "Go", [&] { return button->getButtonText() == "Go"; } },
        { "Label", "fontStyle", "Password", [&] { return label->isPassword(); } },
        { "Label", "alignment", "right",
          [&] { return label->getJustificationType() == juce::Justification (juce::Justification::right); } },
        { "Label", "editable", false, [&] { return !label->isEditable(); } },
        // A label that cannot be edited takes no clicks, enabled or not.
        { "Label", "enabled", true,
          [&]
          {
              // Both flags start out opposite to the expected result, so the row passes only if
              // the call writes both of them.
              bool self = true, children = false;
              label->getInterceptsMouseClicks (self, children);
              return !self && children;
          } },
        { "Label", "multiline", true, [&] { return label->isMultiline(); } },
    };

    for (const auto& c : cases)
    {
        // set waits until the change has been delivered, so the check below sees the widget as it
        // is after the change.
        set (c.component, c.property, c.value);
        EXPECT_TRUE (c.holds()) << c.component << "." << c.property << " = " << c.value.toString();
    }
}

// A panel is bound to its attribute like any control; an image without a picture shows the
// missing-image placeholder.
TEST_F (Interface, APanelIsBoundToItsAttributeAndAnImageWithoutPictureShowsThePlaceholder)
{
    // The knob comes first so that the panel's index is not 0: a binding left at its starting
    // value would otherwise be easy to mistake for the right one.
    compile ("Content.addKnob(\"Knob\", 0, 0); const var p = Content.addPanel(\"Panel\", 0, 0);\n"
             "const var i = Content.addImage(\"Img\", 0, 0);");

    auto* panel = dynamic_cast<BorderPanel*> (wrapper<PanelWrapper> ("Panel")->getComponent());
    ASSERT_NE (panel, nullptr);
    // The cast picks the module's Processor base, so that two pointers of the same type are
    // compared.
    EXPECT_EQ (panel->getProcessor(), static_cast<Processor*> (&module));
    EXPECT_EQ (panel->getAttributeIndex(), module.getContent()->getComponent ("Panel")->getIndex());
    // The panel is a JUCE component with a getName of its own, so the qualified call is needed to
    // reach the name in the control binding.
    EXPECT_EQ (panel->MacroControlledObject::getName(), "Panel");

    auto* image = dynamic_cast<ImageComponentWithMouseCallback*> (wrapper<ImageWrapper> ("Img")->getComponent());
    ASSERT_NE (image, nullptr);
    // The script gave the image no file, so a valid picture here is the placeholder.
    EXPECT_TRUE (image->getImage().isValid());
}

TEST_F (Interface, AButtonWithPopupDataOpensItsPopupOnAPressAndClosesItOnTheNext)
{
    // The array is x, y, width and height of the popup. The second button has no popup data and
    // serves as the comparison.
    compile ("const b = Content.addButton(\"WithPopup\", 10, 10);\n"
             "b.setPopupData({\"Type\": \"Note\"}, [5, 40, 200, 100]);\n"
             "Content.addButton(\"Plain\", 10, 60);");

    auto* button = wrapper<ButtonWrapper> ("WithPopup")->getButton();
    ASSERT_TRUE (button->getPopupData().isObject());
    EXPECT_EQ (button->getPopupData()["Type"].toString(), "Note");
    EXPECT_EQ (button->getPopupPosition(), juce::Rectangle<int> (5, 40, 200, 100));
    EXPECT_FALSE (wrapper<ButtonWrapper> ("Plain")->getButton()->getPopupData().isObject());

    // The interface lies in the plug-in's root tile, which hosts the popups.
    FloatingTile root (mc.controller(), nullptr);
    root.setSize (600, 400);
    root.addAndMakeVisible (*ui);

    // One event serves for press and release, at the same point: a click without movement.
    const auto press = [button]
    {
        const auto e = test::mouseEventAt (*button, { 5.0f, 5.0f }, { 5.0f, 5.0f }, false);
        button->mouseDown (e);
        button->mouseUp (e);
    };

    press();
    ASSERT_NE (button->getCurrentPopup(), nullptr);
    EXPECT_NE (dynamic_cast<FloatingTilePopup*> (button->getCurrentPopup()), nullptr);
    press();
    // Closing may take a turn of the message loop, so it is waited for, while the popup of the
    // first press is expected at once.
    EXPECT_TRUE (pumpUntil ([button] { return button->getCurrentPopup() == nullptr; }));
    // The root tile is local to this test and the view belongs to the fixture, which outlives it.
    // The view is taken out before the tile is destroyed.
    root.removeChildComponent (ui.get());
}

TEST_F (Interface, AnEditableLabelAskedToGrabTheFocusOpensItsEditorAndAFixedOneStaysShut)
{
    compile ("const e = Content.addLabel(\"Editable\", 0, 0);\n"
             "const f = Content.addLabel(\"Fixed\", 0, 50); f.set(\"editable\", false);");

    // Both labels get the same request from the script, so the difference in the result comes from
    // the editable property alone.
    for (const auto* name : { "Editable", "Fixed" })
        eval ("Content.getComponent(\"" + juce::String (name) + "\").grabFocus()");

    auto* editable = wrapper<LabelWrapper> ("Editable")->getLabel();
    auto* fixed = wrapper<LabelWrapper> ("Fixed")->getLabel();
    // The wait is for the label whose editor does open. An editor that stays shut gives no
    // condition to wait for, so the other label is looked at afterwards.
    EXPECT_TRUE (pumpUntil ([editable] { return editable->getCurrentTextEditor() != nullptr; }));
    EXPECT_EQ (fixed->getCurrentTextEditor(), nullptr);
}

TEST_F (Interface, AnEditEndedByReturnOrEscapeGivesTheLabelTheKeyboardFocus)
{
    compile ("const e = Content.addLabel(\"Editable\", 0, 0);");
    // Keyboard focus needs a real window, so the view goes on the desktop for this test and is
    // taken off again at the end.
    ui->addToDesktop (0);
    ui->setVisible (true);
    auto* label = wrapper<LabelWrapper> ("Editable")->getLabel();

    // Return accepts the text and Escape discards it; the focus has to come back to the label in
    // both cases. The loop opens a new editor for each key, as the one before is gone.
    for (const auto key : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey })
    {
        SCOPED_TRACE (key);
        label->showEditor();
        auto* editor = label->getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);

        // A display without a window manager may give no focus at all. The test is skipped then,
        // since nothing could be learned about where the focus goes.
        if (!pumpUntil ([editor] { return editor->hasKeyboardFocus (false); }, 2000))
            GTEST_SKIP() << "the display gives no keyboard focus";

        // After this call the editor pointer must not be used again: the label removes its editor
        // when the edit ends.
        editor->keyPressed (juce::KeyPress (key));
        EXPECT_TRUE (pumpUntil ([label] { return label->getCurrentTextEditor() == nullptr; }));
        EXPECT_TRUE (pumpUntil ([label] { return label->hasKeyboardFocus (false); }, 500));
    }

    ui->removeFromDesktop();
}

TEST_F (Interface, PanelsReplayTheirPaintRoutineElseFillTheirAreaLessHalfTheBorder)
{
    // The two panels show the two ways of drawing: Plain has no paint routine and uses the
    // built-in look, while Painted replays what its routine recorded.
    compile ("const p = Content.addPanel(\"Plain\", 0, 0); p.set(\"width\", 100); p.set(\"height\", 50);\n"
             "const q = Content.addPanel(\"Painted\", 0, 60); q.set(\"width\", 40); q.set(\"height\", 40);\n"
             "q.setPaintRoutine(function(g) { g.fillAll(0xFFFF0000); });");

    auto* plain = dynamic_cast<BorderPanel*> (ui->getWrapperFor ("Plain")->getComponent());
    ASSERT_NE (plain, nullptr);

    struct Case
    {
        double border;
        juce::Rectangle<float> fill;
    };

    // The border is stroked along the edge of the fill area, so half of it lies outside that area.
    // A border of 4 takes 2 from each side: 100 - 4 = 96 wide and 50 - 4 = 46 high. A border of 10
    // takes 5, leaving 90 x 40.
    for (const auto& c : { Case{ 0.0, { 0.0f, 0.0f, 100.0f, 50.0f } }, Case{ 4.0, { 2.0f, 2.0f, 96.0f, 46.0f } },
                           Case{ 10.0, { 5.0f, 5.0f, 90.0f, 40.0f } } })
    {
        set ("Plain", "borderSize", c.border);
        EXPECT_EQ (plain->getFillArea(), c.fill) << c.border;
    }

    auto* painted = ui->getWrapperFor ("Painted")->getComponent();
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            // A new snapshot is taken at each look, because the routine's recording can arrive
            // some time after the view was made.
            const auto img = painted->createComponentSnapshot (painted->getLocalBounds());
            return img.getPixelAt (20, 20) == juce::Colour (0xffff0000);
        }));
}

TEST_F (Interface, FloatingTilesShowThePanelTheirPropertiesDescribe)
{
    // The second write to Data is not valid JSON and must leave the first one in force: the
    // ProcessorId from it is checked below.
    compile ("const t = Content.addFloatingTile(\"Tile\", 0, 0);\n"
             "t.set(\"ContentType\", \"FilterDisplay\"); t.set(\"itemColour\", 0xFF112233);\n"
             "t.set(\"bgColour\", 0xFF000000);\n"
             "t.set(\"Data\", \"{\\\"ProcessorId\\\": \\\"EQ\\\", \\\"Index\\\": 0}\");\n"
             "t.set(\"Data\", \"not json\");");

    auto* ft = dynamic_cast<ScriptingApi::Content::ScriptFloatingTile*> (component ("Tile"));
    ASSERT_NE (ft, nullptr);
    const auto& d = ft->getTileDescription();
    EXPECT_EQ (d["Type"].toString(), "FilterDisplay");
    // The script's itemColour appears under the name itemColour1. The value is compared as 64
    // bits, since 0xFF112233 does not fit a signed 32-bit integer.
    EXPECT_EQ ((juce::int64) d["ColourData"]["itemColour1"], (juce::int64) 0xFF112233);
    EXPECT_TRUE (d["ColourData"].hasProperty ("bgColour"));
    EXPECT_FALSE (d["ColourData"].hasProperty ("itemColour"));
    EXPECT_EQ (d["ProcessorId"].toString(), "EQ");
    // The script did not set a font size, so the description has no such entry and the tile's
    // content can use its own.
    EXPECT_FALSE (d.hasProperty ("FontSize"));

    auto* tile = dynamic_cast<FloatingTile*> (ui->getWrapperFor ("Tile")->getComponent());
    ASSERT_NE (tile, nullptr);
    ASSERT_NE (tile->getCurrentFloatingPanel(), nullptr);
    EXPECT_EQ (tile->getCurrentFloatingPanel()->getIdentifierForBaseClass().toString(), "FilterDisplay");

    // The update of all properties leaves the tile's content as it is.
    const auto panel = [&] { return dynamic_cast<juce::Component*> (tile->getCurrentFloatingPanel()); };
    // A SafePointer turns null when its component is deleted. Comparing plain addresses would not
    // do, because a new panel could be given the address of the old one.
    const juce::Component::SafePointer<juce::Component> shown (panel());
    ui->getWrapperFor ("Tile")->updateComponent();
    EXPECT_NE (shown.getComponent(), nullptr);
    // Still alive and still the one on show: the update has neither rebuilt the content nor put
    // another panel in front of it.
    EXPECT_EQ (shown.getComponent(), panel());

    // A new type shows at the next delivery.
    set ("Tile", "ContentType", "AboutPagePanel");
    EXPECT_EQ (tile->getCurrentFloatingPanel()->getIdentifierForBaseClass().toString(), "AboutPagePanel");
}

TEST_F (Interface, AScriptedLookReachesEveryComponentInsideAFloatingTileAlsoAfterAContentChange)
{
    // The keyboard and the settings give some of their parts looks of their own.
    compile ("const laf = Content.createLocalLookAndFeel();\n"
             "laf.registerFunction(\"drawToggleButton\", function(g, obj) {});\n"
             "const t = Content.addFloatingTile(\"Tile\", 0, 0);\n"
             "t.set(\"width\", 500); t.set(\"height\", 300);\n"
             "t.setLocalLookAndFeel(laf);\n"
             "t.set(\"ContentType\", \"Keyboard\");");

    auto* tile = ui->getWrapperFor ("Tile")->getComponent();
    // The address of the tile's own look is the reference for the walk below; the next line makes
    // sure it is the script's and not a default.
    auto* laf = &tile->getLookAndFeel();
    ASSERT_NE (dynamic_cast<ScriptingObjects::ScriptedLookAndFeel::LafBase*> (laf), nullptr);

    // Counts the components in the tile, itself included, whose look is another one. The look is
    // found through getLookAndFeel, which asks the parents when a component has none set, so one
    // part with a look of its own is enough to raise the count.
    const auto othersInside = [&]
    {
        int others = 0;
        // A std::function, because a plain lambda cannot call itself by name.
        std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
        {
            // The comparison adds 1 for a different look and 0 for the same one.
            others += &c.getLookAndFeel() != laf;

            for (auto* child : c.getChildren())
                walk (*child);
        };
        walk (*tile);
        return others;
    };

    EXPECT_EQ (othersInside(), 0);
    set ("Tile", "ContentType", "CustomSettings");
    // Without children the walk would visit the tile alone and the next check would say nothing
    // about its content.
    EXPECT_EQ (tile->getNumChildComponents() > 0, true);
    EXPECT_EQ (othersInside(), 0);
}

TEST_F (Interface, WithoutALocalLookATilesEditorsDrawThroughTheGlobalScriptLook)
{
    // Gives the controller a main look that scripts can feed, which the global script look then
    // draws through.
    mc.controller()->setMainLookAndFeel (
        std::make_unique<ScriptingObjects::ScriptedLookAndFeel::Laf> (mc.controller()));
    // Background, white keys and black keys are all filled with the same red, so a pixel of
    // another colour would reveal a part not drawn by the script. The local look is created here
    // but not given to the tile until later.
    compile ("const laf = Engine.createGlobalScriptLookAndFeel();\n"
             "laf.registerFunction(\"drawKeyboardBackground\", function(g, obj) { g.fillAll(0xFFFF0000); });\n"
             "laf.registerFunction(\"drawWhiteNote\", function(g, obj) { g.fillAll(0xFFFF0000); });\n"
             "laf.registerFunction(\"drawBlackNote\", function(g, obj) { g.fillAll(0xFFFF0000); });\n"
             "const t = Content.addFloatingTile(\"Tile\", 0, 0);\n"
             "t.set(\"width\", 400); t.set(\"height\", 80);\n"
             "t.set(\"ContentType\", \"Keyboard\");\n"
             "const localLook = Content.createLocalLookAndFeel();\n"
             "localLook.registerFunction(\"drawKeyboardBackground\", function(g, obj) {});");
    ui->setVisible (true);
    // Posted work and the shared timer ticks have to run before the tile's content is inspected.
    pumpPosted();
    pumpSharedTicks();

    auto* tile = ui->getWrapperFor ("Tile")->getComponent();
    auto* main = mainLookAndFeelOf (*mc.controller());
    EXPECT_EQ (&tile->getLookAndFeel(), main);

    // The lambda captures main by reference. When main is pointed at the local look further down,
    // the same walk checks against that one.
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
    {
        EXPECT_EQ (&c.getLookAndFeel(), main) << c.getName();

        // These editors keep a look for their own drawing beside the one JUCE finds through the
        // parents, so both have to be compared.
        if (auto* editor = dynamic_cast<ComplexDataUIBase::EditorBase*> (&c))
        {
            EXPECT_EQ (editor->getSpecialLookAndFeel(), main) << c.getName();
        }

        for (auto* child : c.getChildren())
            walk (*child);
    };
    walk (*tile);

    // The keyboard as shown: every key drawn by the script.
    const auto img = renderComponent (*tile);
    // The tile is 400 x 80, so at one pixel per unit the two points are (200, 40) and (100, 10).
    EXPECT_EQ (img.getPixelAt (img.getWidth() / 2, img.getHeight() / 2), juce::Colour (0xFFFF0000));
    EXPECT_EQ (img.getPixelAt (img.getWidth() / 4, 10), juce::Colour (0xFFFF0000));

    // A local look given later takes over at the tile's next change.
    eval ("t.setLocalLookAndFeel(localLook);");
    // The colour itself does not matter. A property change is what makes the tile take over the
    // look assigned before.
    set ("Tile", "itemColour", (juce::int64) 0xFF445566);
    auto* local = dynamic_cast<ScriptingObjects::ScriptedLookAndFeel::LocalLaf*> (&tile->getLookAndFeel());
    ASSERT_NE (local, nullptr);
    // The tile has to have left the main look; otherwise the walk below would compare it with the
    // wrong one.
    EXPECT_NE (static_cast<juce::LookAndFeel*> (local), main);
    main = local;
    walk (*tile);
}

TEST (WrapperFonts, FacesTheMachineLacksFallBackToTheEnginesOwn)
{
    struct Case
    {
        const char* name;
        const char* style;
        const char* typeface;
    };

    // Arial and the made-up name are not looked up on the machine: both end at Lato, so a script's
    // text looks the same everywhere. Source Code Pro is a face the engine has and keeps its name.
    for (const auto& c :
         { Case{ "Arial", "plain", "Lato" }, Case{ "Default", "Bold", "Lato" },
           Case{ "Source Code Pro", "plain", "Source Code Pro" }, Case{ "No Such Face 42", "Bold", "Lato" } })
    {
        // No controller is passed, so no fonts loaded by a project can take part.
        const auto f = getFont (nullptr, c.name, c.style, 17.0f);
        EXPECT_EQ (f.getTypefaceName(), c.typeface) << c.name;
        EXPECT_FLOAT_EQ (f.getHeight(), 17.0f) << c.name;
    }

    // Bold can be a flag on the font or a face whose style name says so. Either is accepted, since
    // it depends on how the typeface was found.
    EXPECT_TRUE (getFont (nullptr, "Default", "Bold", 12.0f).isBold() ||
                 getFont (nullptr, "Default", "Bold", 12.0f).getTypefaceStyle().containsIgnoreCase ("Bold"));
}

TEST_F (Interface, ScreenshotsReplaceTheFileOnlyWhenCompleteAndReportNothing)
{
    compile ("Content.addKnob(\"Knob\", 0, 0);");
    const juce::TemporaryFile temp (".png");
    const auto target = temp.getFile();
    // The old content makes a replaced file tell itself from one left alone.
    ASSERT_TRUE (target.replaceWithText ("old"));

    // The capture is drawn in screenshot mode, which ends with it.
    struct ModeWitness final : public juce::Component
    {
        // Notes the mode at the time of painting, the one moment at which the capture can be
        // observed from inside.
        void paint (juce::Graphics&) override { seen.push_back (ScriptingObjects::ScriptShader::isInScreenshotMode()); }
        std::vector<bool> seen;
    } witness;

    witness.setBounds (0, 0, 10, 10);
    ui->addAndMakeVisible (witness);
    ASSERT_TRUE (ui->writeScreenshot (target, { 0.0f, 0.0f, 200.0f, 100.0f }).wasOk());
    // The witness is a local component, so it leaves the view before the rest of the test goes on.
    ui->removeChildComponent (&witness);
    // An empty list would equal an empty vector in the next line, so this makes sure the witness
    // was painted at all.
    ASSERT_FALSE (witness.seen.empty());
    EXPECT_EQ (witness.seen, std::vector<bool> (witness.seen.size(), true));
    EXPECT_FALSE (ScriptingObjects::ScriptShader::isInScreenshotMode());
    auto img = juce::ImageFileFormat::loadFrom (target);
    // An area of 200 x 100 gives an image of 200 x 100, one pixel per unit.
    EXPECT_EQ (img.getWidth(), 200);
    EXPECT_EQ (img.getHeight(), 100);

    // Outside the interface, or into a folder that is no folder: the old file stays.
    const auto size = target.getSize();
    // The interface is 600 x 400, so an area starting at (900, 900) has no part in common with it.
    EXPECT_TRUE (ui->writeScreenshot (target, { 900.0f, 900.0f, 10.0f, 10.0f }).failed());
    EXPECT_EQ (target.getSize(), size);

    // The target is a file, so a path below it cannot be written: a failure that does not depend
    // on the rights of the user.
    const auto impossible = target.getChildFile ("shot.png");
    const auto r = ui->writeScreenshot (impossible, { 0.0f, 0.0f, 10.0f, 10.0f });
    EXPECT_TRUE (r.failed());
    // The message has to name the path, so that the caller can tell which file could not be
    // written.
    EXPECT_TRUE (r.getErrorMessage().contains (impossible.getFullPathName())) << r.getErrorMessage();

    // The posted export reports neither a failure nor a success.
    ui->makeScreenshot (impossible, { 0.0f, 0.0f, 10.0f, 10.0f });
    // With the file gone, its return proves that the second export has run. The export to the
    // impossible path was asked for before it.
    ASSERT_TRUE (target.deleteFile());
    ui->makeScreenshot (target, { 0.0f, 0.0f, 10.0f, 10.0f });
    ASSERT_TRUE (pumpUntil ([&] { return target.existsAsFile(); }));
    // A console line could still be on its way when the file appears, so the console is read a
    // little later.
    pumpUntil ([] { return false; }, 100);

    for (const auto& line : mc.drainConsole())
        EXPECT_FALSE (line.contains ("Screenshot")) << line;
}

TEST_F (Interface, ARangeSlidersThumbsFollowTheScriptAndComeBackAtEveryModuleNotice)
{
    compile ("const r = Content.addKnob(\"R\", 0, 0); r.set(\"style\", \"Range\");\n"
             "r.set(\"width\", 200); r.set(\"height\", 30); r.setMinValue(0.2); r.setMaxValue(0.7);");

    auto* slider = wrapper<SliderWrapper> ("R")->getSlider();
    ASSERT_NE (slider, nullptr);
    ASSERT_EQ (slider->getSliderStyle(), juce::Slider::TwoValueHorizontal);

    // The values are doubles that went through the slider's range, so they are compared with a
    // small tolerance.
    const auto shows = [slider] (double lo, double hi)
    { return std::abs (slider->getMinValue() - lo) < 1.0e-9 && std::abs (slider->getMaxValue() - hi) < 1.0e-9; };

    // No pumping before this check: the values from the script's first run must be in place as
    // soon as the view exists.
    EXPECT_TRUE (shows (0.2, 0.7)) << slider->getMinValue() << " " << slider->getMaxValue();

    // Later calls move them once the refresh arrives.
    eval ("r.setMinValue(0.3)");
    eval ("r.setMaxValue(0.9)");
    EXPECT_TRUE (pumpUntil ([&] { return shows (0.3, 0.9); })) << slider->getMinValue() << " " << slider->getMaxValue();

    // Each notice of the module refreshes every wrapper.
    slider->setMinAndMaxValues (0.0, 0.1, juce::dontSendNotification);
    // The thumbs were pushed to 0.0 and 0.1 without a notification, so the script still holds 0.3
    // and 0.9. The module's notice has to bring these back.
    module.sendOtherChangeMessage (Processor::CustomChange);
    EXPECT_TRUE (pumpUntil ([&] { return shows (0.3, 0.9); })) << slider->getMinValue() << " " << slider->getMaxValue();
}

TEST_F (Interface, AModuleNoticeLeavesAChildPanelsPopupInTheOverlay)
{
    // The inner panel is an ordinary component whose parent is set by property, not one made with
    // addChildPanel; that other kind has a test of its own further down.
    compile ("const outer = Content.addPanel(\"Outer\", 50, 40); outer.set(\"width\", 300);\n"
             "outer.set(\"height\", 200);\n"
             "const inner = Content.addPanel(\"Inner\", 10, 20); inner.set(\"parentComponent\", \"Outer\");\n"
             "inner.set(\"isPopupPanel\", true); inner.setIsModalPopup(true);");

    auto* inner = ui->getWrapperFor ("Inner")->getComponent();
    auto* outer = ui->getWrapperFor ("Outer")->getComponent();
    ASSERT_EQ (inner->getParentComponent(), outer);

    eval ("inner.showAsPopup(true)");
    ASSERT_TRUE (pumpUntil ([&] { return ui->getModalOverlay()->isVisible() && inner->isVisible(); }));
    // While the popup shows, its widget sits directly under the interface and no longer inside the
    // outer panel.
    ASSERT_EQ (inner->getParentComponent(), ui.get());

    // Heard after the view's own listener, which refreshes every wrapper.
    struct Heard final : public Processor::OtherListener
    {
        // It is created after the view and so registered after it. Once its count rises, the view
        // has already dealt with the same notice.
        explicit Heard (Processor& p) : OtherListener (&p, 0) {}
        void otherChange (Processor*) override { ++count; }
        int count = 0;
    } heard (module);

    // The bounds are taken while the popup shows, so they are relative to the interface. A refresh
    // that put the panel back at its own x and y would change them.
    const auto shownAt = inner->getBounds();
    module.sendOtherChangeMessage (Processor::CustomChange);
    ASSERT_TRUE (pumpUntil ([&] { return heard.count > 0; }));
    EXPECT_EQ (inner->getParentComponent(), ui.get());
    EXPECT_TRUE (showsOnTop (inner));
    EXPECT_EQ (inner->getBounds(), shownAt);

    eval ("inner.closeAsPopup()");
    ASSERT_TRUE (pumpUntil ([&] { return !ui->getModalOverlay()->isVisible(); }));
    // Closing gives the widget back to the panel it came from.
    EXPECT_EQ (inner->getParentComponent(), outer);
}

TEST_F (Interface, ARecompilationRebuildsTheWrappersOfTheKeptAndTheNewComponents)
{
    compile ("Content.addKnob(\"Knob\", 0, 0);");
    ASSERT_EQ (ui->getNumWrappers(), 1);

    // The knob stays in the interface data, so a recompilation keeps it beside the new ones.
    compileScript (
        module, juce::String (countingScriptPrelude) + "Content.addKnob(\"A\", 0, 0);\nContent.addButton(\"B\", 0, 0);",
        countingScriptCallbacks());
    // Knob, A and B make three. The script is compiled directly and not through compile, which
    // would make a new view: here the existing one has to notice the change.
    ASSERT_TRUE (pumpUntil ([&] { return ui->getNumWrappers() == 3; }));
    EXPECT_NE (wrapper<ButtonWrapper> ("B"), nullptr);
    EXPECT_NE (ui->getWrapperFor ("Knob"), nullptr);
}

namespace
{
/** Hears the interface module's bypass as it is sent, on the sending thread, and notes what the
    view held then. */
struct BypassWitness final : public Processor::BypassListener
{
    BypassWitness (Processor& p, std::function<int()> look)
        : Processor::BypassListener (p.getDispatcher().getManager().getRootObject()), module (p), lookAtView (look)
    {
        // A synchronous listener is called on the thread that sends, at the moment of sending.
        // That is what lets the witness see the view in the middle of its work, if a notice gets
        // through then.
        module.addBypassListener (this, dispatch::sendNotificationSync);
    }

    // The listener is taken off the module here, so the witness must go before the module does.
    ~BypassWitness() override { module.removeBypassListener (this); }

    void bypassStateChanged (Processor*, bool) override
    {
        // Looks at the view first and then notes the thread; both belong to the same notice.
        seen.push_back ({ lookAtView(), juce::MessageManager::getInstance()->isThisTheMessageThread() });
    }

    struct Sight
    {
        int numWrappers;
        bool onMessageThread;
    };

    Processor& module;
    // Gives the number of wrappers at the time of the call. What it captures must stay valid for
    // as long as notices can arrive.
    std::function<int()> lookAtView;
    std::vector<Sight> seen;
};

/** The module is bypassed on another thread (a script or the audio thread) while the message
    thread is inside the view's work. */
void bypassFromAnotherThread (Processor& p, bool bypassed)
{
    // The caller waits for the thread to end, so the change falls exactly into the work in
    // progress. The change must not wait for the message thread in turn, because that thread is
    // blocked in join.
    std::thread t ([&] { p.setBypassed (bypassed, juce::sendNotificationSync); });
    t.join();
}

/** A wrapper of no widget that bypasses the module from another thread while it is deleted. */
struct BypassingWrapper final : public ScriptCreatedComponentWrapper
{
    BypassingWrapper (ScriptContentComponent& c, int i, Processor& p) : ScriptCreatedComponentWrapper (c, i), module (p)
    {
    }
    // Flips the state and does not set a given one: setting a value the module already has would
    // be no change to report.
    ~BypassingWrapper() override { bypassFromAnotherThread (module, !module.isBypassed()); }

    void updateComponent (int, const juce::var&) override {}
    void updateComponent() override {}

    Processor& module;
};

struct ScopedLabelWrappers
{
    // The creator sits in a shared registry and would affect later tests too, so the destructor
    // puts an empty one in its place.
    explicit ScopedLabelWrappers (WrapperCreator f) { registerWrapperCreator ("ScriptLabel", std::move (f)); }
    ~ScopedLabelWrappers() { registerWrapperCreator ("ScriptLabel", {}); }
};
} // namespace

TEST_F (Interface, AModuleNoticeSentWhileTheWrappersAreMadeArrivesOnceAfterOnTheWholeInterface)
{
    // The label stands between the knob and the button, so its creation falls into the middle of a
    // rebuild, with one wrapper made and one still missing.
    compile ("Content.addKnob(\"A\", 0, 0);\nContent.addLabel(\"L\", 0, 0);\nContent.addButton(\"B\", 0, 0);");
    ASSERT_EQ (ui->getNumWrappers(), 3);

    // While the label's wrapper is made (the knob's exists, the button's not yet) the module is
    // bypassed elsewhere; the label still gets its usual wrapper.
    const ScopedLabelWrappers hook (
        [this] (ScriptContentComponent&, int) -> std::unique_ptr<ScriptCreatedComponentWrapper>
        {
            // Runs on the message thread inside rebuildWrappers. Returning null afterwards leaves
            // the label to the usual creator.
            bypassFromAnotherThread (module, !module.isBypassed());
            return nullptr;
        });
    // Created after the first build, so it hears nothing from that one and counts the rebuild's
    // notice alone.
    BypassWitness witness (module, [this] { return ui->getNumWrappers(); });

    ui->rebuildWrappers (module.getContent());

    ASSERT_EQ (witness.seen.size(), 1u) << "held back during the rebuild, then delivered once";
    // A notice let through at once would have seen a single wrapper, the knob's.
    EXPECT_EQ (witness.seen[0].numWrappers, 3) << "never to a half-built interface";
    // The bypass was sent on another thread, but a notice held back is delivered by the thread
    // that did the rebuild.
    EXPECT_TRUE (witness.seen[0].onMessageThread);
    EXPECT_NE (wrapper<LabelWrapper> ("L"), nullptr);
    EXPECT_TRUE (module.isBypassed()) << "the change itself is kept";
}

TEST_F (Interface, AModuleNoticeSentWhileTheInterfaceIsDeletedArrivesOnlyOnceItsWrappersAreGone)
{
    // Has to be registered before compile, since the label's wrapper is made there. Unlike in the
    // test before, the creator returns a wrapper, whose destructor does the bypassing.
    const ScopedLabelWrappers hook ([this] (ScriptContentComponent& c, int i)
                                    { return std::make_unique<BypassingWrapper> (c, i, module); });
    compile ("Content.addKnob(\"A\", 0, 0);\nContent.addLabel(\"L\", 0, 0);\nContent.addButton(\"B\", 0, 0);");
    ASSERT_NE (dynamic_cast<BypassingWrapper*> (ui->getWrapperFor ("L")), nullptr);

    // The view lives until its destructor ends: the witness may look at it from inside it.
    auto* view = ui.get();
    // The plain pointer is needed here: resetting a unique_ptr clears it before it deletes the
    // object, so ui would already be null when the witness looks.
    BypassWitness witness (module, [view] { return view->getNumWrappers(); });
    ui = nullptr;

    ASSERT_EQ (witness.seen.size(), 1u);
    // A count of 0 means that the notice waited until the last wrapper was gone. Sent through at
    // once it would have met a view half taken apart.
    EXPECT_EQ (witness.seen[0].numWrappers, 0) << "the knob's wrapper still stood while the label's went";
    EXPECT_TRUE (witness.seen[0].onMessageThread);
}

} // namespace vezu::test

namespace vezu::test
{

TEST_F (Interface, PanelEventsReachTheScriptAndADragWritesThePlaceBack)
{
    // The script counts presses and remembers the last x, so both the kind of an event and its
    // content can be checked from outside. The second panel keeps the default callback level.
    compile ("var clicks = 0; var lastX = -1;\n"
             "const p = Content.addPanel(\"Pad\", 10, 10); p.set(\"width\", 100); p.set(\"height\", 50);\n"
             "p.set(\"allowCallbacks\", \"Clicks, Hover & Dragging\"); p.set(\"allowDragging\", true);\n"
             "p.setDraggingBounds([0, 0, 200, 100]);\n"
             "p.setMouseCallback(function(e) { if (e.clicked) clicks++; lastX = e.x; });\n"
             "const q = Content.addPanel(\"Quiet\", 0, 200);");

    auto* pad = dynamic_cast<BorderPanel*> (ui->getWrapperFor ("Pad")->getComponent());
    auto* quiet = dynamic_cast<BorderPanel*> (ui->getWrapperFor ("Quiet")->getComponent());
    ASSERT_NE (pad, nullptr);
    ASSERT_NE (quiet, nullptr);
    // The level's text from the script has become its number in the component.
    EXPECT_EQ (pad->getCallbackLevel(), (int) MouseCallbackComponent::Drag);

    // An enabled panel takes the clicks on it even when it reports nothing; a disabled one lets
    // them through to what lies under it.
    const auto intercepts = [] (juce::Component& c)
    {
        // The second flag is for the children and is not of interest here.
        bool self = false, children = false;
        c.getInterceptsMouseClicks (self, children);
        return self;
    };
    EXPECT_TRUE (intercepts (*quiet));
    EXPECT_TRUE (intercepts (*pad));
    // The change comes from the script and reaches the widget later, hence the wait. Switching it
    // back on shows that the change works in both directions.
    eval ("q.set(\"enabled\", false);");
    EXPECT_TRUE (pumpUntil ([&] { return !intercepts (*quiet); }));
    eval ("q.set(\"enabled\", true);");
    EXPECT_TRUE (pumpUntil ([&] { return intercepts (*quiet); }));

    pad->mouseDown (test::mouseEventAt (*pad, { 7.0f, 8.0f }, { 7.0f, 8.0f }, false));
    // The mouse callback does not run inside mouseDown, so the counter is waited for.
    ASSERT_TRUE (pumpUntil ([&] { return (int) eval ("clicks") == 1; }));
    EXPECT_EQ ((int) eval ("lastX"), 7);

    // Dragged past the area's right edge: it stops there, and the script sees the new place.
    pad->mouseDrag (test::mouseEventAt (*pad, { 307.0f, 8.0f }, { 7.0f, 8.0f }, true));
    // The panel starts at x = 10 and is dragged by 307 - 7 = 300, to 310. It is 100 wide and its
    // area ends at 200, so it stops at 100.
    EXPECT_EQ (pad->getX(), 100);
    ASSERT_TRUE (pumpUntil ([&] { return (int) component ("Pad")->getScriptObjectProperty ("x") == 100; }));
    // The drag had no vertical part, so y is still the 10 it was created with.
    EXPECT_EQ ((int) component ("Pad")->getScriptObjectProperty ("y"), 10);
}

TEST_F (Interface, ChildPanelsShowInsideTheirParentAndCursorsFollowTheScript)
{
    // The second child gets no size or position: the count has to include it all the same.
    compile ("const p = Content.addPanel(\"Parent\", 0, 0); p.set(\"width\", 200); p.set(\"height\", 100);\n"
             "const c = p.addChildPanel(); c.set(\"x\", 10); c.set(\"y\", 20); c.set(\"width\", 30); "
             "c.set(\"height\", 40);\n"
             "p.addChildPanel();");

    auto* w = wrapper<ScriptCreatedComponentWrappers::PanelWrapper> ("Parent");
    ASSERT_NE (w, nullptr);
    // Child panels are not part of the interface's own list of wrappers; the parent's wrapper
    // holds them.
    ASSERT_EQ (w->getNumChildWrappers(), 2);
    auto* first = w->getChildWrapper (0)->getComponent();
    EXPECT_EQ (first->getParentComponent(), w->getComponent());
    EXPECT_TRUE (first->isVisible());
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (10, 20, 30, 40));

    // Children come and go while the interface shows.
    auto* parentPanel = dynamic_cast<ScriptingApi::Content::ScriptPanel*> (component ("Parent"));
    ASSERT_NE (parentPanel, nullptr);
    // Added straight through the script object, without a compilation, so the interface has to
    // hear of it by itself.
    auto* late = parentPanel->addChildPanel();
    // The panel's own close button is a child too.
    const auto numChildPanels = [&]
    {
        // Counts the widgets that are really inside the panel. The number of child wrappers alone
        // would not show a widget left behind after its panel was removed.
        int n = 0;

        for (auto* c : w->getComponent()->getChildren())
            n += dynamic_cast<BorderPanel*> (c) != nullptr ? 1 : 0;

        return n;
    };

    ASSERT_TRUE (pumpUntil ([&] { return w->getNumChildWrappers() == 3; }));
    EXPECT_EQ (numChildPanels(), 3);
    late->removeFromParent();
    // The child's removal reaches the view through the message loop, like its creation did.
    ASSERT_TRUE (pumpUntil ([&] { return w->getNumChildWrappers() == 2; }));
    EXPECT_EQ (numChildPanels(), 2);

    parentPanel->setMouseCursor ("CrosshairCursor", {}, {});
    ASSERT_TRUE (pumpUntil ([&] { return w->getComponent()->getMouseCursor() == juce::MouseCursor::CrosshairCursor; }));

    juce::MouseCursor cursor;
    // The result says whether the panel supplies a cursor, which is then written to the second
    // argument. Without a panel there is none, and the result is false.
    EXPECT_TRUE (ScriptCreatedComponentWrapper::getMouseCursorFor (parentPanel, cursor));
    EXPECT_EQ (cursor, juce::MouseCursor::CrosshairCursor);
    EXPECT_FALSE (ScriptCreatedComponentWrapper::getMouseCursorFor (nullptr, cursor));
}

TEST_F (Interface, WidgetsInsideAPanelTakeItsCursorUnlessAButtonHasItsOwnOrAnInnerPanelSetsOne)
{
    // A panel's cursor is the normal one until its script sets another.
    compile ("const p = Content.addPanel(\"P\", 0, 0); p.set(\"width\", 400); p.set(\"height\", 300);\n"
             "p.setMouseCursor(\"CrosshairCursor\", 0xFFFFFFFF, [0, 0]);\n"
             "const inner = Content.addPanel(\"Inner\", 200, 0); inner.set(\"parentComponent\", \"P\");\n"
             "Content.addKnob(\"Knob\", 0, 0).set(\"parentComponent\", \"P\");\n"
             "Content.addKnob(\"Nested\", 0, 0).set(\"parentComponent\", \"Inner\");\n"
             "Content.addComboBox(\"Combo\", 0, 60).set(\"parentComponent\", \"P\");\n"
             "Content.addButton(\"Inherits\", 0, 100).set(\"parentComponent\", \"P\");\n"
             "const own = Content.addButton(\"Own\", 0, 140); own.set(\"parentComponent\", \"P\");\n"
             "own.set(\"mouseCursor\", \"PointingHandCursor\");\n"
             "Content.addKnob(\"Outside\", 200, 300);");

    struct Case
    {
        const char* name;
        juce::MouseCursor::StandardCursorType cursor;
    };

    // A widget takes the cursor of the nearest panel around it. Nested sits in Inner, which has
    // the normal cursor, so the crosshair of the outer panel does not reach it. Own has a cursor
    // by property, which wins over the panel's, and Outside lies in no panel.
    for (const auto& c :
         { Case{ "Knob", juce::MouseCursor::CrosshairCursor }, Case{ "Combo", juce::MouseCursor::CrosshairCursor },
           Case{ "Inherits", juce::MouseCursor::CrosshairCursor }, Case{ "Own", juce::MouseCursor::PointingHandCursor },
           Case{ "Nested", juce::MouseCursor::NormalCursor }, Case{ "Outside", juce::MouseCursor::NormalCursor } })
        EXPECT_TRUE (ui->getWrapperFor (c.name)->getComponent()->getMouseCursor() == c.cursor) << c.name;
}

TEST_F (Interface, APanelIsBufferedToAnImageOnlyWhenItAsksForIt)
{
    // The two panels differ in this one property. A buffered panel is one to which JUCE has
    // attached a cached image.
    compile ("Content.addPanel(\"Buffered\", 0, 0).set(\"bufferToImage\", true);\n"
             "Content.addPanel(\"Plain\", 0, 0);");

    EXPECT_NE (ui->getWrapperFor ("Buffered")->getComponent()->getCachedComponentImage(), nullptr);
    EXPECT_EQ (ui->getWrapperFor ("Plain")->getComponent()->getCachedComponentImage(), nullptr);
}

TEST_F (Interface, APanelWhoseRecordingIsGoneDrawsNothing)
{
    compile ("const p = Content.addPanel(\"Painted\", 0, 0); p.set(\"width\", 40); p.set(\"height\", 40);\n"
             "p.set(\"itemColour\", 0xFF00FF00); p.set(\"itemColour2\", 0xFF00FF00);\n");

    // The panel does not own the handler it draws from. It is held by a unique_ptr here so that it
    // can be deleted while the panel still exists.
    auto handler = std::make_unique<DrawActions::Handler>();
    BorderPanel panel (handler.get());
    panel.setSize (40, 40);
    // Three equal colours, so the pixel in the middle does not depend on the gradient or the
    // border.
    panel.setColours (juce::Colours::green, juce::Colours::green, juce::Colours::green);
    // With the handler alive but no paint routine set, the built-in look is drawn. This is the
    // comparison for the check that follows.
    EXPECT_EQ (panel.createComponentSnapshot (panel.getLocalBounds()).getPixelAt (20, 20), juce::Colours::green);

    handler = nullptr;
    // An alpha of 0 means that not even the built-in look was drawn. The panel must notice that
    // its handler is gone and not follow the old pointer.
    EXPECT_EQ (panel.createComponentSnapshot (panel.getLocalBounds()).getPixelAt (20, 20).getAlpha(), 0);
}

TEST_F (Interface, ImagesKeepTheirScaleAboveATenthShowAMissingPictureAndOnlyMenusCatchClicks)
{
    // The first image gets values outside what is accepted: a scale of 0, a level that does not
    // exist and a file that is missing. The second has menu items.
    compile ("const i = Content.addImage(\"Pic\", 0, 0); i.set(\"width\", 50); i.set(\"height\", 20);\n"
             "i.set(\"fileName\", \"{PROJECT_FOLDER}none.png\"); i.set(\"scale\", 0);\n"
             "i.set(\"allowCallbacks\", \"Not a level\");\n"
             "const j = Content.addImage(\"Menu\", 0, 40); j.set(\"popupMenuItems\", \"A\\nB\");");

    auto* pic = dynamic_cast<ImageComponentWithMouseCallback*> (ui->getWrapperFor ("Pic")->getComponent());
    auto* menu = dynamic_cast<ImageComponentWithMouseCallback*> (ui->getWrapperFor ("Menu")->getComponent());
    ASSERT_NE (pic, nullptr);
    ASSERT_NE (menu, nullptr);

    // A scale of 0 is raised to 0.1, the smallest one used, so the picture cannot shrink to
    // nothing.
    EXPECT_DOUBLE_EQ (pic->getScale(), 0.1);
    // An unknown level text ends at level 0, where no callbacks are sent.
    EXPECT_EQ (pic->getCallbackLevel(), 0);
    EXPECT_EQ (pic->getName(), "Pic");

    // Rebuilt at its own size once it has one.
    ui->getWrapperFor ("Pic")->updateComponent();
    // The placeholder is drawn for the component's size, here 50 x 20.
    EXPECT_EQ (pic->getImage().getBounds(), juce::Rectangle<int> (50, 20));

    const auto intercepts = [] (juce::Component& c)
    {
        bool self = false, children = false;
        c.getInterceptsMouseClicks (self, children);
        return self;
    };
    // Like an enabled panel, the image takes the clicks on it although its level reports nothing.
    EXPECT_TRUE (intercepts (*pic));
    EXPECT_TRUE (intercepts (*menu));

    // Not connected to a processor: the menu draws with the default look.
    EXPECT_EQ (&menu->getPopupLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
}

TEST_F (Interface, ALabelBeingEditedPassesTheScriptsKeysToItsCallback)
{
    // No updateEachKey: the key callback alone makes the editor's keys reach the script.
    compile ("var keys = [];\n"
             "const l = Content.addLabel(\"Label\", 0, 0);\n"
             "l.set(\"editable\", true);\n"
             "l.setConsumedKeyPresses(\"x\");\n"
             "l.setKeyPressCallback(function(e) { keys.push(e.keyCode); });");

    auto* label = wrapper<LabelWrapper> ("Label")->getLabel();
    ASSERT_NE (label, nullptr);
    ui->addToDesktop (0);
    ui->setVisible (true);
    label->showEditor();
    auto* editor = label->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);

    // Key presses go to the component with the focus, so without focus the test could not tell a
    // consumed key from a lost one.
    if (!pumpUntil ([&] { return editor->hasKeyboardFocus (true); }, 2000))
        GTEST_SKIP() << "this display gives no window the keyboard focus";

    auto* peer = ui->getPeer();
    ASSERT_NE (peer, nullptr);
    // Starts from an empty text, so that what is left at the end was typed by the two keys below.
    editor->setText ({}, false);
    // The keys enter through the window and not through the editor. They take the path of real
    // typing, on which the label has its chance to consume them first.
    peer->handleKeyPress (juce::KeyPress ('x', {}, 'x'));
    peer->handleKeyPress (juce::KeyPress ('y', {}, 'y'));

    // Both keys were sent, but the script asked for x alone, so its callback has run once.
    ASSERT_TRUE (pumpUntil ([&] { return (int) eval ("keys.length") == 1; }, 20000));
    EXPECT_EQ ((int) eval ("keys[0]"), (int) 'x');
    EXPECT_EQ (editor->getText(), "y") << "the consumed key is not typed, the other one is";
}

TEST_F (Interface, AKeyTheScriptRegisteredIsConsumedAndReachesItsCallback)
{
    // Here the key belongs to the interface as a whole and not to one label, so it is sent to the
    // view itself.
    compile ("var keys = []; Content.setKeyPressCallback(\"x\", function(e) { keys.push(e.keyCode); });");

    // The return value tells JUCE whether the key was used. A key that is not registered has to
    // give false, so that it can go on to other components or the host.
    EXPECT_TRUE (ui->keyPressed (juce::KeyPress ('x')));
    EXPECT_FALSE (ui->keyPressed (juce::KeyPress ('y')));
    // The callback runs later than keyPressed, which has already answered whether the key is
    // taken.
    ASSERT_TRUE (pumpUntil ([&] { return (int) eval ("keys.length") == 1; }, 20000));
    EXPECT_EQ ((int) eval ("keys[0]"), (int) 'x');
}

} // namespace vezu::test

namespace vezu::test
{

TEST (BorderPanelLook, TheBuiltInLookFillsItsAreaAndAPopupKeepsAMarginForItsCloseButton)
{
    const auto red = juce::Colour (0xffff0000), blue = juce::Colour (0xff0000ff);

    struct Case
    {
        int w, h;
        float border, radius;
        bool popup;
        juce::Rectangle<float> fill;
        // The pixel to look at, in the panel's own coordinates.
        juce::Point<int> at;
        juce::Colour expected; // transparent: nothing drawn there
    };

    // A rounded corner leaves (0, 0) transparent while the middle is filled. A border of 4 is
    // centred on an edge 2 pixels in and so covers 0 to 4: column 0 is blue and column 4 the first
    // red one. For the popup 100 - 24 = 76 and 80 - 24 = 56 remain.
    const Case cases[] = {
        // No border: the whole panel, or the rounded rectangle of its full size.
        { 100, 50, 0.0f, 0.0f, false, { 0, 0, 100, 50 }, { 0, 0 }, red },
        { 100, 50, 0.0f, 6.0f, false, { 0, 0, 100, 50 }, { 0, 0 }, {} },
        { 100, 50, 0.0f, 6.0f, false, { 0, 0, 100, 50 }, { 50, 25 }, red },
        // The stroke, centred on the fill area's edge, reaches exactly to the panel's edges.
        { 100, 50, 4.0f, 0.0f, false, { 2, 2, 96, 46 }, { 0, 25 }, blue },
        { 100, 50, 4.0f, 0.0f, false, { 2, 2, 96, 46 }, { 4, 25 }, red },
        // A popup keeps 12 pixels free around its area.
        { 100, 80, 0.0f, 4.0f, true, { 12, 12, 76, 56 }, { 6, 40 }, {} },
        { 100, 80, 0.0f, 4.0f, true, { 12, 12, 76, 56 }, { 50, 40 }, red },
    };

    for (const auto& c : cases)
    {
        BorderPanel panel (nullptr);
        panel.setIsPopupPanel (c.popup);
        panel.setSize (c.w, c.h);
        // Two equal fill colours make a flat area. The third colour is the border's, which differs
        // so that stroke and fill can be told apart.
        panel.setColours (red, red, blue);
        panel.setBorder (c.border, c.radius);
        panel.getCloseButton().setVisible (false); // only the look is compared

        EXPECT_EQ (panel.getFillArea(), c.fill) << c.border << " " << c.radius << " " << c.popup;
        const auto px = panel.createComponentSnapshot (panel.getLocalBounds()).getPixelAt (c.at.x, c.at.y);
        // Compared as raw ARGB values, so that an undrawn pixel equals the transparent default
        // colour.
        EXPECT_EQ (px.getARGB(), c.expected.getARGB())
            << c.border << " " << c.radius << " " << c.popup << " at " << c.at.toString();
    }

    BorderPanel popup (nullptr);
    popup.setIsPopupPanel (true);
    popup.setSize (100, 80);
    EXPECT_TRUE (popup.getCloseButton().isVisible());
    // The button is 24 x 24 in the top right corner: 100 - 24 = 76. Its centre at (88, 12) is the
    // corner of the fill area, which the margin of 12 leaves free.
    EXPECT_EQ (popup.getCloseButton().getBounds(), juce::Rectangle<int> (76, 0, 24, 24));

    // An opaque panel whose routine draws nothing shows black, not its colours.
    DrawActions::Handler handler;
    BorderPanel painted (&handler);
    painted.setSize (20, 20);
    painted.setColours (red, red, red);
    painted.setOpaque (true);
    painted.setUsePaintRoutine (true);
    // Nothing was recorded before the flush, so the panel has a paint routine with an empty
    // result.
    handler.flush();
    EXPECT_EQ (painted.createComponentSnapshot (painted.getLocalBounds()).getPixelAt (10, 10), juce::Colours::black);
}

TEST (BorderPanelDrawing, ABlendLayerBlendsWithWhatLiesBehindAPanelThatIsNotOpaque)
{
    // A parent in one colour behind a 20 x 20 panel whose routine multiplies with mid grey.
    struct Backdrop : public juce::Component
    {
        // A colour with three different channels, so a mix-up of channels would show.
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xffc86432)); }
    };

    // In the first row 200 * 128 / 255 is about 100, or 0x64, 100 becomes 50, or 0x32, and 50
    // becomes 25, or 0x19. An opaque panel covers what is behind it, so there is nothing to
    // multiply with.
    const struct
    {
        bool opaque;
        juce::uint32 expected;
    } cases[] = {
        { false, 0xff643219 }, // (200, 100, 50) x 128 / 255
        { true, 0xff808080 },  // no snapshot: the grey meets a cleared image and stays grey
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.opaque ? "opaque" : "not opaque");
        Backdrop parent;
        parent.setSize (60, 60);

        // Declared before the panel, so it is destroyed after it and the panel's pointer stays
        // valid.
        DrawActions::Handler handler;
        BorderPanel panel (&handler);
        parent.addAndMakeVisible (panel);
        panel.setBounds (20, 30, 20, 20);
        panel.setOpaque (c.opaque);
        // Without this the panel would draw its built-in look and leave the recorded actions
        // unused.
        panel.setUsePaintRoutine (true);

        // The fill is recorded between the begin and the end of the layer, so it is drawn into the
        // layer and then multiplied with the background. The flush comes last: it hands the
        // finished recording over for drawing.
        ASSERT_TRUE (handler.beginBlendLayer ("Multiply", 1.0f));
        handler.addDrawAction (new ScriptedDrawActions::Action (
            "fillAll", {}, [] (juce::Graphics& g) { g.fillAll (juce::Colour (0xff808080)); }));
        handler.endLayer();
        handler.flush();

        const auto shot = parent.createComponentSnapshot (parent.getLocalBounds());
        // In the parent (30, 40) is (10, 10) in the panel, its middle.
        const auto pixel = shot.getPixelAt (30, 40);
        const juce::Colour expected (c.expected);
        // Two steps of tolerance per channel leave room for the rounding in the blend.
        EXPECT_NEAR (pixel.getRed(), expected.getRed(), 2) << pixel.toDisplayString (true);
        EXPECT_NEAR (pixel.getGreen(), expected.getGreen(), 2) << pixel.toDisplayString (true);
        EXPECT_NEAR (pixel.getBlue(), expected.getBlue(), 2) << pixel.toDisplayString (true);
        // The layer must not reach beyond the panel: the parent keeps its colour there.
        EXPECT_EQ (shot.getPixelAt (5, 5), juce::Colour (0xffc86432)) << "outside the panel";

        // The replay knows where the panel sits in its top-level component.
        EXPECT_EQ (handler.getGlobalBounds(), juce::Rectangle<int> (20, 30, 20, 20));
        EXPECT_EQ (handler.getTopLevelBounds(), juce::Rectangle<int> (0, 0, 60, 60));
        // OpenGL counts from the bottom. Relative to the panel the rectangle starts at (0, 0), and
        // with 20 of height in a window of 60 its flipped y is 60 - 0 - 20 = 40.
        EXPECT_EQ (handler.getFlippedBounds ({ 20, 30, 20, 20 }), juce::Rectangle<int> (0, 40, 20, 20));
    }
}

TEST (ImageLook, APictureFillsItsComponentAndTheOffsetPicksAFrameWhateverItsScale)
{
    // A strip of two 40 x 40 frames, red above blue, shown in a 20 x 20 component: each frame
    // shrinks to fill it. A scale of 0.5 (a picture drawn at twice its size) changes nothing.
    juce::Image strip (juce::Image::ARGB, 40, 80, true);
    // The cleared rectangles are x, y, width and height in the picture's pixels: the second frame
    // starts at y = 40.
    strip.clear ({ 0, 0, 40, 40 }, juce::Colours::red);
    strip.clear ({ 0, 40, 40, 40 }, juce::Colours::blue);

    // The second scale has to give the same result as the first, because the component's size
    // alone decides how large a frame is shown.
    for (const double scale : { 1.0, 0.5 })
    {
        ImageComponentWithMouseCallback picture;
        picture.setSize (20, 20);
        picture.setImage (strip);
        picture.setScale (scale);

        for (const auto& [offset, colour] : { std::pair (0, juce::Colours::red), std::pair (40, juce::Colours::blue) })
        {
            // The offset counts pixels of the picture, not of the component: 40 skips the whole
            // red frame although it is shown 20 high.
            picture.setOffset (offset);
            const auto shot = picture.createComponentSnapshot (picture.getLocalBounds());

            // Two points near opposite corners and the middle. If the frame did not fill the
            // component, or part of the other one showed, a corner would have the wrong colour.
            for (const auto at : { juce::Point (1, 1), juce::Point (18, 18), juce::Point (10, 10) })
                EXPECT_EQ (shot.getPixelAt (at.x, at.y), colour)
                    << "scale " << scale << " offset " << offset << " at " << at.toString();
        }
    }
}

TEST_F (Interface, AnAnimationShowsInPlaceOfThePanelsLookUntilItIsRemoved)
{
    // Both item colours are the same green and there is no border, so the middle is plain green as
    // long as the built-in look is drawn.
    compile ("const p = Content.addPanel(\"Anim\", 0, 0); p.set(\"width\", 40); p.set(\"height\", 40);\n"
             "p.set(\"itemColour\", 0xFF00FF00); p.set(\"itemColour2\", 0xFF00FF00); p.set(\"borderSize\", 0);");

    auto* bp = dynamic_cast<BorderPanel*> (ui->getWrapperFor ("Anim")->getComponent());
    ASSERT_NE (bp, nullptr);
    // Takes a new snapshot at each call, so it shows the panel as it is at that moment.
    const auto centre = [&] { return bp->createComponentSnapshot (bp->getLocalBounds()).getPixelAt (20, 20); };
    EXPECT_EQ (centre(), juce::Colour (0xff00ff00));

    // One red solid layer over the whole 10 x 10 canvas, for 30 frames.
    eval ("p.setAnimation('{\"v\":\"5.5.2\",\"fr\":30,\"ip\":0,\"op\":30,\"w\":10,\"h\":10,\"layers\":[{\"ty\":1,"
          "\"ind\":1,\"sw\":10,\"sh\":10,\"sc\":\"#ff0000\",\"ip\":0,\"op\":30,\"st\":0,\"ks\":{\"o\":{\"a\":0,\"k\":"
          "100},\"r\":{\"a\":0,\"k\":0},\"p\":{\"a\":0,\"k\":[5,5,0]},\"a\":{\"a\":0,\"k\":[5,5,0]},\"s\":{\"a\":0,"
          "\"k\":[100,100,100]}}}]}');");
    // No pumping in between: the animation has to reach the widget within the script call.
    ASSERT_NE (bp->getAnimation(), nullptr);
    EXPECT_EQ (centre(), juce::Colour (0xffff0000));

    eval ("p.setAnimation('');");
    // With the animation removed, the panel falls back to the look it had before.
    EXPECT_EQ (bp->getAnimation(), nullptr);
    EXPECT_EQ (centre(), juce::Colour (0xff00ff00));
}

TEST_F (Interface, AModalPopupShowsOverTheDarkOverlayAndEitherCloseWayEndsIt)
{
    // The second popup is not modal. It is there to show that opening a modal one closes it.
    compile ("const p = Content.addPanel(\"Dialog\", 100, 100); p.set(\"width\", 200); p.set(\"height\", 100);\n"
             "p.set(\"isPopupPanel\", true); p.setIsModalPopup(true);\n"
             "const q = Content.addPanel(\"Other\", 0, 0); q.set(\"isPopupPanel\", true);");

    auto* w = ui->getWrapperFor ("Dialog");
    auto* dialog = dynamic_cast<BorderPanel*> (w->getComponent());
    auto* overlay = ui->getModalOverlay();
    ASSERT_NE (dialog, nullptr);
    // A popup panel starts closed, so both the panel and the overlay are hidden until the script
    // shows it.
    EXPECT_FALSE (dialog->isVisible());
    EXPECT_FALSE (overlay->isVisible());

    // Each way starts with the popup opened anew, which also shows that the one before left
    // nothing behind.
    for (const auto& c : closeWays (*dialog, "p"))
    {
        // Opened before the dialog, so there is another popup for the overlay to close.
        eval ("q.showAsPopup(false)");
        eval ("p.showAsPopup(false)");
        ASSERT_TRUE (pumpUntil ([&] { return overlay->isVisible() && dialog->isVisible(); })) << c.how;
        EXPECT_TRUE (showsOnTop (dialog)) << c.how;
        EXPECT_EQ (ui->getCurrentModalPopup(), w);
        EXPECT_FALSE ((bool) eval ("q.isVisibleAsPopup()")) << "the overlay closes the other popups";

        c.close();
        ASSERT_TRUE (pumpUntil ([&] { return !overlay->isVisible() && !dialog->isVisible(); })) << c.how;
        // The script's own state must follow too, also when the popup was closed by the mouse;
        // otherwise the next showAsPopup would start from a wrong state.
        EXPECT_FALSE ((bool) eval ("p.isVisibleAsPopup()")) << c.how;
        EXPECT_EQ (ui->getCurrentModalPopup(), nullptr);
    }

    // Open in the script when the interface is made anew: it shows again.
    eval ("p.showAsPopup(false)");
    ASSERT_TRUE (pumpUntil ([&] { return overlay->isVisible(); }));
    // The old wrappers and widgets are gone after this, and with them the pointers w and dialog.
    // The widget is therefore looked up again, while the overlay is still used through its old
    // pointer.
    ui->rebuildWrappers (module.getContent());
    auto* again = ui->getWrapperFor ("Dialog")->getComponent();
    EXPECT_TRUE (overlay->isVisible());
    EXPECT_TRUE (again->isVisible());
    // The rebuild must not count as closing: the popup is open for the script as well.
    EXPECT_TRUE ((bool) eval ("p.isVisibleAsPopup()"));
}

} // namespace vezu::test

namespace vezu::test
{

TEST_F (Interface, AChildPanelsModalPopupLeavesItsParentForTheOverlayAndReturnsWhenClosed)
{
    compile ("const p = Content.addPanel(\"Host\", 50, 40); p.set(\"width\", 300); p.set(\"height\", 200);\n"
             "const d = p.addChildPanel(); d.set(\"x\", 10); d.set(\"y\", 20); d.set(\"width\", 120); "
             "d.set(\"height\", 80);\n"
             "d.set(\"isPopupPanel\", true); d.setIsModalPopup(true);\n"
             "const sibling = p.addChildPanel();");

    // The dialog is a child panel, so its wrapper is found through the host's wrapper and not by
    // name in the interface.
    auto* host = dynamic_cast<PanelWrapper*> (ui->getWrapperFor ("Host"));
    ASSERT_NE (host, nullptr);
    ASSERT_EQ (host->getNumChildWrappers(), 2);
    auto* childWrapper = host->getChildWrapper (0);
    auto* dialog = dynamic_cast<BorderPanel*> (childWrapper->getComponent());
    auto* hostPanel = host->getComponent();
    auto* overlay = ui->getModalOverlay();
    ASSERT_NE (dialog, nullptr);
    EXPECT_FALSE (dialog->isVisible()) << "a closed popup child stays hidden";
    // The index among the host's children decides what is drawn over what. It is kept so that the
    // place can be compared after each closing.
    const auto placeInHost = hostPanel->getIndexOfChildComponent (dialog);

    for (const auto& c : closeWays (*dialog, "d"))
    {
        eval ("d.showAsPopup(true)");
        ASSERT_TRUE (pumpUntil ([&] { return overlay->isVisible() && dialog->isVisible(); })) << c.how;
        EXPECT_EQ (ui->getCurrentModalPopup(), childWrapper) << c.how;
        EXPECT_EQ (dialog->getParentComponent(), ui.get()) << c.how;
        EXPECT_TRUE (showsOnTop (dialog)) << c.how;
        // Inside its host the dialog is at (10, 20) and the host at (50, 40). Under the interface
        // that is (60, 60), so it does not jump when it changes its parent.
        EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (60, 60, 120, 80)) << "its place on screen stays";

        c.close();
        ASSERT_TRUE (pumpUntil ([&] { return !overlay->isVisible() && !dialog->isVisible(); })) << c.how;
        EXPECT_FALSE ((bool) eval ("d.isVisibleAsPopup()")) << c.how;
        EXPECT_EQ (ui->getCurrentModalPopup(), nullptr);
        EXPECT_EQ (dialog->getParentComponent(), hostPanel) << c.how;
        // Added back at the end it would lie over its sibling, so it has to return to the same
        // index.
        EXPECT_EQ (hostPanel->getIndexOfChildComponent (dialog), placeInHost) << c.how;
        // Back under the host, the position is relative to the host again.
        EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (10, 20, 120, 80)) << c.how;
    }

    // A move while it shows keeps it over its parent's new place.
    eval ("d.showAsPopup(true)");
    ASSERT_TRUE (pumpUntil ([&] { return overlay->isVisible(); }));
    eval ("d.set(\"x\", 30)");
    // The script's x of 30 is relative to the host, so on the interface the dialog moves to 50 +
    // 30 = 80.
    ASSERT_TRUE (pumpUntil ([&] { return dialog->getX() == 80; }));

    // Open in the script when the interface is made anew: it shows again, over its parent.
    ui->rebuildWrappers (module.getContent());
    // The host's wrapper is a new one after the rebuild, so the way to the child starts at the
    // interface again.
    auto* again = dynamic_cast<PanelWrapper*> (ui->getWrapperFor ("Host"))->getChildWrapper (0)->getComponent();
    EXPECT_TRUE (overlay->isVisible());
    EXPECT_TRUE (again->isVisible());
    EXPECT_EQ (again->getParentComponent(), ui.get());
    // The new widget takes the moved position, x = 50 + 30 and y = 40 + 20.
    EXPECT_EQ (again->getBounds(), juce::Rectangle<int> (80, 60, 120, 80));

    // A child removed while it shows takes the overlay with it.
    eval ("d.removeFromParent()");
    // If the overlay stayed after its popup was gone, it would block the interface with nothing
    // left to close it.
    ASSERT_TRUE (pumpUntil ([&] { return !overlay->isVisible(); }));
    EXPECT_EQ (ui->getCurrentModalPopup(), nullptr);
}

} // namespace vezu::test

namespace vezu::test
{

TEST (BorderPanelLook, AStyleSheetWithARuleForThePanelDrawsItInPlaceOfTheBuiltInLook)
{
    const auto red = juce::Colour (0xffff0000), green = juce::Colour (0xff00ff00);

    struct Sheet : public simple_css::StyleSheetLookAndFeel
    {
        // The result tells the panel whether the sheet has drawn it. With false the panel goes on
        // to its built-in look. Component and area are noted before that decision, so they are
        // there in both cases.
        bool drawStyledComponent (juce::Graphics& g, juce::Component& c, juce::Rectangle<float> area) override
        {
            drawn = &c;
            drawnArea = area;

            if (!hasRule)
                return false;

            g.setColour (juce::Colour (0xff00ff00));
            g.fillRect (area);
            return true;
        }

        bool hasRule = true;
        juce::Component* drawn = nullptr;
        juce::Rectangle<float> drawnArea;
    };

    /** A script look-and-feel with functions for other widgets and a sheet behind them. */
    struct Carrier : public juce::LookAndFeel_V4, public ScriptingObjects::ScriptedLookAndFeel::LafBase
    {
        explicit Carrier (juce::LookAndFeel* s) : sheet (s) {}
        ScriptingObjects::ScriptedLookAndFeel* get() override { return nullptr; }
        // The panel is expected to ask here for a sheet when the look itself is none; null means
        // that there is no sheet.
        juce::LookAndFeel* getFallbackLaf() override { return sheet; }
        juce::LookAndFeel* sheet;
    };

    // The looks are declared outside the loop, so they outlive the components that use them.
    Sheet withRule, withoutRule;
    withoutRule.hasRule = false;
    Carrier carrying (&withRule), carryingNothing (nullptr);
    juce::LookAndFeel_V4 plain;

    struct Case
    {
        const char* what;
        juce::LookAndFeel* parentLook;
        bool paintRoutine;
        juce::Colour expected;
    };

    // The sheet draws green and the panel's own colours are red, so the colour tells which of them
    // was used. Black is the opaque panel's background when a paint routine has recorded nothing.
    const Case cases[] = {
        { "a sheet with a rule", &withRule, false, green },
        { "a sheet without one", &withoutRule, false, red },
        { "a sheet behind a script look", &carrying, false, green },
        { "a script look without a sheet", &carryingNothing, false, red },
        { "no sheet at all", &plain, false, red },
        { "a paint routine goes first", &withRule, true, juce::Colours::black },
    };

    for (const auto& c : cases)
    {
        DrawActions::Handler handler;
        juce::Component parent;
        // The look is set on the parent, so the panel has to find it through the hierarchy.
        parent.setLookAndFeel (c.parentLook);
        parent.setSize (60, 40);
        BorderPanel panel (&handler);
        panel.setColours (red, red, red);
        panel.setBorder (0.0f, 0.0f);
        panel.setOpaque (true);
        panel.setUsePaintRoutine (c.paintRoutine);
        // Flushed before the panel is shown, with nothing recorded. It matters for the last row,
        // whose paint routine has to count as present but empty.
        handler.flush();
        parent.addAndMakeVisible (panel);
        panel.setBounds (0, 0, 60, 40);

        const auto px = panel.createComponentSnapshot (panel.getLocalBounds()).getPixelAt (30, 20);
        EXPECT_EQ (px.getARGB(), c.expected.getARGB()) << c.what;
        parent.setLookAndFeel (nullptr);
    }

    // The area comes from the last row drawn through this sheet. The row with the paint routine
    // does not reach it.
    EXPECT_EQ (withRule.drawnArea, juce::Rectangle<float> (0, 0, 60, 40)) << "the whole panel";
}

// The smallest window that can have an OpenGL context: a component with a background and the
// interface that holds the context.
struct OpenGlWindow : public juce::Component, public TopLevelWindowWithOptionalOpenGL
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
};

// The window is not on screen, so its context never comes up: the panel is still one of its
// renderers and paints its look as a component. (The hosted editor's test shows it on screen.)
TEST (BorderPanelLook, InAWindowThatRendersThroughOpenGLThePanelIsOneOfTheContextsRenderers)
{
    // Asked before a window is made, so a machine without OpenGL skips the test and does not fail
    // it.
    if (!GlContextHolder::isOpenGlAvailable())
        GTEST_SKIP() << "the display offers no OpenGL";

    OpenGlWindow window;
    window.setSize (200, 120);
    window.setEnableOpenGL (&window);
    auto& holder = *window.getGlContextHolder();

    // Held by a unique_ptr so that the panel can be deleted while the window and its context
    // holder still exist.
    auto panel = std::make_unique<BorderPanel> (nullptr);
    panel->setColours (juce::Colours::red, juce::Colours::red, juce::Colours::red);
    panel->setBorder (0.0f, 0.0f);
    EXPECT_FALSE (panel->isRegisteredForOpenGl()) << "outside a window";

    window.addAndMakeVisible (*panel);
    panel->setBounds (20, 20, 80, 60);
    // Being added to the window is enough: the panel finds the holder through its parents and
    // registers itself.
    EXPECT_TRUE (panel->isRegisteredForOpenGl());
    EXPECT_EQ (holder.getNumClients(), 1);
    // The holder knows the panel as visible, although the window itself is not on screen.
    EXPECT_TRUE (holder.isClientVisible (panel.get()));

    EXPECT_EQ (panel->createComponentSnapshot (panel->getLocalBounds()).getPixelAt (40, 30), juce::Colours::red);

    // Out of the window it is no renderer; back in, it is again.
    window.removeChildComponent (panel.get());
    EXPECT_FALSE (panel->isRegisteredForOpenGl());
    // The count is back at 0, so the holder keeps no pointer to a panel that could be deleted
    // elsewhere.
    EXPECT_EQ (holder.getNumClients(), 0);
    window.addAndMakeVisible (*panel);
    EXPECT_EQ (holder.getNumClients(), 1);

    holder.renderAll (false, false);
    // Deleted while still registered and still a child of the window. The count of 0 shows that
    // the destructor takes the panel off the list, so the holder has no dangling client.
    panel = nullptr;
    EXPECT_EQ (holder.getNumClients(), 0);
    // The context is detached while the window is still whole, before its destructor runs.
    window.detachOpenGl();
}

} // namespace vezu::test
