// Widgets bound to a module's attribute follow every change of it, from any thread, and their
// writes go through the control undo manager when asked to.

#include "processors/synth/GlobalContainerMatrixModulationPopupData.h"
#include "runtime/converters/DeviceSimulator.h"
#include "support/ModuleHostFixtures.h"
#include "support/MouseEvents.h"
#include "ui/look/CustomColourIds.h"
#include "ui/look/ScriptedLookAndFeel.h"
#include "ui/widgets/DiVivada.h"
#include "ui/widgets/HiComboBox.h"
#include "ui/widgets/HiToggleButton.h"
#include "ui/widgets/MacroControlledObject.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <type_traits>

namespace vezu::test
{
namespace
{

/** A module with many attributes, so indexes past 255 exist. */
class WideModule : public Processor
{
public:
    static constexpr int numAttributes = 300;

    explicit WideModule (ModuleHost* mc) : Processor (mc, "Wide", 1)
    {
        for (int i = 0; i < numAttributes; ++i)
            parameterNames.add (juce::Identifier ("P" + juce::String (i)));

        // The dispatcher is told the full count, so that a change of an attribute as high as 260
        // can be sent to its listeners.
        getDispatcher().setNumAttributes (numAttributes);

        // The array's atomics get no value from this constructor otherwise, and the tests read
        // attributes they have never written.
        for (auto& v : values)
            v = 0.0f;
    }

    juce::Identifier getType() const override { return "Wide"; }
    juce::String getDescription() const override { return "wide module"; }
    float getAttribute (int i) const override
    {
        // An index outside 0..299 reads as 0 and does not touch the array.
        return juce::isPositiveAndBelow (i, numAttributes) ? values[(size_t) i].load() : 0.0f;
    }
    float getDefaultValue (int) const override { return 0.0f; }
    Processor* getChildProcessor (int) override { return nullptr; }
    const Processor* getChildProcessor (int) const override { return nullptr; }
    int getNumChildProcessors() const override { return 0; }

protected:
    void applyAttribute (int i, float v) override
    {
        // Counted before the range check, so a write to an index that does not exist shows up in
        // the count as well.
        ++writes;

        if (juce::isPositiveAndBelow (i, numAttributes))
            values[(size_t) i] = v;
    }

public:
    std::atomic<int> writes{ 0 };

private:
    // Atomic, because a test writes an attribute from a second thread while the widgets read on
    // the message thread.
    std::array<std::atomic<float>, numAttributes> values;
};

struct ModuleBoundWidgetsWidgets
{
    // Binds all three widgets to the same attribute, so a write by one of them must show in the
    // other two.
    ModuleBoundWidgetsWidgets (Processor& p, int index, bool undo)
    {
        // 0..3 covers the box's states: 0 for nothing selected and the ids 1 to 3 for its items.
        slider.setRange (0.0, 3.0, 0.0);
        box.addItemList ({ "One", "Two", "Three" }, 1);

        for (MacroControlledObject* w :
             { (MacroControlledObject*) &slider, (MacroControlledObject*) &button, (MacroControlledObject*) &box })
        {
            w->setUseUndoManagerForEvents (undo);
            w->setup (&p, index, "Control");
        }
    }

    // True once all three agree on v, each in its own terms. For 2.0 the slider is at 2, the
    // button is on and the box has id 2; for 0.0 the button is off and the box has nothing
    // selected.
    bool show (double v) const
    {
        return slider.getValue() == v && button.getToggleState() == (v >= 0.5) && box.getSelectedId() == (int) v;
    }

