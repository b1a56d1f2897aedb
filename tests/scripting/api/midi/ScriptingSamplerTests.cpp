// The Sampler script object on a sampler holding a three-sample map (two kicks, one snare, in
// groups 1, 2 and 4) and on no sampler: every call's result and report, the selection patterns,
// sample maps in and out, the group setters against an audio thread and the global object.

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
    ScriptingSamplerPoolInstaller() { ModulatorSamplerSoundPool::install(); }
};

const juce::String
    rrText ("Round Robin is not disabled. Call 'Synth.enableRoundRobin(false)' before calling this method.");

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

        for (const auto& p : o->getProperties())
            keys.add (p.name.toString());

        return "{" + keys.joinIntoString (",") + "}";
    }

    return juce::JSON::toString (v, true);
}

struct SamplerObject : ::testing::Test
{
    SamplerObject()
    {
        folder.createDirectory();
        module.setOwnerSynth (&mc.root());
        compileScript (module, {});

        juce::ValueTree map ("samplemap");
        map.setProperty ("ID", "Fixture", nullptr);
        map.addChild (sample (writeWav ("kick_a.wav"), 60, 1), -1, nullptr);
        map.addChild (sample (writeWav ("kick_b.wav"), 60, 2), -1, nullptr);
        map.addChild (sample (writeWav ("snare_a.wav"), 62, 4), -1, nullptr);
        sampler->loadEmbeddedSampleMap (map);

        withSampler = new Sampler (&module, sampler.get());
        withoutSampler = new Sampler (&module, nullptr);
        module.getScriptEngine()->registerNativeObject ("s", juce::var (withSampler.get()));
        module.getScriptEngine()->registerNativeObject ("none", juce::var (withoutSampler.get()));
    }

    ~SamplerObject() override
    {
        withSampler = nullptr;
        withoutSampler = nullptr;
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

        for (int i = 0; i < withSampler->getNumSelectedSounds(); ++i)
            names.add (juce::File (withSampler->getSoundProperty (1, i).toString()).getFileNameWithoutExtension());

        return names.joinIntoString (" ");
    }

    /** Lets the sampler take the group changes the setters queued, as at a block start. */
    void renderBlock()
    {
        VezuEventList events;
        juce::AudioSampleBuffer out (2, 256);
        out.clear();
        sampler->renderNextBlock (out, events);
    }

    ScriptingSamplerPoolInstaller installer;
    RootChainHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Script" };
    std::unique_ptr<ModulatorSampler> sampler = std::make_unique<ModulatorSampler> (mc.host(), "Sampler", 4);
    juce::ReferenceCountedObjectPtr<Sampler> withSampler, withoutSampler;
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("sampler-object-" + juce::String::toHexString (juce::Random().nextInt64()));
};
} // namespace

