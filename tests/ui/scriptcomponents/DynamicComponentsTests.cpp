// A script dynamic container on screen: its data shown as one root with a button, a combo box,
// a label and a slider; node properties reaching the widgets; user input through mouse and key
// events writing the values tree and running the value callback; values written elsewhere
// reaching the widgets; a slider driving a module's parameter; new data replacing the root; a
// markdown text box whose height follows its text; and the container drawn against kept
// reference images.

#include "support/TestPaths.h"
#include "support/ModuleHostFixtures.h"
#include "support/ModuleHostFixtures.h"
#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "support/ReferenceImages.h"

#include "modules/effects/EffectModuleTypes.h"
#include "modules/effects/GainEffect.h"
#include "processors/effects/EffectProcessorChain.h"
#include "runtime/converters/ValueToTextConverter.h"
#include "scripting/content/ScriptDynamicContainer.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "ui/css/FlexboxComponent.h"
#include "ui/scriptcomponents/DynamicComponentWrapper.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"
#include "ui/widgets/DiVivada.h"
#include "support/ScriptedInterface.h"

#include <gtest/gtest.h>

#include <functional>

#include <cmath>

namespace vezu::test
{
namespace
{
using ScriptCreatedComponentWrappers::DynamicComponentWrapper;
using Container = ScriptingApi::Content::ScriptDynamicContainer;

// Both image tests pass this folder together with a reference name, so the kept images are looked
// up under the test data directory set by the build.
const juce::File dynamicComponentsReferenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("scriptcomponents");

// One of each value widget, and a radio group of two buttons inside a panel-less second row.
const char* fourWidgets = R"([
  { "id": "b", "type": "ScriptButton", "x": 10, "y": 10, "width": 100, "height": 28, "text": "Press" },
  { "id": "c", "type": "ScriptComboBox", "x": 120, "y": 10, "width": 120, "height": 28,
    "items": "One\nTwo\nThree" },
  { "id": "l", "type": "ScriptLabel", "x": 250, "y": 10, "width": 140, "height": 28, "text": "Hello" },
  { "id": "s", "type": "ScriptSlider", "x": 10, "y": 50, "width": 180, "height": 30, "style": "Horizontal",
    "min": -100, "max": 0, "defaultValue": -12.0 }
])";

// Each test calls compile() first, which runs a script in the module, builds the interface over it
// and waits for the root. After that child() reaches the wrappers on screen, node() the properties
// that describe them and values() the current values, while callbacks records what user input
// reports. The member order matters: the host comes first and so outlives the module, and the
// module outlives the interface that shows it.
struct DynamicComponents : ::testing::Test
{
    RootChainHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Interface" };
    std::unique_ptr<ScriptContentComponent> ui;
    // A plain pointer to the module handed to the effect chain in the constructor; the fixture
    // does not delete it.
    GainEffect* input = nullptr;
    // Every value callback in order of arrival, as id and value. Tests that look at a second
    // action clear it first, and an empty list proves that a change was shown without being
    // reported.
    juce::Array<std::pair<juce::Identifier, juce::var>> callbacks;

    DynamicComponents()
    {
        registerEffectModuleTypes();
        // The slider test finds this module through its name: "processorId": "Input" in the JSON
        // must match the name given here.
        input = new GainEffect (mc.host(), "Input");
        mc.root().getEffectChain()->getHandler()->add (input, nullptr);
        module.setOwnerSynth (&mc.root());
    }

    // callbacks is declared last and so would be destroyed first. Dropping the interface here
    // removes the widgets while the list that the value callback appends to still exists.
    void TearDown() override { ui = nullptr; }

    // Runs a script that hands json to a container named dc, then shows it. numChildren must be
    // the exact number of top-level nodes in json, because the wait ends only on equality; the
    // default fits fourWidgets, and tests that need fewer widgets fill up with spare buttons or
    // pass the number. moreScript runs after setData and can use the script variables dc and top.
    void compile (const juce::String& json, int numChildren = 4, const juce::String& moreScript = {})
    {
        // The JSON goes into the script unquoted, as an array literal. An escape such as the \n in
        // "One\nTwo\nThree" is still two characters in the raw C++ string and becomes a line break
        // only when the script is parsed.
        const juce::String onInit = "const var dc = Content.addDynamicContainer(\"dc\", 0, 0);\n"
                                    "dc.set(\"width\", 400); dc.set(\"height\", 100);\n"
                                    "const var top = dc.setData(" +
                                    json + ");\n" + moreScript;
        // The script has to run first, because it creates the dc component that the interface is
        // then built to show.
        compileScript (module, onInit);
        ui = std::make_unique<ScriptContentComponent> (&module);
        ui->setSize (400, 100);

        // The root is not expected to exist yet at this point, so the message loop is pumped until
        // it is there with all its children.
        ASSERT_TRUE (pumpUntil ([this, numChildren]
                                { return root() != nullptr && root()->getNumDynamicChildren() == numChildren; }));
        // Set only after the root is complete, so callbacks starts with what the test itself
        // causes. It belongs to the data object the container holds now, and each compile() sets
        // it again.
        data().valueCallback = [this] (const juce::Identifier& id, const juce::var& v) { callbacks.add ({ id, v }); };
    }

    // The cast result is dereferenced unchecked, so this, data(), node() and values() may be used
    // only after compile() has created dc.
    Container& container() { return *dynamic_cast<Container*> (module.getContent()->getComponent ("dc")); }

