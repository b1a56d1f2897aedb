// The knobs of container parameters: their layout, the edit mode the container toolbar switches,
// the range warning and its copy, F11 and Delete, the connection drag of the handle and the
// sticker of the host's external modulation.

#include "radedodade/core/DragDescription.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/DspNetworkSelection.h"
#include "radedodade/core/Parameter.h"
#include "radedodade/core/ParameterRange.h"
#include "radedodade/core/PropertyIds.h"
#include "support/MouseEvents.h"
#include "support/MessageLoop.h"
#include "support/radedodade/TestNodes.h"
#include "ui/radedodade/ContainerComponent.h"
#include "ui/radedodade/DefaultParameterNodeComponent.h"
#include "ui/radedodade/MacroParameterSlider.h"

#include <gtest/gtest.h>

namespace radedodade
{
namespace
{

using testing::makeNetwork;
using testing::makeNode;

// Dispatches messages for the whole time given. It suits checks that something stays as it is,
// where there is no change to wait for; where a change is expected, the tests use pumpUntil(),
// which can stop as soon as it has happened.
void runMacroLoop (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// Makes a new, parentless record at each call. A ValueTree can have only one parent, so a record
// must not be shared between two parameters or networks.
juce::ValueTree macroConnection (const juce::String& nodeId, const juce::String& parameterId)
{
    juce::ValueTree c (PropertyIds::Connection);
    c.setProperty (PropertyIds::NodeId, nodeId, nullptr);
    c.setProperty (PropertyIds::ParameterId, parameterId, nullptr);
    return c;
}

/** The root chain "net" holds gain2 and gain3; its parameter "P" (0 ... 1) drives the given
    targets. */
struct MacroNetwork
{
    // The parameter is added to the tree before the network is built from it. It is the root's
    // only one, so the tests reach it as index 0.
    explicit MacroNetwork (juce::Array<juce::ValueTree> connections, const juce::String& externalModulation = {})
    {
        auto tree = makeNetwork ("net", { makeNode ("gain2", "core.gain"), makeNode ("gain3", "core.gain") });
        juce::ValueTree p (PropertyIds::Parameter);
        p.setProperty (PropertyIds::ID, "P", nullptr);
        p.setProperty (PropertyIds::MinValue, 0.0, nullptr);
        p.setProperty (PropertyIds::MaxValue, 1.0, nullptr);
        p.setProperty (PropertyIds::StepSize, 0.0, nullptr);
        p.setProperty (PropertyIds::SkewFactor, 1.0, nullptr);
        p.setProperty (PropertyIds::Value, 0.5, nullptr);

        // Without a mode the property is left out altogether rather than written as an empty
        // string, so the tests also cover a parameter that has never had external modulation.
        if (externalModulation.isNotEmpty())
            p.setProperty (PropertyIds::ExternalModulation, externalModulation, nullptr);

        // The list is created even when there are no connections, because a test can then append
        // to it later.
        auto list = p.getOrCreateChildWithName (PropertyIds::Connections, nullptr);

        for (auto& c : connections)
            list.appendChild (c, nullptr);

        tree.getChildWithName (PropertyIds::Node)
            .getOrCreateChildWithName (PropertyIds::Parameters, nullptr)
            .appendChild (p, nullptr);

        network = new DspNetwork (tree);
        // Switched on after the set-up, so the undo steps a test finds come from the actions it
        // performs.
        network->setUndoEnabled (true);
    }

    // nodeId must belong to an existing node, as the pointer is used without a check. An unknown
    // parameterId gives an invalid tree.
    juce::ValueTree parameterTreeOf (const juce::String& nodeId, const juce::String& parameterId) const
    {
        return network->getNodeWithId (nodeId)->getParameterTree().getChildWithProperty (PropertyIds::ID, parameterId);
    }

    // Writes without an undo manager, so changing a target's range in a test does not mix with the
    // steps that the copy button leaves behind.
    void setRange (const juce::String& nodeId, const juce::String& parameterId, double start, double end)
    {
        writeRangeToTree (parameterTreeOf (nodeId, parameterId), ParameterRange (start, end), nullptr);
    }

    NodeBase* root() const { return network->getRootNode(); }

    // Declared first and therefore destroyed last, so JUCE's message manager outlives the network.
    juce::ScopedJuceInitialiser_GUI gui;
    DspNetwork::Ptr network;
};

// Both bases are needed: JUCE finds the drag container by walking up the parent components, so the
// container has to be a component itself.
struct MacroDragHost : public juce::Component, public juce::DragAndDropContainer
{
};

//==============================================================================
TEST (MacroParameterSlider, LayoutPlacesHandleButtonsAndCablePlug)
{
    MacroNetwork f ({});

    struct Case
    {
        int w, h;
        juce::Rectangle<int> dragger, knob, warning, remove;
    };

    // For 100 x 91 the handle takes 20 from the bottom, which leaves 91 - 20 = 71 for the knob.
    // The warning button is an 18 square at the right, starting at 100 - 18 = 82, and the delete
    // button is the same size at the left. For 100 x 12 the handle gets all 12. For 10 x 60 the
    // warning button is cut to 10 wide, which leaves 0 for the delete button.
    const Case cases[] = {
        { 100, 91, { 0, 71, 100, 20 }, { 0, 0, 100, 71 }, { 82, 0, 18, 18 }, { 0, 0, 18, 18 } },
        // Too low for a full handle: the knob gets nothing, the buttons no height.
        { 100, 12, { 0, 0, 100, 12 }, { 0, 0, 100, 0 }, { 82, 0, 18, 0 }, { 0, 0, 18, 0 } },
        // Narrower than a button: the warning takes the width, the delete button none.
        { 10, 60, { 0, 40, 10, 20 }, { 0, 0, 10, 40 }, { 0, 0, 10, 18 }, { 0, 0, 0, 18 } },
    };

    // One slider goes through all the sizes, so each layout must come from the current size alone
    // and carry nothing over from the one before.
    MacroParameterSlider s (f.root(), 0);

    for (const auto& c : cases)
    {
        s.setSize (c.w, c.h);
        EXPECT_EQ (s.getDragger().getBounds(), c.dragger) << c.w << "x" << c.h;
        EXPECT_EQ (s.getKnob().getBounds(), c.knob) << c.w << "x" << c.h;
        EXPECT_EQ (s.getWarningButton().getBounds(), c.warning) << c.w << "x" << c.h;
        EXPECT_EQ (s.getDeleteButton().getBounds(), c.remove) << c.w << "x" << c.h;
    }

    EXPECT_EQ ((double) s.getKnob().getProperties()["circleOffsetY"], 12.0);

    // The handle's icon: a centred square of at most 16 at the top.
    s.setSize (100, 91);
    const auto icon = s.getDragger().getIcon().getBounds();
    // Half the width of 100. The small tolerances here and below allow for rounding when the path
    // is scaled to its square.
    EXPECT_NEAR (icon.getCentreX(), 50.0f, 0.01f);
    EXPECT_GE (icon.getY(), 0.0f);
    EXPECT_LE (icon.getBottom(), 16.01f);
    EXPECT_EQ (s.getDragger().getTooltip(), "Drag to control other sliders");
    EXPECT_TRUE (s.getParameter() == f.root()->getParameterFromIndex (0));
}

// The toolbar button reaches the knobs through the container's parameter area. The state must
// survive a rebuild of the knobs, so it cannot live in the sliders alone.
TEST (MacroParameterSlider, TheToolbarSwitchesEditModeWhichARebuiltKnobKeeps)
{
    MacroNetwork f ({});
    ContainerComponent::ParameterComponent* area = nullptr;
    auto box = createNodeComponent (f.root());
    auto* cc = dynamic_cast<ContainerComponent*> (box.get());
    ASSERT_NE (cc, nullptr);
    area = &cc->getParameterComponent();
    auto* toolbar = dynamic_cast<ContainerComponent::MacroToolbar*> (area->getLeftComponent());
    ASSERT_NE (toolbar, nullptr);
    ASSERT_EQ (area->getSliders().size(), 1);

    auto* knob = dynamic_cast<MacroParameterSlider*> (area->getSliders()[0]);
    ASSERT_NE (knob, nullptr);
    // The starting state: the knob can be turned and the parameter cannot be deleted with the
    // mouse. Edit mode reverses both.
    EXPECT_FALSE (knob->isEditEnabled());
    EXPECT_FALSE (knob->getDeleteButton().isVisible());
    EXPECT_TRUE (knob->getKnob().isEnabled());

    // The click arrives through the message loop, so the test waits for the slider to report the
    // new mode before it checks the rest.
    toolbar->dragButton.triggerClick();
    vezu::test::pumpUntil ([&] { return knob->isEditEnabled(); });
    EXPECT_TRUE (knob->isEditEnabled());
    EXPECT_TRUE (knob->getDeleteButton().isVisible());
    EXPECT_FALSE (knob->getKnob().isEnabled());
    EXPECT_EQ (knob->getKnob().getMouseCursor(), juce::MouseCursor (juce::MouseCursor::CrosshairCursor));

    auto* macro = dynamic_cast<NodeContainer::MacroParameter*> (f.root()->getParameterFromIndex (0));
    ASSERT_NE (macro, nullptr);
    // The parameter object keeps the flag. It outlives the sliders, and so a new slider for the
    // same parameter can start in the right mode.
    EXPECT_TRUE (macro->editEnabled);

    // The sliders are made anew here, so knob must not be used from this point on; the pointer is
    // fetched again from the area.
    area->rebuildParameters();
    auto* rebuilt = dynamic_cast<MacroParameterSlider*> (area->getSliders()[0]);
    ASSERT_NE (rebuilt, nullptr);
    EXPECT_TRUE (rebuilt->isEditEnabled());

    toolbar->dragButton.triggerClick();
    // The second click has to reach the slider that came from the rebuild, so the toolbar may not
    // hold on to the sliders it first knew.
    vezu::test::pumpUntil ([&] { return !rebuilt->isEditEnabled(); });
    EXPECT_FALSE (rebuilt->isEditEnabled());
    EXPECT_FALSE (rebuilt->getDeleteButton().isVisible());
    EXPECT_TRUE (rebuilt->getKnob().isEnabled());
    // The flag on the parameter is cleared too; otherwise the next rebuild would bring edit mode
    // back.
    EXPECT_FALSE (macro->editEnabled);

    // Containers with fixed parameters keep plain knobs.
    auto branchTree = makeNetwork ("b", { makeNode ("branch", "container.branch") });
    DspNetwork::Ptr branchNetwork = new DspNetwork (branchTree);
    auto branchBox = createNodeComponent (branchNetwork->getNodeWithId ("branch"));
    auto* bc = dynamic_cast<ContainerComponent*> (branchBox.get());
    ASSERT_NE (bc, nullptr);

    // The cast gives null for a slider of any other class, which is how a plain knob is told apart
    // here.
    for (auto* s : bc->getParameterComponent().getSliders())
        EXPECT_EQ (dynamic_cast<MacroParameterSlider*> (s), nullptr);
}

// The warning is shown as soon as one target's range differs from the parameter's own. The copy
// always takes the first connection's range, even if a different target caused the warning.
TEST (MacroParameterSlider, TheWarningFollowsTargetRangesAndCopiesTheFirst)
{
    MacroNetwork f ({ macroConnection ("gain2", "Gain"), macroConnection ("gain3", "Gain") });
    // Both targets are set to the parameter's own range of 0 ... 1, so the test starts with no
    // mismatch whatever range the gain nodes have by default.
    f.setRange ("gain2", "Gain", 0.0, 1.0);
    f.setRange ("gain3", "Gain", 0.0, 1.0);

    MacroParameterSlider s (f.root(), 0);
    // The button is expected to stay hidden, so there is no event to wait for. The loop runs for a
    // fixed time to let a late update show itself.
    runMacroLoop (30);
    EXPECT_FALSE (s.getWarningButton().isVisible());

    // One target of two differing is enough; a tree no connection names changes nothing.
    f.setRange ("gain3", "Gain", -24.0, 6.0);
    vezu::test::pumpUntil ([&] { return s.getWarningButton().isVisible(); });
    EXPECT_TRUE (s.getWarningButton().isVisible());
    // "Smoothing" belongs to a connected node but is not itself a target, so its range must
    // neither raise nor clear the warning.
    s.checkTargetRange (f.parameterTreeOf ("gain2", "Smoothing"));
    EXPECT_TRUE (s.getWarningButton().isVisible());

    // The mismatch ends when the target's range is put back, without any change to the parameter,
    // so the slider has to listen to its targets and not only to its own tree.
    f.setRange ("gain3", "Gain", 0.0, 1.0);
    vezu::test::pumpUntil ([&] { return !s.getWarningButton().isVisible(); });
    EXPECT_FALSE (s.getWarningButton().isVisible());

    // The copy asks first and takes the first target's range and converter.
    f.setRange ("gain2", "Gain", -100.0, 0.0);
    f.parameterTreeOf ("gain2", "Gain").setProperty (PropertyIds::TextToValueConverter, "Decibel", nullptr);
    vezu::test::pumpUntil ([&] { return s.getWarningButton().isVisible(); });
    EXPECT_TRUE (s.getWarningButton().isVisible());

    // The question is asked through a static function shared by all sliders, so the old one is
    // kept here and put back at the end.
    const auto saved = MacroParameterSlider::askToCopyRange;
    juce::String askedTitle, askedText;
    auto answer = false;
    MacroParameterSlider::askToCopyRange =
        [&] (const juce::String& title, const juce::String& text, std::function<void (bool)> reply)
    {
        askedTitle = title;
        askedText = text;
        reply (answer);
    };

    // A handle to the parameter's live data: although it is const, it shows every later change to
    // the properties.
    const auto own = f.root()->getParameterFromIndex (0)->getTreeData();
    s.getWarningButton().triggerClick();
    // Waits for the question and not for a change of the range, as a declined copy changes
    // nothing.
    vezu::test::pumpUntil ([&] { return askedTitle.isNotEmpty(); });
    EXPECT_EQ (askedTitle, "Range mismatch");
    // Only the fixed wording is compared. The two ranges between the backticks are left open, so a
    // different number format does not break the test.
    EXPECT_TRUE (askedText.startsWith ("Do you want to copy the range of the first target to this parameter?  \n> "
                                       "Parameter Range: `"));
    EXPECT_TRUE (askedText.contains ("`  First target Range: `"));
    EXPECT_TRUE (askedText.endsWith ("`  "));
    // The lower end is still 0 after the question was declined; accepting it below moves it to
    // -100.
    EXPECT_EQ ((double) own[PropertyIds::MinValue], 0.0);

    answer = true;
    s.getWarningButton().triggerClick();
    vezu::test::pumpUntil ([&] { return (double) own[PropertyIds::MinValue] == -100.0; });
    EXPECT_EQ ((double) own[PropertyIds::MinValue], -100.0);
    EXPECT_EQ ((double) own[PropertyIds::MaxValue], 0.0);
    EXPECT_EQ (own[PropertyIds::TextToValueConverter].toString(), "Decibel");

    // One undo step per property, through the network's undo manager.
    ASSERT_NE (f.network->getUndoManager(), nullptr);
    EXPECT_TRUE (f.network->getUndoManager()->canUndo());

    // Without connections the warning goes.
    s.getWarningButton().setVisible (true);
    // The button was shown by hand just before, so the check that follows can only succeed if
    // removing the connections really hides it.
    own.getChildWithName (PropertyIds::Connections).removeAllChildren (nullptr);
    runMacroLoop (30);
    EXPECT_FALSE (s.getWarningButton().isVisible());

    // A first target that no longer exists: nothing is asked.
    askedTitle = {};
    // askedTitle still held the title of the earlier question and was cleared first. The copy is
    // then called directly, without a click, so its effect can be checked without running the
    // loop.
    own.getChildWithName (PropertyIds::Connections).appendChild (macroConnection ("gone", "Gain"), nullptr);
    s.copyFirstTargetRange();
    EXPECT_TRUE (askedTitle.isEmpty());

    // The replacement refers to locals of this test and must not outlive it; a later question
    // would otherwise write to variables that are gone.
    MacroParameterSlider::askToCopyRange = saved;
}

// Four connections lead to two selected nodes: gain2 counts once although two of its parameters
// are driven, gain3 counts once, and "gone" names no node and is skipped.
TEST (MacroParameterSlider, F11SelectsEveryTargetOnceAndDeleteRemovesTheParameter)
{
    // gain2 named twice: toggling it twice would leave it out.
    MacroNetwork f ({ macroConnection ("gain2", "Gain"), macroConnection ("gain2", "Smoothing"),
                      macroConnection ("gain3", "Gain"), macroConnection ("gone", "Gain") });
    MacroParameterSlider s (f.root(), 0);
    auto& selection = f.network->getSelection();

    // A return value of true tells JUCE that the key has been used, so it is not offered to other
    // components.
    EXPECT_TRUE (s.keyPressed (juce::KeyPress (juce::KeyPress::F11Key)));
    EXPECT_EQ (selection.getNumSelected(), 2);
    EXPECT_TRUE (selection.isSelected (f.network->getNodeWithId ("gain2")));
    EXPECT_TRUE (selection.isSelected (f.network->getNodeWithId ("gain3")));

    // Pressed again the selection is the same, not toggled away.
    EXPECT_TRUE (s.keyPressed (juce::KeyPress (juce::KeyPress::F11Key)));
    EXPECT_EQ (selection.getNumSelected(), 2);

    // F11 counts only without modifiers. Returning false leaves the key to the parent components.
    EXPECT_FALSE (s.keyPressed (juce::KeyPress (juce::KeyPress::F11Key, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (s.keyPressed (juce::KeyPress ('a')));

    // Delete works with the button hidden too, and only once the messages run.
    MacroParameterSlider other (f.root(), 0);
    // The handle shares its data with the root's parameter list, so the same variable shows the
    // removal, the undo and the second removal.
    const auto parameters = f.root()->getParameterTree();
    EXPECT_FALSE (other.getDeleteButton().isVisible());
    EXPECT_TRUE (other.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    // Still 1 directly after the key press: the removal is posted, because it rebuilds the knobs
    // and would otherwise destroy the slider while its own key handler is running.
    EXPECT_EQ (parameters.getNumChildren(), 1);
    runMacroLoop (50);
    EXPECT_EQ (parameters.getNumChildren(), 0);

    // The removal goes through the undo manager, so one undo brings the parameter back at index 0,
    // where the next slider looks for it.
    f.network->getUndoManager()->undo();
    ASSERT_EQ (parameters.getNumChildren(), 1);

    // The removal rebuilds the knobs: the posted action must not need the slider that posted it.
    auto* slider = new MacroParameterSlider (f.root(), 0);
    slider->removeParameter();
    // Deleted before the loop has run, so the action is still waiting at this point. It has to
    // hold what it needs by itself and must not reach back to the slider.
    delete slider;
    runMacroLoop (50);
    EXPECT_EQ (parameters.getNumChildren(), 0);
}

TEST (MacroParameterSlider, TheHandleStartsOneConnectionDragPerPress)
{
    MacroNetwork f ({});
    MacroDragHost host;
    host.setSize (200, 200);
    // The host shows the slider but does not own it, so the test deletes it by hand at the end.
    // That happens while the host still exists, and the component removes itself from its parent.
    auto* s = new MacroParameterSlider (f.root(), 0);
    host.addAndMakeVisible (s);
    s->setBounds (0, 0, 100, 91);

    // Outside a drag-and-drop container the handle starts nothing.
    MacroParameterSlider alone (f.root(), 0);
    // This slider has no parent, so no drag container can be found. The handler is called directly
    // with a made-up event, which needs no real mouse.
    alone.getDragger().mouseDrag (
        vezu::test::mouseEventAt (alone.getDragger(), { 50.0f, 15.0f }, { 50.0f, 5.0f }, true));
    EXPECT_FALSE (alone.isDragging());

    auto& handle = s->getDragger();
    handle.mouseDrag (vezu::test::mouseEventAt (handle, { 50.0f, 15.0f }, { 50.0f, 5.0f }, true));
    // The first drag event after a press starts the connection drag, and the slider counts as
    // dragging until the button is released.
    EXPECT_TRUE (s->isDragging());

    const auto description = s->createDragDescription();
    // ID holds the node that owns the parameter, not the parameter itself, which is stored under
    // ParameterId. The two helper functions below must read the same pair back, as a drop target
    // does.
    EXPECT_EQ (description[PropertyIds::ID].toString(), "net");
    EXPECT_EQ (description[PropertyIds::ParameterId].toString(), "P");
    EXPECT_FALSE ((bool) description[PropertyIds::Automated]);
    EXPECT_EQ (getSourceIdFromDescription (description), "net");
    EXPECT_EQ (getParameterIdFromDescription (description), "P");

    handle.mouseUp (vezu::test::mouseEventAt (handle, { 50.0f, 15.0f }, { 50.0f, 5.0f }, true));
    // Releasing the mouse ends the state, so the next press can start a new drag.
    EXPECT_FALSE (s->isDragging());
    delete s;
}

// Each case builds its own network and slider, as the sticker depends on the parameter's mode, its
// connections and the other nodes in the tree.
TEST (MacroParameterSlider, TheStickerNamesTheExternalModulationOfTheRootParameter)
{
    struct Case
    {
        juce::String mode;
        bool connected, extraNode;
        int expectedMode;
        juce::uint32 expectedColour;
        bool warning;
    };

    // A slot used directly takes the colour of the first target's node; an extra node naming the
    // slot takes its own; both or neither is a warning.
    const Case cases[] = {
        { {}, false, false, 0, 0x66FFFFFF, false },    { "Gain", true, false, 2, 0xFF336699, false },
        { "Gain", false, true, 2, 0xFF884422, false }, { "Pan", false, false, 4, 0xFFBB3434, true },
        { "Offset", true, true, 3, 0xFFBB3434, true },
    };

    for (const auto& c : cases)
    {
        juce::Array<juce::ValueTree> connections;

        if (c.connected)
            connections.add (macroConnection ("gain2", "Gain"));

        MacroNetwork f (connections, c.mode);
        // Set before the slider is made, so the colour is already there when the sticker looks for
        // it. The cast is needed because juce::var has no constructor for unsigned 32-bit values,
        // and 64 bits keep the number positive.
        f.network->getNodeWithId ("gain2")->getValueTree().setProperty (PropertyIds::NodeColour,
                                                                        (juce::int64) 0xFF336699, nullptr);

        if (c.extraNode)
        {
            auto extra = makeNode ("extra", "core.extra_mod");
            juce::ValueTree index (PropertyIds::Parameter);
            index.setProperty (PropertyIds::ID, "Index", nullptr);
            // Index 0 is the slot this extra node refers to. It matches the slot the sticker
            // reports for the root's only parameter, which is what links the two.
            index.setProperty (PropertyIds::Value, 0, nullptr);
            extra.getOrCreateChildWithName (PropertyIds::Parameters, nullptr).appendChild (index, nullptr);
            extra.setProperty (PropertyIds::NodeColour, (juce::int64) 0xFF884422, nullptr);
            // Only the tree is read: no node object is needed.
            f.network->getValueTree().appendChild (extra, nullptr);
        }

        MacroParameterSlider s (f.root(), 0);
        runMacroLoop (30);
        auto& sticker = s.getSticker();
        EXPECT_EQ (sticker.getMode(), c.expectedMode) << c.mode;
        // The slot is 0 for each case with a mode, and -1 stands for no external modulation. The
        // knob has to report the same number as the sticker.
        EXPECT_EQ (sticker.getSlot(), c.mode.isEmpty() ? -1 : 0) << c.mode;
        EXPECT_EQ (s.getKnob().getExternalModulationSlot(), sticker.getSlot()) << c.mode;

        if (c.mode.isNotEmpty())
        {
            EXPECT_EQ (sticker.getColour().getARGB(), c.expectedColour) << c.mode;
            // The icon normally comes from the mode's name, but a warning replaces it. Paths are
            // compared by their bounds, so the sticker must have built its icon in the same way as
            // this call.
            const auto expectedIcon = sticker.createPath (c.warning ? "warning" : c.mode);
            EXPECT_EQ (sticker.getIcon().getBounds(), expectedIcon.getBounds()) << c.mode;
        }
    }
}

} // namespace
} // namespace radedodade