TEST_F (SamplerObject, EveryCallAnswersWithAndWithoutASampler)
{
    ASSERT_EQ (sampler->getNumSounds(), 3);
    ASSERT_EQ (sampler->getRRGroupAmount(), 4);
    EXPECT_EQ (withSampler->getObjectTypeName().toString(), "Sampler");
    EXPECT_EQ (withSampler->getNumConstants(), 24);
    EXPECT_EQ ((int) eval ("s.FileName"), 1);
    EXPECT_EQ ((int) eval ("s.NumQuarters"), 24);

    const auto rrIndex = juce::String ((int) ModulatorSampler::RRGroupAmount);
    const auto numAttributes = juce::String (sampler->getNumAttributes());

    struct Case
    {
        juce::String call;
        juce::String result, reportText;           // with the sampler
        juce::String resultWithout, reportWithout; // without one
    };

    // In order: the round-robin switch and the selection carry over from one row to the next.
    const Case cases[]{
        { "enableRoundRobin(true)", "undefined", "", "undefined", "enableRoundRobin() only works with Samplers." },
        { "setActiveGroup(2)", "undefined", rrText, "undefined", "setActiveGroup() only works with Samplers." },
        { "getRRGroupsForMessage(60, 64)", "0", rrText, "0", "getRRGroupsForMessage() only works with Samplers." },
        { "refreshRRMap()", "undefined", rrText, "undefined", "refreshRRMap() only works with Samplers." },
        { "enableRoundRobin(false)", "undefined", "", "undefined", "enableRoundRobin() only works with Samplers." },
        { "refreshRRMap()", "undefined", "", "undefined", "refreshRRMap() only works with Samplers." },
        { "getRRGroupsForMessage(60, 64)", "2", "", "0", "getRRGroupsForMessage() only works with Samplers." },
        { "getRRGroupsForMessage(128, 64)", "-1", "", "0", "getRRGroupsForMessage() only works with Samplers." },
        { "setActiveGroup(5)", "undefined", "5 is not a valid group index.", "undefined",
          "setActiveGroup() only works with Samplers." },
        { "setActiveGroupForEventId(5, 2)", "undefined", "This method is only available in the onNoteOnCallback",
          "undefined", "setActiveGroup() only works with Samplers." },
        { "getActiveRRGroup()", "1", "", "0", "getActiveRRGroup() only works with Samplers." },
        { "getActiveRRGroupForEventId(77)", "1", "", "0", "getActiveRRGroup() only works with Samplers." },
        { "setMultiGroupIndexForEventId(-1, 5, false)", "undefined", "5 is not a valid group index.", "undefined",
          "setActiveGroup() only works with Samplers." },
        { "setRRGroupVolume(3, 0)", "undefined", "", "undefined", "setRRGroupVolume() only works with Samplers." },
        { "setAllowReleaseStart(-1, false)", "true", "", "false", "setAllowReleaseStart() only works with Samplers." },
        { "setAllowReleaseStart(1234, false)", "false", "", "false",
          "setAllowReleaseStart() only works with Samplers." },
        { "isNoteNumberMapped(62)", "true", "", "false", "isNoteNumberMapped() only works with Samplers." },
        { "isNoteNumberMapped(100)", "false", "", "false", "isNoteNumberMapped() only works with Samplers." },
        { "setSortByRRGroup(true)", "undefined", "", "undefined", "setSortByRRGroup() only works with Samplers." },
        { "selectSounds('kick')", "undefined", "", "undefined", "selectSounds() only works with Samplers." },
        { "getNumSelectedSounds()", "2", "", "-1", "getNumSelectedSounds() only works with Samplers." },
        { "getSoundProperty(2, 0)", "60", "", "void", "getSoundProperty() only works with Samplers." },
        { "getSoundProperty(2, 5)", "void", "no sound with index 5", "void",
          "getSoundProperty() only works with Samplers." },
        { "getSoundProperty(2, -1)", "void", "no sound with index -1", "void",
          "getSoundProperty() only works with Samplers." },
        { "setSoundProperty(7, 2, 1)", "undefined", "no sound with index 7", "undefined",
          "setSoundProperty() only works with Samplers." },
        { "setSoundPropertyForSelection(99, 1)", "undefined", "", "undefined",
          "setSoundsProperty() only works with Samplers." },
        { "setSoundPropertyForAllSamples(8, 0)", "undefined", "", "undefined",
          "setSoundsProperty() only works with Samplers." },
        { "createSelection('snare')", "[1]", "", "void", "createSelection() only works with Samplers." },
        { "createSelectionFromIndexes(-1)", "[3]", "", "void", "selectSounds() only works with Samplers." },
        { "createSelectionFromIndexes([0, 7])", "[2]", "", "void", "selectSounds() only works with Samplers." },
        { "createSelectionFromIndexes('a')", "[0]", "", "void", "selectSounds() only works with Samplers." },
        { "createSelectionWithFilter(function() { return true; })", "[3]", "", "void",
          "createSelectionWithFilter() only works with Samplers." },
        { "createSelectionWithFilter(function() { return 0.5; })", "[0]", "", "void",
          "createSelectionWithFilter() only works with Samplers." },
        { "createListFromScriptSelection()", "[2]", "", "void",
          "createListFromScriptSelection() only works with Samplers." },
        { "createListFromGUISelection()", "void", "", "void", "" },
        { "importSamples([], false)", "void", "", "void", "" },
        { "setGUISelection([], true)", "undefined", "", "undefined", "" },
        { "loadSampleForAnalysis(9)", "void", "", "void", "loadSampleForAnalysis() only works with Samplers." },
        { "loadSampleForAnalysis(0)", "[1]", "", "void", "loadSampleForAnalysis() only works with Samplers." },
        { "refreshInterface()", "undefined", "", "undefined", "refreshInterface() only works with Samplers." },
        { "getNumMicPositions()", "1", "", "0", "getNumMicPositions() only works with Samplers." },
        { "getMicPositionName(0)", "\"\"", "getMicPositionName() only works with multi mic Samplers.", "\"\"",
          "getMicPositionName() only works with Samplers." },
        { "isMicPositionPurged(-1)", "false", "", "false", "isMicPositionPurged() only works with Samplers." },
        { "purgeMicPosition('', true)", "undefined", "Mic position name must not be empty.", "undefined",
          "Mic position name must not be empty." },
        { "purgeMicPosition('Close', true)", "undefined", "purgeMicPosition() only works with multi mic Samplers.",
          "undefined", "purgeMicPosition() only works with Samplers." },
        { "getCurrentSampleMapId()", "\"Fixture\"", "", "\"\"", "" },
        { "getSampleMapList()", "[0]", "", "[0]", "" },
        { "getNumAttributes()", numAttributes, "", "0", "" },
        { "getAttributeIndex('RRGroupAmount')", rrIndex, "", "-1", "" },
        { "getAttributeIndex('NoSuchAttribute')", "-1", "", "-1", "" },
        { "getAttributeId(" + rrIndex + ")", "\"RRGroupAmount\"", "", "\"\"", "" },
        { "getAttribute(" + rrIndex + ")", "4.0", "", "void", "getAttribute() only works with Samplers." },
        { "setAttribute(" + rrIndex + ", 4)", "undefined", "", "undefined",
          "setAttribute() only works with Samplers." },
        { "setUseStaticMatrix(false)", "undefined", "", "undefined", "setAttribute() only works with Samplers." },
        { "saveCurrentSampleMap('maps/saved')", "false", "", "false", "setAttribute() only works with Samplers." },
        { "loadSfzFile('relative.sfz')", "\"Unknown error\"", "", "\"Unknown error\"", "" },
        { "parseSampleFile(5)", "void", "not a valid file input", "void", "Invalid sampler call" },
        { "getAudioWaveformContentAsBase64({'data': 'relative.wav'}).length > 0", "true", "", "false",
          "Invalid sampler call" },
        { "loadSampleMapFromJSON(5)", "undefined", "", "undefined", "Invalid sampler call" },
        { "loadSampleMapFromBase64('nonsense')", "undefined", "The text is no compressed sample map", "undefined",
          "Invalid sampler call" },
        { "getSampleMapAsBase64().length > 0", "true", "", "false", "Invalid sampler call" },
        { "getTimestretchOptions()", "{Tonality,SkipLatency,Mode,NumQuarters,PreferredEngine}", "", "void",
          "Invalid sampler call" },
        { "setTimestretchRatio(1.0)", "undefined", "", "undefined", "Invalid sampler call" },
        { "getReleaseStartOptions()",
          "{ReleaseFadeTime,FadeGamma,UseAscendingZeroCrossing,GainMatchingMode,PeakSmoothing}", "", "void",
          "Invalid sampler call" },
        { "setReleaseStartOptions({})", "undefined", "", "undefined", "Invalid sampler call" },
        { "clearSampleMap()", "true", "", "false", "clear() only works with Samplers." },
    };

    // Reports also reach the console, where a user sees them.
    juce::StringArray console;
    mc.getConsoleHandler().setMessageHandler ([&console] (int level, EngineModule*, const juce::String& text)
                                              { console.add (juce::String (level) + ":" + text); });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.call);
        withSampler->clearReports();
        withoutSampler->clearReports();

        EXPECT_EQ (scriptingSamplerDescribe (eval ("s." + c.call)), c.result);
        EXPECT_EQ (withSampler->getLastReport(), c.reportText);
        mc.getConsoleHandler().drainMessages();
        console.clear();
        EXPECT_EQ (scriptingSamplerDescribe (eval ("none." + c.call)), c.resultWithout) << "without a sampler";
        EXPECT_EQ (withoutSampler->getLastReport(), c.reportWithout) << "without a sampler";
        mc.getConsoleHandler().drainMessages();

        if (c.reportWithout.isNotEmpty())
        {
            EXPECT_TRUE (console.contains ("1:" + c.reportWithout)) << console.joinIntoString ("|");
        }
    }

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
        eval ("s.selectSounds('" + juce::String (c.pattern) + "')");
        EXPECT_EQ (selectedNames(), c.selected) << c.pattern;
    }

    // A selection made for the script leaves the object's own as it was.
    EXPECT_EQ (scriptingSamplerDescribe (eval ("s.createSelection('kick')")), "[2]");
    EXPECT_EQ (selectedNames(), "kick_a kick_b snare_a");

    eval ("s.selectSounds('kick_b')");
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
    EXPECT_NE ((int) sampler->getSamplerSound (2)->getSampleProperty (SampleIds::Pan), 20);

    eval ("s.setSoundPropertyForAllSamples(s.Pan, -10)");

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ ((int) sampler->getSamplerSound (i)->getSampleProperty (SampleIds::Pan), -10) << i;

    eval ("s.purgeSampleSelection(s.createSelection('snare'))");
    EXPECT_FALSE (sampler->getSamplerSound (0)->isPurged());
    EXPECT_TRUE (sampler->getSamplerSound (2)->isPurged());

    auto twice = eval ("s.createSelectionFromIndexes([0, 0])");
    twice.append (5);
    withSampler->purgeSampleSelection (twice);
    EXPECT_TRUE (withSampler->getLastReports().contains ("the array must contain only Sound objects"));
    EXPECT_TRUE (withSampler->getLastReports().contains (
        "the sound " + sampler->getSamplerSound (0)->getSampleProperty ("FileName").toString() +
        " exists more than once in the selection"));
    EXPECT_TRUE (sampler->getSamplerSound (0)->isPurged());
    EXPECT_FALSE (sampler->getSamplerSound (2)->isPurged());

    eval ("s.purgeSampleSelection([])");

    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (sampler->getSamplerSound (i)->isPurged()) << i;
}

