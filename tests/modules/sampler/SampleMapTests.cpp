/*
 * Builds samplers from sample maps held as ValueTrees and checks which sounds come out, which
 * calls a map's listeners get, and when. The usual path is a tree made by the rig, a load, then
 * edits to the live tree or to single sounds, with a recorder at the far end turning callbacks
 * into strings. Sounds appear or vanish as soon as a load or edit returns, while many
 * notifications arrive later, so the recorded calls are mostly read after the rig has settled. Two
 * tests at the end leave the listeners aside: one checks a map against the files on disk, the
 * other switches the sharing of samples in the sound pool.
 */
#include "support/SamplerRig.h"

#include "engine/OverlayMessageBroadcaster.h"
#include "engine/files/FrontendHandler.h"
#include "pools/pools/PoolCollection.h"

#include <thread>

using namespace vezu;
using namespace vezu::test;

namespace
{

// Callbacks become plain strings in arrival order, so one list comparison checks content, order
// and count together. A map without a reference shows up as "map:" with nothing behind it.
struct Recorder final : SampleMap::Listener
{
    void sampleMapWasChanged (const juce::String& reference) override { calls.add ("map:" + reference); }
    void samplePropertyWasChanged (const juce::var& sound, const juce::Identifier& id, const juce::var& value) override
    {
        // Holds even for changes set on a worker thread: the notifier has to carry them over to
        // the message thread before a listener hears of them.
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        EXPECT_NE (dynamic_cast<ModulatorSamplerSound*> (sound.getObject()), nullptr);
        calls.add (id.toString() + "=" + value.toString());
    }
    void sampleAmountChanged() override { calls.add ("amount"); }

    // Drops every "amount" from a copy, for tests where the number of amount changes does not
    // matter. The recorded list itself stays complete.
    juce::StringArray without (const juce::String& call) const
    {
        auto c = calls;
        c.removeString (call);
        return c;
    }

    juce::StringArray calls;
};

// Reduces a sampler to text, one "file root low-high volume" entry per sound, for example
// "/x/a.wav 60 50-70 0". Two samplers can then be compared by content although their sound objects
// differ.
juce::String describe (const ModulatorSampler& s)
{
    juce::StringArray parts;

    for (int i = 0; i < s.getNumSounds(); ++i)
        if (auto* sound = s.getSamplerSound (i))
            parts.add (sound->getSamplePropertyAsString (SampleIds::FileName) + " " +
                       sound->getSampleProperty (SampleIds::Root).toString() + " " +
                       sound->getSampleProperty (SampleIds::LoKey).toString() + "-" +
                       sound->getSampleProperty (SampleIds::HiKey).toString() + " " +
                       sound->getSampleProperty (SampleIds::Volume).toString());

    return parts.joinIntoString (" | ");
}

// The reference is built from the full path, and that same path is what listeners receive and what
// an exported state stores as "SampleMapID".
PoolEntryReference mapReference (SamplerRig& r, const juce::File& f)
{
    return PoolEntryReference (r.mc.getFrontendHandler(), f.getFullPathName(), FileHandlerBase::SampleMaps);
}

} // namespace

