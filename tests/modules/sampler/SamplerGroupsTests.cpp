// The sampler's sound collectors: switching between the group manager and the round-robin
// collector, the "Layers" state, the notes they start and the special voice starts of the
// group manager.
#include "support/SamplerRig.h"
#include "../../processors/modulators/TestModulators.h"

#include "control/EventDataStorage.h"
#include "engine/CodeHandler.h"
#include "engine/KillStateHandler.h"
#include "modules/sampler/ComplexGroupManager.h"
#include "modules/sampler/ModulatorSamplerGroups.h"
#include "modules/sampler/ModulatorSamplerVoice.h"
#include "modules/modulators/VoiceStartModulators.h"
#include "processors/modulators/types/SimpleEnvelope.h"
#include "processors/synth/GlobalModulatorContainer.h"
#include "runtime/math/CrossfadeHelpers.h"

#include "../synths/SynthRendering.h"

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace vezu::test
{
namespace
{

using SamplerGroupsS = ModulatorSampler;
// The timing checks count in blocks of this size: a start delayed by 300 samples misses the first
// block and falls 44 samples into the second.
constexpr int samplerGroupsBlockSize = 256;

/** A mono sine file with a period of 100 samples, its rising crossings at multiples of 100. */
juce::File writeSine (SamplerRig& rig, const juce::String& name, int length)
{
    juce::AudioBuffer<float> b (1, length);

    // The half-sample shift keeps every sample off exact zero: sample 100 is the last negative one
    // of its period and sample 101 the first positive one, so each rising crossing lies between
    // two samples.
    for (int i = 0; i < length; ++i)
        b.setSample (0, i, 0.5f * std::sin (juce::MathConstants<float>::twoPi * ((float) i - 0.5f) / 100.0f));

    return rig.writeSample (name, b);
}

/** A sampler with one sound per group value (its "RRGroup" is the value), all on keys 0 ... 72. */
struct GroupRig
{
    // Delegates to the constructor that takes a function. The lambda may capture the parameters by
    // reference because they live until the delegated constructor has returned.
    explicit GroupRig (std::vector<int> groupValues = { 1, 2, 3 },
                       std::initializer_list<std::pair<const char*, juce::var>> extra = {})
        : GroupRig ([&] (SamplerRig& r) { return makeSamples (r, groupValues, extra); })
    {
    }

    // The file name comes from the group value, so equal values share a file: { 1, 2, 2 } gives
    // three samples, two of which refer to "g2.wav". At 30000 samples a file lasts for more than
    // 100 blocks at its root key, so a held note does not run out within a test.
    static juce::Array<juce::ValueTree> makeSamples (SamplerRig& rig, const std::vector<int>& groupValues,
                                                     std::initializer_list<std::pair<const char*, juce::var>> extra)
    {
        juce::Array<juce::ValueTree> samples;

        for (const int g : groupValues)
        {
            auto t =
                SamplerRig::sampleTree (rig.writeSample ("g" + juce::String (g) + ".wav", 30000), { { "Root", 60 },
                                                                                                    { "LoKey", 0 },
                                                                                                    { "HiKey", 72 },
                                                                                                    { "LoVel", 0 },
                                                                                                    { "HiVel", 127 },
                                                                                                    { "RRGroup", g } });

            // Set after the standard properties, so an entry with the same id replaces the
            // standard value.
            for (const auto& [id, v] : extra)
                t.setProperty (id, v, nullptr);

            samples.add (t);
        }

        return samples;
    }

    /** The map holds the samples the function writes into the rig's folder. */
    explicit GroupRig (const std::function<juce::Array<juce::ValueTree> (SamplerRig&)>& makeMap)
    {
        // One note can start several sounds, and released voices may still be busy when the next
        // note arrives, so the amount and the limit are both raised to 16.
        auto& s = *rig.sampler;
        s.setVoiceAmount (16);
        s.setAttribute (SamplerGroupsS::VoiceLimit, 16.0f, juce::dontSendNotification);
        addOpenGainEnvelope (s, 0.0f);

        rig.load (SamplerRig::mapTree ("groups", makeMap (rig)));
        s.prepareToPlay (44100.0, samplerGroupsBlockSize);
        s.setNonRealtime (true);
        rig.mc.getKillStateHandler().tick();
    }

    // Without events this only moves time on by one block, which the tests use to let releases and
    // delayed starts happen.
    void block (std::initializer_list<VezuEvent> events = {}) { rig.renderBlock (events, samplerGroupsBlockSize); }

    static VezuEvent noteOn (int id, int note = 60) { return SamplerRig::noteOn (id, note); }
    static VezuEvent noteOff (int id, int note = 60) { return SamplerRig::noteOff (id, note); }

    // Collects the voices that still hold the given event, in the order of their voice index.
    // Released voices are left out even if they are still fading, and so is a delayed start that
    // has no voice yet.
    std::vector<ModulatorSamplerVoice*> voices (int id) const
    {
        std::vector<ModulatorSamplerVoice*> result;
        auto& s = *rig.sampler;

        for (int i = 0; i < s.getNumVoices(); ++i)
        {
            auto* v = dynamic_cast<ModulatorSamplerVoice*> (s.getVoice (i));

            if (v != nullptr && v->isActive() && !v->isReleased() && v->getCurrentEvent().getEventId() == id &&
                v->getCurrentSamplerSound() != nullptr)
                result.push_back (v);
        }

        return result;
    }

    /** The group values of the voices that play the event. */
    std::multiset<int> playing (int id) const
    {
        // A multiset keeps duplicates, so two sounds of group 2 on one note show up as { 2, 2 }.
        std::multiset<int> groups;

        for (auto* v : voices (id))
            groups.insert ((int) v->getCurrentSamplerSound()->getSampleProperty (SampleIds::RRGroup));

        return groups;
    }

    /** Plays each note for a block and returns the groups it started. */
    std::vector<std::multiset<int>> playNotes (int numNotes, int firstId = 1)
    {
        std::vector<std::multiset<int>> result;

        // Event ids count up from firstId: playNotes (3, 10) uses 10, 11 and 12. Later calls in a
        // test take ids of their own, so a voice left from an earlier call is not counted.
        for (int id = firstId; id < firstId + numNotes; ++id)
        {
            block ({ noteOn (id) });
            // Read after the note's first block and before its note-off, since released voices are
            // not listed. A note that starts nothing adds an empty set.
            result.push_back (playing (id));
            block ({ noteOff (id) });
            block();
            block();
        }

        return result;
    }

    SamplerRig rig;
};

using Groups = std::vector<std::multiset<int>>;

// The group manager and the round-robin collector exclude each other: switching one on drops the
// other, and switching the active one off leaves no collector at all. A pointer to a manager is
// therefore good only until the next switch.
TEST (SamplerCollectors, TheSwitchesInstallOneCollectorAtATime)
{
    GroupRig t;
    auto& s = *t.rig.sampler;
    EXPECT_EQ (s.getSoundCollector(), nullptr);

    s.enableComplexGroupManager (true);
    auto* manager = s.getComplexGroupManager();
    ASSERT_NE (manager, nullptr);
    s.enableComplexGroupManager (true);
    EXPECT_EQ (s.getComplexGroupManager(), manager) << "switching on again keeps the manager";

    s.setSortByRRGroup (true);
    EXPECT_EQ (s.getComplexGroupManager(), nullptr);
    EXPECT_NE (s.getGroupedRoundRobinCollector(), nullptr);

    s.enableComplexGroupManager (true);
    EXPECT_EQ (s.getGroupedRoundRobinCollector(), nullptr);
    s.enableComplexGroupManager (false);
    EXPECT_EQ (s.getSoundCollector(), nullptr);

    s.setSortByRRGroup (true);
    s.setSortByRRGroup (false);
    EXPECT_EQ (s.getSoundCollector(), nullptr);
}

// The group moves on before each note plays, from the one set last.
TEST (SamplerCollectors, WithoutACollectorRoundRobinMovesOnBeforeEachNote)
{
    GroupRig t;
    auto& s = *t.rig.sampler;
    s.setAttribute (SamplerGroupsS::RRGroupAmount, 3.0f, juce::dontSendNotification);
    // The sampler begins at group 1 and steps before it plays, so the first note gets group 2.
    // With three groups the third note wraps round to 1.
    EXPECT_EQ (t.playNotes (4), (Groups{ { 2 }, { 3 }, { 1 }, { 2 } }));

    ASSERT_TRUE (s.setActiveGroup (1));
    // Setting group 1 does not make the next note play it: the step comes first and gives 2.
    EXPECT_EQ (t.playNotes (1, 10), (Groups{ { 2 } }));
    EXPECT_EQ (s.getLastStartedGroup(), 2);

    // -1 is the group set last, before a note has started with it.
    ASSERT_TRUE (s.setActiveGroup (3));
    // No note follows the change to group 3, so -1 has to resolve to 3 and not to group 2, which
    // started last. The empty block renders without moving the group on.
    s.setGroupVolume (-1, 0.5f);
    t.block();
    EXPECT_EQ ((int) s.getGroupState().currentGroup, 3);
    EXPECT_FLOAT_EQ (s.getGroupGain(), 0.5f);
}

// The state is saved from one sampler and restored into another, first as it is, then once more,
// then without its layers. The inner scope destroys the first rig, so the second can only draw on
// the saved tree.
TEST (SamplerCollectors, TheLayersTreeTravelsWithTheSamplerState)
{
    juce::ValueTree saved;

    {
        GroupRig t;
        t.rig.sampler->enableComplexGroupManager (true);
        t.rig.sampler->getComplexGroupManager()->getStateTree().appendChild (SamplerRig::groupLayer ("RR", "a,b,c"),
                                                                             nullptr);
        saved = t.rig.sampler->exportAsValueTree();
    }

    const auto layers = saved.getChildWithName ("Layers");
    ASSERT_TRUE (layers.isValid());
    ASSERT_EQ (layers.getNumChildren(), 1);
    EXPECT_EQ (layers.getChild (0)["tokens"].toString(), "a,b,c");

    // The new sampler starts without a manager, so the restore has to switch it on by itself.
    GroupRig t;
    t.rig.sampler->restoreFromValueTree (saved);
    auto* manager = t.rig.sampler->getComplexGroupManager();
    ASSERT_NE (manager, nullptr);
    EXPECT_EQ (manager->getActiveState().getNumLayers(), 1);

    // Restoring the same state again replaces the layers instead of adding duplicates.
    t.rig.sampler->restoreFromValueTree (saved);
    // Fetched again because a restore may install a new manager, which would leave the earlier
    // pointer dangling.
    manager = t.rig.sampler->getComplexGroupManager();
    ASSERT_NE (manager, nullptr);
    EXPECT_TRUE (manager->getLastResult().wasOk()) << manager->getLastResult().getErrorMessage();
    EXPECT_EQ (manager->getStateTree().getNumChildren(), 1);

    // A state without "Layers" switches the manager off.
    saved.removeChild (saved.getChildWithName ("Layers"), nullptr);
    t.rig.sampler->restoreFromValueTree (saved);
    EXPECT_EQ (t.rig.sampler->getComplexGroupManager(), nullptr);
}

// Only the first of the three layers is valid. The second reuses the id "RR", and the third
// combines two flags that exclude each other. The build stops at the second, so one layer remains
// and the reported error is the duplicate id, not the flag conflict.
TEST (SamplerCollectors, ABadLayerInARestoredStateIsReportedAndTheLayersBeforeItKept)
{
    GroupRig t;
    auto state = t.rig.sampler->exportAsValueTree();
    state.removeChild (state.getChildWithName ("samplemap"), nullptr);
    juce::ValueTree layers ("Layers");
    layers.appendChild (SamplerRig::groupLayer ("RR", "a,b,c"), nullptr);
    layers.appendChild (SamplerRig::groupLayer ("Keyswitch", "x,y", { { "id", "RR" } }), nullptr);
    layers.appendChild (SamplerRig::groupLayer ("Custom", "p,q", { { "ignorable", true }, { "cached", true } }),
                        nullptr);
    state.appendChild (layers, nullptr);

    EXPECT_NO_THROW (t.rig.sampler->restoreFromValueTree (state));
    auto* manager = t.rig.sampler->getComplexGroupManager();
    ASSERT_NE (manager, nullptr);
    EXPECT_EQ (manager->getActiveState().getNumLayers(), 1);
    EXPECT_TRUE (manager->getLastResult().failed());
    EXPECT_TRUE (manager->getLastResult().getErrorMessage().contains ("Group ID already exists"));
    EXPECT_FALSE (manager->getLastResult().getErrorMessage().contains ("Can't ignore & cache groups"))
        << "the build ends at the first failure";
}

// Adding layers one by one differs from restoring them together. A refused layer that is appended
// is skipped and the next one is still built, whereas a restore ends at the first failure and
// leaves out even the valid layers behind it.
TEST (SamplerCollectors, ALayerRefusedWhenAddedIsLeftOutAloneAndReported)
{
    GroupRig t;
    auto& s = *t.rig.sampler;
    s.enableComplexGroupManager (true);
    auto* manager = s.getComplexGroupManager();
    ASSERT_NE (manager, nullptr);
    juce::StringArray lines;
    auto& consoleHandler = t.rig.mc.host()->getConsoleHandler();
    // Flushes what was queued before the handler is set, so `lines` holds only messages from here
    // on. Console text arrives when it is drained, which is why each check below drains first.
    consoleHandler.drainMessages();
    consoleHandler.setMessageHandler ([&lines] (int, EngineModule*, const juce::String& text) { lines.add (text); });

    auto tree = manager->getStateTree();
    tree.appendChild (SamplerRig::groupLayer ("Custom", "a,b", { { "id", "A" } }), nullptr);
    tree.appendChild (SamplerRig::groupLayer ("Custom", "c,d", { { "id", "A" } }), nullptr);
    consoleHandler.drainMessages();
    EXPECT_TRUE (lines.joinIntoString ("|").contains ("Group ID already exists")) << lines.joinIntoString ("|");
    // Emptied so that the next check sees only what the third layer causes, and a repeat of the
    // earlier refusal would show.
    lines.clear();
    tree.appendChild (SamplerRig::groupLayer ("Custom", "e,f", { { "id", "C" } }), nullptr);
    consoleHandler.drainMessages();
    EXPECT_TRUE (lines.isEmpty()) << "the refusal is told once: " << lines.joinIntoString ("|");

    // Lists the layers that were built, not the children of the tree. After the three appends the
    // tree has three children but this gives only two ids.
    const auto ids = [&]
    {
        juce::StringArray r;
        auto& state = manager->getActiveState();

        for (int i = 0; i < state.getNumLayers(); ++i)
            r.add (state.getLayer (i)->id.toString());

        return r.joinIntoString (" ");
    };

    EXPECT_EQ (ids(), "A C") << "a layer added after a refused one is built";
    EXPECT_TRUE (manager->getLastResult().getErrorMessage().contains ("Group ID already exists"));

    // Removing the refused child clears the failure.
    tree.removeChild (1, nullptr);
    // The refused child had no layer, so removing it changes the error state but not the list.
    EXPECT_EQ (ids(), "A C");
    EXPECT_TRUE (manager->getLastResult().wasOk()) << manager->getLastResult().getErrorMessage();

    // A restore reports once, from its own rebuild, not per appended layer.
    juce::ValueTree saved ("Layers");
    saved.appendChild (SamplerRig::groupLayer ("Custom", "a,b", { { "id", "X" } }), nullptr);
    saved.appendChild (SamplerRig::groupLayer ("Custom", "a,b", { { "id", "X" } }), nullptr);
    saved.appendChild (SamplerRig::groupLayer ("Custom", "a,b", { { "id", "Y" } }), nullptr);
    lines.clear();
    // The failure comes back as the return value, and the console is expected to stay silent. "Y"
    // is valid but follows the duplicate "X", so it is not built.
    EXPECT_TRUE (manager->restoreFromValueTree (saved).failed());
    consoleHandler.drainMessages();
    // The handler refers to the local `lines`, so it has to be detached before the test returns.
    consoleHandler.setMessageHandler ({});
    EXPECT_TRUE (lines.isEmpty()) << lines.joinIntoString ("|");
    EXPECT_EQ (ids(), "X");
}

TEST (SamplerCollectors, AManagersRoundRobinLayerChoosesTheSoundsOfEachNote)
{
    // Three groups take two bits, so "RRGroup" 1 ... 3 are the layer's values.
    GroupRig t;
    auto& s = *t.rig.sampler;
    s.enableComplexGroupManager (true);
    s.getComplexGroupManager()->getStateTree().appendChild (SamplerRig::groupLayer ("RR", "a,b,c"), nullptr);

    // The layer starts at its first token, so the first note plays group 1, where the sampler's
    // own round robin would begin with 2. The fourth note wraps round the three tokens.
    EXPECT_EQ (t.playNotes (4), (Groups{ { 1 }, { 2 }, { 3 }, { 1 } }));
    EXPECT_EQ (s.getLastStartedGroup(), 1) << "the sampler's own group does not move under a collector";
}

// The collector plays from lists that it sorts ahead of time, so a note finds only the groups
// known at the last sort. The test walks through what sorts again (settling after the switch, an
// explicit rebuild, a changed "RRGroup") and what does not (a raised group count).
TEST (SamplerCollectors, TheRoundRobinCollectorOnlyStartsTheCurrentGroup)
{
    GroupRig t ({ 1, 2, 2 });
    auto& s = *t.rig.sampler;
    s.setAttribute (SamplerGroupsS::RRGroupAmount, 1.0f, juce::dontSendNotification);
    s.setSortByRRGroup (true);
    auto* collector = s.getGroupedRoundRobinCollector();
    ASSERT_NE (collector, nullptr);

    // One note was played and started no sound, hence a single empty set. The sort is still
    // outstanding until settle().
    EXPECT_EQ (t.playNotes (1), (Groups{ {} })) << "nothing starts before the first sort";

    SamplerRig::settle();
    ASSERT_TRUE (collector->hasBeenRebuilt());
    // With a group count of 1, only group 1 has a list, and all three notes play it.
    EXPECT_EQ (t.playNotes (3, 10), (Groups{ { 1 }, { 1 }, { 1 } })) << "the collector never moves the group";

    // Raising the group count alone does not sort again: group 2 has no list yet.
    s.setAttribute (SamplerGroupsS::RRGroupAmount, 2.0f, juce::dontSendNotification);
    ASSERT_TRUE (s.setActiveGroup (2));
    EXPECT_EQ (t.playNotes (1, 20), (Groups{ {} }));

    collector->rebuildGroups();
    // Both sounds of group 2 start together once the rebuild has given the group its list.
    EXPECT_EQ (t.playNotes (1, 30), (Groups{ { 2, 2 } }));

    // A changed "RRGroup" sorts again.
    t.rig.sound (0)->setSampleProperty (SampleIds::RRGroup, 2, false);
    SamplerRig::settle();
    // The first sound has moved from group 1 to group 2, so one note now starts all three.
    EXPECT_EQ (t.playNotes (1, 40), (Groups{ { 2, 2, 2 } }));
}

TEST (SamplerCollectors, StartDataDelaysAndOffsetsTheVoicesOfAGroup)
{
    GroupRig t ({ 1 }, { { "SampleStartMod", 5000 } });
    auto& s = *t.rig.sampler;
    s.enableComplexGroupManager (true);
    auto* manager = s.getComplexGroupManager();
    manager->getStateTree().appendChild (SamplerRig::groupLayer ("Custom", "a"), nullptr);

    auto& state = manager->getActiveState();
    // The first argument picks the value that is set: 0 is the delay in samples, 1 the start
    // offset into the sound.
    state.updateStartData (0, 0, 1, 300.0);  // delay
    state.updateStartData (1, 0, 1, 1000.0); // start offset

    // This block covers samples 0 to 255, so a start at 300 is still pending when it ends.
    t.block ({ GroupRig::noteOn (1) });
    EXPECT_TRUE (t.voices (1).empty()) << "the start waits for its delay";
    EXPECT_EQ (s.getNumPendingNoteOns(), 1);

    // The start falls at 300 - 256 = 44 in this block. The pending entry turns into a voice, so
    // its count drops to zero.
    t.block();
    const auto started = t.voices (1);
    ASSERT_EQ (started.size(), 1u);
    EXPECT_EQ (s.getNumPendingNoteOns(), 0);
    EXPECT_EQ (started[0]->getCurrentEvent().getStartOffset(), 1000);

    // The delay of 300 samples from the note at 0 started the voice 44 samples into this block.
    const double position = started[0]->getVoiceUptime();
    EXPECT_NEAR (position, 1000.0 + (double) (samplerGroupsBlockSize - 44), 2.0);
}

/** Event data that a test writes; installed as the storage of every host. */
struct TestEventData : public EventDataStorage
{
    bool getEventData (int eventId, int slot, double& value) const noexcept override
    {
        const auto it = values.find ({ eventId, slot });

        // Event id 0 stands for no event and is refused even if a value is stored under it. On
        // false, `value` is left untouched.
        if (eventId == 0 || it == values.end())
            return false;

        value = it->second;
        return true;
    }

    // Keyed by event id, then slot.
    std::map<std::pair<int, int>, double> values;
};

TEST (SamplerCollectors, ACrossfadeLayerReadsTheEventDataOfItsSlot)
{
    // Static because the provider lambda captures nothing and can only reach an object with static
    // storage.
    static TestEventData storage;
    EventDataStorage::setProvider ([] (ModuleHost*) -> EventDataStorage* { return &storage; });
    // With three groups the range from 0 to 1 spans two steps: 0.25 * 2 = 0.5 lies halfway between
    // groups 1 and 2, which get 0.5 each, while group 3 gets 0.
    storage.values[{ 7, 2 }] = 0.25;

    GroupRig t;
    auto& s = *t.rig.sampler;
    s.enableComplexGroupManager (true);
    auto* manager = s.getComplexGroupManager();
    manager->getStateTree().appendChild (
        SamplerRig::groupLayer ("XFade", "a,b,c", { { "sourceType", "Event Data" }, { "slotIndex", 2 } }), nullptr);
    auto* l = manager->getActiveState().getLayer (0);
    ASSERT_NE (l, nullptr);

    const auto gainFor = [&] (int eventId, int group)
    {
        auto e = GroupRig::noteOn (eventId);
        // A null result means the gain is constant for the block and has to be read from the
        // manager. Otherwise the first value of the returned array is taken. withValue() turns the
        // group number into the bits of this layer.
        const float* values = manager->calculateGroupGain (e, 0, 0, 64, l->withValue (0, (juce::uint8) group));
        return values != nullptr ? values[0] : manager->getConstantGroupGain();
    };

    const float expected[] = { 0.5f, 0.5f, 0.0f };

    for (int g = 1; g <= 3; ++g)
        EXPECT_NEAR (gainFor (7, g), expected[g - 1], 1e-4f) << "group " << g;

    // No entry for the event (or no event at all): the voice keeps its gain.
    EXPECT_EQ (gainFor (8, 3), 1.0f);
    // Group 3 is the telling one here: if a missing entry were read as the value 0, its gain would
    // be 0 and not 1.
    EXPECT_EQ (gainFor (0, 3), 1.0f);

    // The provider is shared by all hosts, so it is taken out again before other tests run.
    EventDataStorage::setProvider (nullptr);
}

// The layer has to give exactly the same gains as the shared helper functions, compared without a
// tolerance, for three curves, six positions and three groups.
TEST (SamplerCollectors, ACrossfadeLayersLinearAndSineCurvesAreTheSharedSlotCurves)
{
    static TestEventData storage;
    EventDataStorage::setProvider ([] (ModuleHost*) -> EventDataStorage* { return &storage; });

    for (const auto* curve : { "Linear", "Cosine half", "Overlap" })
    {
        GroupRig t;
        auto& s = *t.rig.sampler;
        s.enableComplexGroupManager (true);
        auto* manager = s.getComplexGroupManager();
        manager->getStateTree().appendChild (
            SamplerRig::groupLayer ("XFade", "a,b,c",
                                    { { "sourceType", "Event Data" }, { "slotIndex", 2 }, { "fader", curve } }),
            nullptr);
        auto* l = manager->getActiveState().getLayer (0);
        ASSERT_NE (l, nullptr);

        const bool sine = juce::String (curve) == "Cosine half";
        const bool overlap = juce::String (curve) == "Overlap";
        int eventId = 10;

        for (const double v : { 0.1, 0.3, 0.37, 0.61, 0.77, 0.9 })
        {
            // Each position gets an event id of its own, from 11 to 16. The next curve starts over
            // and writes the same values to the same ids.
            storage.values[{ ++eventId, 2 }] = v;
            // The round trip through float gives the helpers the input at float precision: 0.1
            // becomes about 0.1000000015. Without it the exact comparison below could fail in the
            // last digits.
            const double x = (double) (float) v;

            for (int g = 1; g <= 3; ++g)
            {
                auto e = GroupRig::noteOn (eventId);
                const float* values = manager->calculateGroupGain (e, 0, 0, 64, l->withValue (0, (juce::uint8) g));
                const float gain = values != nullptr ? values[0] : manager->getConstantGroupGain();
                // The overlap curves are the faders' fade-out (group 1) and fade-in (group 2).
                const float expected =
                    (float) (overlap ? (g == 1 ? CrossfadeHelpers::getFadeOutGain (3, x)
                                               : (g == 2 ? CrossfadeHelpers::getFadeGain (3, x) : 0.0))
                             : sine  ? CrossfadeHelpers::getSineSlotGain (g - 1, 3, x)
                                     : CrossfadeHelpers::getLinearSlotGain (g - 1, 3, x));
                // In the overlap case only groups 1 and 2 take part in the fade, so group 3 is
                // expected to stay silent.
                EXPECT_EQ (gain, expected) << curve << ", x " << v << ", group " << g;
            }
        }
    }

    EventDataStorage::setProvider (nullptr);
}

TEST (SamplerCollectors, ReleaseStartOptionsReachEverySampleThatDoesNotHoldThem)
{
    GroupRig t;
    auto* map = t.rig.sampler->getSampleMap();
    // One shared, reference-counted object. The checks compare pointers, so an equal copy held by
    // a sample would not pass.
    StreamingHelpers::ReleaseStartOptions::Ptr options (new StreamingHelpers::ReleaseStartOptions());

    map->setReleaseStartOptions (options);
    EXPECT_EQ (map->getReleaseStartOptions(), options);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (t.rig.sound (i)->getReferenceToSound (0)->getReleaseStartOptions(), options) << i;

    // Handing the same options again reaches the one sample that lost them.
    t.rig.sound (1)->getReferenceToSound (0)->setReleaseStartOptions (nullptr);
    // The map already holds these options, so a shortcut that returns when nothing has changed
    // would leave the second sample without them.
    map->setReleaseStartOptions (options);
    EXPECT_EQ (t.rig.sound (1)->getReferenceToSound (0)->getReleaseStartOptions(), options);
}

TEST (SamplerCollectors, ALegatoIntervalSampleHandsOverToTheSustainSampleOfTheNewNote)
{
    // Keys 60 ... 62 are the layer's groups 1 ... 3 (two bits), its ignore bit is bit 2: the
    // sustain samples ignore the layer, the interval sample from 60 lands on 62.
    GroupRig t (
        [] (SamplerRig& rig)
        {
            const auto sample = [&] (const char* name, int key, int mask)
            {
                // Each sample sits on a single key, which is also its root, so it plays at its
                // original pitch and positions in the file equal elapsed samples.
                return SamplerRig::sampleTree (writeSine (rig, name, 30000), { { "Root", key },
                                                                               { "LoKey", key },
                                                                               { "HiKey", key },
                                                                               { "LoVel", 0 },
                                                                               { "HiVel", 127 },
                                                                               { "RRGroup", mask } });
            };

            // The order fixes the sound indices used below: 0 and 1 are the sustain samples of
            // keys 60 and 62, 2 is the interval sample. Mask 4 is the ignore bit above the two
            // group bits, and mask 1 is group 1, the note being left, key 60.
            return juce::Array<juce::ValueTree>{ sample ("s60.wav", 60, 4), sample ("s62.wav", 62, 4),
                                                 sample ("i60to62.wav", 62, 1) };
        });
    auto& s = *t.rig.sampler;

    ASSERT_EQ (s.getNumSounds(), 3);
    s.enableComplexGroupManager (true);
    auto* manager = s.getComplexGroupManager();
    // No tokens are given: the layer takes its groups from the mapped keys. 60 to 62 makes three,
    // although no sample sits on 61.
    manager->getStateTree().appendChild (SamplerRig::groupLayer ("Legato", "", { { "ignorable", true } }), nullptr);
    ASSERT_TRUE (manager->getLastResult().wasOk()) << manager->getLastResult().getErrorMessage();
    ASSERT_EQ (manager->getActiveState().getLayer (0)->getNumGroups(), 3);

    t.block ({ GroupRig::noteOn (1, 60) });
    ASSERT_EQ (t.voices (1).size(), 1u) << "the first note plays its sustain sample";

    // The first note stays held and no note-off is sent, so the second note is played legato.
    for (int i = 0; i < 10; ++i)
        t.block();

    t.block ({ GroupRig::noteOn (2, 62) });
    const auto interval = t.voices (2);
    ASSERT_EQ (interval.size(), 1u) << "the interval sample starts at once";
    // The held note is 60, so the layer's value is group 1 and matches the interval sample's mask.
    // The sustain sample on 62 ignores the layer and is chosen as well, but starts later.
    EXPECT_EQ (interval[0]->getCurrentSamplerSound(), t.rig.sound (2));
    EXPECT_EQ (s.getNumPendingNoteOns(), 1) << "the sustain sample waits for the interval's target crossing";

    // The sustain sample joins where the interval sample reaches the crossing at 25500.
    const auto data = manager->getVoiceStartData (t.rig.sound (1));
    EXPECT_GT (data.values[0], 20000.0);
    EXPECT_LE (data.values[0], 25500.0);
    EXPECT_DOUBLE_EQ (data.values[2], 0.05);
    EXPECT_DOUBLE_EQ (manager->getVoiceStartData (t.rig.sound (2)).values[2], 0.05);
}

TEST (SamplerCollectors, TheCrossfadeTablesShowTheModulatorsDecibelTextWithItsFloor)
{
    GroupRig t;
    // The factor 0.5 is 20 * log10 (0.5) = -6.02 dB, shown with one decimal. 1.0e-6 would be -120
    // dB and is held at the floor, like zero.
    auto* table = t.rig.sampler->getTable (0);
    ASSERT_NE (table, nullptr);

    // The modulators' gain text: one decimal, silence at the -100 dB floor rather than "-INF".
    for (const auto& [y, text] : { std::pair<float, const char*>{ 1.0f, "0.0 dB" },
                                   { 0.5f, "-6.0 dB" },
                                   { 0.0f, "-100.0 dB" },
                                   { 1.0e-6f, "-100.0 dB" } })
        EXPECT_EQ (table->getYValueText (y), text) << y;
}

TEST (SamplerCollectors, TheGroupFadeChainCrossfadesGroupsThroughTheirTables)
{
    GroupRig t ({ 1, 2 });
    auto& s = *t.rig.sampler;
    // With crossfading on, a note starts every group at once and the balance comes from the gains,
    // in place of one group being picked per note.
    s.setAttribute (SamplerGroupsS::RRGroupAmount, 2.0f, juce::dontSendNotification);
    s.setAttribute (SamplerGroupsS::CrossfadeGroups, 1.0f, juce::dontSendNotification);

    t.block ({ GroupRig::noteOn (1) });
    auto voices = t.voices (1);
    ASSERT_EQ (voices.size(), 2u) << "crossfading groups start together";
    EXPECT_EQ (s.getGroupGain(), 1.0f) << "an empty chain leaves the groups at full gain";

    // Group 1's table is flat at 0.25, group 2's the default line: velocity 100 gives 100 / 127.
    s.getGroupFadeChain()->getHandler()->add (
        new VelocityModulator (t.rig.mc.host(), "Velocity", 16, Modulation::GainMode), nullptr);
    // Table 0 belongs to group 1. Both of its end points move to 0.25, and the lookup is refreshed
    // so that the values read below come from the edited curve.
    auto* table = s.getTable (0);
    table->setTablePoint (0, 0.0f, 0.25f, 0.5f);
    table->setTablePoint (1, 1.0f, 0.25f, 0.5f);
    table->refreshLookup();

    // The first note began before the modulator was added. It is released and a second one
    // started, so the voices checked next have taken their velocity value from the new chain.
    t.block ({ GroupRig::noteOff (1) });
    t.block();
    t.block ({ GroupRig::noteOn (2) });
    voices = t.voices (2);
    ASSERT_EQ (voices.size(), 2u);

    for (auto* v : voices)
    {
        // The mask holds the group counted from 1, the tables count from 0.
        const int group = (int) v->getCurrentSamplerSound()->getGroupMask() - 1;
        // Null says that the gain does not change within the block, and getGroupGain() then holds
        // it. It has to be read straight after the call, because the next call for another group
        // overwrites it.
        EXPECT_EQ (s.calculateCrossfadeValues (v->getVoiceIndex(), 0, 16, group), nullptr) << "a flat block";
        EXPECT_NEAR (s.getGroupGain(), group == 0 ? 0.25f : 100.0f / 127.0f, 0.01f) << "group " << group;
    }

    // Index 8 lies past the last of the eight tables: no values come back here, and the table
    // lookup below gives 0.
    EXPECT_EQ (s.calculateCrossfadeValues (voices[0]->getVoiceIndex(), 0, 16, 8), nullptr) << "no ninth table";
    EXPECT_FLOAT_EQ (s.getCrossfadeTableValue (0, 0.9f), 0.25f);
    EXPECT_EQ (s.getCrossfadeTableValue (8, 0.5f), 0.0f);
}

// The manager finds the container through the host: the sampler is neither added to the root nor
// rendered, and only its manager is prepared and asked for gains.
TEST (SamplerCollectors, ACrossfadeLayerReadsAGlobalModulatorAtItsSlot)
{
    // The installer and the host are declared before the sampler, so they are destroyed after it.
    SamplePoolInstaller installer;
    RootChainHost mc;
    auto* container = new GlobalModulatorContainer (mc.host(), "gmc", 8);
    mc.root().getHandler()->add (container, nullptr);

    // Slot 1 is the container's second modulator.
    container->getGainChain()->getHandler()->add (
        new TestTimeVariantModulator (mc.host(), "first", Modulation::GainMode, 1.0f), nullptr);
    // The two modulators differ on purpose. If slot 0 were read by mistake, its value 1.0 would
    // give group 3 the full gain and groups 1 and 2 none.
    container->getGainChain()->getHandler()->add (
        new TestTimeVariantModulator (mc.host(), "second", Modulation::GainMode, 0.25f), nullptr);
    container->prepareToPlay (44100.0, 16);
    mc.getKillStateHandler().tick();

    // The container's values glide to the modulator's output over its first blocks.
    VezuEventList none;
    juce::AudioSampleBuffer out (2, 16);

    // 400 blocks of 16 are 6400 samples, about 145 ms, which leaves the glide time to settle
    // within the tolerance of 1e-4.
    for (int i = 0; i < 400; ++i)
    {
        out.clear();
        container->renderNextBlock (out, none);
    }

    ModulatorSampler sampler (mc.host(), "Sampler", 4);
    sampler.enableComplexGroupManager (true);
    auto* manager = sampler.getComplexGroupManager();
    // Prepared with the same rate and block size as the container, since the gains below are read
    // for a full block of 16 samples.
    manager->prepare ({ 44100.0, 16, 1 });
    manager->getStateTree().appendChild (
        SamplerRig::groupLayer ("XFade", "a,b,c", { { "sourceType", "GlobalMod" }, { "slotIndex", 1 } }), nullptr);
    auto* l = manager->getActiveState().getLayer (0);
    ASSERT_NE (l, nullptr);

    // As with event data, 0.25 on three groups lies halfway between the first two.
    const float expected[] = { 0.5f, 0.5f, 0.0f };

    for (int g = 1; g <= 3; ++g)
    {
        const float* values =
            manager->calculateGroupGain (GroupRig::noteOn (1), 0, 0, 16, l->withValue (0, (juce::uint8) g));
        // A steady modulator may be reported as a constant gain or as an array, so both forms are
        // accepted.
        EXPECT_NEAR (values != nullptr ? values[0] : manager->getConstantGroupGain(), expected[g - 1], 1e-4f)
            << "group " << g;
    }
}

} // namespace
} // namespace vezu::test
