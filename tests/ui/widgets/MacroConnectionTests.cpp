// A module-bound widget and the macros: learning connects the widget's attribute to the
// learning macro, the badge shows which macro drives it, a read-only connection locks the
// widget, and an edit of a writable one moves the macro.

#include "support/ModuleHostFixtures.h"
#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "ui/widgets/DiVivada.h"
#include "ui/widgets/HiComboBox.h"
#include "ui/widgets/HiToggleButton.h"

#include <gtest/gtest.h>

namespace vezu::test
{

TEST (MacroConnections, LearningShowsTheBadgeAReadOnlyLinkLocksAndAWritableOneFollowsTheEdit)
{
    RootChainHost mc;
    auto& chain = mc.root();
    auto* macros = static_cast<MacroControlBroadcaster*> (&chain);
    constexpr int gain = ModulatorSynth::Gain;

    juce::Component parent;
    DiVivada slider ("Gain");
    parent.setSize (100, 100);
    parent.addAndMakeVisible (slider);
    slider.setBounds (0, 0, 60, 60);
    slider.setRange (0.0, 1.0, 0.0);
    slider.setUseUndoManagerForEvents (false);
    slider.setup (&chain, gain, "Gain");

    auto& tag = slider.getNumberTag();
    EXPECT_EQ (tag.getParentComponent(), &slider);
    EXPECT_EQ (tag.getBounds(), slider.getLocalBounds());
    EXPECT_FALSE (tag.isVisible());
    EXPECT_EQ (slider.getMacroIndex(), -1);
    EXPECT_FALSE (slider.isLocked());

    // Learning: the edit connects (read-only, as learnt connections are) and goes no further.
    const auto before = chain.getAttribute (gain);
    mc.host()->setMacroLearnMode (2);
    slider.setValue (0.3, juce::sendNotificationSync);
    mc.host()->setMacroLearnMode (-1);
    EXPECT_EQ (chain.getAttribute (gain), before);
    ASSERT_TRUE (pumpUntil ([&] { return slider.getShownMacroIndex() == 2; }));
    EXPECT_TRUE (tag.isVisible());
    EXPECT_EQ (tag.getNumber(), 3);
    EXPECT_EQ (slider.getMacroIndex(), 2);
    EXPECT_TRUE (slider.isReadOnly());
    EXPECT_TRUE (slider.isLocked());
    EXPECT_FALSE (slider.isEnabled());

    // Taken off the macro: no badge, and the widget is free again.
    macros->getMacroControlData (2)->removeParameter ("Gain", &chain);
    ASSERT_TRUE (pumpUntil ([&] { return slider.getShownMacroIndex() == -1; }));
    EXPECT_FALSE (tag.isVisible());
    EXPECT_EQ (tag.getNumber(), 0);
    EXPECT_TRUE (slider.isEnabled());

    // A writable connection: an edit moves the macro to the value's place in the range.
    macros->getMacroControlData (0)->addParameter (&chain, gain, "Gain", {}, { 0.0, 1.0 }, false);
    ASSERT_TRUE (pumpUntil ([&] { return slider.getShownMacroIndex() == 0; }));
    EXPECT_EQ (tag.getNumber(), 1);
    EXPECT_FALSE (slider.isLocked());
    slider.setValue (0.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (macros->getMacroControlData (0)->getCurrentValue(), 0.25f * 127.0f);
    EXPECT_FLOAT_EQ (chain.getAttribute (gain), 0.25f);

    // The same macro again changes nothing; switched off, the widget is locked either way.
    slider.addToMacroController (0);
    EXPECT_EQ (tag.getNumber(), 1);
    slider.setEnabledFlag (false);
    EXPECT_TRUE (slider.isLocked());
}

TEST (MacroConnections, ALeftPressInLearnModeConnectsEveryKindOfWidgetAtOnce)
{
    RootChainHost mc;
    auto& chain = mc.root();
    auto* macros = static_cast<MacroControlBroadcaster*> (&chain);
    constexpr int gain = ModulatorSynth::Gain;

    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<juce::Component>()> make;
    };

    const auto bound = [&] (auto widget)
    {
        widget->setUseUndoManagerForEvents (false);
        widget->setup (&chain, gain, "Gain");
        widget->setSize (60, 30);
        return std::unique_ptr<juce::Component> (std::move (widget));
    };

    const Case cases[] = {
        { "slider", [&] { return bound (std::make_unique<DiVivada> ("Gain")); } },
        { "button", [&] { return bound (std::make_unique<HiToggleButton> ("Gain")); } },
        { "combo box", [&] { return bound (std::make_unique<HiComboBox> ("Gain")); } },
    };

    for (const auto& c : cases)
    {
        struct Press
        {
            int learning;
            bool rightButton;
            int expectedMacro;
        };

        // Not learning, or a right press (the context menu's): no connection.
        const Press presses[] = { { -1, false, -1 }, { 5, true, -1 }, { 5, false, 5 } };

        for (const auto& p : presses)
        {
            auto widget = c.make();
            const auto before = chain.getAttribute (gain);
            mc.host()->setMacroLearnMode (p.learning);
            widget->mouseDown (mouseEventAt (*widget, { 5.0f, 5.0f }, { 5.0f, 5.0f }, false, p.rightButton));
            mc.host()->setMacroLearnMode (-1);

            EXPECT_EQ (macros->getMacroIndexForParameter (&chain, gain), p.expectedMacro)
                << c.what << " learning " << p.learning << (p.rightButton ? " right" : " left");
            if (p.expectedMacro == -1)
                continue;

            // A learning press is no edit.
            EXPECT_EQ (chain.getAttribute (gain), before) << c.what;
            macros->getMacroControlData (p.expectedMacro)->removeParameter ("Gain", &chain);
        }
    }
}

TEST (MacroConnections, OnlyTheFrontInterfacesControlsHaveAHostParameter)
{
    RootChainHost mc;
    DiVivada slider ("Gain");
    slider.setup (&mc.root(), ModulatorSynth::Gain, "Gain");
    slider.updateHostParameter();
    EXPECT_EQ (slider.getConnectedHostParameter(), nullptr);
}

// An edit forwarded to a macro tells the chain's listeners that a macro changed (slot 1 of its
// "other" sender); an edit of a control no macro drives tells them nothing.
TEST (MacroConnections, AForwardedEditSendsTheMacroChange)
{
    struct MacroListener : public Processor::OtherListener
    {
        using Processor::OtherListener::OtherListener;
        void otherChange (Processor*) override { ++count; }
        int count = 0;
    };

    RootChainHost mc;
    auto& chain = mc.root();
    constexpr int gain = ModulatorSynth::Gain;
    DiVivada slider ("Gain");
    slider.setRange (0.0, 1.0, 0.0);
    slider.setUseUndoManagerForEvents (false);
    slider.setup (&chain, gain, "Gain");

    auto* other = chain.getDispatcher().getSlotSender (2);
    ASSERT_NE (other, nullptr);
    auto macroPending = [other] { return other->getPending (dispatch::sendNotificationAsync).isSet (1); };
    ASSERT_TRUE (pumpUntil ([&] { return !macroPending(); }));
    MacroListener listener (&chain, 1);

    slider.setValue (0.4, juce::sendNotificationSync);
    EXPECT_FALSE (macroPending());

    chain.getMacroControlData (3)->addParameter (&chain, gain, "Gain", {}, { 0.0, 1.0 }, false);
    ASSERT_TRUE (pumpUntil ([&] { return slider.getShownMacroIndex() == 3 && !macroPending(); }));
    const auto before = listener.count;

    slider.setValue (0.5, juce::sendNotificationSync);
    EXPECT_TRUE (macroPending());
    EXPECT_FLOAT_EQ (chain.getMacroControlData (3)->getCurrentValue(), 0.5f * 127.0f);
    EXPECT_TRUE (pumpUntil ([&] { return listener.count == before + 1; }));
}

} // namespace vezu::test
