// The sampler's preload sizes, the preload factor of the disk mode and the memory estimate.
#include "support/SamplerRig.h"

#include "engine/SampleManager.h"
#include "engine/debug/DebugLogger.h"
#include "engine/files/FrontendHandler.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "support/ScopedTemporaryHome.h"

#include <functional>

namespace vezu::test
{

using S = ModulatorSampler;

// The preload of a sample is the size times the factor, so 8192 with a factor of 2 gives 16384. A
// size of -1 keeps the whole sample, here 40000, and the factor does not multiply it. A size of 0
// changes nothing.
TEST (ModulatorSamplerPreload, PreloadSizesFactorsAndTheMemoryEstimate)
{
    struct Case
    {
        const char* name;
        int preloadSize;
        int factor;
        int expectedPreload;
    };

    constexpr int length = 40000;

    const Case cases[] = {
        { "default", 8192, 1, 8192 },
        { "smaller", 4096, 1, 4096 },
        { "disk mode doubles it", 8192, 2, 16384 },
        { "whole samples stay whole", -1, 2, length },
        { "0 keeps the size", 0, 1, 8192 },
    };

    for (const auto& c : cases)
    {
        // A new rig for each row, so that no size is carried over: the row with 0 must find the
        // default of 8192 and not the -1 of the row before it.
        SamplerRig rig;
        auto& s = *rig.sampler;
        s.prepareToPlay (44100.0, 512);

        juce::Array<juce::ValueTree> samples;

        for (int i = 0; i < 2; ++i)
            samples.add (
                SamplerRig::sampleTree (rig.writeSample ("s" + juce::String (i) + ".wav", length),
                                        { { "Root", 60 }, { "LoKey", 60 }, { "HiKey", 62 }, { "RRGroup", 1 } }));

        rig.load (SamplerRig::mapTree ("preload", samples));
        ASSERT_EQ (s.getNumSounds(), 2) << c.name;

        s.setPreloadFactor (c.factor);
        s.setAttribute (S::PreloadSize, (float) c.preloadSize, juce::dontSendNotification);

        juce::int64 preloadBytes = 0;

        for (int i = 0; i < 2; ++i)
        {
            auto* sample = rig.sound (i)->getReferenceToSound();
            EXPECT_EQ (sample->getPreloadBufferSize(), c.expectedPreload) << c.name;
            // The bytes are taken from the samples themselves, so the check below tests how the
            // sampler adds them up and not how large a preload is.
            preloadBytes += (juce::int64) sample->getMemoryUsage();
        }

        EXPECT_GT (preloadBytes, 0) << c.name;
        // The estimate is a part per voice, 16 * 1 * 4096 = 65536 bytes, plus the preloads of both
        // samples. The cast to 64 bits comes first, so the product is not computed as an int.
        EXPECT_EQ (s.getMemoryUsage(), (juce::int64) 16 * 1 * 4096 * s.getNumVoices() + preloadBytes) << c.name;
    }
}

TEST (ModulatorSamplerPreload, AFactorChangeRefreshesAtOnceAndLazyLoadingPreloadsNothing)
{
    SamplerRig rig;
    auto& s = *rig.sampler;
    s.prepareToPlay (44100.0, 512);
    rig.load (SamplerRig::mapTree (
        "one", { SamplerRig::sampleTree (rig.writeSample ("a.wav", 30000), { { "Root", 60 }, { "RRGroup", 1 } }) }));
    ASSERT_EQ (s.getNumSounds(), 1);

    // Without sounds nothing is pending; a refresh with sounds runs at once while nothing loads.
    s.requestPreloadSizeRefresh();
    EXPECT_FALSE (s.isPreloadRefreshPending());

    // Changing the factor is enough, no PreloadSize has to be set: the sample already has 8192 * 2
    // = 16384 when the call returns, without any wait.
    s.setPreloadFactor (2);
    EXPECT_EQ (rig.sound (0)->getReferenceToSound()->getPreloadBufferSize(), 16384);
    EXPECT_EQ (s.getEffectivePreloadSize(), 16384);

    // Lazy loading overrides size and factor: the effective size falls to 0 although the factor is
    // still 2.
    s.setAttribute (S::Purged, 2.0f, juce::dontSendNotification);
    EXPECT_EQ (s.getEffectivePreloadSize(), 0);
}

TEST (ModulatorSamplerPreload, ThePassReportsItsProgressAndEndsOnTheLoadingJobsStopRequest)
{
    SamplerRig rig;
    auto& s = *rig.sampler;
    s.prepareToPlay (44100.0, 512);

    juce::Array<juce::ValueTree> samples;

    for (int i = 0; i < 4; ++i)
        samples.add (SamplerRig::sampleTree (rig.writeSample ("p" + juce::String (i) + ".wav", 30000),
                                             { { "Root", 60 + i }, { "LoKey", 60 + i }, { "HiKey", 60 + i } }));

    rig.load (SamplerRig::mapTree ("progress", samples));
    ASSERT_EQ (s.getNumSounds(), 4);
    auto& manager = rig.mc.host()->getSampleManager();

    // Four sounds of one mic position: the last sample starts at 3 / 4.
    manager.setPreloadProgress (0.0);
    s.setAttribute (S::PreloadSize, 4096.0f, juce::dontSendNotification);
    // The progress is written as a sample begins, as index / count, so a finished pass over four
    // sounds leaves 0.75 behind and not 1.
    EXPECT_DOUBLE_EQ (manager.getPreloadProgress(), 0.75);
    EXPECT_EQ (rig.sound (3)->getReferenceToSound()->getPreloadBufferSize(), 4096);

    // Asked to stop, the pass changes no sample.
    manager.getPreloadJob().signalJobShouldExit();
    // The return value tells the caller that the pass was cut short.
    EXPECT_FALSE (s.refreshPreloadSizes());
    manager.getPreloadJob().resetJob();

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (rig.sound (i)->getReferenceToSound()->getPreloadBufferSize(), 4096) << i;
}

TEST (ModulatorSamplerPreload, PurgingIsWrittenToTheDebugLog)
{
    // Declared before the rig, so it is set up first and torn down last, and the rig lives wholly
    // inside the temporary home.
    ScopedTemporaryHome home;
    SamplerRig rig;
    auto& s = *rig.sampler;
    s.prepareToPlay (44100.0, 512);
    rig.load (SamplerRig::mapTree (
        "one", { SamplerRig::sampleTree (rig.writeSample ("a.wav", 30000), { { "Root", 60 }, { "RRGroup", 1 } }) }));

    s.setPurged (true, false);
    s.setPurged (false, false);

    auto& logger = rig.mc.host()->getDebugLogger();
    // Logging is restarted after both purge calls, yet their messages are expected in the file, so
    // what was logged before the start must be kept and written. The flush has to come before the
    // file is read.
    logger.restartLogging();
    logger.flush();
    const auto text = logger.getLogFile().loadFileAsString();
    logger.stopLogging();

    EXPECT_TRUE (text.contains ("**Purging samples** from Sampler")) << text;
    EXPECT_TRUE (text.contains ("**Unpurging samples** from Sampler")) << text;
}

} // namespace vezu::test

