// The Sampler script object on a sampler holding a three-sample map (two kicks, one snare, in
// groups 1, 2 and 4) and on no sampler: every call's result (with no console line), the selection
// patterns, sample maps in and out, the group setters against an audio thread and the global object.

#include "engine/KillStateHandler.h"
#include "engine/CodeHandler.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/sampler/ModulatorSamplerGroups.h"
#include "modules/sampler/ModulatorSamplerSoundPool.h"
#include "modules/sampler/TimestretchOptions.h"
#include "scripting/api/modules/ScriptingModuleReferences.h"
#include "scripting/api/midi/ScriptingSamplerSound.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ScriptedInterface.h"
#include "support/AllocationCounter.h"
#include "support/AudioFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vezu::test
{
namespace
{
using ScriptingApi::Sampler;

struct ScriptingSamplerPoolInstaller
{
    // Held as the first member of the fixture, and as the first local in the test without one, so
    // it runs before any host or sampler is built.
    ScriptingSamplerPoolInstaller() { ModulatorSamplerSoundPool::install(); }
};

/** Void, undefined, "[n]" for arrays, "{keys}" for objects, else the value as JSON. */
juce::String scriptingSamplerDescribe (const juce::var& v)
{
    if (v.isVoid())
        return "void";

    if (v.isUndefined())
        return "undefined";

    if (auto* a = v.getArray())
        return "[" + juce::String (a->size()) + "]";

    if (auto* o = v.getDynamicObject())
    {
        juce::StringArray keys;

        // The keys are joined in stored order, so expected texts such as the one for
        // getTimestretchOptions() fix the order as well as the names.
        for (const auto& p : o->getProperties())
            keys.add (p.name.toString());

        return "{" + keys.joinIntoString (",") + "}";
    }

    // Strings keep their JSON quotes and floating point numbers their decimals, so a table can
    // tell "4.0" from 4 and an empty string from no value.
    return juce::JSON::toString (v, true);
}

struct SamplerObject : ::testing::Test
{
    SamplerObject()
    {
        folder.createDirectory();
        module.setOwnerSynth (&mc.root());
        compileScript (module, {});

        // Both kicks lie on key 60 in groups 1 and 2, and the snare on key 62 in group 4. Group 3
        // stays empty, so the group amount of 4 comes from the highest number and not from the
        // number of groups in use.
        juce::ValueTree map ("samplemap");
        map.setProperty ("ID", "Fixture", nullptr);
        map.addChild (sample (writeWav ("kick_a.wav"), 60, 1), -1, nullptr);
        map.addChild (sample (writeWav ("kick_b.wav"), 60, 2), -1, nullptr);
        map.addChild (sample (writeWav ("snare_a.wav"), 62, 4), -1, nullptr);
        sampler->loadEmbeddedSampleMap (map);

        // Two objects on the same script, one without a sampler, let every call be made both ways.
        // The script knows them as "s" and "none".
        withSampler = new Sampler (&module, sampler.get());
        withoutSampler = new Sampler (&module, nullptr);
        module.getScriptEngine()->registerNativeObject ("s", juce::var (withSampler.get()));
        module.getScriptEngine()->registerNativeObject ("none", juce::var (withoutSampler.get()));
    }

    ~SamplerObject() override
    {
        // This drops the fixture's own references. The script engine can still hold the objects
        // under their registered names, so they may outlive the sampler released two lines below.
        withSampler = nullptr;
        withoutSampler = nullptr;
        // Released before the folder is deleted, since the sampler plays from the files in it.
        sampler.reset();
        folder.deleteRecursively();
    }

    juce::File writeWav (const juce::String& name) const
    {
        auto f = folder.getChildFile (name);
        juce::AudioBuffer<float> b (1, 2000);

        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (0, i, 0.25f * std::sin (0.01f * (float) i));

        writeWavFile (f, b);
        return f;
    }

    static juce::ValueTree sample (const juce::File& f, int key, int group)
    {
        // Root and both key limits get the same number, so each sample answers to a single key and
        // the group alone separates the two kicks.
        juce::ValueTree s ("sample");
        s.setProperty ("FileName", f.getFullPathName(), nullptr);
        s.setProperty ("Root", key, nullptr);
        s.setProperty ("LoKey", key, nullptr);
        s.setProperty ("HiKey", key, nullptr);
        s.setProperty ("RRGroup", group, nullptr);
        return s;
    }

    juce::var eval (const juce::String& code) { return module.getScriptEngine()->evaluate (code); }

    /** The file names of the object's selection, joined by spaces. */
    juce::String selectedNames()
    {
        juce::StringArray names;

        // Property 1 is the file name, and the second argument counts within the selection, not
        // within the sampler. Without a sampler the number of selected sounds is -1 and the loop
        // does not run.
        for (int i = 0; i < withSampler->getNumSelectedSounds(); ++i)
            names.add (juce::File (withSampler->getSoundProperty (1, i).toString()).getFileNameWithoutExtension());

        return names.joinIntoString (" ");
    }

    /** Lets the sampler take the group changes the setters queued, as at a block start. */
    void renderBlock()
    {
        // The event list is empty on purpose: queued group changes must be taken at the block
        // start even if no note arrives.
        VezuEventList events;
        juce::AudioSampleBuffer out (2, 256);
        out.clear();
        sampler->renderNextBlock (out, events);
    }

    ScriptingSamplerPoolInstaller installer;
    RootChainHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Script" };
    // Needs the host above it, so the two must keep this order. The destructor releases the
    // sampler explicitly before the remaining members go.
    std::unique_ptr<ModulatorSampler> sampler = std::make_unique<ModulatorSampler> (mc.host(), "Sampler", 4);
    juce::ReferenceCountedObjectPtr<Sampler> withSampler, withoutSampler;
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("sampler-object-" + juce::String::toHexString (juce::Random().nextInt64()));
};
} // namespace

TEST_F (SamplerObject, EveryCallAnswersWithAndWithoutASampler)
{
    ASSERT_EQ (sampler->getNumSounds(), 3);
    // The rows below rely on this amount: group 5 is refused because it lies above 4.
    ASSERT_EQ (sampler->getRRGroupAmount(), 4);
    EXPECT_EQ (withSampler->getObjectTypeName().toString(), "Sampler");
    EXPECT_EQ (withSampler->getNumConstants(), 24);
    EXPECT_EQ ((int) eval ("s.FileName"), 1);
    EXPECT_EQ ((int) eval ("s.NumQuarters"), 24);

    // Taken from the enum and the sampler, so the rows that use them stay right when attributes
    // are added.
    const auto rrIndex = juce::String ((int) ModulatorSampler::RRGroupAmount);
    const auto numAttributes = juce::String (sampler->getNumAttributes());

    // A row calls one method on both objects. Some rows show their effect in a later one:
    // getRRGroupsForMessage(60, 64) answers 0 while round robin is on, and 2 once it is off and
    // the map is refreshed, one for each kick. getActiveRRGroup() still answers 1 after
    // setActiveGroup(5), which was refused.
    struct Case
    {
        juce::String call;
        juce::String result;        // with the sampler
        juce::String resultWithout; // without one
    };

    // In order: the round-robin switch and the selection carry over from one row to the next.
    const Case cases[]{
        { "enableRoundRobin(true)", "undefined", "undefined" },
        { "setActiveGroup(2)", "undefined", "undefined" },
        { "getRRGroupsForMessage(60, 64)", "0", "0" },
        { "refreshRRMap()", "undefined", "undefined" },
        { "enableRoundRobin(false)", "undefined", "undefined" },
        { "refreshRRMap()", "undefined", "undefined" },
        { "getRRGroupsForMessage(60, 64)", "2", "0" },
        { "getRRGroupsForMessage(128, 64)", "-1", "0" },
        { "setActiveGroup(5)", "undefined", "undefined" },
        { "setActiveGroupForEventId(5, 2)", "undefined", "undefined" },
        { "getActiveRRGroup()", "1", "0" },
        { "getActiveRRGroupForEventId(77)", "1", "0" },
        { "setMultiGroupIndexForEventId(-1, 5, false)", "undefined", "undefined" },
        { "setRRGroupVolume(3, 0)", "undefined", "undefined" },
        { "setAllowReleaseStart(-1, false)", "true", "false" },
        { "setAllowReleaseStart(1234, false)", "false", "false" },
        { "isNoteNumberMapped(62)", "true", "false" },
        { "isNoteNumberMapped(100)", "false", "false" },
        { "setSortByRRGroup(true)", "undefined", "undefined" },
        { "selectSounds('kick')", "undefined", "undefined" },
        { "getNumSelectedSounds()", "2", "-1" },
        { "getSoundProperty(2, 0)", "60", "void" },
        { "getSoundProperty(2, 5)", "void", "void" },
        { "getSoundProperty(2, -1)", "void", "void" },
        { "setSoundProperty(7, 2, 1)", "undefined", "undefined" },
        { "setSoundPropertyForSelection(99, 1)", "undefined", "undefined" },
        { "setSoundPropertyForAllSamples(8, 0)", "undefined", "undefined" },
        { "createSelection('snare')", "[1]", "void" },
        { "createSelectionFromIndexes(-1)", "[3]", "void" },
        { "createSelectionFromIndexes([0, 7])", "[2]", "void" },
        { "createSelectionFromIndexes('a')", "[0]", "void" },
        { "createSelectionWithFilter(function() { return true; })", "[3]", "void" },
        { "createSelectionWithFilter(function() { return 0.5; })", "[0]", "void" },
        { "createListFromScriptSelection()", "[2]", "void" },
        { "createListFromGUISelection()", "void", "void" },
        { "importSamples([], false)", "void", "void" },
        { "setGUISelection([], true)", "undefined", "undefined" },
        { "loadSampleForAnalysis(9)", "void", "void" },
        { "loadSampleForAnalysis(0)", "[1]", "void" },
        { "refreshInterface()", "undefined", "undefined" },
        { "getNumMicPositions()", "1", "0" },
        { "getMicPositionName(0)", "\"\"", "\"\"" },
        { "isMicPositionPurged(-1)", "false", "false" },
        { "purgeMicPosition('', true)", "undefined", "undefined" },
        { "purgeMicPosition('Close', true)", "undefined", "undefined" },
        { "getCurrentSampleMapId()", "\"Fixture\"", "\"\"" },
        { "getSampleMapList()", "[0]", "[0]" },
        { "getNumAttributes()", numAttributes, "0" },
        { "getAttributeIndex('RRGroupAmount')", rrIndex, "-1" },
        { "getAttributeIndex('NoSuchAttribute')", "-1", "-1" },
        { "getAttributeId(" + rrIndex + ")", "\"RRGroupAmount\"", "\"\"" },
        { "getAttribute(" + rrIndex + ")", "4.0", "void" },
        { "setAttribute(" + rrIndex + ", 4)", "undefined", "undefined" },
        { "setUseStaticMatrix(false)", "undefined", "undefined" },
        { "saveCurrentSampleMap('maps/saved')", "false", "false" },
        { "loadSfzFile('relative.sfz')", "\"Unknown error\"", "\"Unknown error\"" },
        { "parseSampleFile(5)", "void", "void" },
        { "getAudioWaveformContentAsBase64({'data': 'relative.wav'}).length > 0", "true", "false" },
        { "loadSampleMapFromJSON(5)", "undefined", "undefined" },
        { "loadSampleMapFromBase64('nonsense')", "undefined", "undefined" },
        { "getSampleMapAsBase64().length > 0", "true", "false" },
        { "getTimestretchOptions()", "{Tonality,SkipLatency,Mode,NumQuarters,PreferredEngine}", "void" },
        { "setTimestretchRatio(1.0)", "undefined", "undefined" },
        { "getReleaseStartOptions()",
          "{ReleaseFadeTime,FadeGamma,UseAscendingZeroCrossing,GainMatchingMode,PeakSmoothing}", "void" },
        { "setReleaseStartOptions({})", "undefined", "undefined" },
        { "clearSampleMap()", "true", "false" },
    };

    // A failed check shows nothing: no console line for any row.
    juce::StringArray console;
    // The handler writes into a local list that it holds by reference, so it must be removed again
    // before this test ends.
    mc.getConsoleHandler().setMessageHandler ([&console] (int level, EngineModule*, const juce::String& text)
                                              { console.add (juce::String (level) + ":" + text); });

    // Each call goes to the object with the sampler first and then to the one without. Rows must
    // not be reordered, and clearSampleMap() has to stay last because others need the three
    // sounds.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.call);
        EXPECT_EQ (scriptingSamplerDescribe (eval ("s." + c.call)), c.result);
        EXPECT_EQ (scriptingSamplerDescribe (eval ("none." + c.call)), c.resultWithout) << "without a sampler";
        // Messages are queued, so they are delivered here before the list is examined. Otherwise a
        // line could be missed or be blamed on a later row.
        mc.getConsoleHandler().drainMessages();
        EXPECT_TRUE (console.isEmpty()) << console.joinIntoString ("|");
        // Emptied after each row so that one unexpected line does not fail the rows after it.
        console.clear();
    }

    // Removes the handler while its list still exists; the host lives longer than this function.
    mc.getConsoleHandler().setMessageHandler ({});

    EXPECT_EQ (sampler->getNumSounds(), 0) << "the last row cleared the map";
    EXPECT_NE (sampler->getGroupedRoundRobinCollector(), nullptr) << "setSortByRRGroup(true) sorts by group";
}