    dyncomp::Data& data() { return *container().getData(); }
    // Looks only among the top-level nodes: a component nested in childComponents is not found,
    // and an unknown id gives an invalid tree.
    juce::ValueTree node (const char* id) { return data().getTree (false).getChildWithProperty ("id", id); }
    // Holds one property per component id. Writing to it directly stands for a value that comes
    // from somewhere other than the widget.
    juce::ValueTree values() { return data().getTree (true); }

    // Returns null while there is no interface, no wrapper for dc or a wrapper of another kind, so
    // a wait condition can call it before anything is built.
    DynamicComponentWrapper::WrapperComponent* wrapperComponent()
    {
        auto* w = ui != nullptr ? ui->getWrapperFor ("dc") : nullptr;
        return w != nullptr ? dynamic_cast<DynamicComponentWrapper::WrapperComponent*> (w->getComponent()) : nullptr;
    }

    // Asks the wrapper anew on each call, because new data replaces the root and a kept pointer
    // would then dangle.
    dyncomp::Root* root()
    {
        auto* wc = wrapperComponent();
        return wc != nullptr ? wc->getRoot() : nullptr;
    }

    // Children are in the order of the JSON nodes. A widget of another type gives null, which lets
    // a test check the type, but the root itself must exist.
    template <class T> T* child (int index) { return dynamic_cast<T*> (root()->getDynamicChild (index)); }

    // Presses and releases at the centre without moving. The handlers are called directly rather
    // than through the message queue, so a test can check the written values straight after it.
    static void click (juce::Component& c, bool rightButton = false)
    {
        const auto p = c.getLocalBounds().getCentre().toFloat();
        c.mouseDown (mouseEventAt (c, p, p, false, rightButton));
        c.mouseUp (mouseEventAt (c, p, p, false, rightButton));
    }
};

TEST_F (DynamicComponents, TheDataShowsAsOneRootWithEachWidgetAtItsPlace)
{
    compile (fourWidgets);

    auto* b = child<dyncomp::Button> (0);
    auto* c = child<dyncomp::ComboBox> (1);
    auto* l = child<dyncomp::Label> (2);
    auto* s = child<dyncomp::Slider> (3);
    ASSERT_TRUE (b != nullptr && c != nullptr && l != nullptr && s != nullptr);

    EXPECT_EQ (root()->getBounds(), juce::Rectangle<int> (0, 0, 400, 100));
    // Bounds reach the wrappers through the message loop, so the test waits for the last child
    // before it checks the positions of the others.
    ASSERT_TRUE (pumpUntil ([&] { return s->getBounds() == juce::Rectangle<int> (10, 50, 180, 30); }));
    EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (10, 10, 100, 28));
    // The node's x and y place the wrapper. The widget inside fills it, so its own bounds start at
    // 0, 0.
    EXPECT_EQ (b->getWrappedWidget().getBounds(), juce::Rectangle<int> (0, 0, 100, 28));
    EXPECT_EQ (b->getWrappedWidget().getButtonText(), "Press");
    EXPECT_EQ (c->getWrappedWidget().getNumItems(), 3);
    EXPECT_EQ (l->getWrappedWidget().getText(), "Hello");
    EXPECT_EQ (b->getWrappedWidget().getProperties()["id"].toString(), "#b");
    EXPECT_TRUE ((bool) b->getProperties()["invisibleParent"]);

    // No module named: an unconnected slider showing the default value.
    auto* widget = s->getSliderWidget();
    ASSERT_NE (dynamic_cast<dyncomp::Slider::UnconnectedSlider*> (widget), nullptr);
    EXPECT_DOUBLE_EQ (widget->getValue(), -12.0);
    EXPECT_EQ (widget->getSliderStyle(), juce::Slider::LinearBar);
    EXPECT_DOUBLE_EQ (widget->getMinimum(), -100.0);
}

