// The Engine's and the expansion reference's sample pool methods on a project with a sampler in
// its tree and two expansions: the duplicate flag reaches the right pool, the memory figure sums
// every pool, and a reload gives every sampler its map again.

#include "engine/CodeHandler.h"
#include "engine/files/FrontendHandler.h"
#include "engine/expansions/Expansion.h"
#include "engine/expansions/ExpansionHandler.h"
#include "engine/OverlayMessageBroadcaster.h"
#include "modules/sampler/ModulatorSamplerSoundPool.h"
#include "pools/pools/PoolCollection.h"
#include "pools/pools/SharedPool.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/MessageLoop.h"
#include "support/SamplerRig.h"
#include "support/ScopedTemporaryHome.h"
#include "support/ScriptedInterface.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{
struct EngineSamplePools : ::testing::Test
{
    EngineSamplePools()
    {
        auto& eh = *mc.host()->getExpansionHandler();
        eh.setExpansionType ("FilesOnly");

        for (auto* name : { "Alpha", "Beta" })
        {
            auto f = eh.getExpansionFolder().getChildFile (name);
            f.createDirectory();
            f.getChildFile ("expansion_info.xml")
                .replaceWithText ("<ExpansionInfo Name=\"" + juce::String (name) + "\"/>");
        }

        eh.createAvailableExpansions();
        mc.getConsoleHandler().setMessageHandler ([] (int, EngineModule*, const juce::String&) {});
        compileScript (script, "const var eh = Engine.createExpansionHandler();");
    }

    ModulatorSamplerSoundPool* projectPool() { return ModulatorSamplerSoundPool::of (mc.getFrontendHandler()); }

    ModulatorSamplerSoundPool* expansionPool (const juce::String& name)
    {
        auto& eh = *mc.host()->getExpansionHandler();

        for (int i = 0; i < eh.getNumExpansions(); ++i)
            if (eh.getExpansion (i)->getName() == name)
                return ModulatorSamplerSoundPool::of (eh.getExpansion (i));

        return nullptr;
    }

    /** A sampler in the tree whose map of two equal samples loads through the project's pool. */
    ModulatorSampler* addSampler()
    {
        const auto sampleFile = rig.writeSample ("s.wav", 3000);
        const auto mapFile = rig.folder.getChildFile ("Pair.xml");
        mapFile.replaceWithText (
            SamplerRig::mapTree ("Pair", { SamplerRig::sampleTree (sampleFile), SamplerRig::sampleTree (sampleFile) })
                .toXmlString());

        auto* sampler = new ModulatorSampler (mc.host(), "Sampler", 2);
        mc.root().getHandler()->add (sampler, nullptr);
        sampler->loadSampleMap (
            PoolEntryReference (mc.getFrontendHandler(), mapFile.getFullPathName(), FileHandlerBase::SampleMaps));
        return sampler;
    }

    juce::var eval (const juce::String& code) { return evaluateLocked (script, code); }

    SamplePoolInstaller installer;
    ScopedTemporaryHome home;
    RootChainHost mc;
    JavascriptMidiProcessor script{ mc.controller(), "Interface" };
    SamplerRig rig;
};
} // namespace

TEST_F (EngineSamplePools, TheDuplicateFlagReachesThePoolItNames)
{
    ASSERT_NE (projectPool(), nullptr);
    ASSERT_NE (expansionPool ("Alpha"), nullptr);
    ASSERT_NE (expansionPool ("Beta"), nullptr);
    ASSERT_NE (expansionPool ("Alpha"), projectPool());

    struct Case
    {
        const char* call;
        bool project, alpha, beta;
    };

    // In order: each row starts from the flags the row before left.
    const Case cases[] = {
        { "Engine.setAllowDuplicateSamples(false)", false, true, true },
        { "eh.getExpansion('Alpha').setAllowDuplicateSamples(false)", false, false, true },
        { "Engine.setAllowDuplicateSamples(true)", true, false, true },
        { "eh.getExpansion('Beta').setAllowDuplicateSamples(0)", true, false, false },
        { "eh.getExpansion('Alpha').setAllowDuplicateSamples(true)", true, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.call);
        EXPECT_TRUE (eval (c.call).isUndefined());
        EXPECT_EQ (projectPool()->isAllowDuplicateSamples(), c.project);
        EXPECT_EQ (expansionPool ("Alpha")->isAllowDuplicateSamples(), c.alpha);
        EXPECT_EQ (expansionPool ("Beta")->isAllowDuplicateSamples(), c.beta);
    }
}