TEST_F (SamplerObject, SelectionPatternsAddRemoveAndIntersect)
{
    struct Case
    {
        const char* pattern;
        const char* selected;
    };

    // The rows build on each other. A plain pattern replaces the selection, "add:" and "sub:"
    // change the one left by the row before, and "&" needs both parts to match. After "kick&_a"
    // leaves kick_a, "add:snare&_a" adds snare_a. The lone bracket is no valid expression: it adds
    // nothing behind "add:", but on its own it replaces the selection with an empty one.
    const Case cases[]{
        { "kick", "kick_a kick_b" },
        { "add:snare", "kick_a kick_b snare_a" },
        { "sub:kick", "snare_a" },
        { "_a", "kick_a snare_a" },
        { "kick&_a", "kick_a" },
        { "add:snare&_a", "kick_a snare_a" },
        { "sub:nothing", "kick_a snare_a" },
        { "add:(", "kick_a snare_a" },
        { "(", "" },
        { "kick|snare", "kick_a kick_b snare_a" },
    };

    for (const auto& c : cases)
    {
        // The pattern is put between single quotes in the script text, so a pattern in the table
        // must not contain one.
        eval ("s.selectSounds('" + juce::String (c.pattern) + "')");
        EXPECT_EQ (selectedNames(), c.selected) << c.pattern;
    }

    // A selection made for the script leaves the object's own as it was.
    EXPECT_EQ (scriptingSamplerDescribe (eval ("s.createSelection('kick')")), "[2]");
    // createSelection gave two sounds, yet the three selected by the last row are still there.
    EXPECT_EQ (selectedNames(), "kick_a kick_b snare_a");

    // With kick_b alone selected, selection index 0 means sampler sound 1. This separates the two
    // ways of counting, which would agree if kick_a were selected.
    eval ("s.selectSounds('kick_b')");
    // The setter takes the selection index first and the property second, whereas getSoundProperty
    // takes the property first.
    eval ("s.setSoundProperty(0, s.Volume, -6)");
    EXPECT_EQ ((int) sampler->getSamplerSound (1)->getSampleProperty (SampleIds::Volume), -6);
    EXPECT_EQ ((int) eval ("s.getSoundProperty(s.Volume, 0)"), -6);
}