TEST_F (DynamicComponents, NodePropertiesReachTheWidgets)
{
    compile (fourWidgets);
    auto& b = child<dyncomp::Button> (0)->getWrappedWidget();
    auto& c = child<dyncomp::ComboBox> (1)->getWrappedWidget();
    auto& l = child<dyncomp::Label> (2)->getWrappedWidget();
    // Only the wrapper is kept here. The slider widget inside it can be replaced, so the cases
    // below ask for it each time, while the other three widgets are held by reference.
    auto* s = child<dyncomp::Slider> (3);

    struct Case
    {
        const char* id;
        const char* property;
        juce::var value;
        std::function<bool()> shows;
    };

    // The cases run in order on the same widgets, and some build on the one before: "Sideways" is
    // an unknown style and must leave the "Vertical" set just above it, and "editable" goes on and
    // then off. Colours are accepted as a number or as a hex string. "A\n\nB" gives two items,
    // because the empty line is skipped and takes no id, so B has id 2.
    const Case cases[] = {
        { "b", "text", "Go", [&] { return b.getButtonText() == "Go"; } },
        { "b", "radioGroupId", 3, [&] { return b.getRadioGroupId() == 3; } },
        { "b", "enabled", false, [&] { return !child<dyncomp::Button> (0)->isEnabled(); } },
        { "b", "visible", false, [&] { return !child<dyncomp::Button> (0)->isVisible(); } },
        { "b", "x", 30, [&] { return child<dyncomp::Button> (0)->getX() == 30; } },
        { "b", "bgColour", (juce::int64) 0xFF112233,
          [&] { return b.findColour (dyncomp::Base::bgColourId) == juce::Colour (0xFF112233); } },
        { "b", "textColour", "0xFF445566",
          [&] { return b.findColour (dyncomp::Base::textColourId) == juce::Colour (0xFF445566); } },
        { "c", "items", "A\n\nB",
          [&] { return c.getNumItems() == 2 && c.getItemText (1) == "B" && c.getItemId (1) == 2; } },
        { "l", "text", "World", [&] { return l.getText() == "World"; } },
        { "l", "multiline", true, [&] { return l.isMultiline(); } },
        { "l", "editable", true, [&] { return l.isEditableOnSingleClick() && !l.isEditableOnDoubleClick(); } },
        { "l", "editable", false, [&] { return !l.isEditableOnSingleClick(); } },
        { "s", "style", "Vertical",
          [&] { return s->getSliderWidget()->getSliderStyle() == juce::Slider::LinearBarVertical; } },
        { "s", "style", "Sideways",
          [&] { return s->getSliderWidget()->getSliderStyle() == juce::Slider::LinearBarVertical; } },
        { "s", "style", "Knob",
          [&] { return s->getSliderWidget()->getSliderStyle() == juce::Slider::RotaryHorizontalVerticalDrag; } },
        { "s", "suffix", " dB", [&] { return s->getSliderWidget()->getTextValueSuffix() == " dB"; } },
        { "s", "max", 20, [&] { return s->getSliderWidget()->getMaximum() == 20.0; } },
        { "s", "mode", "Frequency",
          [&]
          {
              // The expected text comes from the converter itself rather than being spelled out.
              // Only the start is compared, because the slider appends its suffix, and an earlier
              // case has set that to " dB".
              const auto expected = ValueToTextConverter::createForMode ("Frequency").getTextForValue (1000.0);
              return s->getSliderWidget()->getTextFromValue (1000.0).startsWith (expected);
          } },
    };

    for (const auto& cs : cases)
    {
        node (cs.id).setProperty (cs.property, cs.value, nullptr);
        // Each change must be visible before the next is made, otherwise two writes to the same
        // property could merge and the first would go unchecked.
        EXPECT_TRUE (pumpUntil (cs.shows)) << cs.id << "." << cs.property << " = " << cs.value.toString();
    }

    // Classes are only ever added; a token without the dot is no class, blanks add nothing.
    auto classesOf = [&] { return juce::JSON::toString (b.getProperties()["class"], true); };
    node ("b").setProperty ("class", ".a .b", nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return classesOf() == "[\"a\", \"b\"]"; })) << classesOf();
    // New classes go in front of the ones already there: with a and b present, ".c plain" adds
    // only c and gives c, a, b.
    node ("b").setProperty ("class", ".c plain", nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return classesOf() == "[\"c\", \"a\", \"b\"]"; })) << classesOf();
    node ("b").setProperty ("class", "  ", nullptr);
    // A condition that is never true turns pumpUntil into a plain wait. It gives an unwanted
    // change time to arrive before the check that nothing changed; the other tests use it in the
    // same way.
    pumpUntil ([] { return false; }, 100);
    EXPECT_EQ (classesOf(), "[\"c\", \"a\", \"b\"]");
}

TEST_F (DynamicComponents, ItemsWithAnEmptyLineKeepTheSelectedId)
{
    compile (fourWidgets);
    auto& c = child<dyncomp::ComboBox> (1)->getWrappedWidget();
    // Selected without a notification, so that the setup does not itself write a value or fill
    // callbacks.
    c.setSelectedId (2, juce::dontSendNotification);

    node ("c").setProperty ("items", "First\n\nThird", nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return c.getNumItems() == 2; }));
    EXPECT_EQ (c.getItemText (0), "First");
    EXPECT_EQ (c.getItemId (0), 1);
    EXPECT_EQ (c.getItemText (1), "Third");
    EXPECT_EQ (c.getItemId (1), 2);
    // The selection is kept by id and not by text: id 2 was "Two" and now means "Third", since the
    // empty line between the two items was dropped.
    EXPECT_EQ (c.getSelectedId(), 2);
    EXPECT_TRUE (callbacks.isEmpty());
}

TEST_F (DynamicComponents, ValuesTravelFromTheDataIntoTheWidgets)
{
    compile (fourWidgets);
    auto& b = child<dyncomp::Button> (0)->getWrappedWidget();
    auto& c = child<dyncomp::ComboBox> (1)->getWrappedWidget();
    auto& l = child<dyncomp::Label> (2)->getWrappedWidget();
    auto* s = child<dyncomp::Slider> (3);

    // All four are written before any wait, so the widgets must take their values independently of
    // each other. No undo manager is passed, as none of this is a user action.
    values().setProperty ("b", true, nullptr);
    values().setProperty ("c", 3, nullptr);
    values().setProperty ("l", "from data", nullptr);
    values().setProperty ("s", -40.0, nullptr);

    EXPECT_TRUE (pumpUntil ([&] { return b.getToggleState(); }));
    EXPECT_TRUE (pumpUntil ([&] { return c.getSelectedId() == 3; }));
    EXPECT_TRUE (pumpUntil ([&] { return l.getText() == "from data"; }));
    EXPECT_TRUE (pumpUntil ([&] { return s->getSliderWidget()->getValue() == -40.0; }));

    // Shown, never reported back.
    EXPECT_TRUE (callbacks.isEmpty());

    // A reset request shows the default value without writing the values tree.
    data().refreshBroadcaster.sendMessage (juce::sendNotificationAsync, node ("s"),
                                           dyncomp::Data::RefreshType::resetValueToDefault, false);
    // The widget and the tree now differ on purpose: the slider shows its node's default of -12
    // while the tree still holds -40.
    EXPECT_TRUE (pumpUntil ([&] { return s->getSliderWidget()->getValue() == -12.0; }));
    EXPECT_EQ ((double) values()["s"], -40.0);

    // Without a default the reset shows void: an unticked button, a slider at 0.
    node ("s").removeProperty ("defaultValue", nullptr);

    // The button node never had a default value, so only the slider's had to be removed. The
    // slider's 0 lies inside its range of -100 to 0 and is therefore shown unclamped.
    const std::pair<const char*, std::function<bool()>> resets[] = {
        { "b", [&] { return !b.getToggleState(); } },
        { "s", [&] { return s->getSliderWidget()->getValue() == 0.0; } },
    };

    for (const auto& [id, shown] : resets)
    {
        data().refreshBroadcaster.sendMessage (juce::sendNotificationAsync, node (id),
                                               dyncomp::Data::RefreshType::resetValueToDefault, false);
        EXPECT_TRUE (pumpUntil (shown)) << id;
    }

    // Neither reset may have touched the tree: it still holds the true and the -40 written at the
    // start of the test.
    EXPECT_TRUE ((bool) values()["b"]);
    EXPECT_EQ ((double) values()["s"], -40.0);
}