TEST_F (SamplerObject, GroupSettersQueueWholeChangesForTheAudioThread)
{
    sampler->prepareToPlay (44100.0, 256);
    eval ("s.enableRoundRobin(false);");

    // Four groups: bit 1 is set, 99 sets no bit, and both count.
    eval ("s.setMultiGroupIndex([1, 99], true);");
    EXPECT_EQ (withSampler->getLastReports().joinIntoString ("|"), "99 is not a valid group index.");
    renderBlock();
    EXPECT_EQ (sampler->getGroupState().mask, (juce::uint64) 1 << 1);
    EXPECT_EQ (sampler->getGroupState().multiGroupCount, 2);
    EXPECT_EQ (sampler->getGroupState().roundRobin, 0);

    eval ("s.setMultiGroupIndex(-1, false)");
    eval ("s.setActiveGroup(0)");
    renderBlock();
    EXPECT_EQ (sampler->getGroupState().mask, 0u);
    EXPECT_EQ (sampler->getGroupState().currentGroup, 0) << "no lower bound";

    eval ("s.setActiveGroup(4);");
    renderBlock();
    EXPECT_EQ (sampler->getGroupState().currentGroup, 4);

    withSampler->clearReports();
    eval ("s.enableRoundRobin(true)");
    eval ("s.setActiveGroup(2)");
    renderBlock();
    EXPECT_EQ (sampler->getGroupState().currentGroup, 4) << "refused while round robin is on";
    EXPECT_EQ (withSampler->getLastReport(), rrText);
}