TEST_F (SamplerObject, BulkPropertiesAndPurgingReachTheSounds)
{
    eval ("s.selectSounds('kick')");
    eval ("s.setSoundPropertyForSelection(s.Pan, 20)");
    EXPECT_EQ ((int) sampler->getSamplerSound (0)->getSampleProperty (SampleIds::Pan), 20);
    EXPECT_EQ ((int) sampler->getSamplerSound (1)->getSampleProperty (SampleIds::Pan), 20);
    // The snare is outside the selection and must not receive the value.
    EXPECT_NE ((int) sampler->getSamplerSound (2)->getSampleProperty (SampleIds::Pan), 20);

    // The kicks are still selected, but this call covers every sound, the snare included.
    eval ("s.setSoundPropertyForAllSamples(s.Pan, -10)");

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ ((int) sampler->getSamplerSound (i)->getSampleProperty (SampleIds::Pan), -10) << i;

    // The list names the sounds to purge, and all others are loaded again. It states the complete
    // outcome rather than adding to earlier purges.
    eval ("s.purgeSampleSelection(s.createSelection('snare'))");
    EXPECT_FALSE (sampler->getSamplerSound (0)->isPurged());
    EXPECT_TRUE (sampler->getSamplerSound (2)->isPurged());

    auto twice = eval ("s.createSelectionFromIndexes([0, 0])");
    // The list now names sound 0 twice and ends with a number that is no sample. Neither may keep
    // the call from working: sound 0 is purged, and the snare purged before is loaded again.
    twice.append (5);
    withSampler->purgeSampleSelection (twice);
    EXPECT_TRUE (sampler->getSamplerSound (0)->isPurged());
    EXPECT_FALSE (sampler->getSamplerSound (2)->isPurged());

    // By the same rule an empty list purges nothing and loads everything.
    eval ("s.purgeSampleSelection([])");

    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (sampler->getSamplerSound (i)->isPurged()) << i;
}