TEST_F (DynamicComponents, ClicksWriteTheButtonsValueAndClearTheRestOfItsRadioGroup)
{
    compile (R"([{ "id": "r1", "type": "ScriptButton", "radioGroupId": 1 },
                 { "id": "r2", "type": "ScriptButton", "radioGroupId": 1, "useUndoManager": true },
                 { "id": "r3", "type": "ScriptButton", "radioGroupId": 1 },
                 { "id": "solo", "type": "ScriptButton" }])");

    // The click can clear the other buttons only once they know their group, so the last member is
    // waited for before anything is clicked.
    ASSERT_TRUE (pumpUntil ([&] { return child<dyncomp::Button> (2)->getWrappedWidget().getRadioGroupId() == 1; }));

    click (child<dyncomp::Button> (0)->getWrappedWidget());
    // One click reports the whole group: true for r1 and false for r2 and r3, even though those
    // two were never on. A bool turned into text reads 1 or 0, hence "r1=1" and "r2=0". r2 is the
    // one member that uses the undo manager, and it must be cleared like the others.
    ASSERT_EQ (callbacks.size(), 3);
    EXPECT_EQ (callbacks[0].first.toString() + "=" + callbacks[0].second.toString(), "r1=1");
    EXPECT_EQ (callbacks[1].first.toString() + "=" + callbacks[1].second.toString(), "r2=0");
    EXPECT_EQ (callbacks[2].first.toString() + "=" + callbacks[2].second.toString(), "r3=0");
    EXPECT_TRUE ((bool) values()["r1"]);

    // A button of no group writes only itself; a right click writes nothing.
    callbacks.clear();
    click (child<dyncomp::Button> (3)->getWrappedWidget());
    ASSERT_EQ (callbacks.size(), 1);
    EXPECT_EQ (callbacks[0].first.toString(), "solo");
    // The count stays at the one callback of the left click before it.
    click (child<dyncomp::Button> (3)->getWrappedWidget(), true);
    EXPECT_EQ (callbacks.size(), 1);
}

TEST_F (DynamicComponents, AMomentaryButtonWritesTrueOnPressAndFalseOnRelease)
{
    compile (R"([{ "id": "m", "type": "ScriptButton", "isMomentary": true }, { "id": "a", "type": "ScriptButton" },
                 { "id": "b", "type": "ScriptButton" }, { "id": "c", "type": "ScriptButton" }])");

    auto& w = child<dyncomp::Button> (0)->getWrappedWidget();
    const auto p = w.getLocalBounds().getCentre().toFloat();
    // Press and release are sent separately instead of through click(), so that the value can be
    // read while the button is held down.
    w.mouseDown (mouseEventAt (w, p, p, false));
    EXPECT_TRUE ((bool) values()["m"]);
    w.mouseUp (mouseEventAt (w, p, p, false));
    EXPECT_FALSE ((bool) values()["m"]);
    // The first and last callbacks are what counts. More than two are accepted, as long as it
    // begins with true and ends with false.
    ASSERT_GE (callbacks.size(), 2);
    EXPECT_TRUE ((bool) callbacks.getFirst().second);
    EXPECT_FALSE ((bool) callbacks.getLast().second);
}

// A label whose text arrives after each pause in typing (and one that waits for the end).
juce::String labelJson (bool updateEachKey)
{
    // The flag is spliced in as the bare word true or false, so the script sees a bool and not a
    // string. The three buttons are there only to reach the four children that compile() waits for
    // by default.
    return juce::String (R"([{ "id": "l", "type": "ScriptLabel", "editable": true, "useUndoManager": true,
                                "updateEachKey": )") +
           (updateEachKey ? "true" : "false") +
           R"( }, { "id": "a", "type": "ScriptButton" }, { "id": "b", "type": "ScriptButton" },
                   { "id": "c", "type": "ScriptButton" }])";
}

TEST_F (DynamicComponents, EditedTextIsWrittenOnceWhenEditingEnds)
{
    for (bool updateEachKey : { false, true })
    {
        SCOPED_TRACE (updateEachKey);
        // The interface of the previous round shows the content of the module that is about to be
        // compiled again, so it has to go first.
        ui = nullptr;
        callbacks.clear();
        compile (labelJson (updateEachKey));
        // Emptied so that canUndo() at the end can only come from the text written in this round.
        mc.host()->getControlUndoManager()->clearUndoHistory();

        // The end of editing reaches the label as its change message.
        auto& l = child<dyncomp::Label> (0)->getWrappedWidget();
        ASSERT_TRUE (pumpUntil ([&] { return l.isEditableOnSingleClick(); }));
        l.setText ("typed", juce::sendNotificationSync);

        // Once, and nothing more after a pause: one value callback, one undo step.
        pumpUntil ([] { return false; }, 800);
        // Both modes must give the same result: with updateEachKey on, the end of editing and the
        // pause must not each write the text.
        ASSERT_EQ (callbacks.size(), 1);
        EXPECT_EQ (callbacks[0].second.toString(), "typed");
        EXPECT_EQ (values()["l"].toString(), "typed");
        EXPECT_TRUE (mc.host()->getControlUndoManager()->canUndo());
    }
}