TEST_F (SamplerObject, GroupCallsFromTheScriptThreadRaceNoAudioThread)
{
    auto& s = *sampler;
    s.prepareToPlay (44100.0, 256);
    withSampler->enableRoundRobin (false);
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
                on.setEventId ((uint16_t) id++);
                events.addEvent (on);
                out.clear();
                s.renderNextBlock (out, events);
                EXPECT_GE (withSampler->getActiveRRGroupForEventId (-1), 0);
            }

            mc.getKillStateHandler().unregisterAudioThread();
        });

    for (int i = 0; i < 2000; ++i)
    {
        withSampler->setMultiGroupIndex (-1, i % 4, (i & 1) == 0);
        withSampler->setActiveGroupForEventId (-1, 1 + i % 4);
        withSampler->setRRGroupVolume (-1, -(i % 12));
        EXPECT_GE (withSampler->getActiveRRGroup(), 0);
        EXPECT_EQ (withSampler->getRRGroupsForMessage (60, 64), withSampler->getRRGroupsForMessage (60, 64));

        if (i % 50 == 0)
            std::this_thread::yield();
    }

    stop.store (true);
    audio.join();

    // With the audio thread gone (and what it left queued taken), what the script side sets is
    // what the next block start takes.
    renderBlock();
    withSampler->setActiveGroupForEventId (-1, 3);
    renderBlock();
    EXPECT_EQ (s.getGroupState().currentGroup, 3);
}