namespace vezu::test
{

TEST (ModulatorSamplerPreload, PurgeModesEmptyAndRefillThePreloads)
{
    SamplerRig rig;
    auto& s = *rig.sampler;
    s.prepareToPlay (44100.0, 512);
    rig.load (SamplerRig::mapTree (
        "one", { SamplerRig::sampleTree (rig.writeSample ("a.wav", 30000), { { "Root", 60 }, { "RRGroup", 1 } }) }));
    ASSERT_EQ (s.getNumSounds(), 1);
    // Taken once and used for all rows: the purge modes change the contents of this sample object
    // but do not replace it.
    auto* sample = rig.sound (0)->getReferenceToSound();

    struct Case
    {
        int mode;
        float attribute;
        int preload;
        bool samplePurged;
    };

    // The rows run in order on one sampler, so each begins in the state the last one left: purge,
    // refill, lazy, purge, refill. Modes 1 and 2 both empty the preload, but only 1 marks the
    // sample as purged.
    for (const auto& c : { Case{ 1, 1.0f, 0, true }, Case{ 0, 0.0f, 8192, false }, Case{ 2, 2.0f, 0, false },
                           Case{ 1, 1.0f, 0, true }, Case{ 0, 0.0f, 8192, false } })
    {
        s.setAttribute (S::Purged, (float) c.mode, juce::dontSendNotification);
        EXPECT_FLOAT_EQ (s.getAttribute (S::Purged), c.attribute) << c.mode;
        EXPECT_EQ (sample->getPreloadBufferSize(), c.preload) << c.mode;
        EXPECT_EQ (sample->isPurged(), c.samplePurged) << c.mode;
    }
}

TEST (ModulatorSamplerPreload, EveryLoaderStreamsTheKindTheSampleMapStores)
{
    SamplerRig rig;
    auto& s = *rig.sampler;
    s.prepareToPlay (44100.0, 512);
    rig.load (SamplerRig::mapTree (
        "kind", { SamplerRig::sampleTree (rig.writeSample ("a.wav", 30000), { { "Root", 60 }, { "RRGroup", 1 } }) }));
    ASSERT_NE (s.getSampleMap(), nullptr);

    // A monolith stores 16-bit data: the voices' loaders and the memory estimate follow it.
    const struct
    {
        // SaveMode 2 is the monolith with 16-bit data, which halves the bytes from 16 to 8. The
        // last row goes back to 0, so the switch is tested in both directions.
        int saveMode;
        bool useFloat;
        int bytesPerVoice;
    } cases[] = { { 0, true, 16 }, { 2, false, 8 }, { 0, true, 16 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.saveMode);
        auto mapTree = s.getSampleMap()->getValueTree();
        // A ValueTree is a handle to shared data, so setting the property on this local variable
        // changes the sample map itself. It must be set before the refresh, which brings the
        // voices in line with it.
        mapTree.setProperty ("SaveMode", c.saveMode, nullptr);
        s.refreshStreamingBuffers (false);

        ASSERT_GT (s.getNumVoices(), 0);

        for (int i = 0; i < s.getNumVoices(); ++i)
        {
            auto* v = dynamic_cast<ModulatorSamplerVoice*> (s.getVoice (i));
            ASSERT_NE (v, nullptr);

            // A voice has a streaming loader for each mic position, and all of them must hold the
            // same kind of data as the map.
            for (int mic = 0; mic < v->getNumMicPositions(); ++mic)
                EXPECT_EQ (v->getStreamingVoice (mic).getLoader().isStreamingBufferFloat(), c.useFloat);
        }

        const auto preload = (juce::int64) rig.sound (0)->getReferenceToSound()->getMemoryUsage();
        // With 16-bit data a voice counts 8 * 4096 = 32768 bytes instead of 65536. The preload is
        // measured again for each row, so only the part of the voices is checked.
        EXPECT_EQ (s.getMemoryUsage(), (juce::int64) c.bytesPerVoice * 1 * 4096 * s.getNumVoices() + preload);
    }
}

TEST (ModulatorSamplerPreload, VoicesRebuiltUnderAMonolithMapStreamItsKind)
{
    // Rebuilt voices are told the voice buffer's kind at once; a later map of the same kind
    // changes nothing that would tell them.
    const struct
    {
        const char* what;
        std::function<void (ModulatorSampler&)> rebuild;
    } cases[] = {
        { "more voices", [] (ModulatorSampler& s) { s.setVoiceAmount (s.getNumVoices() + 3); } },
        { "fewer voices", [] (ModulatorSampler& s) { s.setVoiceAmount (2); } },
        { "another mic count", [] (ModulatorSampler& s) { s.setNumChannels (2); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SamplerRig rig;
        auto& s = *rig.sampler;
        s.prepareToPlay (44100.0, 512);
        rig.load (SamplerRig::mapTree ("mono", { SamplerRig::sampleTree (rig.writeSample ("a.wav", 30000),
                                                                         { { "Root", 60 }, { "RRGroup", 1 } }) }));
        ASSERT_NE (s.getSampleMap(), nullptr);
        auto mapTree = s.getSampleMap()->getValueTree();
        mapTree.setProperty ("SaveMode", 2, nullptr);
        // The voices that exist now are switched to 16 bits here. The rebuild comes afterwards, so
        // the new voices have to learn the kind on their own.
        s.refreshStreamingBuffers (false);

        c.rebuild (s);
        // Lets the rebuild finish before the voices are looked at. Their number is read again
        // below because the rebuild may have changed it.
        SamplerRig::settle();
        ASSERT_GT (s.getNumVoices(), 0);

        for (int i = 0; i < s.getNumVoices(); ++i)
        {
            auto* v = dynamic_cast<ModulatorSamplerVoice*> (s.getVoice (i));
            ASSERT_NE (v, nullptr);

            for (int mic = 0; mic < v->getNumMicPositions(); ++mic)
                EXPECT_FALSE (v->getStreamingVoice (mic).getLoader().isStreamingBufferFloat()) << i << " " << mic;
        }
    }
}

} // namespace vezu::test

namespace vezu::test
{

// While the sample manager defers preload refreshes a sampler only marks itself pending (being
// busy preloading is no deferral); once the samples are found at start-up the pending refreshes
// run, and when they are found later every sampler also loads its map again.
TEST (ModulatorSamplerPreload, DeferredRefreshesRunOnceTheSamplesAreFoundAndTheMapsReload)
{
    // Declared before the host, so it exists before the host is built and is destroyed after it.
    SamplePoolInstaller installer;
    RootChainHost mc;
    auto& samples = mc.host()->getSampleManager();
    auto& handler = *mc.getFrontendHandler();
    auto* s = new ModulatorSampler (mc.host(), "Sampler", 4);
    // The sampler is handed to the root chain and never deleted here; the raw pointer is kept only
    // to reach it.
    mc.root().getHandler()->add (s, nullptr);
    s->prepareToPlay (44100.0, 512);
    s->setAttribute (S::PreloadSize, 8192.0f, juce::dontSendNotification);

    // This second rig only supplies a folder and sample files; the sampler under test belongs to
    // the host above. It stays alive to the end because the map is loaded from this folder again
    // later.
    SamplerRig files;
    const auto mapFile = files.folder.getChildFile ("Map.xml");
    ASSERT_TRUE (mapFile.replaceWithText (
        SamplerRig::oneSampleMap ("Map", files.writeSample ("a.wav", 30000), 127).toXmlString()));
    s->loadSampleMap (PoolEntryReference (&handler, mapFile.getFullPathName(), FileHandlerBase::SampleMaps));
    SamplerRig::settle();
    ASSERT_EQ (s->getNumSounds(), 1);
    // Looks the sound up on each call instead of keeping a pointer, since loading the map again
    // replaces the sounds.
    const auto preload = [s] { return s->getSamplerSound (0)->getReferenceToSound()->getPreloadBufferSize(); };

    // Busy preloading, but nothing deferred: the refresh runs at once.
    samples.setPreloadPending();
    s->setPreloadFactor (2);
    samples.clearPreloadPending();
    EXPECT_FALSE (s->isPreloadRefreshPending());
    EXPECT_EQ (preload(), 16384);

    samples.refreshPendingPreloads();
    EXPECT_FALSE (samples.isPreloadRefreshDeferred()) << "nothing was deferred: nothing to do";

    // An expectedPreload of -1 means that the size is not checked in that row. expectedDeferred is
    // used twice, for the sampler's pending mark and for the manager's deferral.
    struct Case
    {
        const char* name;
        bool found;
        bool laterImport;
        int expectedPreload;
        bool expectedDeferred;
        bool expectedReload;
    };

    // Missing samples leave everything waiting, so the old 16384 stays. Found at start-up, the
    // pending refresh runs and gives 8192 * 1 without a reload. Found later by the import, the map
    // itself is loaded again.
    const Case cases[] = {
        { "missing at start-up", false, false, 16384, true, false },
        { "found at start-up", true, false, 8192, false, false },
        { "found by the import", true, true, -1, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Brings the preload to 16384 before the deferral begins. The factor of 1 set after it
        // would give 8192, so a size still at 16384 proves that the refresh was held back.
        s->setPreloadFactor (2);
        SamplerRig::settle();
        samples.setDeferPreloadRefresh (true);
        s->setPreloadFactor (1);
        EXPECT_TRUE (s->isPreloadRefreshPending());
        EXPECT_EQ (preload(), 16384);

        // A mark on the loaded map: a map loaded again has none.
        auto loaded = s->getSampleMap()->getValueTree();
        loaded.setProperty ("Marked", true, nullptr);
        handler.setAllSamplesFound (c.found);

        // The later import and the start-up check enter through different calls, and only the
        // first of them loads the maps again.
        if (c.laterImport)
            handler.applySampleAvailability();
        else
            handler.resumeAfterSampleCheck();

        SamplerRig::settle();
        ASSERT_EQ (s->getNumSounds(), 1);
        EXPECT_EQ (s->isPreloadRefreshPending(), c.expectedDeferred);

        // Sounds loaded again take their preloads from the load itself.
        if (c.expectedPreload > 0)
        {
            EXPECT_EQ (preload(), c.expectedPreload);
        }

        EXPECT_EQ (samples.isPreloadRefreshDeferred(), c.expectedDeferred);
        EXPECT_EQ (!s->getSampleMap()->getValueTree().hasProperty ("Marked"), c.expectedReload);

        // The row with missing samples ends with its refresh still deferred. Running it here keeps
        // that state out of the next row.
        samples.refreshPendingPreloads();
    }
}

} // namespace vezu::test