TEST_F (DynamicComponents, TypingReportsTheTextAfterAPauseAndKeepsItAgainstIncomingValues)
{
    compile (labelJson (true));

    // The editor stays open only while it has the keyboard focus, so the label is on screen.
    ui->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    ui->setVisible (true);

    auto& l = child<dyncomp::Label> (0)->getWrappedWidget();
    ASSERT_TRUE (pumpUntil ([&] { return l.isEditableOnSingleClick() && l.isShowing(); }));
    click (l);
    // The label deletes its editor when editing ends, which also happens if the focus is lost. The
    // safe pointer then turns null instead of dangling, and the test uses that to tell the two
    // cases apart.
    juce::Component::SafePointer<juce::TextEditor> editor (l.getCurrentTextEditor());
    ASSERT_NE (editor.getComponent(), nullptr);

    // Without the focus the editor would close by itself and nothing below could be tested, so the
    // test is skipped rather than failed.
    if (!pumpUntil ([&] { return editor != nullptr && editor->hasKeyboardFocus (true); }, 2000))
        GTEST_SKIP() << "no keyboard focus on this display";

    // The keys go straight to the editor with no pumping between them, so all three fall before
    // the first pause and give one callback with "abc", not one for each letter.
    for (auto ch : juce::String ("abc"))
        editor->keyPressed (juce::KeyPress (ch, {}, ch));

    // Arrives while the typed text is still waiting to be written. The typed text has to win, both
    // in the editor and in the tree at the end.
    values().setProperty ("l", "elsewhere", nullptr);
    // Ends on the first report or when the editor has gone; in the second case there is nothing
    // left to compare.
    ASSERT_TRUE (pumpUntil ([&] { return editor == nullptr || callbacks.size() == 1; }));

    if (editor == nullptr)
        GTEST_SKIP() << "another window took the keyboard focus";

    EXPECT_EQ (callbacks[0].second.toString(), "abc");
    EXPECT_EQ (editor->getText(), "abc");

    // Editing ends on the text the pause wrote: nothing more is written.
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpUntil ([&] { return l.getCurrentTextEditor() == nullptr; }));
    pumpUntil ([] { return false; }, 800);
    EXPECT_EQ (callbacks.size(), 1);
    EXPECT_EQ (values()["l"].toString(), "abc");
}

TEST_F (DynamicComponents, ASelectionWritesTheItemId)
{
    compile (fourWidgets);
    auto& c = child<dyncomp::ComboBox> (1)->getWrappedWidget();
    c.setSelectedId (2, juce::sendNotificationSync);
    ASSERT_EQ (callbacks.size(), 1);
    // The value is the item's id, which counts from 1: 2 stands for "Two", the second item.
    EXPECT_EQ ((int) callbacks[0].second, 2);
    EXPECT_EQ ((int) values()["c"], 2);
}

TEST_F (DynamicComponents, ADraggedSliderWritesADoubleThatCannotBeUndone)
{
    compile (fourWidgets);
    auto* widget = child<dyncomp::Slider> (3)->getSliderWidget();
    // The drag positions below are pixels inside the widget, so it must have its full width of 180
    // before they mean anything.
    ASSERT_TRUE (pumpUntil ([&] { return widget->getWidth() == 180; }));

    auto* um = mc.host()->getControlUndoManager();
    um->clearUndoHistory();
    const juce::Point<float> from (20.0f, 15.0f), to (150.0f, 15.0f);
    widget->mouseDown (mouseEventAt (*widget, from, from, false));
    // The event takes the current position first and the position of the press second, so the
    // slider sees a move from 20 to 150.
    widget->mouseDrag (mouseEventAt (*widget, to, from, true));
    widget->mouseUp (mouseEventAt (*widget, to, from, true));

    ASSERT_FALSE (callbacks.isEmpty());
    // The type is checked too: the slider writes a double even where the value could be a whole
    // number.
    EXPECT_TRUE (values()["s"].isDouble());
    EXPECT_NE ((double) values()["s"], -12.0);
    EXPECT_DOUBLE_EQ ((double) values()["s"], widget->getValue());
    // The history was emptied before the drag, so an undo step here could only have come from it.
    EXPECT_FALSE (um->canUndo());
}