TEST_F (SamplerObject, GroupSettersQueueWholeChangesForTheAudioThread)
{
    sampler->prepareToPlay (44100.0, 256);
    // Group changes are refused while round robin is on, as the end of this test shows, so it has
    // to be off first.
    eval ("s.enableRoundRobin(false);");

    // Four groups: bit 1 is set, 99 sets no bit, and both count.
    eval ("s.setMultiGroupIndex([1, 99], true);");
    // The setters queue their change, and the state read below is the one after a block has taken
    // it over.
    renderBlock();
    // Bit 1 of the mask is the value 2. Index 99 lies outside a 64-bit mask and leaves it
    // unchanged, though it is included in the count checked next.
    EXPECT_EQ (sampler->getGroupState().mask, (juce::uint64) 1 << 1);
    EXPECT_EQ (sampler->getGroupState().multiGroupCount, 2);
    EXPECT_EQ (sampler->getGroupState().roundRobin, 0);

    // An event id is not involved here: -1 addresses the group indexes as a whole, and false
    // leaves the mask at 0.
    eval ("s.setMultiGroupIndex(-1, false)");
    eval ("s.setActiveGroup(0)");
    renderBlock();
    EXPECT_EQ (sampler->getGroupState().mask, 0u);
    EXPECT_EQ (sampler->getGroupState().currentGroup, 0) << "no lower bound";

    eval ("s.setActiveGroup(4);");
    renderBlock();
    // Group 4 equals the group amount and is accepted, so the upper limit is inclusive.
    EXPECT_EQ (sampler->getGroupState().currentGroup, 4);

    eval ("s.enableRoundRobin(true)");
    // Round robin was switched on just before, so this call changes nothing and group 4 stays
    // current after the block.
    eval ("s.setActiveGroup(2)");
    renderBlock();
    EXPECT_EQ (sampler->getGroupState().currentGroup, 4) << "refused while round robin is on";
}

// Off the audio thread (a timer, the interface script) the active group reads back as it was set,
// before the next block takes it over and after notes played with another one.
TEST_F (SamplerObject, TheActiveGroupReadsBackAsSetOffTheAudioThread)
{
    sampler->prepareToPlay (44100.0, 256);
    eval ("s.enableRoundRobin(false);");

    // A step sets a group, renders a block, or does both, and then compares what the script reads
    // back.
    struct Step
    {
        const char* code;
        int note; // -1: no block; 0: a block without notes; else a block with that note-on
        int expected;
    };

    // Group 2 must read back before a block has run and again after one. Group 3 is set and then a
    // note on key 60 is played, although that group has no sample. Group 9 is refused, so the
    // answer stays 1, while 0 is accepted.
    const Step steps[]{
        { "s.setActiveGroup(2);", -1, 2 }, { "", 0, 2 },  { "s.setActiveGroup(3);", 60, 3 },
        { "s.setActiveGroup(1);", -1, 1 }, { "", 62, 1 }, { "s.setActiveGroup(9);", -1, 1 }, // refused: 4 groups
        { "s.setActiveGroup(0);", -1, 0 },
    };

    for (const auto& step : steps)
    {
        // An empty text means that the step keeps the group set earlier.
        if (*step.code != 0)
            eval (step.code);

        if (step.note == 0)
            renderBlock();
        else if (step.note > 0)
        {
            VezuEventList events;
            events.addEvent (VezuEvent (VezuEvent::Type::NoteOn, step.note, 100, 1));
            juce::AudioSampleBuffer out (2, 256);
            out.clear();
            sampler->renderNextBlock (out, events);
        }

        // Both calls are checked. No event with id 77 was started, so that call has no group of
        // its own to give and answers with the active one.
        EXPECT_EQ ((int) eval ("s.getActiveRRGroup()"), step.expected) << step.code << " " << step.note;
        EXPECT_EQ ((int) eval ("s.getActiveRRGroupForEventId(77)"), step.expected) << step.code << " " << step.note;
    }
}