    DiVivada slider{ "Slider" };
    HiToggleButton button{ "Button" };
    HiComboBox box{ "Box" };
};

TEST (ModuleBoundWidgets, AllWidgetsOfAnAttributeFollowItWithAndWithoutUndo)
{
    BareModuleHost mc;
    WideModule module (mc.host());
    auto& undo = *mc.host()->getControlUndoManager();

    for (const bool useUndo : { false, true })
    {
        SCOPED_TRACE (useUndo);
        undo.clearUndoHistory();
        // The module outlives both rounds, so the 3.0 or 2.0 left by the round before is reset,
        // quietly, before new widgets are bound.
        module.setAttribute (7, 0.0f, juce::dontSendNotification);
        ModuleBoundWidgetsWidgets w (module, 7, useUndo);
        // No message loop has run yet: setup itself has to bring the current value.
        ASSERT_TRUE (w.show (0.0));

        // Another thread.
        std::thread ([&] { module.setAttribute (7, 2.0f, juce::sendNotificationAsync); }).join();
        // The write came from a thread that has already ended. The widgets change when this
        // thread's message loop delivers the notification, hence the pumping.
        EXPECT_TRUE (pumpUntil ([&] { return w.show (2.0); }));

        // One widget's write reaches the others.
        w.box.setSelectedId (3, juce::sendNotificationSync);
        // The box writes to the module within the call, while the other widgets follow later
        // through the loop.
        EXPECT_EQ (module.getAttribute (7), 3.0f);
        EXPECT_TRUE (pumpUntil ([&] { return w.show (3.0); }));
        // The box's edit leaves an undo step just when the widgets were asked to use the manager.
        EXPECT_EQ (undo.canUndo(), useUndo);

        if (useUndo)
        {
            ASSERT_TRUE (undo.undo());
            // Undo returns to 2, the value the other thread wrote, and not to 0: that direct write
            // was never an undo step.
            EXPECT_EQ (module.getAttribute (7), 2.0f);
            EXPECT_TRUE (pumpUntil ([&] { return w.show (2.0); }));
        }
    }
}

TEST (ModuleBoundWidgets, AButtonIsOnFromAHalfAComboBoxRoundsAndTheirConvertersNameTheirStates)
{
    BareModuleHost mc;
    WideModule module (mc.host());

    struct Case
    {
        float attribute;
        bool buttonOn;
        int boxId; // -1: a tie, whose rounding is not the point here
    };

    for (const auto& c : { Case{ 0.0f, false, 0 }, Case{ 0.49f, false, 0 }, Case{ 0.5f, true, -1 },
                           Case{ 1.0f, true, 1 }, Case{ 2.6f, true, 3 } })
    {
        // Written quietly before the widgets exist, so what they show is their reading of the
        // attribute at setup. 0.49 leaves the button off and rounds to id 0; 2.6 turns it on and
        // rounds to id 3.
        module.setAttribute (3, c.attribute, juce::dontSendNotification);
        HiToggleButton button ("Button");
        HiComboBox box ("Box");
        box.addItemList ({ "A", "B", "C" }, 1);
        button.setup (&module, 3, "Button");
        box.setup (&module, 3, "Box");

        EXPECT_EQ (button.getToggleState(), c.buttonOn) << c.attribute;
        if (c.boxId != -1)
        {
            EXPECT_EQ (box.getSelectedId(), c.boxId) << c.attribute;
        }
    }

    HiToggleButton button ("Button");
    HiComboBox box ("Box");
    box.addItemList ({ "A", "B" }, 1);

    // The two widgets asked below have no module, so a converter must be available without any
    // setup.
    const auto textsOf = [] (const MacroControlledObject& w, std::initializer_list<double> values)
    {
        const auto converter = w.getValueToTextConverter();
        EXPECT_TRUE (converter.active);
        EXPECT_EQ (converter.stepSize, 0.01);
        juce::StringArray texts;

        for (auto v : values)
            texts.add (converter.getTextForValue (v));

        return texts.joinIntoString ("|");
    };

    EXPECT_EQ (textsOf (button, { 0.0, 1.0 }), "Off|On");
    // The converter's value is the item id and not a position in the list: 0 stands for no
    // selection and gives "Nothing", 1 gives the first item.
    EXPECT_EQ (textsOf (box, { 0.0, 1.0, 2.0 }), "Nothing|A|B");
}

TEST (ModuleBoundWidgets, TheButtonAndTheBoxStartWithTheirColoursAndWithoutKeyboardFocus)
{
    HiToggleButton button ("Button");
    HiComboBox box ("Box");

    for (juce::Component* c : { (juce::Component*) &button, (juce::Component*) &box })
    {
        SCOPED_TRACE (c->getName().toStdString());
        EXPECT_FALSE (c->getWantsKeyboardFocus());
        EXPECT_EQ (c->findColour (itemColour1Id), juce::Colour (0x66333333));
        EXPECT_EQ (c->findColour (itemColour2Id), juce::Colour (0xfb111111));
        // The same colour the slider test writes as 0x4cffffff: white with an alpha of 0x4c.
        EXPECT_EQ (c->findColour (bgColourId), juce::Colours::white.withAlpha ((juce::uint8) 0x4c));
    }

    EXPECT_EQ (box.findColour (textColourId), juce::Colours::white);
}

TEST (ModuleBoundWidgets, TheMacroBadgeDrawsThroughAScriptLookAfterSetup)
{
    BareModuleHost mc;
    WideModule module (mc.host());
    ModuleBoundWidgetsWidgets w (module, 2, false);

    for (MacroControlledObject* widget :
         { (MacroControlledObject*) &w.slider, (MacroControlledObject*) &w.button, (MacroControlledObject*) &w.box })
    {
        // The badge has a look of its own, apart from the widget's, and the cast checks its type,
        // as the object itself is created during setup.
        auto* look = &widget->getNumberTag().getLookAndFeel();
        EXPECT_NE (dynamic_cast<ScriptingObjects::ScriptedLookAndFeel::Laf*> (look), nullptr);

        // A second setup replaces it.
        widget->setup (&module, 2, "Control");
        // The look is fetched from the badge again, because the pointer taken above belongs to the
        // first setup and may no longer be valid.
        EXPECT_NE (dynamic_cast<ScriptingObjects::ScriptedLookAndFeel::Laf*> (&widget->getNumberTag().getLookAndFeel()),
                   nullptr);
    }
}

TEST (ModuleBoundWidgets, AComboBoxWithNothingSelectedWritesNothing)
{
    BareModuleHost mc;
    WideModule module (mc.host());
    module.setAttribute (5, 2.0f, juce::dontSendNotification);

    HiComboBox box ("Box");
    box.addItemList ({ "A", "B", "C" }, 1);
    box.setup (&module, 5, "Box");
    ASSERT_EQ (box.getSelectedId(), 2);

    // Id 0 means no selection, which is no value to store. The notification is synchronous, so a
    // write would already show in the next line.
    box.setSelectedId (0, juce::sendNotificationSync);
    EXPECT_EQ (module.getAttribute (5), 2.0f);

    // And without a module nothing either.
    HiComboBox loose ("Loose");
    loose.addItemList ({ "A", "B" }, 1);
    // This box was never set up, so its change has no module to go to; the call must simply
    // return.
    loose.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (module.getAttribute (5), 2.0f);
}

TEST (ModuleBoundWidgets, DraggingOverAPressedButtonChangesNothing)
{
    HiToggleButton button ("Button");
    button.setBounds (0, 0, 40, 20);
    button.setVisible (true);
    // The second point is far outside the 40 by 20 button, so the drag below leaves it while the
    // press is still held.
    const juce::Point<float> inside (10.0f, 10.0f), outside (400.0f, 300.0f);

    button.mouseDown (test::mouseEventAt (button, inside, inside, false));
    ASSERT_EQ (button.getState(), juce::Button::buttonDown);

    button.mouseDrag (test::mouseEventAt (button, outside, inside, true));
    // The button stays down although the pointer has left it.
    EXPECT_EQ (button.getState(), juce::Button::buttonDown);
}

TEST (ModuleBoundWidgets, AMomentaryButtonWritesOncePerPressAndOncePerRelease)
{
    BareModuleHost mc;
    WideModule module (mc.host());
    auto& undo = *mc.host()->getControlUndoManager();
    const juce::Point<float> inside (10.0f, 10.0f);

    for (const bool useUndo : { false, true })
    {
        SCOPED_TRACE (useUndo);
        undo.clearUndoHistory();
        module.setAttribute (6, 0.0f, juce::dontSendNotification);
        HiToggleButton button ("Button");
        button.setBounds (0, 0, 40, 20);
        button.setIsMomentary (true);
        button.setUseUndoManagerForEvents (useUndo);
        button.setup (&module, 6, "Button");
        // Reset after setup, so that the count starts at the first press.
        module.writes = 0;

        struct Step
        {
            bool press;
            float attribute;
            int writes;
        };

        // The writes are a running total: the press brings it to 1 with the value 1, the release
        // to 2 with the value 0. A release that also acted as a click would show as a third write.
        for (const auto& s : { Step{ true, 1.0f, 1 }, Step{ false, 0.0f, 2 } })
        {
            // Starts a new transaction, so that in the undo round press and release are not
            // gathered into one step.
            undo.beginNewTransaction();

            if (s.press)
                button.mouseDown (test::mouseEventAt (button, inside, inside, false));
            else
                button.mouseUp (test::mouseEventAt (button, inside, inside, true));

            EXPECT_EQ (module.getAttribute (6), s.attribute) << s.press;
            EXPECT_EQ (module.writes.load(), s.writes) << s.press;
        }
    }
}

TEST (ModuleBoundWidgets, AChangeOfControl260LeavesControl4Alone)
{
    BareModuleHost mc;
    WideModule module (mc.host());
    DiVivada four ("Four"), twoSixty ("TwoSixty");

    for (auto* s : { &four, &twoSixty })
        s->setRange (0.0, 3.0, 0.0);

    four.setup (&module, 4, "Four");
    twoSixty.setup (&module, 260, "TwoSixty");

    // Changed quietly: a refresh of control 4 would show it.
    module.setAttribute (4, 1.0f, juce::dontSendNotification);
    // 260 is 256 + 4, so an index cut down to eight bits would arrive as 4 and refresh the wrong
    // slider.
    module.setAttribute (260, 2.0f, juce::sendNotificationAsync);
    ASSERT_TRUE (pumpUntil ([&] { return twoSixty.getValue() == 2.0; }));
    // Attribute 4 is 1 by now, but it was changed without notification. The slider still at 0
    // shows that the change of 260 did not refresh it.
    EXPECT_EQ (four.getValue(), 0.0);
}

TEST (ModuleBoundWidgets, ADragWritesEveryStepAndRecordsOneUndoStepAtItsEnd)
{
    BareModuleHost mc;
    WideModule module (mc.host());
    auto& undo = *mc.host()->getControlUndoManager();
    module.setAttribute (0, 0.2f, juce::dontSendNotification);

    DiVivada slider ("Slider");
    slider.setRange (0.0, 1.0, 0.0);
    slider.setUseUndoManagerForEvents (true);
    slider.setup (&module, 0, "Slider");
    // Compared with the float's value widened to double, as 0.2 has no exact form and (double)
    // 0.2f is not equal to 0.2.
    ASSERT_EQ (slider.getValue(), (double) 0.2f);

    // From here until stoppedDragging() the edits count as one gesture, and the value before it,
    // 0.2, is where its undo step has to lead back to.
    slider.startedDragging();

    // The steps reach the module without undo: nothing is recorded until the drag ends.
    for (const auto v : { 0.3f, 0.5f, 0.65f, 0.8f })
    {
        slider.setValue (v, juce::sendNotificationSync);
        EXPECT_EQ (module.getAttribute (0), v);
        // Checked after every step: the value is already in the module, yet the history must stay
        // empty during the drag.
        EXPECT_FALSE (undo.canUndo());
    }

    slider.stoppedDragging();
    // Recording the step at the end must leave the module at the last dragged value.
    EXPECT_EQ (module.getAttribute (0), 0.8f);

    // A change outside a drag writes at once and records nothing; a second drag is a step of its own.
    slider.setValue (0.9, juce::sendNotificationSync);
    EXPECT_EQ (module.getAttribute (0), 0.9f);
    slider.startedDragging();
    // The second drag starts from 0.9, the value set between the drags, so its undo step runs from
    // 0.9 to 0.4.
    slider.setValue (0.4, juce::sendNotificationSync);
    slider.stoppedDragging();

    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (module.getAttribute (0), 0.9f) << "back to where the second drag began";
    // Leads from 0.9 straight to 0.2: the step of the first drag holds its own start value, and
    // the plain edit from 0.8 to 0.9 has no step in between.
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (module.getAttribute (0), 0.2f) << "back to where the first drag began";
    EXPECT_TRUE (pumpUntil ([&] { return slider.getValue() == (double) 0.2f; }));
    EXPECT_FALSE (undo.canUndo());
}

TEST (ModuleBoundWidgets, TheMatrixPopupDataIsTheControlsModulationPopupData)
{
    // The controls name the popup data as their own nested type; the matrix's comes from it.
    static_assert (
        std::is_base_of_v<MacroControlledObject::ModulationPopupData, GlobalContainerMatrixModulationPopupData>,
        "the matrix popup data derives from the controls' modulation popup data");
    // The check is done when the file compiles; nothing is left to run.
    SUCCEED();
}

TEST (ModuleBoundWidgets, AnUndoStepForAGoneModuleDoesNothing)
{
    BareModuleHost mc;
    auto module = std::make_unique<WideModule> (mc.host());
    // Attribute 1 goes from the old value 0 to the new value 1. The event is held directly and not
    // by an undo manager, so it can outlive the module here.
    MacroControlledObject::UndoableControlEvent e (module.get(), 1, 0.0f, 1.0f);
    EXPECT_TRUE (e.perform());
    EXPECT_EQ (module->getAttribute (1), 1.0f);
    module = nullptr;
    // With the module gone both directions must report false and touch nothing. The toolkit's undo
    // manager takes false as a failed step.
    EXPECT_FALSE (e.undo());
    EXPECT_FALSE (e.perform());
}

// On a touch device a left press on any of the three widgets starts a hold and the release ends
// it; a right press starts none; on the desktop nothing ever starts one.
TEST (ModuleBoundWidgets, APressStartsAHoldOnlyOnATouchDevice)
{
    BareModuleHost mc;
    WideModule module (mc.host());
    ModuleBoundWidgetsWidgets w (module, 1, false);
    w.slider.setBounds (0, 0, 60, 60);
    w.button.setBounds (0, 0, 60, 20);
    w.box.setBounds (0, 0, 60, 20);
    // Disabled, the box opens no list on a press.
    w.box.setEnabled (false);

    // Each widget appears twice, once as the component that gets the mouse calls and once as the
    // part that knows about the hold.
    const std::pair<juce::Component*, TouchAndHoldComponent*> widgets[] = { { &w.slider, &w.slider },
                                                                            { &w.button, &w.button },
                                                                            { &w.box, &w.box } };

    for (const auto type : { (int) DeviceSimulator::Desktop, (int) DeviceSimulator::iPhone })
    {
        // The device type is one setting for the whole process, which is why the test puts the
        // desktop back at the end.
        DeviceSimulator::setDeviceType (type);

        for (auto [component, touch] : widgets)
        {
            SCOPED_TRACE (component->getName() + " on " + DeviceSimulator::getDeviceName (type));
            const auto left = mouseEventAt (*component, { 10, 10 }, { 10, 10 }, false);
            const auto right = mouseEventAt (*component, { 10, 10 }, { 10, 10 }, false, true);

            component->mouseDown (right);
            // The right press comes first, when no hold can be pending from a left press, and must
            // start none on either device.
            EXPECT_FALSE (touch->isHoldPending());
            component->mouseUp (right);

            component->mouseDown (left);
            // Pending on the phone and not on the desktop, directly after the press: no time has
            // to pass for a hold to have started.
            EXPECT_EQ (touch->isHoldPending(), type != DeviceSimulator::Desktop);
            component->mouseUp (left);
            // The release ends the hold before it can run out, so nothing is pending when the next
            // widget is pressed.
            EXPECT_FALSE (touch->isHoldPending());
        }
    }

    // The checks in the loop are EXPECTs, which carry on after a failure, so this line is reached
    // and later tests do not inherit the phone.
    DeviceSimulator::setDesktop();
}

} // namespace
} // namespace vezu::test