TEST_F (DynamicComponents, ASliderNamingAModuleDrivesItsParameterBothWaysAndEachConnectionMakesANewWidget)
{
    // Four ways to name a connection: the parameter by its name, the parameter by its index, a
    // module that does not exist, and a parameter that the module does not have. The last two must
    // fall back to an unconnected slider instead of failing.
    compile (R"([{ "id": "g", "type": "ScriptSlider", "processorId": "Input", "parameterId": "Gain", "width": 200,
                   "height": 30, "style": "Horizontal", "min": -100, "max": 0 },
                 { "id": "byIndex", "type": "ScriptSlider", "processorId": "Input", "parameterId": 0 },
                 { "id": "noModule", "type": "ScriptSlider", "processorId": "Nowhere", "parameterId": "Gain" },
                 { "id": "noParameter", "type": "ScriptSlider", "processorId": "Input", "parameterId": "Nothing" }])");

    auto* s = child<dyncomp::Slider> (0);
    // The index is looked up rather than assumed; a negative result would mean that the module has
    // no such parameter, and the test stops there.
    const int gain = input->getParameterIndexForIdentifier ("Gain");
    ASSERT_GE (gain, 0);

    auto* connected = dynamic_cast<DiVivada*> (s->getSliderWidget());
    ASSERT_NE (connected, nullptr);
    EXPECT_EQ (connected->getProcessor(), input);
    EXPECT_EQ (connected->getAttributeIndex(), gain);
    EXPECT_NE (dynamic_cast<DiVivada*> (child<dyncomp::Slider> (1)->getSliderWidget()), nullptr);
    EXPECT_NE (dynamic_cast<dyncomp::Slider::UnconnectedSlider*> (child<dyncomp::Slider> (2)->getSliderWidget()),
               nullptr);
    EXPECT_NE (dynamic_cast<dyncomp::Slider::UnconnectedSlider*> (child<dyncomp::Slider> (3)->getSliderWidget()),
               nullptr);

    // Every delivery of a connection id makes a new widget, also for the same connection.
    pumpUntil ([] { return false; }, 100);
    // The mark sits on the current widget only, so a widget without it must be a new one.
    // Comparing addresses would not prove this, since a new widget may be given the memory of the
    // old one.
    s->getSliderWidget()->getProperties().set ("marker", true);
    // The index replaces the name "Gain" but points at the same parameter, so the property changes
    // while the connection stays the same.
    node ("g").setProperty ("parameterId", gain, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return !s->getSliderWidget()->getProperties().contains ("marker"); }));
    // The old widget has been replaced, so the pointer taken before is no longer valid and has to
    // be fetched again.
    connected = dynamic_cast<DiVivada*> (s->getSliderWidget());
    ASSERT_NE (connected, nullptr);
    EXPECT_EQ (connected->getAttributeIndex(), gain);

    ASSERT_TRUE (pumpUntil ([&] { return connected->getWidth() == 200; }));
    const juce::Point<float> from (20.0f, 15.0f), to (120.0f, 15.0f);
    connected->mouseDown (mouseEventAt (*connected, from, from, false));
    connected->mouseDrag (mouseEventAt (*connected, to, from, true));
    connected->mouseUp (mouseEventAt (*connected, to, from, true));

    // The parameter is a float and the slider holds a double, so they are compared with a small
    // tolerance, after waiting for the parameter to follow.
    ASSERT_TRUE (
        pumpUntil ([&] { return std::abs (input->getAttribute (gain) - (float) connected->getValue()) < 1.0e-3f; }));
    EXPECT_NE (connected->getValue(), 0.0);
    EXPECT_DOUBLE_EQ ((double) values()["g"], connected->getValue());

    // A value written into the data moves the slider and the parameter, and is not written back.
    callbacks.clear();
    values().setProperty ("g", -30.0, nullptr);
    // Adding 30 to a parameter of -30 gives about 0, which is what the tolerance is checked
    // against.
    ASSERT_TRUE (pumpUntil ([&] { return std::abs (input->getAttribute (gain) + 30.0f) < 1.0e-3f; }));
    EXPECT_DOUBLE_EQ (connected->getValue(), -30.0);
    EXPECT_TRUE (callbacks.isEmpty());

    // Another connection replaces the widget, keeping the value and leaving no listener behind.
    node ("g").setProperty ("processorId", "Nowhere", nullptr);
    // The old pointer serves only for comparison here; after this its widget must not be used.
    ASSERT_TRUE (pumpUntil ([&] { return s->getSliderWidget() != connected; }));
    // The module is gone for this slider, so the -30 can only have been carried over to the new,
    // unconnected widget.
    EXPECT_DOUBLE_EQ (s->getSliderWidget()->getValue(), -30.0);
}

TEST_F (DynamicComponents, NewDataReplacesTheWholeRootAndNoDataRemovesIt)
{
    compile (fourWidgets);
    // Turns null when the button is deleted, which later proves that the old root was destroyed
    // and not just hidden.
    juce::Component::SafePointer<juce::Component> firstButton (root()->getDynamicChild (0));

    {
        // The script is run directly from the test, so the script lock is taken for it. The scope
        // ends before the pumping below, so that message handlers which need the lock can get it.
        LockHelper sl (mc.host(), LockHelpers::Type::ScriptLock);
        const auto r = module.getScriptEngine()->execute (
            "dc.setData([{ \"id\": \"only\", \"type\": \"ScriptLabel\", \"text\": \"new\" }]);");
        ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();
    }

    ASSERT_TRUE (pumpUntil ([&] { return root() != nullptr && root()->getNumDynamicChildren() == 1; }));
    EXPECT_EQ (firstButton.getComponent(), nullptr);
    // Exactly one child means that the new root took the place of the old one instead of being
    // laid on top of it.
    EXPECT_EQ (wrapperComponent()->getNumChildComponents(), 1);
    EXPECT_NE (dynamic_cast<dyncomp::Label*> (root()->getDynamicChild (0)), nullptr);

    // Removing the data takes effect at once, so the checks follow without pumping.
    wrapperComponent()->setData (nullptr);
    EXPECT_EQ (root(), nullptr);
    EXPECT_EQ (wrapperComponent()->getNumChildComponents(), 0);
}