// Refused group calls from a MIDI callback build no text for their report: nothing allocated.
TEST_F (SamplerObject, RefusedGroupCallsOnTheAudioThreadAllocateNothing)
{
    sampler->prepareToPlay (44100.0, 256);
    // Called directly in C++ instead of through the script engine, so that the counted section
    // below contains the object's own work and no script evaluation.
    withSampler->enableRoundRobin (false);
    // Starts at -1, so the final check fails if the thread does not get as far as reading the
    // counter.
    int allocations = -1;

    std::thread audio (
        [&]
        {
            // Registering makes the engine take this thread for the audio thread, and it must be
            // undone before the thread ends.
            mc.getKillStateHandler().registerAudioThread();
            {
                // The inner block limits the counting to the four calls, leaving registration and
                // its counterpart outside.
                const ScopedAllocationCounter counter;
                // 99 and 77 both exceed the four groups and are refused. The next two calls meet
                // an object without a sampler instead.
                withSampler->setActiveGroupForEventId (-1, 99);
                withSampler->setActiveGroupForEventId (-1, 77);
                withoutSampler->setActiveGroupForEventId (-1, 2);
                withoutSampler->getActiveRRGroup();
                allocations = counter.getCount();
            }
            mc.getKillStateHandler().unregisterAudioThread();
        });
    // Joining first makes the thread's write to the plain int visible here without further
    // synchronisation.
    audio.join();

    EXPECT_EQ (allocations, 0);
}

TEST_F (SamplerObject, GroupCallsFromTheScriptThreadRaceNoAudioThread)
{
    auto& s = *sampler;
    s.prepareToPlay (44100.0, 256);
    withSampler->enableRoundRobin (false);
    // An atomic, because one thread writes it while the other polls it.
    std::atomic<bool> stop{ false };

    // The audio-thread stand-in renders blocks with notes while the script side changes groups.
    std::thread audio (
        [&]
        {
            mc.getKillStateHandler().registerAudioThread();
            juce::AudioSampleBuffer out (2, 256);
            int id = 1;

            while (!stop.load())
            {
                VezuEventList events;
                VezuEvent on (VezuEvent::Type::NoteOn, 60, 100, 1);
                // The cast to 16 bits makes the counter wrap after 65535, so ids repeat if the
                // thread renders that many blocks.
                on.setEventId ((uint16_t) id++);
                events.addEvent (on);
                out.clear();
                s.renderNextBlock (out, events);
                // How the two threads interleave is open, so no particular group can be expected
                // here, just one that is not negative.
                EXPECT_GE (withSampler->getActiveRRGroupForEventId (-1), 0);
            }

            mc.getKillStateHandler().unregisterAudioThread();
        });

    for (int i = 0; i < 2000; ++i)
    {
        // The arguments stay within limits: groups 0 to 3 here, 1 to 4 for the active group and
        // volumes from 0 down to -11. None is refused for its range, so the changes really reach
        // the queue.
        withSampler->setMultiGroupIndex (-1, i % 4, (i & 1) == 0);
        withSampler->setActiveGroupForEventId (-1, 1 + i % 4);
        withSampler->setRRGroupVolume (-1, -(i % 12));
        EXPECT_GE (withSampler->getActiveRRGroup(), 0);
        // Two calls in a row must agree, since this loop changes groups and volumes but not the
        // mapping of samples to keys.
        EXPECT_EQ (withSampler->getRRGroupsForMessage (60, 64), withSampler->getRRGroupsForMessage (60, 64));

        // Gives the audio thread a chance to run between changes, also on a machine with few
        // cores.
        if (i % 50 == 0)
            std::this_thread::yield();
    }

    stop.store (true);
    audio.join();

    // With the audio thread gone (and what it left queued taken), what the script side sets is
    // what the next block start takes.
    renderBlock();
    // Set after the leftover changes have been taken, so the next block has this change to take
    // and the result is fixed at 3.
    withSampler->setActiveGroupForEventId (-1, 3);
    renderBlock();
    EXPECT_EQ (s.getGroupState().currentGroup, 3);
}