TEST_F (SamplerObject, SampleMapsFromJsonAndTextKeepTheMapWhole)
{
    const auto path = "'" + writeWav ("single.wav").getFullPathName() + "'";
    eval ("s.loadSampleMapFromJSON([{'FileName': " + path + "}]);");

    ASSERT_EQ (sampler->getNumSounds(), 1);
    auto* sound = sampler->getSamplerSound (0);
    EXPECT_EQ ((int) sound->getSampleProperty (SampleIds::LoKey), 0);
    EXPECT_EQ ((int) sound->getSampleProperty (SampleIds::HiKey), 127);
    EXPECT_EQ ((int) sound->getSampleProperty (SampleIds::LoVel), 0);
    EXPECT_EQ ((int) sound->getSampleProperty (SampleIds::HiVel), 127);
    EXPECT_EQ ((int) sound->getSampleProperty (SampleIds::Root), 64);
    EXPECT_EQ ((int) sound->getSampleProperty (SampleIds::RRGroup), 1);
    EXPECT_EQ (withSampler->getCurrentSampleMapId(), "CustomJSON");

    const auto text = withSampler->getSampleMapAsBase64();
    EXPECT_TRUE (text.upToFirstOccurrenceOf (".", false, false).containsOnly ("0123456789")) << text;
    const auto before = sampler->getSampleMap()->getValueTree().createCopy();

    // Text that holds no map is refused before it reaches the map.
    for (const auto* bad : { "", "nonsense", "12.ABCD", "3.xyz" })
    {
        withSampler->clearReports();
        withSampler->loadSampleMapFromBase64 (bad);
        EXPECT_EQ (withSampler->getLastReport(), "The text is no compressed sample map") << bad;
        EXPECT_EQ (sampler->getNumSounds(), 1) << bad;
    }

    withSampler->clearSampleMap();
    ASSERT_EQ (sampler->getNumSounds(), 0);
    withSampler->loadSampleMapFromBase64 (text);
    ASSERT_EQ (sampler->getNumSounds(), 1);
    EXPECT_TRUE (sampler->getSampleMap()->getValueTree().isEquivalentTo (before));

    // A map made from a waveform's data: its file parsed, its range written.
    eval ("s.loadSampleMapFromBase64(s.getAudioWaveformContentAsBase64({'data': " + path +
          ", 'rangeStart': 10, 'rangeEnd': 900}));");
    ASSERT_EQ (sampler->getNumSounds(), 1);
    EXPECT_EQ ((int) sampler->getSamplerSound (0)->getSampleProperty (SampleIds::SampleStart), 10);
    EXPECT_EQ ((int) sampler->getSamplerSound (0)->getSampleProperty (SampleIds::SampleEnd), 900);
}

