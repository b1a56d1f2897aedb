// MIDI learn in the product: a restored assignment to an interface control drives that
// control, and the state gives it back.

#include "FrontendTestSupport.h"

#include "processors/core/ProcessorHelpers.h"
#include "processors/midi/MidiControllerAutomationHandler.h"
#include "runtime/events/VezuEvent.h"
#include "processors/synth/ModulatorSynthChain.h"

namespace
{

using namespace vezu;

// Restores MIDI assignments into a product processor, sends it controller messages and checks the
// control or macro they move. The first test goes through the host's state functions in both
// directions. The others share a fixture that counts the host's display refreshes and watches the
// mark of a pending macro change: each step is checked for its mark first, then settle() lets the
// change go out and tells whether the host was refreshed.
TEST (MidiLearnState, AnAssignmentToAnInterfaceControlDrivesItAndComesBack)
{
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    auto& handler = *p->getMidiAutomationHandler();

    auto automation = test::interfaceMidiAutomation ("Drive");

    // The state is built by hand with nothing but the assignment in it, and written in the binary
    // ValueTree format that readFromData also reads below.
    juce::ValueTree state ("ControlData");
    state.appendChild (automation, nullptr);
    juce::MemoryOutputStream out;
    state.writeToStream (out);
    p->setStateInformation (out.getData(), (int) out.getDataSize());

    ASSERT_EQ (handler.getNumActiveConnections(), 1);
    const auto data = handler.getDataFromIndex (0);
    auto* interface = ProcessorHelpers::findProcessorById (&p->getRootChain(), "Interface");
    ASSERT_NE (interface, nullptr);
    ASSERT_EQ (data.processor.get(), interface);
    EXPECT_EQ (interface->getIdentifierForParameterIndex (data.attribute).toString(), "Drive");
    EXPECT_EQ (MidiControllerAutomationHandler::getPrettyNameForAutomatedParameter (data), "Drive");

    // 127 is the highest controller value, so the control is expected at 10.0, the top of what the
    // assignment spans.
    EXPECT_TRUE (handler.handleControllerMessage (VezuEvent (juce::MidiMessage::controllerEvent (1, 21, 127))));
    EXPECT_FLOAT_EQ (interface->getAttribute (data.attribute), 10.0f);

    juce::MemoryBlock saved;
    p->getStateInformation (saved);
    const auto back =
        juce::ValueTree::readFromData (saved.getData(), saved.getSize()).getChildWithName ("MidiAutomation");
    ASSERT_EQ (back.getNumChildren(), 1);
    // The saved assignment names its target in text, the control and the module, and not by the
    // parameter index used at run time.
    EXPECT_EQ (back.getChild (0)["Attribute"].toString(), "Drive");
    EXPECT_EQ (back.getChild (0)["Processor"].toString(), "Interface");
}

/** Counts the host's parameter display refreshes. */
struct HostDisplayCounter : public juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override
    {
        // Only changes of parameter information count; a notification that reports just a new
        // latency or program, for example, is ignored.
        if (d.parameterInfoChanged)
            ++refreshes;
    }

    int refreshes = 0;
};

/** Whether the root chain's macro change slot waits to be sent. */
bool macroChangePending (ModulatorSynthChain& root)
{
    auto* other = root.getDispatcher().getSlotSender (2);
    // A missing sender counts as nothing pending, so waiting for the mark to clear ends at once in
    // that case.
    return other != nullptr && other->getPending (dispatch::sendNotificationAsync).isSet (1);
}

struct MacroNotificationTest : public ::testing::Test
{
    // As with an editor open: the interface timers that send the change slots keep running.
    MacroNotificationTest()
    {
        p->editorOpened();
        p->addListener (&counter);
        // Creating the processor may leave changes pending; they go out here, so that a test
        // starts with no mark and counts only its own refreshes.
        settle();
    }

    ~MacroNotificationTest() override
    {
        // The counter is declared after the processor and so is destroyed before it. It has to be
        // taken off the listener list here, or the processor would keep a pointer to a dead
        // object.
        p->removeListener (&counter);
        p->editorClosed();
    }

    /** Lets every pending change and refresh go out; returns the refreshes it saw. */
    int settle()
    {
        const auto before = counter.refreshes;
        test::pumpUntil ([this] { return !macroChangePending (root); });
        // The mark is waited for first, as the refresh may follow only after it has gone. The last
        // wait ends at the first refresh; when none comes, it runs its full 20 updater intervals
        // and the result is 0.
        test::pumpSharedTicks();
        // Long enough for several ticks of the refresh's updater, also on a busy machine.
        test::pumpUntil ([&] { return counter.refreshes > before; }, 20 * LockfreeAsyncUpdater::intervalMs);
        return counter.refreshes - before;
    }

    test::ScopedSettingsFolder settings;
    std::unique_ptr<FrontendProcessor> p = test::createProductProcessor();
    // Refers into the object held by p, so it must stay declared after p.
    ModulatorSynthChain& root = p->getRootChain();
    HostDisplayCounter counter;
};

TEST_F (MacroNotificationTest, SettingAMacroMarksTheChangeAndRefreshesTheHostByItsKind)
{
    struct Case
    {
        dispatch::DispatchType kind;
        bool marked, refreshed;
    };

    const Case cases[] = { { dispatch::sendNotificationAsync, true, false },
                           { dispatch::sendNotification, true, true },
                           { dispatch::dontSendNotification, false, false },
                           { dispatch::sendNotificationSync, false, false } };

    float value = 10.0f;

    for (const auto& c : cases)
    {
        // The value rises with each case, 11, 12, 13, 14, so every call is a real change, and the
        // stored value must follow even for the kinds that notify nobody.
        root.setMacroControl (3, ++value, c.kind);
        EXPECT_FLOAT_EQ (root.getMacroControlData (3)->getCurrentValue(), value) << c.kind;
        EXPECT_EQ (macroChangePending (root), c.marked) << c.kind;
        // Besides counting, settle() clears the mark, so the next case starts without one. That is
        // why the mark is checked before this line.
        EXPECT_EQ (settle() > 0, c.refreshed) << c.kind;
    }
}

TEST_F (MacroNotificationTest, AMacroAssignmentAndARestoreOfTheMacrosTellTheHost)
{
    auto& handler = *p->getMidiAutomationHandler();
    auto automation = test::interfaceMidiAutomation ("Drive");
    // With a macro index the controller moves macro 2: the value 100 sent below arrives there as
    // 100.0, unscaled.
    automation.getChild (0).setProperty ("MacroIndex", 2, nullptr);
    handler.restoreFromValueTree (automation);
    settle();

    EXPECT_TRUE (handler.handleControllerMessage (VezuEvent (juce::MidiMessage::controllerEvent (1, 21, 100))));
    EXPECT_FLOAT_EQ (root.getMacroControlData (2)->getCurrentValue(), 100.0f);
    EXPECT_TRUE (macroChangePending (root));
    EXPECT_GT (settle(), 0) << "the host shows the new macro value";

    juce::ValueTree state ("Chain");
    root.saveMacrosToValueTree (state);
    // The macros are loaded with the values they already have, so the mark and the refresh come
    // from the restore itself and not from a changed value.
    root.loadMacrosFromValueTree (state, false);
    EXPECT_TRUE (macroChangePending (root));
    EXPECT_GT (settle(), 0) << "restored macros refresh the host too";
}

} // namespace