TEST (SampleMap, APoolMapAndAStoredMapGiveTheSameSoundsAndOneMapChange)
{
    SamplerRig r;
    const auto a = r.writeSample ("a.wav", 400), b = r.writeSample ("b.wav", 400);
    const auto map = SamplerRig::mapTree (
        "Pooled", { SamplerRig::sampleTree (a, { { "Root", 60 }, { "LoKey", 50 }, { "HiKey", 70 } }),
                    SamplerRig::sampleTree (b, { { "Root", 72 }, { "Volume", -6 } }) });
    const auto mapFile = r.folder.getChildFile ("Pooled.xml");
    ASSERT_TRUE (mapFile.replaceWithText (map.toXmlString()));

    // Two listeners, so that a map change delivered to just the first one, or twice to one of
    // them, is noticed.
    Recorder rec, second;
    r.sampler->getSampleMap()->addListener (&rec);
    r.sampler->getSampleMap()->addListener (&second);
    r.sampler->loadSampleMap (mapReference (r, mapFile));
    SamplerRig::settle();

    ASSERT_EQ (r.sampler->getNumSounds(), 2);
    const auto expected = describe (*r.sampler);
    // Values left out of the tree show up as defaults: b has no key range and reads 0-127, a has
    // no volume and reads 0.
    EXPECT_EQ (expected, a.getFullPathName() + " 60 50-70 0 | " + b.getFullPathName() + " 72 0-127 -6");

    for (auto* l : { &rec, &second })
    {
        EXPECT_EQ (l->without ("amount"), juce::StringArray ("map:" + mapFile.getFullPathName()));
    }

    // The pooled tree itself is never edited; the map edits a copy.
    auto* maps = r.mc.getFrontendHandler()->getPoolCollection()->getSampleMapPool();
    const auto pooled = maps->getWeakHandle (mapReference (r, mapFile));
    ASSERT_NE (pooled.getData(), nullptr);
    // Loading writes "Duplicate" into the map's own children. Its absence from the pooled child
    // proves that the load worked on a copy; without one, other users of the pool entry would see
    // this map's edits.
    EXPECT_FALSE (pooled.getData()->getChild (0).hasProperty ("Duplicate"));
    EXPECT_TRUE (r.sampler->getSampleMap()->getValueTree().getChild (0).hasProperty ("Duplicate"));

    // The same reference again does nothing: the sounds stay.
    auto* first = r.sound (0);
    r.sampler->loadSampleMap (mapReference (r, mapFile));
    EXPECT_EQ (r.sound (0), first);

    // A state of an unchanged pool map names the map; restored, it gives the same sounds.
    const auto pooledState = r.sampler->exportAsValueTree();
    EXPECT_EQ (pooledState["SampleMapID"].toString(), mapFile.getFullPathName());
    EXPECT_FALSE (pooledState.getChildWithName ("samplemap").isValid());

    // A second sampler on the same host, so the path stored in the state can be resolved to the
    // map again.
    ModulatorSampler restored (r.mc.host(), "Restored", 4);
    restored.restoreFromValueTree (pooledState);
    SamplerRig::settle();
    EXPECT_EQ (describe (restored), expected);

    // An edited map is stored whole, and restores as an embedded map.
    auto editedTree = r.sampler->getSampleMap()->getValueTree();
    editedTree.setProperty ("Edited", true, nullptr);
    const auto editedState = r.sampler->exportAsValueTree();
    ASSERT_TRUE (editedState.getChildWithName ("samplemap").isValid());

    ModulatorSampler embedded (r.mc.host(), "Embedded", 4);
    Recorder third;
    embedded.getSampleMap()->addListener (&third);
    embedded.restoreFromValueTree (editedState);
    SamplerRig::settle();
    EXPECT_EQ (describe (embedded), expected);
    EXPECT_EQ (third.without ("amount"), juce::StringArray ("map:")) << "a map that is not in a pool has no reference";

    r.sampler->getSampleMap()->removeListener (&rec);
    r.sampler->getSampleMap()->removeListener (&second);
}