TEST_F (SamplerObject, LoadingByNameSavingAndSfzFilesReportWhatStopsThem)
{
    eval ("s.loadSampleMap('');");
    EXPECT_EQ (withSampler->getLastReports().joinIntoString ("|"),
               "Trying to load a empty sample map...|Samplemap  is not valid");
    EXPECT_EQ (sampler->getNumSounds(), 3);

    withSampler->clearReports();
    withSampler->loadSampleMap (folder.getChildFile ("missing.xml").getFullPathName());
    EXPECT_EQ (withSampler->getLastReport(),
               "Samplemap " + folder.getChildFile ("missing.xml").getFullPathName() + " is not valid");
    EXPECT_EQ (sampler->getNumSounds(), 3);

    // Saving writes no file; only the target's folder is made.
    const auto target = folder.getChildFile ("maps");
    EXPECT_FALSE (withSampler->saveCurrentSampleMap (target.getChildFile ("saved").getFullPathName()));
    EXPECT_TRUE (target.isDirectory());
    EXPECT_EQ (target.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    const auto empty = folder.getChildFile ("empty.sfz");
    empty.replaceWithText ("// nothing mapped here\n");
    EXPECT_EQ (withSampler->loadSfzFile (empty.getFullPathName()).toString(), "No sample content");
    EXPECT_EQ (withSampler->loadSfzFile (folder.getChildFile ("none.sfz").getFullPathName()).toString(),
               "Unknown error");
    EXPECT_EQ (sampler->getNumSounds(), 3);

    const auto sfz = folder.getChildFile ("one.sfz");
    sfz.replaceWithText ("<region> sample=kick_a.wav lokey=10 hikey=20 pitch_keycenter=15\n");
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
    EXPECT_EQ ((int) eval ("s.getReleaseStartOptions()['ReleaseFadeTime']"), 1000);

    eval ("s.loadSampleMapFromJSON([{'FileName': '" + writeWav ("later.wav").getFullPathName() + "'}]);");
    ASSERT_EQ (sampler->getNumSounds(), 1);
    const auto played = sampler->getSamplerSound (0)->getReferenceToSound (0)->getReleaseStartOptions();
    ASSERT_NE (played, nullptr);
    EXPECT_EQ (played->releaseFadeTime, 1000);

    withSampler->clearSampleMap();
    EXPECT_EQ (scriptingSamplerDescribe (eval ("s.getReleaseStartOptions()")),
               "{ReleaseFadeTime,FadeGamma,UseAscendingZeroCrossing,GainMatchingMode,PeakSmoothing}");
    EXPECT_EQ (sampler->getReleaseStartOptions(), played);
}

TEST_F (SamplerObject, TimeStretchingOptionsAndRatioAreHeldToTheirRanges)
{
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

    for (const auto& c : { Case{ 0.0, 0.0625 }, Case{ 5.0, 2.0 }, Case{ 4.0, 2.0 }, Case{ 0.5, 0.5 } })
    {
        eval ("s.setTimestretchRatio(" + juce::String (c.ratio) + ")");
        EXPECT_DOUBLE_EQ (sampler->getTimestretchRatio(), c.stored) << c.ratio;
    }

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
        const char* reportText;
    };

    const Case cases[]{
        { "getMicPositionName(1)", "\"Room\"", "" },
        { "getMicPositionName(7)", "\"Close\"", "" },
        { "getMicPositionName(-1)", "\"Close\"", "" },
        { "purgeMicPosition('room', true)", "undefined", "Channel not found. Use getMicPositionName()" },
        { "purgeMicPosition('Room', true)", "undefined", "" },
        { "isMicPositionPurged(0)", "false", "" },
        { "isMicPositionPurged(2)", "false", "" },
    };

    for (const auto& c : cases)
    {
        withSampler->clearReports();
        EXPECT_EQ (scriptingSamplerDescribe (eval ("s." + juce::String (c.call))), c.result) << c.call;
        EXPECT_EQ (withSampler->getLastReport(), c.reportText) << c.call;
    }

    EXPECT_FALSE (sampler->getChannelData (1).enabled);
    EXPECT_TRUE (withSampler->isMicPositionPurged (1));

    eval ("s.purgeMicPosition('Room', false)");
    EXPECT_TRUE (sampler->getChannelData (1).enabled);
}

