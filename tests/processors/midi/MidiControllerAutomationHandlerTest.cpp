// MIDI learn: the "MidiAutomation" tree and its table, controller events, learning, and the MPE
// settings with their "MPEData" tree.

#include "processors/synth/AudioRoadTestModules.h"

#include "engine/userpresets/UserPresetHandler.h"
#include "processors/midi/MidiControllerAutomationHandler.h"
#include "processors/modulators/types/MPEModulator.h"
#include "runtime/events/VezuEvent.h"
#include "support/MessageLoop.h"
#include "support/MidiLearnTrees.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace vezu::test
{
namespace
{

using Handler = MidiControllerAutomationHandler;
using Key = Handler::ControllerKey;

VezuEvent controller (int channel, int number, int value)
{
    return VezuEvent (juce::MidiMessage::controllerEvent (channel, number, value));
}

struct MidiLearnTest : public ::testing::Test
{
    MidiLearnTest()
    {
        amp = new AttributeEffect (mc.host(), "Amp");
        mc.root().getEffectChain()->getHandler()->add (amp, nullptr);
    }

    RootChainHost mc;
    Handler& handler{ *mc.host()->getMidiAutomationHandler() };
    AttributeEffect* amp = nullptr;
};

TEST_F (MidiLearnTest, AnEmptyTreeGivesAnEmptyTableAndExportsEmpty)
{
    handler.restoreFromValueTree (midiLearnTree ({}));

    EXPECT_FALSE (handler.isAnyUsed());
    EXPECT_EQ (handler.getNumActiveConnections(), 0);
    EXPECT_TRUE (handler.exportAsValueTree().isEquivalentTo (juce::ValueTree ("MidiAutomation")));

    const auto none = handler.getControllerKeyForParameter (amp, 0);
    EXPECT_EQ (none.channel, 254);
    EXPECT_EQ (none.controller, 0);
}

// Assignments of a channel row alone leave the table unused; only the any-channel row counts.
TEST_F (MidiLearnTest, OnlyTheAnyChannelRowMarksTheTableAsUsed)
{
    const struct
    {
        const char* name;
        juce::ValueTree tree;
        bool used;
    } cases[] = {
        { "a channel row only", midiLearnTree ({ midiLearnEntry ("Amp", "Mix", 9, 3) }), false },
        { "the any-channel row", midiLearnTree ({ midiLearnEntry ("Amp", "Gain", 7, -1) }), true },
        { "both", midiLearnTree ({ midiLearnEntry ("Amp", "Mix", 9, 3), midiLearnEntry ("Amp", "Gain", 7, -1) }),
          true },
    };

    for (const auto& c : cases)
    {
        handler.restoreFromValueTree (c.tree);
        EXPECT_EQ (handler.isAnyUsed(), c.used) << c.name;
    }

    // Removing the last any-channel assignment leaves the table unused, though a channel row is left.
    handler.removeMidiControlledParameter (amp, 0, juce::dontSendNotification);
    EXPECT_FALSE (handler.isAnyUsed());
    EXPECT_EQ (handler.getAutomationVector ({ 2, 9 }).size(), 1u);
}

TEST_F (MidiLearnTest, AssignmentsLandInTheirCellsAndExportAsTheyCame)
{
    const auto any = midiLearnEntry ("Amp", "Gain", 7, -1);
    const auto ch3 = midiLearnEntry ("Amp", "Mix", 9, 3);
    const auto tree = midiLearnTree ({ any, ch3 });

    handler.restoreFromValueTree (tree);

    ASSERT_EQ (handler.getAutomationVector ({ Key::anyChannel, 7 }).size(), 1u);
    ASSERT_EQ (handler.getAutomationVector ({ 2, 9 }).size(), 1u);
    EXPECT_EQ (handler.getAutomationVector ({ 2, 9 })[0].attribute, 1);

    // Counting and index access see the any-channel row.
    EXPECT_EQ (handler.getNumActiveConnections(), 1);
    EXPECT_EQ (handler.getDataFromIndex (0).attribute, 0);
    EXPECT_EQ (handler.getControllerKeyForParameter (amp, 0), (Key{ Key::anyChannel, 7 }));

    EXPECT_TRUE (handler.exportAsValueTree().isEquivalentTo (tree)) << handler.exportAsValueTree().toXmlString();
}

TEST_F (MidiLearnTest, StoredPropertiesReadAsTheirTargets)
{
    struct Case
    {
        const char* attribute;
        int expected;
    };

    // Identifier-like texts are names, also with digits and "_" (the export writes script
    // controls' names, "Knob1"); only digits are an index.
    const Case cases[] = { { "Gain", 0 }, { "2", 2 }, { "Drive_2", 2 }, { "Tone", 3 }, { "Unknown", -1 } };

    for (const auto& c : cases)
    {
        handler.restoreFromValueTree (midiLearnTree ({ midiLearnEntry ("Amp", c.attribute) }));
        ASSERT_EQ (handler.getNumActiveConnections(), 1) << c.attribute;
        EXPECT_EQ (handler.getDataFromIndex (0).attribute, c.expected) << c.attribute;
    }

    // Missing properties: controller 1, any channel, the first macro, an empty range.
    juce::ValueTree sparse ("Controller");
    sparse.setProperty ("Processor", "Amp", nullptr);
    sparse.setProperty ("Attribute", "Mix", nullptr);
    sparse.setProperty ("Channel", 0, nullptr);
    handler.restoreFromValueTree (midiLearnTree ({ sparse }));

    const auto d = handler.getDataFromIndex (0);
    EXPECT_EQ (d.key, (Key{ Key::anyChannel, 1 }));
    EXPECT_EQ (d.macroIndex, 0) << "a stored assignment without a macro index drives the first macro";
    EXPECT_EQ (d.parameterRange.start, 0.0);
    EXPECT_EQ (d.parameterRange.end, 0.0);
    EXPECT_EQ (d.fullRange.end, 0.0);
    EXPECT_TRUE (d.used);
}

TEST_F (MidiLearnTest, AnAssignmentForAMissingModuleIsKeptUnappliedAndLeftOutOfTheExport)
{
    const auto kept = midiLearnEntry ("Amp", "Gain", 7);
    handler.restoreFromValueTree (midiLearnTree ({ kept, midiLearnEntry ("NotThere", "Gain", 11) }));

    EXPECT_EQ (handler.getNumActiveConnections(), 2);
    EXPECT_FALSE (handler.handleControllerMessage (controller (1, 11, 64)));
    EXPECT_TRUE (handler.exportAsValueTree().isEquivalentTo (midiLearnTree ({ kept })))
        << handler.exportAsValueTree().toXmlString();
}

struct CountingChangeListener : public SafeChangeListener
{
    void changeListenerCallback (SafeChangeBroadcaster*) override { ++calls; }
    int calls = 0;
};

// A host state restore tells the listeners at once on the message thread; any other restore
// later.
TEST_F (MidiLearnTest, ARestoreDuringAnInternalPresetLoadTellsTheListenersAtOnce)
{
    CountingChangeListener listener;
    handler.addChangeListener (&listener);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    for (const bool internal : { false, true })
    {
        SCOPED_TRACE (internal ? "internal load" : "user load");
        listener.calls = 0;

        {
            std::optional<UserPresetHandler::ScopedInternalPresetLoadSetter> setter;

            if (internal)
                setter.emplace (mc.host()->getUserPresetHandler());

            handler.restoreFromValueTree (midiLearnTree ({ midiLearnEntry ("Amp", "Gain", 7) }));
        }

        EXPECT_EQ (listener.calls, internal ? 1 : 0);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_GE (listener.calls, 1);
    }

    handler.removeChangeListener (&listener);
}

TEST_F (MidiLearnTest, KeysOutsideTheTableAreRefused)
{
    handler.restoreFromValueTree (
        midiLearnTree ({ midiLearnEntry ("Amp", "Gain", 130), midiLearnEntry ("Amp", "Gain", 128, 3),
                         midiLearnEntry ("Amp", "Gain", -1), midiLearnEntry ("Amp", "Gain", 7, 17),
                         midiLearnEntry ("Amp", "Gain", 5) }));

    EXPECT_EQ (handler.getNumActiveConnections(), 1);
    EXPECT_EQ (handler.exportAsValueTree().getNumChildren(), 1);
    EXPECT_EQ ((int) handler.exportAsValueTree().getChild (0)["Controller"], 5);
}

TEST_F (MidiLearnTest, PitchBendAndAftertouchDriveTheirAnyChannelAssignments)
{
    handler.restoreFromValueTree (
        midiLearnTree ({ midiLearnEntry ("Amp", "Gain", 128), midiLearnEntry ("Amp", "Mix", 129) }));

    ASSERT_EQ (handler.getNumActiveConnections(), 2);
    EXPECT_EQ (handler.exportAsValueTree().getNumChildren(), 2) << "both are stored again";

    const struct
    {
        const char* name;
        juce::MidiMessage message;
        int attribute;
        float expected;
    } cases[] = {
        { "pitch wheel up", juce::MidiMessage::pitchWheel (1, 16383), 0, 1.0f },
        { "pitch wheel down", juce::MidiMessage::pitchWheel (5, 0), 0, 0.0f },
        { "channel pressure", juce::MidiMessage::channelPressureChange (2, 127), 1, 1.0f },
        { "channel pressure off", juce::MidiMessage::channelPressureChange (2, 0), 1, 0.0f },
    };

    for (const auto& c : cases)
    {
        EXPECT_TRUE (handler.handleControllerMessage (VezuEvent (c.message))) << c.name;
        EXPECT_FLOAT_EQ (amp->getAttribute (c.attribute), c.expected) << c.name;
    }

    // In per-channel mode the channel rows have no such cell; the any-channel list still applies.
    handler.setUsePerChannelMode (true);
    EXPECT_TRUE (handler.handleControllerMessage (VezuEvent (juce::MidiMessage::pitchWheel (3, 16383))));
    EXPECT_FLOAT_EQ (amp->getAttribute (0), 1.0f);
    EXPECT_FALSE (handler.isMappable (128)) << "never learned from the interface";
}

TEST_F (MidiLearnTest, ControllerValuesReachTheAttributeThroughTheRange)
{
    auto inverted = midiLearnEntry ("Amp", "Gain", 7);
    inverted.setProperty ("Inverted", true, nullptr);
    auto scaled = midiLearnEntry ("Amp", "Mix", 8);
    scaled.setProperty ("Start", -12.0, nullptr);
    scaled.setProperty ("End", 12.0, nullptr);
    scaled.setProperty ("Interval", 1.0, nullptr);
    handler.restoreFromValueTree (midiLearnTree ({ inverted, scaled }));

    const struct
    {
        int cc, value, attribute;
        float expected;
    } cases[] = {
        { 7, 127, 0, 0.0f }, { 7, 0, 0, 1.0f }, { 8, 127, 1, 12.0f }, { 8, 0, 1, -12.0f }, { 8, 64, 1, 0.0f }
    };

    for (const auto& c : cases)
    {
        EXPECT_TRUE (handler.handleControllerMessage (controller (1, c.cc, c.value)));
        EXPECT_FLOAT_EQ (amp->getAttribute (c.attribute), c.expected) << c.cc << " " << c.value;
    }

    // The same value again is not sent again.
    amp->setAttribute (1, 5.0f, juce::dontSendNotification);
    handler.handleControllerMessage (controller (1, 8, 64));
    EXPECT_FLOAT_EQ (amp->getAttribute (1), 5.0f);

    EXPECT_FALSE (handler.handleControllerMessage (controller (1, 9, 64))) << "no assignment";
    EXPECT_FALSE (handler.handleControllerMessage (VezuEvent (juce::MidiMessage::pitchWheel (1, 100))));

    handler.setConsumeAutomatedControllers (false);
    EXPECT_FALSE (handler.handleControllerMessage (controller (1, 7, 10)));
    EXPECT_FLOAT_EQ (amp->getAttribute (0), 1.0f - 10.0f / 127.0f);
}

TEST_F (MidiLearnTest, AControllerValueIsAppliedWithTheHostParameterFeedbackFlagClearedAndPutBack)
{
    auto* recorder = new HostFeedbackRecorder (mc.host(), "Rec");
    mc.root().getEffectChain()->getHandler()->add (recorder, nullptr);
    handler.restoreFromValueTree (midiLearnTree ({ midiLearnEntry ("Rec", "Gain", 7) }));

    for (const bool before : { true, false })
    {
        recorder->seen.clear();
        mc.host()->setHostParameterFeedback (before);
        EXPECT_TRUE (handler.handleControllerMessage (controller (1, 7, before ? 10 : 20)));
        EXPECT_EQ (recorder->seen, std::vector<bool> ({ false })) << before;
        EXPECT_EQ (mc.host()->isHostParameterFeedbackEnabled(), before) << "put back as it was";
    }

    mc.host()->setHostParameterFeedback (true);
}

TEST_F (MidiLearnTest, PerChannelModeAppliesTheChannelRowThenTheAnyChannelRow)
{
    auto* other = new AttributeEffect (mc.host(), "Other");
    mc.root().getEffectChain()->getHandler()->add (other, nullptr);

    handler.restoreFromValueTree (
        midiLearnTree ({ midiLearnEntry ("Amp", "Gain", 7, -1), midiLearnEntry ("Other", "Gain", 7, 3) }));

    handler.handleControllerMessage (controller (3, 7, 0));
    EXPECT_FLOAT_EQ (amp->getAttribute (0), 0.0f);
    EXPECT_FLOAT_EQ (other->getAttribute (0), 1.0f) << "channel rows wait for per-channel mode";

    handler.setUsePerChannelMode (true);
    handler.handleControllerMessage (controller (3, 7, 127));
    EXPECT_FLOAT_EQ (amp->getAttribute (0), 1.0f);
    EXPECT_FLOAT_EQ (other->getAttribute (0), 1.0f);

    handler.handleControllerMessage (controller (3, 7, 0));
    EXPECT_FLOAT_EQ (other->getAttribute (0), 0.0f);

    handler.handleControllerMessage (controller (4, 7, 127));
    EXPECT_FLOAT_EQ (other->getAttribute (0), 0.0f) << "another channel";
    EXPECT_FLOAT_EQ (amp->getAttribute (0), 1.0f);
}

// Restored channel rows are neither counted nor removed by key, and are saved again.
TEST_F (MidiLearnTest, ARemovalByKeyKeepsTheRestoredChannelRows)
{
    handler.restoreFromValueTree (
        midiLearnTree ({ midiLearnEntry ("Amp", "Gain", 7, -1), midiLearnEntry ("Amp", "Mix", 7, 3) }));
    ASSERT_EQ (handler.getNumActiveConnections(), 1);
    ASSERT_EQ (handler.exportAsValueTree().getNumChildren(), 2);

    EXPECT_EQ (handler.removeAssignmentsForKey ({ Key::anyChannel, 7 }), 1);
    EXPECT_EQ (handler.getNumActiveConnections(), 0);
    EXPECT_EQ (handler.exportAsValueTree().getNumChildren(), 1);

    handler.clear();
    EXPECT_EQ (handler.exportAsValueTree().getNumChildren(), 0);
}

TEST_F (MidiLearnTest, AMacroAssignmentSetsTheMacroToTheRawValue)
{
    auto macro = midiLearnEntry ("Amp", "Gain", 20);
    macro.setProperty ("MacroIndex", 2, nullptr);
    handler.restoreFromValueTree (midiLearnTree ({ macro }));

    EXPECT_TRUE (handler.handleControllerMessage (controller (1, 20, 100)));
    EXPECT_FLOAT_EQ (mc.root().getMacroControlData (2)->getCurrentValue(), 100.0f);
    EXPECT_FLOAT_EQ (amp->getAttribute (0), 1.0f);
}

TEST_F (MidiLearnTest, LearningFilesThePendingTargetUnderTheKey)
{
    EXPECT_TRUE (handler.isMappable (64));
    EXPECT_FALSE (handler.isMappable (128));
    EXPECT_EQ (handler.getControllerName (3), "CC#3");
    EXPECT_EQ (handler.getHandlerName(), "MIDI CC");

    handler.setPendingLearnTarget (amp, 0, { 0.0, 1.0 });
    EXPECT_TRUE (handler.isPendingLearnTarget (amp, 0));
    handler.learnPendingTarget ({ Key::anyChannel, 64 });
    EXPECT_FALSE (handler.isPendingLearnTarget (amp, 0));

    handler.setPendingLearnTarget (amp, 1, { 0.0, 1.0 });
    handler.learnPendingTarget ({ Key::anyChannel, 65 });
    handler.setPendingLearnTarget (amp, 0, { 0.0, 1.0 });
    handler.learnPendingTarget ({ Key::anyChannel, 66 });
    EXPECT_EQ (handler.getNumActiveConnections(), 3);

    // Exclusive mode: the controller is taken, and a new target replaces the old one.
    handler.setExclusiveMode (true);
    EXPECT_FALSE (handler.isMappable (64));
    handler.setPendingLearnTarget (amp, 3, { 0.0, 1.0 });
    handler.learnPendingTarget ({ Key::anyChannel, 65 });
    ASSERT_EQ (handler.getAutomationVector ({ Key::anyChannel, 65 }).size(), 1u);
    EXPECT_EQ (handler.getAutomationVector ({ Key::anyChannel, 65 })[0].attribute, 3);

    // A refused controller learns nothing.
    std::bitset<128> allowed;
    allowed.set (1);
    handler.setAllowedControllers (allowed);
    handler.setPendingLearnTarget (amp, 2, { 0.0, 1.0 });
    handler.learnPendingTarget ({ Key::anyChannel, 70 });
    EXPECT_TRUE (handler.getAutomationVector ({ Key::anyChannel, 70 }).empty());
    handler.cancelLearning();

    // Every assignment of the attribute goes, on any controller.
    handler.removeMidiControlledParameter (amp, 0, juce::dontSendNotification);
    EXPECT_EQ (handler.getNumActiveConnections(), 1);
    EXPECT_EQ (handler.getDataFromIndex (0).attribute, 3);

    EXPECT_TRUE (handler.setInvertedFromIndex (0, true));
    EXPECT_TRUE (handler.getDataFromIndex (0).inverted);
    EXPECT_FALSE (handler.setInvertedFromIndex (1, true));
}

// A script sets the popup's names and controllers while the interface reads them: every read
// gives one whole value that was set.
TEST_F (MidiLearnTest, ThePopupNamesAndControllersAreReadWhileAScriptSetsThem)
{
    std::bitset<128> low, high;
    low.set (3);
    high.set (100);
    handler.setAllowedControllers (low);
    std::atomic<bool> done{ false };

    std::thread script (
        [&]
        {
            for (int i = 0; i < 2000; ++i)
            {
                const bool first = (i % 2) == 0;
                handler.setControllerNames (first ? "Knob" : "Slider", { first ? "Cutoff" : "Resonance" });
                handler.setAllowedControllers (first ? low : high);
            }

            done.store (true);
        });

    const juce::StringArray labels{ "MIDI CC", "Knob", "Slider" }, names{ "CC#0", "Cutoff", "Resonance" };

    while (!done.load())
    {
        ASSERT_TRUE (labels.contains (handler.getHandlerName()));
        ASSERT_TRUE (names.contains (handler.getControllerName (0)));
        ASSERT_FALSE (handler.isControllerNumberAllowed (4)); // never a moment with no selection
    }

    script.join();
    EXPECT_EQ (handler.getHandlerName(), "Slider");
    EXPECT_EQ (handler.getControllerName (0), "Resonance");
    EXPECT_TRUE (handler.isControllerNumberAllowed (100));
    EXPECT_FALSE (handler.isControllerNumberAllowed (3));
}

TEST_F (MidiLearnTest, APendingTreeIsWhatTheExportGivesUntilItIsApplied)
{
    handler.restoreFromValueTree (midiLearnTree ({ midiLearnEntry ("Amp", "Gain", 7) }));

    const auto mix = midiLearnEntry ("Amp", "Mix", 9);
    const auto pending = midiLearnTree ({ midiLearnEntry ("Later", "Gain", 3), mix });
    handler.setPendingTree (pending);

    EXPECT_TRUE (handler.exportAsValueTree().isEquivalentTo (pending));

    // Applied, the assignment whose module is missing stays out of the export.
    handler.applyPendingAutomationData();
    EXPECT_FALSE (handler.hasPendingState());
    EXPECT_EQ (handler.getNumActiveConnections(), 2);
    EXPECT_TRUE (handler.exportAsValueTree().isEquivalentTo (midiLearnTree ({ mix })));
}

// MPE ------------------------------------------------------------------------------------------

struct RecordingMpeListener : public Handler::MPEData::Listener
{
    void mpeModeChanged (bool enabled) override
    {
        ++modeChanges;
        lastMode = enabled;
    }
    void mpeModulatorAssigned (Processor*, bool connected) override { (connected ? connects : disconnects)++; }
    void mpeDataReloaded() override { ++reloads; }

    int modeChanges = 0, connects = 0, disconnects = 0, reloads = 0;
    bool lastMode = false;
};

juce::StringArray bytesOf (const juce::MidiBuffer& b)
{
    juce::StringArray out;

    for (const auto m : b)
        out.add (juce::String::toHexString (m.data, m.numBytes));

    return out;
}

TEST_F (MidiLearnTest, RestoringMpeDataResetsTheModulatorsAndCentresTheKeyboard)
{
    auto* mpe = new MPEModulator (mc.host(), "MPEGainMod", mc.root().getVoiceAmount(), Modulation::GainMode);
    mc.root().getGainChain()->getHandler()->add (mpe, nullptr);
    mpe->setAttribute (MPEModulator::GestureCC, MPEModulator::Stroke, juce::dontSendNotification);
    mpe->setAttribute (MPEModulator::SmoothingTime, 50.0f, juce::dontSendNotification);
    mpe->setAttribute (MPEModulator::SmoothedIntensity, 0.3f, juce::dontSendNotification);
    juce::Array<Table::CurvePoint> falling;
    falling.add ({ 0.0f, 1.0f, 0.5f });
    falling.add ({ 1.0f, 0.0f, 0.5f });
    mpe->getGestureTable()->setPoints (falling);

    // Not connected: it stays out of the audio path.
    EXPECT_TRUE (mpe->isBypassed());

    auto& data = handler.getMPEData();
    RecordingMpeListener listener;
    data.addListener (&listener);

    juce::ValueTree off ("MPEData");
    off.setProperty ("Enabled", 0, nullptr);
    data.restoreFromValueTree (off);

    EXPECT_FALSE (data.isMpeEnabled());
    EXPECT_EQ (data.getNumConnectedModulators(), 0);

    for (int i = MPEModulator::GestureCC; i < MPEModulator::numTotalParameters; ++i)
        EXPECT_FLOAT_EQ (mpe->getAttribute (i), mpe->getDefaultValue (i)) << i;

    EXPECT_EQ (mpe->getGestureTable()->getPointsCopy().getFirst().y, 0.0f);
    EXPECT_TRUE (mpe->isBypassed());
    EXPECT_EQ (bytesOf (mc.getKeyboardMidiInput()).joinIntoString (","), "b0 4a 40,e0 00 40");

    EXPECT_TRUE (pumpUntil ([&] { return listener.reloads == 1; }));
    EXPECT_EQ (listener.modeChanges, 1) << "only when it was added";

    // A stored child connects its modulator, restores its attributes and brings it back.
    auto child = mpe->exportAsValueTree();
    child.setProperty ("GestureCC", MPEModulator::Slide, nullptr);
    child.removeChild (0, nullptr);
    child.removeChild (0, nullptr);
    child.setProperty ("Type", "Something", nullptr);
    juce::ValueTree on ("MPEData");
    on.setProperty ("Enabled", 1, nullptr);
    on.appendChild (child, nullptr);
    on.appendChild (juce::ValueTree ("Missing").setProperty ("ID", "Nothing", nullptr), nullptr);
    data.restoreFromValueTree (on);

    EXPECT_TRUE (data.isMpeEnabled());
    ASSERT_EQ (data.getNumConnectedModulators(), 1);
    EXPECT_EQ (data.getConnectedModulator (0), mpe);
    EXPECT_EQ (mpe->getGesture(), MPEModulator::Slide);
    EXPECT_FALSE (mpe->isBypassed());

    const auto exported = data.exportAsValueTree();
    ASSERT_EQ (exported.getNumChildren(), 1);
    const auto e = exported.getChild (0);
    EXPECT_FALSE (e.hasProperty ("Type"));
    EXPECT_FALSE (e.hasProperty ("Intensity"));
    EXPECT_FALSE (e.getChildWithName ("EditorStates").isValid());
    EXPECT_FALSE (e.getChildWithName ("ChildProcessors").isValid());
    EXPECT_EQ (e["ID"].toString(), "MPEGainMod");
    EXPECT_EQ ((int) e["GestureCC"], (int) MPEModulator::Slide);

    // Connecting again changes nothing; turning the mode off bypasses it again.
    data.addConnection (mpe);
    EXPECT_EQ (data.getNumConnectedModulators(), 1);
    EXPECT_TRUE (data.getListOfUnconnectedModulators (false).isEmpty());

    data.setMpeMode (false);
    EXPECT_TRUE (mpe->isBypassed());

    data.removeListener (&listener);
}

TEST_F (MidiLearnTest, AnAddedMpeListenerIsToldTheModeAlsoWhenItWasAddedBefore)
{
    auto& data = handler.getMPEData();
    RecordingMpeListener listener;

    data.addListener (&listener);
    EXPECT_EQ (listener.modeChanges, 1);
    EXPECT_FALSE (listener.lastMode);

    data.setMpeMode (true);
    data.addListener (&listener);
    EXPECT_EQ (listener.modeChanges, 3);
    EXPECT_TRUE (listener.lastMode);

    // Once in the list: one more mode change is heard once.
    data.setMpeMode (false);
    EXPECT_EQ (listener.modeChanges, 4);

    data.removeListener (&listener);
    data.setMpeMode (true);
    EXPECT_EQ (listener.modeChanges, 4);
}

// Of the notification types only sendNotification sends the change message of a removed
// assignment and tells the other MPE listeners of a connected modulator.
TEST_F (MidiLearnTest, OnlySendNotificationTellsOfARemovedAssignmentOrAConnectedMpeModulator)
{
    auto* mpe = new MPEModulator (mc.host(), "MPEGainMod", mc.root().getVoiceAmount(), Modulation::GainMode);
    mc.root().getGainChain()->getHandler()->add (mpe, nullptr);
    auto& data = handler.getMPEData();

    CountingChangeListener changes;
    RecordingMpeListener others;
    handler.addChangeListener (&changes);
    data.addListener (&others);

    const struct
    {
        juce::NotificationType n;
        bool told;
    } cases[] = { { juce::dontSendNotification, false },
                  { juce::sendNotification, true },
                  { juce::sendNotificationSync, false },
                  { juce::sendNotificationAsync, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.n);
        handler.restoreFromValueTree (midiLearnTree ({ midiLearnEntry ("Amp", "Gain", 7) }));
        data.removeConnection (mpe);
        pumpUntil ([] { return false; }, 100);
        changes.calls = 0;
        others.connects = 0;

        handler.removeMidiControlledParameter (amp, 0, c.n);
        data.addConnection (mpe, c.n);
        ASSERT_TRUE (data.isConnected (mpe));
        pumpUntil ([] { return false; }, 100);

        EXPECT_EQ (changes.calls > 0, c.told);
        EXPECT_EQ (others.connects, c.told ? 1 : 0);
    }

    data.removeListener (&others);
    handler.removeChangeListener (&changes);
}

TEST (MPEData, ReadableNamesDropTheMpeMarkAndSplitWords)
{
    const struct
    {
        const char* id;
        const char* readable;
    } cases[] = { { "MPEGainMod", "Gain Mod" }, { "MyMPEVolume", "My Volume" }, { "MPE", "" }, { "LFO", "LFO" } };

    for (const auto& c : cases)
        EXPECT_EQ (MidiControllerAutomationHandler::MPEData::getReadableName (c.id), c.readable) << c.id;
}

TEST_F (MidiLearnTest, SettingTheModeTwiceQueuesTheMessagesTwiceButNotifiesOnce)
{
    auto& data = handler.getMPEData();
    RecordingMpeListener listener;
    data.addListener (&listener);

    data.setMpeMode (true);
    data.setMpeMode (true);

    EXPECT_EQ (listener.modeChanges, 2) << "when added, then once for the change";
    EXPECT_EQ (mc.getKeyboardMidiInput().getNumEvents(), 4);
    EXPECT_TRUE (mc.hasChanged());

    data.removeListener (&listener);
}

} // namespace
} // namespace vezu::test