TEST_F (SamplerObject, SampleMapsFromJsonAndTextKeepTheMapWhole)
{
    // The quotes are part of the string, because it is pasted into script code twice in this test.
    const auto path = "'" + writeWav ("single.wav").getFullPathName() + "'";
    eval ("s.loadSampleMapFromJSON([{'FileName': " + path + "}]);");

    // The entry names nothing but a file, so the checks below show the defaults: all keys and
    // velocities from 0 to 127, root 64 and group 1.
    ASSERT_EQ (sampler->getNumSounds(), 1);
    auto* sound = sampler->getSamplerSound (0);
    EXPECT_EQ ((int) sound->getSampleProperty (SampleIds::LoKey), 0);
    EXPECT_EQ ((int) sound->getSampleProperty (SampleIds::HiKey), 127);
    EXPECT_EQ ((int) sound->getSampleProperty (SampleIds::LoVel), 0);
    EXPECT_EQ ((int) sound->getSampleProperty (SampleIds::HiVel), 127);
    EXPECT_EQ ((int) sound->getSampleProperty (SampleIds::Root), 64);
    EXPECT_EQ ((int) sound->getSampleProperty (SampleIds::RRGroup), 1);
    EXPECT_EQ (withSampler->getCurrentSampleMapId(), "CustomJSON");

    // The text begins with decimal digits up to the first dot. The refused texts below include two
    // that also have digits and a dot, so that form alone is not enough to be accepted.
    const auto text = withSampler->getSampleMapAsBase64();
    EXPECT_TRUE (text.upToFirstOccurrenceOf (".", false, false).containsOnly ("0123456789")) << text;
    // A deep copy, because the map's own tree is cleared before the comparison.
    const auto before = sampler->getSampleMap()->getValueTree().createCopy();

    // Text that holds no map is refused before it reaches the map.
    for (const auto* bad : { "", "nonsense", "12.ABCD", "3.xyz" })
    {
        withSampler->loadSampleMapFromBase64 (bad);
        EXPECT_EQ (sampler->getNumSounds(), 1) << bad;
    }

    // Emptying the map first proves that the sound counted afterwards comes from the text.
    withSampler->clearSampleMap();
    ASSERT_EQ (sampler->getNumSounds(), 0);
    withSampler->loadSampleMapFromBase64 (text);
    ASSERT_EQ (sampler->getNumSounds(), 1);
    EXPECT_TRUE (sampler->getSampleMap()->getValueTree().isEquivalentTo (before));

    // A map made from a waveform's data: its file parsed, its range written.
    eval ("s.loadSampleMapFromBase64(s.getAudioWaveformContentAsBase64({'data': " + path +
          ", 'rangeStart': 10, 'rangeEnd': 900}));");
    // The new map replaces the one sound instead of adding a second. The range 10 to 900 fits the
    // 2000 samples that writeWav() produces.
    ASSERT_EQ (sampler->getNumSounds(), 1);
    EXPECT_EQ ((int) sampler->getSamplerSound (0)->getSampleProperty (SampleIds::SampleStart), 10);
    EXPECT_EQ ((int) sampler->getSamplerSound (0)->getSampleProperty (SampleIds::SampleEnd), 900);
}

