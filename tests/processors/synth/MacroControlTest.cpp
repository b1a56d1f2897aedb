// The eight macro controls of the root chain: how a value reaches its connections, connecting and
// removing (also when a module goes), listener messages, the "macro_controls" tree and values set
// from an audio-thread stand-in while connections change.

#include "AudioRoadTestModules.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vezu::test
{
namespace
{

/** A master effect with two attributes that keep what they are set to. */
class MacroControlAttributeEffect : public LinearMasterEffect
{
public:
    // The order of the two names fixes the attribute indices: 0 is Gain and 1 is Mix. The tests
    // rely on both forms, connecting by index and removing by name.
    MacroControlAttributeEffect (ModuleHost* mc, const juce::String& id) : LinearMasterEffect (mc, id)
    {
        parameterNames.add ("Gain");
        parameterNames.add ("Mix");
        getDispatcher().setNumAttributes (2);
    }

    // Returns 0 for an index outside 0 and 1, which looks the same as an attribute that was never
    // set.
    float getAttribute (int index) const override
    {
        return juce::isPositiveAndBelow (index, 2) ? values[index].load() : 0.0f;
    }

protected:
    void applyAttribute (int index, float value) override
    {
        if (juce::isPositiveAndBelow (index, 2))
            values[index].store (value);
    }

private:
    // Atomic because the last test sets attributes from a second thread while the test thread
    // changes connections and reads the result after the join.
    std::atomic<float> values[2]{ { 0.0f }, { 0.0f } };
};

// One listener call, kept for comparison by value. The processor pointer is compared but not
// followed, so a message may outlive the module it names.
struct Message
{
    int macro;
    Processor* processor;
    int parameter;
    bool added;

    bool operator== (const Message& o) const
    {
        return macro == o.macro && processor == o.processor && parameter == o.parameter && added == o.added;
    }
};

struct MacroControlRecordingListener : public MacroControlBroadcaster::MacroConnectionListener
{
    void macroConnectionChanged (int m, Processor* p, int parameter, bool added) override
    {
        // Stored before the callback runs, so the message is already in the list when onMessage
        // acts on it.
        messages.push_back ({ m, p, parameter, added });

        if (onMessage)
            onMessage();
    }

    std::vector<Message> messages;
    std::function<void()> onMessage;
};

/** Two custom automation slots, "cutoff" and "drive". */
struct Slots : public MacroControlBroadcaster::CustomAutomationTargets
{
    bool isUsingCustomDataModel() const noexcept override { return true; }
    int getNumCustomAutomationSlots() const override { return numSlots; }
    juce::String getCustomAutomationSlotId (int i) const override
    {
        // The check is against numSlots, not the array size, so a slot hidden by a smaller
        // numSlots answers with an empty id although its string is still stored.
        return juce::isPositiveAndBelow (i, numSlots) ? ids[i] : juce::String();
    }
    void setCustomAutomationValue (int i, float v) noexcept override { values[i] = v; }

    juce::String ids[2]{ "cutoff", "drive" };
    float values[2]{ 0.0f, 0.0f };
    // Variable so that a test can shorten the list while a connection to a slot exists. It must
    // not go above 2, the size of both arrays.
    int numSlots = 2;
};

// Runs the message loop in steps of 10 ms until the condition holds, for at most 2000 steps or
// about 20 seconds. It returns in the same way after a timeout, so the caller has to check the
// condition again. Must be called on the message thread.
void macroControlPumpUntil (const std::function<bool()>& done)
{
    // The condition is tested before each step, so one that already holds dispatches no messages
    // at all.
    for (int i = 0; i < 2000 && !done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

// Two effects of the same type on the master chain, with equal attribute names and indices. A test
// can then tell whether a macro matched the module or merely the name or index.
struct MacroControlTest : public ::testing::Test
{
    MacroControlTest()
    {
        root.getEffectChain()->getHandler()->add (fx = new MacroControlAttributeEffect (mc.host(), "Amp"), nullptr);
        root.getEffectChain()->getHandler()->add (other = new MacroControlAttributeEffect (mc.host(), "Cab"), nullptr);
        root.addMacroConnectionListener (&listener);
    }

    ~MacroControlTest() override
    {
        // The listener is declared after the host and is destroyed before it, so the root must let
        // go of it here. The slots are local to a test body and have already ended by now, so that
        // pointer is cleared too.
        root.removeMacroConnectionListener (&listener);
        root.setCustomAutomationTargets (nullptr);
    }

    // Dereferences the result without a check, so the index must be one of the eight macros, 0 to
    // 7.
    MacroControlBroadcaster::MacroControlData& macro (int i) { return *root.getMacroControlData (i); }

    // Connects by module id and attribute name, not by pointer, so a module must already be in the
    // chain and have an id of its own. The range from lo to hi is what the macro's travel from 0
    // to 127 is spread over.
    void connect (int m, Processor* p, int parameter, double lo, double hi)
    {
        root.addControlledParameter (m, p->getId(), parameter, p->getIdentifierForParameterIndex (parameter).toString(),
                                     {}, { lo, hi });
    }

    RootChainHost mc;
    // Bound to the host's root chain, so it has to stay declared after mc.
    ModulatorSynthChain& root{ mc.root() };
    MacroControlAttributeEffect* fx = nullptr;
    // Not owned here. After the test that deletes this module the pointer dangles and must not be
    // followed.
    MacroControlAttributeEffect* other = nullptr;
    MacroControlRecordingListener listener;
};

// The value is divided by 127, limited to 0..1, turned round if inverted and then spread over the
// range. For example 63.5 gives 0.5, which is 5 on 0..10 and 0 on -1..1, while 127 inverted gives
// 0.
TEST_F (MacroControlTest, AValueMovesEachConnectionThroughItsSweep)
{
    struct Case
    {
        float value;
        double lo, hi;
        bool inverted;
        float expected;
    };

    const Case cases[] = {
        { 127.0f, 0.0, 10.0, false, 10.0f }, { 63.5f, 0.0, 10.0, false, 5.0f },  { 63.5f, 0.0, 10.0, true, 5.0f },
        { 127.0f, 0.0, 10.0, true, 0.0f },   { 0.0f, 0.0, 10.0, true, 10.0f },   { 63.5f, -1.0, 1.0, false, 0.0f },
        { 200.0f, 0.0, 10.0, false, 10.0f }, { -20.0f, 0.0, 10.0, false, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.value) + " on " + juce::String (c.lo) + ".." + juce::String (c.hi) +
                      (c.inverted ? " inverted" : ""));
        // Drops the connection of the previous case, so that index 0 below is the one just made.
        root.resetMacro (0);
        connect (0, fx, 0, c.lo, c.hi);
        macro (0).getParameter (0)->setInverted (c.inverted);

        macro (0).setValue (c.value);

        // The macro keeps the value as it was given: 200 reads back as 200, although the
        // connection stops at the top of its range, 10.
        EXPECT_EQ (macro (0).getCurrentValue(), c.value);
        EXPECT_NEAR (fx->getAttribute (0), c.expected, 1.0e-6);
    }
}

TEST_F (MacroControlTest, ConnectingAnAttributeTakesItOffTheMacroThatDroveIt)
{
    connect (2, fx, 1, 0.0, 1.0);
    // Same attribute index on the other module. It has to stay on macro 2, which shows that the
    // module is part of the match.
    connect (2, other, 1, 0.0, 1.0);
    listener.messages.clear();

    connect (5, fx, 1, 0.0, 1.0);

    // The new connection is reported at once, the one it replaces later on the message thread.
    ASSERT_EQ (listener.messages.size(), 1u);
    EXPECT_EQ (listener.messages[0], (Message{ 5, fx, 1, true }));

    macroControlPumpUntil ([this] { return listener.messages.size() >= 2; });
    ASSERT_EQ (listener.messages.size(), 2u);
    EXPECT_EQ (listener.messages[1], (Message{ 2, fx, 1, false }));

    EXPECT_EQ (root.getMacroIndexForParameter (fx, 1), 5);
    EXPECT_EQ (root.getMacroIndexForParameter (other, 1), 2);
    EXPECT_FALSE (macro (2).hasParameter (fx, 1));
    EXPECT_EQ (macro (5).getNumParameters(), 1);
    // The module's other attribute was not connected to a macro, and -1 is the answer for that.
    EXPECT_EQ (root.getMacroIndexForParameter (fx, 0), -1);

    // A module id no module has connects nothing.
    root.addControlledParameter (1, "Nowhere", 0, "Gain", {}, { 0.0, 1.0 });
    EXPECT_EQ (macro (1).getNumParameters(), 0);
}

TEST_F (MacroControlTest, ExclusiveModeLeavesOnlyTheNewestConnection)
{
    // Two connections made before the mode was switched on: the third replaces both.
    connect (0, fx, 0, 0.0, 1.0);
    connect (0, fx, 1, 0.0, 1.0);
    // The limit is applied when a connection is made, so the two existing ones are still there
    // until the next connect.
    root.setMacroExclusiveMode (true);
    listener.messages.clear();

    connect (0, other, 0, 0.0, 1.0);
    // Three messages are due: one for the new connection and one for each of the two it replaces.
    macroControlPumpUntil ([this] { return listener.messages.size() >= 3; });

    ASSERT_EQ (macro (0).getNumParameters(), 1);
    // The new connection has the same attribute index as one of those removed, so the module
    // pointer is what tells them apart.
    EXPECT_EQ (macro (0).getParameter (0)->getProcessor(), other);
    EXPECT_EQ (macro (0).getParameter (0)->getParameter(), 0);

    juce::Array<int> removed;

    for (const auto& m : listener.messages)
        if (!m.added)
            removed.add (m.parameter);

    // Sorted because the order in which the two removals are reported is not part of what is
    // tested.
    removed.sort();
    EXPECT_EQ (removed, juce::Array<int> ({ 0, 1 }));

    // In the mode from the start, each new connection replaces the one before.
    connect (0, fx, 1, 0.0, 1.0);
    // Five in total: the three from before, then one added and one removed.
    macroControlPumpUntil ([this] { return listener.messages.size() >= 5; });
    ASSERT_EQ (macro (0).getNumParameters(), 1);
    EXPECT_EQ (macro (0).getParameter (0)->getProcessor(), fx);
}

// Connections keep the order in which they were made, so positions 0, 1 and 2 are the Gain and Mix
// of the first module and the Gain of the second. A null module, an unconnected attribute and an
// empty macro all give null.
TEST_F (MacroControlTest, AConnectionIsFoundByItsModuleAndAttribute)
{
    connect (3, fx, 0, 0.0, 1.0);
    connect (3, fx, 1, 0.0, 1.0);
    connect (3, other, 0, 0.0, 1.0);

    EXPECT_EQ (macro (3).getParameterWithProcessorAndIndex (fx, 1), macro (3).getParameter (1));
    EXPECT_EQ (macro (3).getParameterWithProcessorAndIndex (other, 0), macro (3).getParameter (2));
    EXPECT_EQ (macro (3).getParameterWithProcessorAndIndex (other, 1), nullptr);
    EXPECT_EQ (macro (3).getParameterWithProcessorAndIndex (nullptr, 0), nullptr);
    EXPECT_EQ (macro (4).getParameterWithProcessorAndIndex (fx, 0), nullptr);
}

TEST_F (MacroControlTest, RemovingByNameAndByModule)
{
    connect (3, fx, 0, 0.0, 1.0);
    connect (3, fx, 1, 0.0, 1.0);
    connect (3, other, 0, 0.0, 1.0);

    // Both modules have a connected attribute of this name, and the second argument limits the
    // removal to one of them.
    macro (3).removeParameter ("Gain", other);
    EXPECT_FALSE (macro (3).hasParameter (other, 0));
    EXPECT_TRUE (macro (3).hasParameter (fx, 0));

    macro (3).removeAllParametersWithProcessor (fx);
    EXPECT_EQ (macro (3).getNumParameters(), 0);
    // A position with no connection behind it counts as dangling too.
    EXPECT_TRUE (macro (3).isDanglingParameter (0));
}

TEST_F (MacroControlTest, ADeletedModuleLeavesEveryMacroAndTheListenersHearOfIt)
{
    connect (1, other, 0, 0.0, 1.0);
    connect (4, other, 1, 0.0, 1.0);
    connect (4, fx, 1, 0.0, 1.0);
    listener.messages.clear();

    // Turns null when the module is really destroyed, which gives the loop below something to wait
    // for without touching the raw pointer.
    juce::WeakReference<Processor> gone (other);
    // With false the module leaves the chain but stays alive, so the deferred operation on the
    // next line is what deletes it.
    root.getEffectChain()->getHandler()->remove (other, false);
    mc.host()->deferModuleOperation (other, ModuleHost::DeleteModule);
    macroControlPumpUntil ([&] { return gone == nullptr; });

    ASSERT_EQ (gone.get(), nullptr);
    EXPECT_EQ (macro (1).getNumParameters(), 0);
    ASSERT_EQ (macro (4).getNumParameters(), 1);
    EXPECT_EQ (macro (4).getParameter (0)->getProcessor(), fx);

    int removed = 0;

    for (const auto& m : listener.messages)
        removed += m.added ? 0 : 1;

    // One removal from macro 1 and one from macro 4. The connection of the remaining module on
    // macro 4 adds none.
    EXPECT_EQ (removed, 2);
}

// Whatever deletes a module, its destructor takes it off the macros; a host in its teardown is
// not called.
TEST_F (MacroControlTest, AModuleDeletedByAnyRoadLeavesTheMacrosWhileTheHostIsOpen)
{
    // The open host has to come first, because nothing in the loop opens the hook again once it is
    // closed.
    for (const bool closed : { false, true })
    {
        SCOPED_TRACE (closed);
        auto* doomed = new MacroControlAttributeEffect (mc.host(), "Doomed");
        root.getEffectChain()->getHandler()->add (doomed, nullptr);
        connect (3, doomed, 0, 0.0, 1.0);
        ASSERT_EQ (macro (3).getNumParameters(), 1);

        if (closed)
            mc.host()->closeModuleDestructionHook();

        root.getEffectChain()->getHandler()->remove (doomed, false);
        delete doomed;

        // With the hook closed the destructor does not reach the macros, so the connection is
        // still counted although its module is gone.
        EXPECT_EQ (macro (3).getNumParameters(), closed ? 1 : 0);
        macro (3).removeAllParametersWithProcessor (nullptr);
    }
}

TEST_F (MacroControlTest, AListenerThatChangesTheMacroItIsToldAboutIsRefused)
{
    connect (0, fx, 0, 0.0, 1.0);

    // Its removal message arrives while the list is locked for reading; a write from there
    // would wait for itself.
    listener.onMessage = [this]
    {
        listener.onMessage = nullptr;
        macro (0).addParameter (other, 0, "Gain", {}, { 0.0, 1.0 });
    };

    // The synchronous notification makes the listener run inside this call, while the lock is
    // held. A later message would arrive after the lock was released and test nothing.
    macro (0).removeParameter (0, dispatch::sendNotificationSync);

    // The removal itself has gone through, and the connection the listener tried to add is not
    // there.
    EXPECT_EQ (macro (0).getNumParameters(), 0);
    EXPECT_FALSE (macro (0).hasParameter (other, 0));

    // Other macros stay open to such a listener.
    listener.onMessage = [this]
    {
        listener.onMessage = nullptr;
        macro (6).addParameter (other, 1, "Mix", {}, { 0.0, 1.0 }, true, false, dispatch::dontSendNotification);
    };

    // An added connection is reported at once, so the listener has already run when this returns
    // and no message loop is needed before the check.
    connect (0, fx, 0, 0.0, 1.0);
    EXPECT_TRUE (macro (6).hasParameter (other, 1));
}

TEST_F (MacroControlTest, TheTreeKeepsConnectionsAndRestoresThemByModuleIdAndAttributeName)
{
    // The root's own attributes: a tree restore rebuilds the effect chains.
    constexpr int balance = ModulatorSynth::Balance, gain = ModulatorSynth::Gain;
    connect (2, &root, balance, 0.0, 10.0);
    macro (2).getParameter (0)->setInverted (true);
    macro (2).setMacroName ("Drive");
    macro (2).setMidiController (7);
    // The connection is inverted, so the full value drives the balance to the low end of 0..10,
    // which is 0.
    macro (2).setValue (127.0f);
    connect (3, &root, gain, 0.2, 0.4);

    const auto saved = root.exportAsValueTree();
    const auto macros = saved.getChildWithName (MacroControlBroadcaster::macroControlsId);
    // All eight macros are written, also those without connections, so a child's position is its
    // macro index.
    ASSERT_EQ (macros.getNumChildren(), 8);
    const auto c = macros.getChild (2).getChild (0);
    EXPECT_EQ (c.getType().toString(), "controlled_parameter");
    EXPECT_EQ (c["id"].toString(), "Master Chain");
    EXPECT_EQ ((int) c["parameter"], balance);
    EXPECT_EQ (c["parameter_name"].toString(), "Balance");
    EXPECT_EQ ((double) c["high"], 10.0);
    EXPECT_TRUE ((bool) c["inverted"]);

    root.clearAllMacroControls();
    EXPECT_EQ (macro (2).getNumParameters(), 0);
    // Clearing brings back the default name, which counts from 1: index 2 is Macro 3.
    EXPECT_EQ (macro (2).getMacroName(), "Macro 3");
    // Moves the balance away from the 0 the macro left it at. The tree gets the same 7 below, so
    // the 0 expected at the end can come from nothing but the restored macro value.
    root.setAttribute (balance, 7.0f, juce::dontSendNotification);

    auto restored = saved.createCopy();
    restored.setProperty ("Balance", 7.0, nullptr);
    root.restoreFromValueTree (restored);
    EXPECT_EQ (macro (2).getNumParameters(), 0) << "the chain's restore leaves the macros alone";
    EXPECT_EQ (macro (2).getMacroName(), "Macro 3");

    // The main controller restores them once the tree is built.
    root.loadMacrosFromValueTree (restored, true);

    ASSERT_EQ (macro (2).getNumParameters(), 1);
    EXPECT_EQ (macro (2).getMacroName(), "Drive");
    EXPECT_EQ (macro (2).getMidiController(), 7);
    EXPECT_EQ (macro (2).getCurrentValue(), 127.0f);
    EXPECT_TRUE (macro (2).getParameter (0)->isInverted());
    EXPECT_EQ (root.getMacroIndexForParameter (&root, balance), 2);
    EXPECT_EQ (root.getMacroIndexForParameter (&root, gain), 3);
    EXPECT_FLOAT_EQ (root.getAttribute (balance), 0.0f) << "the restored value reaches the restored connection";

    // An index that now names another attribute is re-pointed by the stored name; an id no
    // module has leaves a dangling connection that the next save drops.
    auto edited = saved.createCopy();
    // A ValueTree is a handle to shared data, so changes made through m are changes to the edited
    // tree.
    auto m = edited.getChildWithName (MacroControlBroadcaster::macroControlsId);
    // The stored name still says Balance while the index now points to Gain. The name wins.
    m.getChild (2).getChild (0).setProperty ("parameter", gain, nullptr);
    m.getChild (3).getChild (0).setProperty ("id", "Renamed", nullptr);

    root.loadMacrosFromValueTree (edited, true);

    EXPECT_EQ (macro (2).getParameter (0)->getParameter(), balance);
    EXPECT_TRUE (macro (3).isDanglingParameter (0));
    juce::ValueTree again ("Root");
    root.saveMacrosToValueTree (again);
    // Child 0 is the macro list and child 3 within it is the macro whose module id was not found.
    EXPECT_EQ (again.getChild (0).getChild (3).getNumChildren(), 0);

    // Fewer macros in a tree leave the others as they are.
    juce::ValueTree partial ("Root");
    juce::ValueTree few (MacroControlBroadcaster::macroControlsId);
    // A single macro without properties: macro 0 is loaded from it and has its default name, while
    // macros 1 to 7 have no counterpart and keep their state.
    few.addChild (juce::ValueTree ("macro"), -1, nullptr);
    partial.addChild (few, -1, nullptr);
    root.loadMacrosFromValueTree (partial, true);

    EXPECT_EQ (macro (0).getMacroName(), "Macro 1");
    EXPECT_EQ (macro (2).getMacroName(), "Drive");
    EXPECT_EQ (macro (2).getNumParameters(), 1);
}

TEST_F (MacroControlTest, CustomAutomationSlotsAreDrivenAndFoundByTheirId)
{
    Slots slots;
    root.setCustomAutomationTargets (&slots);

    // The last argument makes this a slot connection, so the name is taken as a slot id and not as
    // an attribute of the module.
    macro (1).addParameter (fx, 1, "drive", {}, { 0.0, 2.0 }, true, true);
    macro (1).setValue (127.0f);

    EXPECT_FLOAT_EQ (slots.values[1], 2.0f);
    EXPECT_FLOAT_EQ (fx->getAttribute (1), 0.0f) << "a slot connection leaves the attribute alone";
    EXPECT_EQ (root.getMacroIndexForCustomAutomation ("drive"), 1);
    EXPECT_EQ (root.getMacroIndexForCustomAutomation ("cutoff"), -1);
    // The same module and index are stored in the connection, but a lookup by attribute does not
    // count slot connections.
    EXPECT_EQ (root.getMacroIndexForParameter (fx, 1), -1);

    // A restored connection whose name is a slot id is re-pointed to that slot.
    juce::ValueTree v ("Root");
    root.saveMacrosToValueTree (v);
    v.getChild (0).getChild (1).getChild (0).setProperty ("parameter_name", "cutoff", nullptr);
    root.loadMacrosFromValueTree (v, true);
    EXPECT_EQ (root.getMacroIndexForCustomAutomation ("cutoff"), 1);
    // The macro was saved at 127, and loading applies that to the slot the name now points to: the
    // top of 0..2.
    EXPECT_FLOAT_EQ (slots.values[0], 2.0f);

    // A shorter slot list no longer holds the slot.
    slots.numSlots = 0;
    EXPECT_EQ (root.getMacroIndexForCustomAutomation ("cutoff"), -1);
    macro (1).setValue (0.0f);
    // Still 2, not the 0 just set: the value must not be written to a slot the list no longer has.
    EXPECT_FLOAT_EQ (slots.values[0], 2.0f);

    slots.numSlots = 2;
    macro (1).removeParameter ("cutoff");
    EXPECT_EQ (macro (1).getNumParameters(), 0);
}

TEST_F (MacroControlTest, AValueSetWhileConnectionsChangeIsNeverLost)
{
    // A range equal to the macro's own makes the attribute the same number as the value set, so a
    // lost value shows as a plain difference.
    connect (0, fx, 0, 0.0, 127.0);
    std::atomic<bool> running{ true };
    std::atomic<float> last{ 0.0f };

    // The audio-thread stand-in never waits; the writer applies what it could not.
    std::thread audio (
        [&]
        {
            for (int i = 0; running.load(); ++i)
            {
                const auto v = (float) (i % 128);
                macro (0).setValue (v);
                // Stored after the call returns, so once the thread has ended this holds the last
                // value that was set.
                last.store (v);
            }
        });

    for (int i = 0; i < 300; ++i)
    {
        connect (0, other, i % 2, 0.0, 1.0);
        // Index 0 is the permanent connection and index 1 the one just added. Removing 1 leaves
        // the observed connection in place and the list at the same length for the next round.
        macro (0).removeParameter (1, dispatch::dontSendNotification);
    }

    running.store (false);
    // Both values are compared after the join, when no further set can fall between the two reads.
    audio.join();

    EXPECT_FLOAT_EQ (fx->getAttribute (0), last.load());
    EXPECT_EQ (macro (0).getCurrentValue(), last.load());
}

} // namespace
} // namespace vezu::test