TEST_F (DynamicComponents, TheContainerLooksAsItsReference)
{
    compile (fourWidgets);
    values().setProperty ("b", true, nullptr);
    values().setProperty ("c", 2, nullptr);
    auto* s = child<dyncomp::Slider> (3);
    ASSERT_TRUE (pumpUntil (
        [&] {
            return child<dyncomp::ComboBox> (1)->getWrappedWidget().getSelectedId() == 2 &&
                   s->getBounds().getWidth() == 180;
        }));
    // The condition above covers the combo box and the slider only; this gives the button's state
    // and the remaining properties time to arrive before the picture is taken.
    pumpUntil ([] { return false; }, 100);

    auto* wc = wrapperComponent();
    const auto image = wc->createComponentSnapshot (wc->getLocalBounds(), true, 1.0f);
    expectMatchesReference (image, dynamicComponentsReferenceFolder, "dynamic-container", 0.01, 32, 1);
}

// A text box whose text wraps into several lines at its width.
const char* textBox = R"([
  { "id": "t", "type": "TextBox", "x": 10, "y": 10, "width": 220, "height": 20,
    "text": "### Notes\n\nThe **text box** shows markdown and grows with its text, which wraps at its width." }
])";

TEST_F (DynamicComponents, WrappedWidgetsTakeTheirNameAndTooltipFromTheNode)
{
    compile (R"([
      { "type": "ScriptLabel", "x": 0, "y": 0, "width": 120, "height": 30, "text": "no id" },
      { "id": "b", "type": "ScriptButton", "x": 0, "y": 40, "width": 60, "height": 20, "tooltip": "Press me" },
      { "id": "c", "type": "ScriptComboBox", "x": 70, "y": 40, "width": 60, "height": 20 },
      { "id": "t", "type": "TextBox", "x": 140, "y": 0, "width": 100, "height": 20, "tooltip": "ignored" }
    ])",
             4);

    auto* l = child<dyncomp::Label> (0);
    auto* b = child<dyncomp::Button> (1);
    auto* c = child<dyncomp::ComboBox> (2);
    auto* t = child<dyncomp::TextBox> (3);
    ASSERT_TRUE (l != nullptr && b != nullptr && c != nullptr && t != nullptr);

    // The name comes from the node's id, so a node without one gives an empty name; a missing
    // tooltip is empty as well.
    EXPECT_EQ (l->getWrappedWidget().getName(), "");
    EXPECT_EQ (l->getWrappedWidget().getTooltip(), "");
    EXPECT_EQ (b->getWrappedWidget().getName(), "b");
    EXPECT_EQ (b->getWrappedWidget().getTooltip(), "Press me");
    EXPECT_EQ (c->getWrappedWidget().getTooltip(), "");
    EXPECT_EQ (t->getWrappedWidget().getName(), "t");
    // The text display cannot hold a tooltip, which is why the one in its node has no effect.
    // Should it ever gain that base class, the build stops here and this test needs a tooltip
    // check for it.
    static_assert (!std::is_base_of_v<juce::SettableTooltipClient, SimpleMarkdownDisplay>);

    // The widget is the wrapper's first child and fills it.
    for (auto* w : { static_cast<dyncomp::Base*> (l), static_cast<dyncomp::Base*> (t) })
    {
        // Resizing lays out the child directly, so no pumping is needed. The text box is 100 wide
        // in its node and must fill the new 120.
        w->setSize (120, 30);
        EXPECT_EQ (w->getChildComponent (0), w->getInnerComponent());
        EXPECT_EQ (w->getInnerComponent()->getBounds(), juce::Rectangle<int> (0, 0, 120, 30));
    }
}

TEST_F (DynamicComponents, ATextBoxShowsItsMarkdownAndTakesItsHeight)
{
    compile (textBox, 1);
    auto* t = child<dyncomp::TextBox> (0);
    ASSERT_NE (t, nullptr);
    auto& display = t->getWrappedWidget();

    ASSERT_TRUE (pumpUntil ([&] { return display.renderer.getCurrentText().startsWith ("### Notes"); }));
    // The node says 20 at first. The box measures its wrapped text, writes the result into its own
    // node, and the wrapper then takes its bounds from there, so the node is waited for first and
    // the component after it.
    ASSERT_TRUE (pumpUntil ([&] { return (double) node ("t")["height"] > 20.0; }));
    // The interface is a style-sheet root: the box's sheet (its default inline style) makes the
    // height the text's, rounded to whole pixels.
    const auto height = (double) node ("t")["height"];
    EXPECT_NEAR (height, std::round (display.getTextHeight()), 0.001);
    ASSERT_TRUE (pumpUntil ([&] { return t->getHeight() == (int) height; }));
    EXPECT_EQ (t->getBounds().getPosition(), juce::Point<int> (10, 10));
    EXPECT_EQ (display.getBounds(), t->getLocalBounds());
    EXPECT_TRUE (display.resizeToFit);
    EXPECT_EQ (display.getName(), "t");
    EXPECT_EQ (display.getProperties()["id"].toString(), "#t");
    EXPECT_EQ (simple_css::getInlineStyle (&display), "width: 100%; height: auto;");
    EXPECT_FALSE (t->isTextPending());

    // A shorter text shrinks it again.
    node ("t").setProperty ("text", "One line", nullptr);
    // Compared with the height measured for the longer text, so this passes only if the box really
    // got smaller.
    ASSERT_TRUE (pumpUntil ([&] { return (double) node ("t")["height"] < height; }));
    EXPECT_EQ (display.renderer.getCurrentText(), "One line");
    EXPECT_NEAR ((double) node ("t")["height"], std::round (display.getTextHeight()), 0.001);
    // A text box has no value of its own: an incoming one changes nothing and leaves no entry in
    // the values tree.
    t->updateValue ("ignored");
    EXPECT_TRUE (values().getProperty ("t").isVoid());
}