TEST_F (SamplerObject, LoadingByNameSavingAndSfzFilesReportWhatStopsThem)
{
    // An empty name counts as nothing to load and leaves the three sounds in place, as does a
    // missing file below.
    eval ("s.loadSampleMap('');");
    EXPECT_EQ (sampler->getNumSounds(), 3);

    withSampler->loadSampleMap (folder.getChildFile ("missing.xml").getFullPathName());
    EXPECT_EQ (sampler->getNumSounds(), 3);

    // Saving writes no file; only the target's folder is made.
    const auto target = folder.getChildFile ("maps");
    // The false answer does not mean that nothing happened on disk: the folder "maps" is created,
    // and it stays empty.
    EXPECT_FALSE (withSampler->saveCurrentSampleMap (target.getChildFile ("saved").getFullPathName()));
    EXPECT_TRUE (target.isDirectory());
    EXPECT_EQ (target.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    const auto empty = folder.getChildFile ("empty.sfz");
    empty.replaceWithText ("// nothing mapped here\n");
    EXPECT_EQ (withSampler->loadSfzFile (empty.getFullPathName()).toString(), "No sample content");
    // A region without any usable sample gives the same report as a file holding just a comment. A
    // file that does not exist gets a different one.
    const auto broken = folder.getChildFile ("broken.sfz");
    broken.replaceWithText ("<region> notAnOpcode\n");
    EXPECT_EQ (withSampler->loadSfzFile (broken.getFullPathName()).toString(), "No sample content");
    EXPECT_EQ (withSampler->loadSfzFile (folder.getChildFile ("none.sfz").getFullPathName()).toString(),
               "Unknown error");
    // None of the failed loads may have cleared the map before finding out that there was nothing
    // to load.
    EXPECT_EQ (sampler->getNumSounds(), 3);

    const auto sfz = folder.getChildFile ("one.sfz");
    // The sample is given by bare file name and found beside the SFZ file, where the fixture wrote
    // kick_a.wav.
    sfz.replaceWithText ("<region> sample=kick_a.wav lokey=10 hikey=20 pitch_keycenter=15\n");
    // Success is a void answer, and a text means failure, so a script can test the result for
    // being defined.
    EXPECT_TRUE (withSampler->loadSfzFile (sfz.getFullPathName()).isVoid());
    ASSERT_EQ (sampler->getNumSounds(), 1);
    EXPECT_EQ (withSampler->getCurrentSampleMapId(), "CustomSFZ");
    EXPECT_EQ ((int) sampler->getSamplerSound (0)->getSampleProperty (SampleIds::HiKey), 20);
}

TEST_F (SamplerObject, ReleaseStartOptionsAreHeldToTheirRanges)
{
    struct Case
    {
        const char* options;
        const char* key;
        juce::var stored;
    };

    // Fade times are limited to 0 to 44100, so 100000 becomes 44100 and -5 becomes 0. The empty
    // object that follows gives 4096 instead of keeping 0, which shows that each call starts from
    // the defaults and not from the options set before.
    const Case cases[]{
        { "{'ReleaseFadeTime': 100000}", "ReleaseFadeTime", 44100 },
        { "{'ReleaseFadeTime': -5}", "ReleaseFadeTime", 0 },
        { "{}", "ReleaseFadeTime", 4096 },
        { "{}", "UseAscendingZeroCrossing", true },
        { "{}", "GainMatchingMode", "None" },
        { "{'FadeGamma': 3}", "FadeGamma", 2.0 },
        { "{'GainMatchingMode': 'Volume'}", "GainMatchingMode", "Volume" },
    };

    for (const auto& c : cases)
    {
        eval ("s.setReleaseStartOptions(" + juce::String (c.options) + ");");
        EXPECT_EQ (eval ("s.getReleaseStartOptions()['" + juce::String (c.key) + "']"), c.stored) << c.options;
    }

    // The last row named the gain matching mode alone, so the fade time here is the default again
    // while the mode is the one just set.
    const auto options = sampler->getReleaseStartOptions();
    ASSERT_NE (options, nullptr);
    EXPECT_EQ (options->releaseFadeTime, 4096);
    EXPECT_EQ (options->gainMatchingMode, StreamingHelpers::ReleaseStartOptions::GainMatchingMode::Volume);
}

// The options belong to the sampler's map object, which outlives its samples: a script may set
// them while its map is still loading, and the samples loaded next play with them.
TEST_F (SamplerObject, ReleaseStartOptionsSetWithoutSamplesReachTheNextMap)
{
    ASSERT_TRUE (withSampler->clearSampleMap());
    ASSERT_EQ (sampler->getNumSounds(), 0);

    eval ("s.setReleaseStartOptions({'ReleaseFadeTime': 1000});");
    // The value reads back at once, with no sound in the map that could hold it.
    EXPECT_EQ ((int) eval ("s.getReleaseStartOptions()['ReleaseFadeTime']"), 1000);

    eval ("s.loadSampleMapFromJSON([{'FileName': '" + writeWav ("later.wav").getFullPathName() + "'}]);");
    ASSERT_EQ (sampler->getNumSounds(), 1);
    // Looks at the options the loaded sound itself refers to, not at the sampler's, to prove that
    // they reached playback.
    const auto played = sampler->getSamplerSound (0)->getReferenceToSound (0)->getReleaseStartOptions();
    ASSERT_NE (played, nullptr);
    EXPECT_EQ (played->releaseFadeTime, 1000);

    withSampler->clearSampleMap();
    EXPECT_EQ (scriptingSamplerDescribe (eval ("s.getReleaseStartOptions()")),
               "{ReleaseFadeTime,FadeGamma,UseAscendingZeroCrossing,GainMatchingMode,PeakSmoothing}");
    // A pointer comparison: clearing the map keeps the same options object instead of replacing it
    // with an equal one.
    EXPECT_EQ (sampler->getReleaseStartOptions(), played);
}

TEST_F (SamplerObject, TimeStretchingOptionsAndRatioAreHeldToTheirRanges)
{
    // Tonality 3 is held to 1.0, the number of quarters is kept as given, and the mode name is
    // stored as its index, 1 for "VoiceStart".
    eval ("s.setTimestretchOptions({'Mode': 'VoiceStart', 'Tonality': 3, 'NumQuarters': 2})");
    const auto options = sampler->getTimestretchOptions();
    EXPECT_EQ (options.mode, 1);
    EXPECT_DOUBLE_EQ (options.tonality, 1.0);
    EXPECT_DOUBLE_EQ (options.numQuarters, 2.0);
    EXPECT_EQ (eval ("s.getTimestretchOptions().Mode").toString(), "VoiceStart");

    // The fixed ratio is what a voice of a mode other than "Disabled" and "TempoSynced" gets.
    struct Case
    {
        double ratio, stored;
    };

    // The limits are 0.0625 and 2.0, so 0.0 is raised, 4.0 and 5.0 are both lowered to 2.0, and
    // 0.5 passes unchanged.
    for (const auto& c : { Case{ 0.0, 0.0625 }, Case{ 5.0, 2.0 }, Case{ 4.0, 2.0 }, Case{ 0.5, 0.5 } })
    {
        eval ("s.setTimestretchRatio(" + juce::String (c.ratio) + ")");
        EXPECT_DOUBLE_EQ (sampler->getTimestretchRatio(), c.stored) << c.ratio;
    }

    // An empty object resets the options, so the mode set at the top does not survive and reads as
    // "Disabled".
    eval ("s.setTimestretchOptions({})");
    EXPECT_EQ (sampler->getTimestretchOptions().mode, 0);
    EXPECT_EQ (scriptingSamplerDescribe (eval ("s.getTimestretchOptions()")),
               "{Tonality,SkipLatency,Mode,NumQuarters,PreferredEngine}");
    EXPECT_EQ (eval ("s.getTimestretchOptions().Mode").toString(), "Disabled");
}

TEST_F (SamplerObject, MicPositionsAreFoundByTheirExactName)
{
    sampler->setMicPositions ({ "Close", "Room" });
    ASSERT_EQ (withSampler->getNumMicPositions(), 2);

    struct Case
    {
        const char* call;
        const char* result;
    };

    // An index outside the two positions gives the first name, both for 7 and for -1. The purge by
    // 'room' matches nothing because the case differs, and asking about the missing position 2
    // answers false.
    const Case cases[]{
        { "getMicPositionName(1)", "\"Room\"" },
        { "getMicPositionName(7)", "\"Close\"" },
        { "getMicPositionName(-1)", "\"Close\"" },
        { "purgeMicPosition('room', true)", "undefined" },
        { "purgeMicPosition('Room', true)", "undefined" },
        { "isMicPositionPurged(0)", "false" },
        { "isMicPositionPurged(2)", "false" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (scriptingSamplerDescribe (eval ("s." + juce::String (c.call))), c.result) << c.call;

    // Purging a position switches its channel off, and the reverse call below switches it on
    // again.
    EXPECT_FALSE (sampler->getChannelData (1).enabled);
    EXPECT_TRUE (withSampler->isMicPositionPurged (1));

    eval ("s.purgeMicPosition('Room', false)");
    EXPECT_TRUE (sampler->getChannelData (1).enabled);
}

TEST_F (SamplerObject, ADeletedSamplerLeavesEveryCallNeutral)
{
    // The selection is made first so that the object refers to sounds of the sampler when the
    // sampler is destroyed.
    eval ("s.selectSounds('kick');");
    sampler.reset();

    EXPECT_FALSE (withSampler->objectExists());
    EXPECT_TRUE (withSampler->objectDeleted());
    EXPECT_EQ ((int) eval ("s.getAttributeIndex('Gain')"), -1);
    EXPECT_EQ ((int) eval ("s.getNumAttributes()"), 0);
    EXPECT_EQ (eval ("s.getAttributeId(0)").toString(), "");
    // The answer is -1 as for an object that never had a sampler, although two sounds had been
    // selected.
    EXPECT_EQ ((int) eval ("s.getNumSelectedSounds()"), -1);
}

TEST (SamplerScriptObject, ScriptProcessorsAndModuleReferencesFindSamplers)
{
    // This test builds its own host instead of using the fixture, so the pool has to be installed
    // here before the sampler is created.
    ScriptingSamplerPoolInstaller installer;
    RootChainHost mc;
    auto* sampler = new ModulatorSampler (mc.host(), "Keys", 4);
    // The sampler is placed in the root chain under the name "Keys", which is what the lookups by
    // name further down search for.
    mc.root().getHandler()->add (sampler, nullptr);

    // A script in the sampler: "Sampler" is its owner.
    auto* inside = new JavascriptMidiProcessor (mc.controller(), "Inside");
    // Added to the sampler before compiling, because the script's "Sampler" is bound to the synth
    // that owns the processor.
    sampler->getMidiProcessorChain()->getHandler()->add (inside, nullptr);
    compileScript (*inside, "const var n = Sampler.getNumMicPositions();");
    EXPECT_EQ ((int) inside->getScriptEngine()->evaluate ("n"), 1);
    EXPECT_EQ ((int) inside->getScriptEngine()->evaluate ("Sampler.getNumAttributes()"), sampler->getNumAttributes());

    // A script in the root chain: its "Sampler" is bound to none; the Synth object finds the sampler.
    auto* outside = new JavascriptMidiProcessor (mc.controller(), "Outside");
    mc.root().getMidiProcessorChain()->getHandler()->add (outside, nullptr);
    // The three constants cover the lookup by name, the way through a child synth reference, and a
    // name that does not exist.
    compileScript (
        *outside,
        "const var found = Synth.getSampler('Keys');\nconst var viaChild = Synth.getChildSynth('Keys').asSampler();\n"
        "const var missing = Synth.getSampler('Nothing');\n");

    // Returns a plain pointer, which stays valid because the script's constant keeps the object
    // alive.
    const auto objectAt = [outside] (const char* name)
    { return dynamic_cast<Sampler*> (outside->getScriptEngine()->evaluate (name).getObject()); };

    EXPECT_EQ ((int) outside->getScriptEngine()->evaluate ("Sampler.getNumAttributes()"), 0);
    EXPECT_EQ ((int) outside->getScriptEngine()->evaluate ("Sampler.getNumMicPositions()"), 0);
    ASSERT_NE (objectAt ("found"), nullptr);
    EXPECT_EQ (objectAt ("found")->getSampler(), sampler);
    ASSERT_NE (objectAt ("viaChild"), nullptr);
    EXPECT_EQ (objectAt ("viaChild")->getSampler(), sampler);
    // A failed lookup still gives an object, but one without a sampler, so script calls on it
    // answer neutrally like those on "none" in the fixture.
    ASSERT_NE (objectAt ("missing"), nullptr);
    EXPECT_EQ (objectAt ("missing")->getSampler(), nullptr);

    // The debugger shows a sampler object with the default value: no text of its own.
    EXPECT_EQ (objectAt ("found")->getDebugValue(), "");
}

} // namespace vezu::test