TEST_F (SamplerObject, ADeletedSamplerLeavesEveryCallNeutral)
{
    eval ("s.selectSounds('kick');");
    sampler.reset();

    EXPECT_FALSE (withSampler->objectExists());
    EXPECT_TRUE (withSampler->objectDeleted());
    EXPECT_EQ ((int) eval ("s.getAttributeIndex('Gain')"), -1);
    EXPECT_EQ ((int) eval ("s.getNumAttributes()"), 0);
    EXPECT_EQ (eval ("s.getAttributeId(0)").toString(), "");
    EXPECT_EQ ((int) eval ("s.getNumSelectedSounds()"), -1);
    EXPECT_EQ (withSampler->getLastReport(), "getNumSelectedSounds() only works with Samplers.");
}

TEST (SamplerScriptObject, ScriptProcessorsAndModuleReferencesFindSamplers)
{
    ScriptingSamplerPoolInstaller installer;
    RootChainHost mc;
    auto* sampler = new ModulatorSampler (mc.host(), "Keys", 4);
    mc.root().getHandler()->add (sampler, nullptr);

    // A script in the sampler: "Sampler" is its owner.
    auto* inside = new JavascriptMidiProcessor (mc.controller(), "Inside");
    sampler->getMidiProcessorChain()->getHandler()->add (inside, nullptr);
    compileScript (*inside, "const var n = Sampler.getNumMicPositions();");
    EXPECT_EQ ((int) inside->getScriptEngine()->evaluate ("n"), 1);
    EXPECT_EQ ((int) inside->getScriptEngine()->evaluate ("Sampler.getNumAttributes()"), sampler->getNumAttributes());

    // A script in the root chain: its "Sampler" is bound to none; the Synth object finds the sampler.
    auto* outside = new JavascriptMidiProcessor (mc.controller(), "Outside");
    mc.root().getMidiProcessorChain()->getHandler()->add (outside, nullptr);
    compileScript (
        *outside,
        "const var found = Synth.getSampler('Keys');\nconst var viaChild = Synth.getChildSynth('Keys').asSampler();\n"
        "const var missing = Synth.getSampler('Nothing');\n");

    const auto objectAt = [outside] (const char* name)
    { return dynamic_cast<Sampler*> (outside->getScriptEngine()->evaluate (name).getObject()); };

    EXPECT_EQ ((int) outside->getScriptEngine()->evaluate ("Sampler.getNumAttributes()"), 0);
    EXPECT_EQ ((int) outside->getScriptEngine()->evaluate ("Sampler.getNumMicPositions()"), 0);
    ASSERT_NE (objectAt ("found"), nullptr);
    EXPECT_EQ (objectAt ("found")->getSampler(), sampler);
    ASSERT_NE (objectAt ("viaChild"), nullptr);
    EXPECT_EQ (objectAt ("viaChild")->getSampler(), sampler);
    ASSERT_NE (objectAt ("missing"), nullptr);
    EXPECT_EQ (objectAt ("missing")->getSampler(), nullptr);
}

} // namespace vezu::test