TEST_F (DynamicComponents, ATextArrivingBeforeTheBoxHasASizeShowsAtItsFirstResize)
{
    struct Case
    {
        const char* what;
        const char* text;
        bool heightFollows;
    };

    for (const auto& c :
         { Case{ "a text", "Some text that is shown once the box is sized.", true }, Case{ "no text", "", false } })
    {
        SCOPED_TRACE (c.what);
        auto json = juce::JSON::toString (juce::JSON::parse (R"([{ "id": "t", "type": "TextBox", "x": 0, "y": 0,
                                                                 "width": 0, "height": 30 }])"));
        // With a width of 0 there is nothing to wrap the text to, so the text set below is held
        // back until the box gets a width.
        compile (json, 1);
        node ("t").setProperty ("text", c.text, nullptr);
        auto* t = child<dyncomp::TextBox> (0);
        // An empty text is held back as well, so both cases pass through the pending state.
        ASSERT_TRUE (pumpUntil ([&] { return t->isTextPending(); }));
        EXPECT_TRUE (t->getWrappedWidget().renderer.getCurrentText().isEmpty());

        // The first real width triggers the resize that shows the held text; for a text that is
        // not empty it also replaces the height of 30 with the measured one.
        node ("t").setProperty ("width", 200, nullptr);
        ASSERT_TRUE (pumpUntil ([&] { return t->getWidth() == 200; }));
        pumpUntil ([] { return false; }, 50);
        EXPECT_EQ (t->getWrappedWidget().renderer.getCurrentText(), c.text);

        if (c.heightFollows)
        {
            EXPECT_NEAR ((double) node ("t")["height"], t->getWrappedWidget().getTextHeight(), 0.001);
            EXPECT_NE ((double) node ("t")["height"], 30.0);
            EXPECT_EQ (t->getHeight(), (int) (double) node ("t")["height"]);
        }
        else
        {
            // An empty text has nothing to measure, so the height from the JSON stays.
            EXPECT_EQ ((double) node ("t")["height"], 30.0);
        }

        // The next round compiles the module again, so this round's interface must be gone before
        // that.
        ui = nullptr;
    }
}

TEST_F (DynamicComponents, ATextBoxLooksAsItsReference)
{
    compile (R"([{ "id": "t", "type": "TextBox", "x": 10, "y": 5, "width": 250, "height": 20,
                   "text": "The **text box** shows `markdown` and grows with its text, which wraps at its width." }])",
             1);
    auto* t = child<dyncomp::TextBox> (0);
    // The node starts at a height of 20, so anything above it shows that the box has grown to its
    // wrapped text and the picture will include all lines.
    ASSERT_TRUE (pumpUntil ([&] { return t->getHeight() > 20; }));
    pumpUntil ([] { return false; }, 100);

    auto* wc = wrapperComponent();
    const auto image = wc->createComponentSnapshot (wc->getLocalBounds(), true, 1.0f);
    expectMatchesReference (image, dynamicComponentsReferenceFolder, "dynamic-textbox", 0.01, 32, 1);
}

TEST_F (DynamicComponents, APanelReplaysItsPaintRoutineAndOtherwisePaintsAsAPlainPanel)
{
    // The count of 2 covers the top-level panels only; the inner button is waited for separately.
    // The extra script gives a paint routine to the first panel alone, which leaves the second as
    // the plain case.
    compile (R"([
      { "id": "drawn", "type": "ScriptPanel", "x": 10, "y": 10, "width": 100, "height": 60 },
      { "id": "plain", "type": "ScriptPanel", "x": 150, "y": 10, "width": 100, "height": 60,
        "childComponents": [ { "id": "inner", "type": "ScriptButton", "x": 5, "y": 5, "width": 40, "height": 20 } ] }
    ])",
             2, "top.getComponent(\"drawn\").setPaintRoutine(function(g) { g.fillAll(0xFF3366AA); });\n");

    auto* drawn = child<dyncomp::Panel> (0);
    auto* plain = child<dyncomp::Panel> (1);
    ASSERT_TRUE (drawn != nullptr && plain != nullptr);
    EXPECT_TRUE (drawn->getPanel().isUsingPaintRoutine());
    EXPECT_FALSE (plain->getPanel().isUsingPaintRoutine());
    EXPECT_EQ (drawn->getPanel().getProperties()["custom-type"].toString(), "div");
    EXPECT_EQ (drawn->getPanel().getProperties()["id"].toString(), "#drawn");

    // A panel's children go into the border panel.
    ASSERT_TRUE (pumpUntil ([&] { return plain->getNumDynamicChildren() == 1; }));
    // The button's parent is the panel inside the wrapper and not the wrapper itself, so its x and
    // y count from that panel.
    EXPECT_EQ (plain->getDynamicChild (0)->getParentComponent(), &plain->getPanel());
    ASSERT_TRUE (pumpUntil ([&] { return drawn->getBounds() == juce::Rectangle<int> (10, 10, 100, 60); }));
    // The size is settled by now; this leaves time for the paint routine to run for it before the
    // snapshot.
    pumpUntil ([] { return false; }, 100);

    const auto image = drawn->createComponentSnapshot (drawn->getLocalBounds(), true, 1.0f);
    // The middle of the 100 by 60 panel, away from its edges, must have exactly the colour the
    // routine filled it with.
    EXPECT_EQ (image.getPixelAt (50, 30), juce::Colour (0xFF3366AA));
    EXPECT_EQ (plain->getPanel().getBounds(), plain->getLocalBounds());
}

} // namespace
} // namespace vezu::test