TEST_F (EngineSamplePools, TheCurrentSoundPoolIsTheCurrentExpansionsElseTheProjects)
{
    auto& eh = *mc.host()->getExpansionHandler();
    ASSERT_NE (expansionPool ("Beta"), nullptr);
    EXPECT_EQ (ModulatorSamplerSoundPool::getCurrentSoundPool (*mc.host()), projectPool());

    ASSERT_TRUE (eh.setCurrentExpansion ("Beta"));
    EXPECT_EQ (ModulatorSamplerSoundPool::getCurrentSoundPool (*mc.host()), expansionPool ("Beta"));

    ASSERT_TRUE (eh.setCurrentExpansion (""));
    EXPECT_EQ (ModulatorSamplerSoundPool::getCurrentSoundPool (*mc.host()), projectPool());
}

// An audio file named by an expansion's reference loads through that expansion's audio pool.
TEST_F (EngineSamplePools, AnExpansionsAudioFileLoadsThroughItsOwnPool)
{
    auto& eh = *mc.host()->getExpansionHandler();
    Expansion* alpha = nullptr;

    for (int i = 0; i < eh.getNumExpansions(); ++i)
        if (eh.getExpansion (i)->getName() == "Alpha")
            alpha = eh.getExpansion (i);

    ASSERT_NE (alpha, nullptr);
    const auto folder = alpha->getSubDirectory (FileHandlerBase::AudioFiles);
    ASSERT_TRUE (folder.createDirectory());
    rig.writeSample ("tone.wav", 300).copyFileTo (folder.getChildFile ("tone.wav"));

    const auto channels = eval ("Engine.loadAudioFileIntoBufferArray(\"{EXP::Alpha}tone.wav\")");
    ASSERT_TRUE (channels.isArray()) << channels.toString();
    ASSERT_EQ (channels.size(), 1);
    EXPECT_EQ ((int) eval ("Engine.loadAudioFileIntoBufferArray(\"{EXP::Alpha}tone.wav\")[0].length"), 300);

    auto* own = alpha->getPoolCollection()->getAudioSampleBufferPool();
    EXPECT_EQ (own->getNumLoadedFiles(), 1);
    EXPECT_EQ (mc.getFrontendHandler()->getPoolCollection()->getAudioSampleBufferPool()->getNumLoadedFiles(), 0);
}

TEST_F (EngineSamplePools, TheMemoryUsageIsThatOfEveryPoolInMegabytes)
{
    EXPECT_EQ ((double) eval ("Engine.getMemoryUsage()"), 0.0);

    auto* sampler = addSampler();
    ASSERT_EQ (sampler->getNumSounds(), 2);
    const auto bytes = projectPool()->getMemoryUsage();
    ASSERT_GT (bytes, 0);

    EXPECT_DOUBLE_EQ ((double) eval ("Engine.getMemoryUsage()"), (double) bytes / 1024.0 / 1024.0);

    // Without sharing the two sounds stream one sample each: twice the memory.
    eval ("Engine.setAllowDuplicateSamples(false)");
    ASSERT_EQ (sampler->getNumSounds(), 2);
    EXPECT_DOUBLE_EQ ((double) eval ("Engine.getMemoryUsage()"), 2.0 * (double) bytes / 1024.0 / 1024.0);
}

TEST_F (EngineSamplePools, AReloadGivesEverySamplerItsMapAgain)
{
    auto* sampler = addSampler();
    ASSERT_EQ (sampler->getNumSounds(), 2);
    // Held, so that a new sound cannot take the old one's address.
    const ModulatorSamplerSound::Ptr before (sampler->getSamplerSound (0));

    // The reference check runs in the call, before any message is delivered.
    auto* files = mc.getFrontendHandler();
    files->setAllSamplesFound (false);
    files->setSampleReferenceChecker ([] (const juce::ValueTree&, const juce::File&, const juce::Array<juce::File>&)
                                      { return juce::String(); });
    EXPECT_TRUE (eval ("Engine.reloadAllSamples()").isUndefined());
    EXPECT_TRUE (files->areAllSamplesFound());

    files->setSampleReferenceChecker ([] (const juce::ValueTree&, const juce::File&, const juce::Array<juce::File>&)
                                      { return juce::String ("gone.wav"); });
    EXPECT_TRUE (eval ("Engine.reloadAllSamples()").isUndefined());
    EXPECT_FALSE (files->areAllSamplesFound());
    EXPECT_EQ (mc.host()->getOverlayMessageBroadcaster().getOverlayTextMessage(), "The sample gone.wav was not found.");

    EXPECT_TRUE (
        pumpUntil ([&] { return sampler->getNumSounds() == 2 && sampler->getSamplerSound (0) != before.get(); }))
        << "the sampler still holds the sounds of the first load";
    EXPECT_EQ (sampler->getSampleMap()->getId().toString(), "Pair");
}

} // namespace vezu::test