// Runs each row on a fresh rig: load two samples, apply the changes on the chosen thread, then
// compare the calls with the expected list, order included.
TEST (SampleMapNotifier, ChangesAreBatchedByThreadAndKind)
{
    struct Change
    {
        int sample;
        const char* id;
        int value;
    };

    // One row of the table. The check looks at the sounds themselves after delivery and may be
    // null when the calls say enough.
    struct Case
    {
        const char* name;
        bool offMessageThread;
        std::vector<Change> changes;
        juce::StringArray expectedCalls;
        std::function<void (SamplerRig&)> check;
    };

    // In the first row four changes shrink to two calls: Volume keeps its first place but its last
    // value, -3, and Pan follows. Pan 10 must give sqrt(2) * cos(1.1 * pi / 4), about 0.918, where
    // a factor of 1 would give 1.0. In the third row both LoopStart calls come before LoopEnd, so
    // the grouping is by property and not by sample.
    const std::vector<Case> cases = {
        // Off the message thread the dispatcher's timer delivers: one record for the sample,
        // its last value of each property, in the order they were first set.
        { "immediate, batched",
          true,
          { { 0, "Volume", -1 }, { 0, "Volume", -2 }, { 0, "Pan", 10 }, { 0, "Volume", -3 } },
          { "Volume=-3", "Pan=10" },
          [] (SamplerRig& r)
          { EXPECT_FLOAT_EQ (r.sound (0)->getBalance (false), 1.4142135f * std::cos (1.1f * 3.1415927f * 0.25f)); } },
        // On the message thread each change is delivered at once.
        { "immediate, at once",
          false,
          { { 0, "Volume", -1 }, { 0, "Volume", -2 } },
          { "Volume=-1", "Volume=-2" },
          nullptr },
        // Streaming properties are collected per id, applied in one pass and then reported.
        { "streaming, two sets",
          true,
          { { 0, "LoopStart", 100 }, { 1, "LoopStart", 150 }, { 0, "LoopEnd", 300 } },
          { "LoopStart=100", "LoopStart=150", "LoopEnd=300" },
          [] (SamplerRig& r)
          {
              EXPECT_EQ (r.sound (0)->getReferenceToSound()->getLoopStart(), 100);
              EXPECT_EQ (r.sound (1)->getReferenceToSound()->getLoopStart(), 150);
              EXPECT_EQ (r.sound (0)->getReferenceToSound()->getLoopEnd(), 300);
          } },
        { "streaming, same sample twice",
          true,
          { { 0, "SampleStart", 20 }, { 0, "SampleStart", 40 } },
          { "SampleStart=40" },
          [] (SamplerRig& r) { EXPECT_EQ (r.sound (0)->getReferenceToSound()->getSampleStart(), 40); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SamplerRig r;
        const auto a = r.writeSample ("a.wav", 400), b = r.writeSample ("b.wav", 400);
        // Loops behind the new starts: no start moves anything else.
        r.load (SamplerRig::mapTree ("N", { SamplerRig::sampleTree (a, { { "LoopStart", 60 }, { "LoopEnd", 350 } }),
                                            SamplerRig::sampleTree (b, { { "LoopStart", 60 }, { "LoopEnd", 350 } }) }));
        ASSERT_EQ (r.sampler->getNumSounds(), 2);
        // Whatever the load still has to send goes out now, before the recorder joins; otherwise
        // it would mix with the calls under test.
        SamplerRig::settle();

        Recorder rec;
        r.sampler->getSampleMap()->addListener (&rec);

        auto apply = [&]
        {
            for (const auto& ch : c.changes)
                r.sound (ch.sample)->setSampleProperty (ch.id, ch.value, false);
        };

        // The message thread is blocked in join() and cannot deliver anything meanwhile, so the
        // whole set of changes is pending when pumping starts. Pumping while the thread still runs
        // could split a batch and report intermediate values such as Volume=-1.
        if (c.offMessageThread)
            std::thread (apply).join();
        else
            apply();

        // Waits for at least the expected number of calls. The settling afterwards gives surplus
        // calls time to arrive, so the exact comparison also catches a change that is reported too
        // often.
        EXPECT_TRUE (pumpUntil ([&] { return rec.calls.size() >= c.expectedCalls.size(); }));
        SamplerRig::settle();
        EXPECT_EQ (rec.calls.joinIntoString (" "), c.expectedCalls.joinIntoString (" "));

        if (c.check)
            c.check (r);

        r.sampler->getSampleMap()->removeListener (&rec);
    }
}

// Goes through changes that must reach nobody, then through one that is held back while its sound
// is removed from the sampler.
TEST (SampleMapNotifier, WhatIsDroppedAndWhatWaits)
{
    SamplerRig r;
    const auto a = r.writeSample ("a.wav", 400);
    // A sample node without a file of its own whose single child names the file. It still makes
    // one sound, which gives the map two sounds and a nested node to edit below.
    auto positions = SamplerRig::sampleTree (a);
    positions.removeProperty (SampleIds::FileName, nullptr);
    positions.addChild (SamplerRig::sampleTree (a), -1, nullptr);
    r.load (SamplerRig::mapTree ("W", { SamplerRig::sampleTree (a, { { "LoopStart", 60 } }), positions }));
    ASSERT_EQ (r.sampler->getNumSounds(), 2);
    SamplerRig::settle();

    Recorder rec, removed;
    auto* map = r.sampler->getSampleMap();
    map->addListener (&rec);
    map->addListener (&removed);
    map->removeListener (&removed);

    {
        // A listener destroyed without leaving is skipped.
        Recorder gone;
        // It never calls removeListener, so the map has to notice by itself that the object is
        // gone before the next notification goes out.
        map->addListener (&gone);
    }

    // Out of range, on the root and on a position node: nothing.
    map->getNotifier().addPropertyChange (9, SampleIds::Volume, -3);
    auto root = map->getValueTree();
    root.setProperty ("RRGroupAmount", 2, nullptr);
    root.getChild (1).getChild (0).setProperty (SampleIds::Volume, -4, nullptr);
    SamplerRig::settle();
    EXPECT_TRUE (rec.calls.isEmpty()) << rec.calls.joinIntoString (" ");

    // With the collector's timer suspended a new start waits for its resumption.
    map->getNotifier().getCollectorTimer().suspendTimer (true);
    // SampleStart is a streaming property, so it goes through the collector even when set on the
    // message thread, where a Volume change would be delivered at once.
    r.sound (0)->setSampleProperty (SampleIds::SampleStart, 30, false);
    SamplerRig::settle();
    EXPECT_EQ (r.sound (0)->getReferenceToSound()->getSampleStart(), 0);
    EXPECT_TRUE (rec.calls.isEmpty());

    // A sound cleared meanwhile is not touched, but the change is still reported.
    ModulatorSamplerSound::Ptr kept = r.sound (0);
    // Must happen while the timer is still suspended; once it runs, the start of 30 could be
    // applied before the sound is cleared.
    r.sampler->clearSounds();
    map->getNotifier().getCollectorTimer().suspendTimer (false);
    EXPECT_TRUE (pumpUntil ([&] { return rec.calls.size() == 1; }));
    EXPECT_EQ (rec.calls.joinIntoString (" "), "SampleStart=30");
    EXPECT_EQ (kept->getReferenceToSound()->getSampleStart(), 0);
    EXPECT_TRUE (removed.calls.isEmpty());
    map->removeListener (&rec);
}

// Suspends the sampler through its timer manager interface and checks that the collector timer
// stops and starts with it, at the same interval.
TEST (SampleMapNotifier, TheSamplerPausesTheStreamingChangesWithItsInterfaceTimers)
{
    SamplerRig r;
    r.load (SamplerRig::mapTree ("T", { SamplerRig::sampleTree (r.writeSample ("a.wav", 400)) }));
    ASSERT_EQ (r.sampler->getNumSounds(), 1);
    SamplerRig::settle();

    auto& timer = r.sampler->getSampleMap()->getNotifier().getCollectorTimer();
    const int interval = timer.getTimerInterval();
    auto* manager = dynamic_cast<SuspendableTimer::Manager*> (r.sampler.get());
    ASSERT_NE (manager, nullptr);

    // Suspended twice and resumed once: the second call changes nothing.
    manager->suspendStateChanged (true);
    manager->suspendStateChanged (true);
    EXPECT_FALSE (timer.isTimerRunning());
    r.sound (0)->setSampleProperty (SampleIds::SampleStart, 40, false);
    SamplerRig::settle();
    EXPECT_EQ (r.sound (0)->getReferenceToSound()->getSampleStart(), 0);

    manager->suspendStateChanged (false);
    EXPECT_TRUE (timer.isTimerRunning());
    EXPECT_EQ (timer.getTimerInterval(), interval);
    // The start is not set again after the resume: the value 40 was kept while the timer stood
    // still and is applied on its next run.
    EXPECT_TRUE (pumpUntil ([&] { return r.sound (0)->getReferenceToSound()->getSampleStart() == 40; }));
}

// Follows one map through two loads, direct edits of its tree and two ways of clearing, with the
// same recorder listening throughout.
TEST (SampleMap, ClearingLoadingAndEditingTheTree)
{
    SamplerRig r;
    const auto a = r.writeSample ("a.wav", 400);
    auto* map = r.sampler->getSampleMap();
    Recorder rec;
    map->addListener (&rec);

    // "CrossfadeGamma" is added as 1.0; a stored 2.0 stays and reaches the new samples.
    r.load (SamplerRig::mapTree ("G", { SamplerRig::sampleTree (a) }));
    EXPECT_EQ (static_cast<double> (map->getValueTree()["CrossfadeGamma"]), 1.0);
    auto withGamma = SamplerRig::mapTree ("G2", { SamplerRig::sampleTree (r.writeSample ("g.wav", 400)) });
    withGamma.setProperty ("CrossfadeGamma", 2.0, nullptr);
    r.load (withGamma);
    EXPECT_EQ (static_cast<double> (map->getValueTree()["CrossfadeGamma"]), 2.0);
    EXPECT_EQ (r.sound (0)->getReferenceToSound()->getCrossfadeGamma(), 2.0f);
    SamplerRig::settle();
    // Drops the calls caused by the two loads, so that the "amount" looked for below can come only
    // from the tree edits.
    rec.calls.clear();

    // A child of the root adds a sound; a child of a sample node is a position and adds none.
    auto tree = map->getValueTree();
    tree.addChild (SamplerRig::sampleTree (a), -1, nullptr);
    EXPECT_EQ (r.sampler->getNumSounds(), 2);
    tree.getChild (0).addChild (juce::ValueTree ("position"), -1, nullptr);
    EXPECT_EQ (r.sampler->getNumSounds(), 2);
    tree.removeChild (0, nullptr);
    ASSERT_EQ (r.sampler->getNumSounds(), 1);
    // ValueTree equality means the same underlying node, not equal content. After child 0 is gone
    // the remaining sound has to move to index 0 and still belong to the remaining child.
    EXPECT_EQ (r.sound (0)->getData(), tree.getChild (0));
    SamplerRig::settle();
    EXPECT_TRUE (rec.calls.contains ("amount"));

    // Clearing without notification sends no map change; clearing asynchronously sends one.
    rec.calls.clear();
    map->clear (juce::dontSendNotification);
    SamplerRig::settle();
    EXPECT_FALSE (rec.calls.contains ("map:"));
    EXPECT_EQ (r.sampler->getNumSounds(), 0);
    EXPECT_EQ (static_cast<int> (map->getValueTree()["SaveMode"]), 0);
    rec.calls.clear();
    // The map is already empty here, yet the call still has to announce a change, with an empty
    // reference.
    map->clear (juce::sendNotificationAsync);
    SamplerRig::settle();
    EXPECT_EQ (rec.without ("amount"), juce::StringArray ("map:"));
    map->removeListener (&rec);
}

// Nests two delays and adds two samples inside the inner one. Both additions have to end up as a
// single "amount" after the outer delay is destroyed.
TEST (SampleMap, AHeldAmountChangeIsSentOnceWhenTheOutermostDelayEnds)
{
    SamplerRig r;
    const auto a = r.writeSample ("a.wav", 400);
    auto* map = r.sampler->getSampleMap();
    r.load (SamplerRig::mapTree ("D", { SamplerRig::sampleTree (a) }));
    SamplerRig::settle();

    Recorder rec;
    map->addListener (&rec);

    {
        const SampleMap::ScopedNotificationDelay outer (*map);

        {
            const SampleMap::ScopedNotificationDelay inner (*map);
            auto tree = map->getValueTree();
            tree.addChild (SamplerRig::sampleTree (a), -1, nullptr);
            tree.addChild (SamplerRig::sampleTree (a), -1, nullptr);
        }

        // Settling inside the outer delay gives a leaked notification the chance to arrive. The
        // sounds themselves are not delayed: one loaded plus two added makes three.
        SamplerRig::settle();
        EXPECT_EQ (r.sampler->getNumSounds(), 3);
        EXPECT_FALSE (rec.calls.contains ("amount")) << "the inner delay keeps the outer one's hold";
    }

    SamplerRig::settle();
    EXPECT_EQ (rec.calls, juce::StringArray ("amount"));
    map->removeListener (&rec);
}

// First compares the memory estimate before, during and after a sample is present, then checks the
// group count per key that a build works out.
TEST (SampleMap, ABuildSizesTheStreamingBuffersAndFillsTheGroupTableWithRoundRobinOff)
{
    SamplerRig r;
    auto& s = *r.sampler;
    s.prepareToPlay (44100.0, 256);
    // Baseline taken after prepareToPlay, so later readings differ from it only through the
    // samples that are loaded.
    const auto withoutSamples = s.getMemoryUsage();
    // Makes a new tree per call, because the removal below edits the loaded map. The second load
    // has to start from the full map again to reach the same estimate.
    const auto map = [&r]
    {
        return SamplerRig::mapTree (
            "Groups", { SamplerRig::sampleTree (r.writeSample ("g2.wav", 20000),
                                                { { "LoKey", 60 }, { "HiKey", 62 }, { "RRGroup", 2 } }) });
    };

    r.load (map());
    ASSERT_EQ (s.getNumSounds(), 1);
    const auto withSample = s.getMemoryUsage();
    EXPECT_GT (withSample, withoutSamples);

    // Removing the sample takes its preload out of the estimate again.
    auto tree = s.getSampleMap()->getValueTree();
    tree.removeChild (0, nullptr);
    EXPECT_EQ (s.getNumSounds(), 0);
    EXPECT_EQ (s.getMemoryUsage(), withoutSamples);

    r.load (map());
    EXPECT_EQ (s.getMemoryUsage(), withSample);
    s.clearSampleMap();
    EXPECT_EQ (s.getMemoryUsage(), withoutSamples);

    // Key 60 holds groups 1, 2 and 4; 61 and 62 only group 2.
    const auto groups = [&r]
    {
        juce::Array<juce::ValueTree> samples;

        for (int group : { 1, 2, 4 })
            samples.add (SamplerRig::sampleTree (r.writeSample ("k" + juce::String (group) + ".wav", 2000),
                                                 { { "LoKey", 60 }, { "HiKey", 60 }, { "RRGroup", group } }));

        samples.add (SamplerRig::sampleTree (r.writeSample ("g.wav", 2000),
                                             { { "LoKey", 61 }, { "HiKey", 62 }, { "RRGroup", 2 } }));
        return SamplerRig::mapTree ("FourGroups", samples);
    };

    struct Case
    {
        int note, expected;
    };

    const Case cases[] = { { 60, 4 }, { 61, 2 }, { 62, 2 }, { 63, 0 }, { 59, 0 } };

    // With round robin on the build leaves the table as it was (empty here).
    for (bool roundRobin : { true, false })
    {
        s.clearSampleMap();
        // Has to come before the load, since the table is filled during the build.
        s.setRoundRobinEnabled (roundRobin);
        r.load (groups());
        ASSERT_EQ (s.getNumSounds(), 4);

        for (const auto& c : cases)
            EXPECT_EQ (s.getRRGroupsForMessage (c.note, 100), roundRobin ? 0 : c.expected)
                << "note " << c.note << ", round robin " << roundRobin;
    }
}

// Covers the sources for the number of positions in turn: the map's own list, the children of its
// first sample, and a plain sample that counts as one.
TEST (SampleMap, MicrophonePositionsComeFromTheMapOrItsFirstSample)
{
    struct Case
    {
        const char* micPositions;
        // Null leaves the property off the map altogether. Empty entries in the list are skipped,
        // so "Close;;Room;" gives two positions and not three or four.
        int firstSampleChildren;
        int expectedPositions;
        juce::StringArray suffixes;
    };

    for (const auto& c :
         { Case{ "Close;;Room;", 0, 2, { "Close", "Room" } }, Case{ nullptr, 3, 3, {} }, Case{ nullptr, 0, 1, {} } })
    {
        SamplerRig r;
        const auto a = r.writeSample ("a.wav", 200);
        auto sample = SamplerRig::sampleTree (a);

        if (c.firstSampleChildren > 0)
        {
            // With position children the files are named by the children, so the parent gives up
            // its own.
            sample.removeProperty (SampleIds::FileName, nullptr);

            for (int i = 0; i < c.firstSampleChildren; ++i)
                sample.addChild (SamplerRig::sampleTree (r.writeSample ("m" + juce::String (i) + ".wav", 200)), -1,
                                 nullptr);
        }

        auto map = SamplerRig::mapTree ("M", { sample });

        if (c.micPositions != nullptr)
            map.setProperty ("MicPositions", c.micPositions, nullptr);

        r.load (map);
        EXPECT_EQ (r.sampler->getNumMicPositions(), c.expectedPositions);
        ASSERT_EQ (r.sampler->getNumSounds(), 1);
        // The sound counts its own files, not the positions the map lists: in the first case the
        // map has two positions while the sound still has one sample.
        EXPECT_EQ (r.sound (0)->getNumMultiMicSamples(), juce::jmax (1, c.firstSampleChildren));

        for (int i = 0; i < c.suffixes.size(); ++i)
            EXPECT_EQ (r.sampler->getChannelData (i).suffix, c.suffixes[i]);
    }
}

// Loads a map whose SaveMode is 2 without any monolith file present. The build gives no sounds,
// but the two children survive in the tree, so the map's content is not lost.
TEST (SampleMap, AMonolithicMapWithoutItsMonolithKeepsItsTreeAndReportsTheMissingSamples)
{
    SamplerRig r;
    auto map = SamplerRig::mapTree ("Mono", { SamplerRig::sampleTree (juce::File ("/nowhere/a.wav")),
                                              SamplerRig::sampleTree (juce::File ("/nowhere/b.wav")) });
    map.setProperty ("SaveMode", 2, nullptr);
    r.load (map);

    EXPECT_EQ (r.sampler->getNumSounds(), 0);
    EXPECT_EQ (r.sampler->getSampleMap()->getValueTree().getNumChildren(), 2);
    EXPECT_EQ (r.mc.host()->getOverlayMessageBroadcaster().getCurrentOverlayState(),
               OverlayMessageBroadcaster::SamplesNotFound);

    // A sample added later fails outside the build: it is reported, nothing is thrown, and the
    // child stays without a sound.
    r.mc.host()->getOverlayMessageBroadcaster().postOverlayMessage (0);
    auto tree = r.sampler->getSampleMap()->getValueTree();
    EXPECT_NO_THROW (tree.addChild (SamplerRig::sampleTree (juce::File ("/nowhere/c.wav")), -1, nullptr));
    EXPECT_EQ (r.sampler->getNumSounds(), 0);
    EXPECT_EQ (r.mc.host()->getOverlayMessageBroadcaster().getCurrentOverlayState(),
               OverlayMessageBroadcaster::SamplesNotFound);
}

// The check returns an empty string when nothing is missing, otherwise the first problem it meets:
// a message, a sample name or the path of a monolith file.
TEST (ModulatorSampler, SampleMapFilesAreCheckedAgainstTheSampleFolder)
{
    const auto folder = juce::File::createTempFile ("check");
    folder.createDirectory();
    const auto present = folder.getChildFile ("a.wav");
    present.create();
    // The first channel file exists on disk but is not in the list below, so the monolith cases
    // depend on the folder itself and not on the list.
    folder.getChildFile ("Mono.ch1").create();
    const juce::Array<juce::File> files{ present };

    auto sample = [] (const juce::String& name)
    {
        juce::ValueTree s ("sample");
        s.setProperty ("FileName", name, nullptr);
        return s;
    };

    auto map = [] (std::initializer_list<juce::ValueTree> samples,
                   std::initializer_list<std::pair<const char*, juce::var>> props)
    {
        juce::ValueTree m ("samplemap");

        for (const auto& s : samples)
            m.addChild (s, -1, nullptr);

        for (const auto& [id, v] : props)
            m.setProperty (id, v, nullptr);

        return m;
    };

    // A sample with two positions: a.wav is in the list and b.wav is not, so the check must look
    // past the first child to find the missing one.
    auto positions = juce::ValueTree ("sample");
    positions.addChild (sample ("{PROJECT_FOLDER}a.wav"), -1, nullptr);
    positions.addChild (sample ("{PROJECT_FOLDER}b.wav"), -1, nullptr);

    auto absolutePosition = juce::ValueTree ("sample");
    absolutePosition.addChild (sample ("{PROJECT_FOLDER}a.wav"), -1, nullptr);
    absolutePosition.addChild (sample ("/abs/room.wav"), -1, nullptr);

    // The windows the check shows, taken from the controller (no window opens in the test).
    BareModuleHost mc;
    juce::StringArray windows;
    // Title, text and icon number are joined with "|" so that a whole window compares as one
    // string.
    mc.setMessageWindowFunction ([&windows] (const juce::String& title, const juce::String& text, int icon)
                                 { windows.add (title + "|" + text + "|" + juce::String (icon)); });

    struct Case
    {
        juce::ValueTree tree;
        juce::File folder;
        juce::String expected;
        // Stays empty for cases in which no window may appear, which saves naming it in those
        // rows.
        juce::String window = {};
    };

    // An empty map passes even with a folder that does not exist. For a monolith the sample names
    // are not looked up; the ID and the number of positions decide: "Close;" needs Mono.ch1, which
    // exists, while "Close;Room;" also needs Mono.ch2 and returns its path.
    for (const auto& c : std::vector<Case>{
             { map ({}, {}), juce::File ("/nowhere"), {} },
             { map ({ sample ("{PROJECT_FOLDER}a.wav") }, {}), juce::File ("/nowhere"),
               "Sample Root folder does not exist" },
             { map ({ sample ("{PROJECT_FOLDER}a.wav") }, {}), folder, {} },
             { map ({ sample ("{PROJECT_FOLDER}missing.wav") }, {}), folder, "{PROJECT_FOLDER}missing.wav" },
             { map ({ sample ("/abs/a.wav") }, { { "MicPositions", "Close;" } }), folder, "/abs/a.wav" },
             { map ({ positions }, { { "MicPositions", "Close;Room;" } }), folder, "{PROJECT_FOLDER}b.wav" },
             { map ({ absolutePosition }, { { "MicPositions", "Close;Room;" } }), folder, "/abs/room.wav",
               "Absolute File path detected|The sample /abs/room.wav is a absolute path which will not be resolved "
               "when using the library on another system|3" },
             { map ({ sample ("x") }, { { "SaveMode", 2 }, { "ID", "Mono" }, { "MicPositions", "Close;" } }),
               folder,
               {} },
             { map ({ sample ("x") }, { { "SaveMode", 2 }, { "ID", "Mono" }, { "MicPositions", "Close;Room;" } }),
               folder, folder.getChildFile ("Mono.ch2").getFullPathName() },
         })
    {
        windows.clear();
        EXPECT_EQ (ModulatorSampler::checkSampleMapFiles (c.tree, c.folder, files, mc.host()), c.expected)
            << c.tree.toXmlString();
        EXPECT_EQ (windows, c.window.isEmpty() ? juce::StringArray() : juce::StringArray (c.window))
            << c.tree.toXmlString();
        // Without a controller the result must be the same string, so the return value does not
        // depend on being able to show a window.
        EXPECT_EQ (ModulatorSampler::checkSampleMapFiles (c.tree, c.folder, files), c.expected);
    }

    folder.deleteRecursively();
}

// Two map entries name the same file. Whether their sounds point to one streaming sound or to two
// depends on the pool's settings, and changing those must rebuild the sampler at once.
TEST (ModulatorSamplerSoundPool, TurningSharingAroundReloadsTheSamplersOfThePool)
{
    // Declared before the host, so it is constructed first and destroyed last.
    SamplePoolInstaller installer;
    RootChainHost mc;
    const auto folder = juce::File::createTempFile ("share");
    folder.createDirectory();

    // Used just to write the sample file; the sampler under test lives in the other host's chain.
    SamplerRig writer;
    const auto sampleFile = writer.writeSample ("s.wav", 300);
    const auto mapFile = folder.getChildFile ("Shared.xml");
    ASSERT_TRUE (mapFile.replaceWithText (
        SamplerRig::mapTree ("Shared", { SamplerRig::sampleTree (sampleFile), SamplerRig::sampleTree (sampleFile) })
            .toXmlString()));

    auto* sampler = new ModulatorSampler (mc.host(), "Sampler", 2);
    // The raw pointer is handed to the chain's handler, and the test never deletes it.
    mc.root().getHandler()->add (sampler, nullptr);
    sampler->loadSampleMap (
        PoolEntryReference (mc.getFrontendHandler(), mapFile.getFullPathName(), FileHandlerBase::SampleMaps));
    ASSERT_EQ (sampler->getNumSounds(), 2);
    EXPECT_EQ (sampler->getSamplerSound (0)->getReferenceToSound(),
               sampler->getSamplerSound (1)->getReferenceToSound());

    auto* pool = sampler->getSampleMap()->getSoundPool();
    pool->setAllowDuplicateSamples (false);
    // Checked again because the setting reloads the map. Sounds are fetched anew from the sampler
    // after each switch, as pointers taken earlier would refer to the previous build.
    ASSERT_EQ (sampler->getNumSounds(), 2);
    EXPECT_NE (sampler->getSamplerSound (0)->getReferenceToSound(),
               sampler->getSamplerSound (1)->getReferenceToSound());
    EXPECT_FALSE (static_cast<bool> (sampler->getSampleMap()->getValueTree().getChild (1)["Duplicate"]));

    // Brings the shared state back through the other setter: both entries must point to one
    // streaming sound again, without a new call to loadSampleMap.
    pool->setShareSamples (true);
    EXPECT_EQ (sampler->getSamplerSound (0)->getReferenceToSound(),
               sampler->getSamplerSound (1)->getReferenceToSound());
    folder.deleteRecursively();
}
