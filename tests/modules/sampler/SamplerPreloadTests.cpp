// The sampler's preload sizes, the preload factor of the disk mode and the memory estimate.
#include "support/SamplerRig.h"

namespace vezu::test
{

using S = ModulatorSampler;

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
            preloadBytes += (juce::int64) sample->getMemoryUsage();
        }

        EXPECT_GT (preloadBytes, 0) << c.name;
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

    s.setPreloadFactor (2);
    EXPECT_EQ (rig.sound (0)->getReferenceToSound()->getPreloadBufferSize(), 16384);
    EXPECT_EQ (s.getEffectivePreloadSize(), 16384);

    s.setAttribute (S::Purged, 2.0f, juce::dontSendNotification);
    EXPECT_EQ (s.getEffectivePreloadSize(), 0);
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
    auto* sample = rig.sound (0)->getReferenceToSound();

    struct Case
    {
        int mode;
        float attribute;
        int preload;
        bool samplePurged;
    };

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
        int saveMode;
        bool useFloat;
        int bytesPerVoice;
    } cases[] = { { 0, true, 16 }, { 2, false, 8 }, { 0, true, 16 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.saveMode);
        auto mapTree = s.getSampleMap()->getValueTree();
        mapTree.setProperty ("SaveMode", c.saveMode, nullptr);
        s.refreshStreamingBuffers (false);

        ASSERT_GT (s.getNumVoices(), 0);

        for (int i = 0; i < s.getNumVoices(); ++i)
        {
            auto* v = dynamic_cast<ModulatorSamplerVoice*> (s.getVoice (i));
            ASSERT_NE (v, nullptr);

            for (int mic = 0; mic < v->getNumMicPositions(); ++mic)
                EXPECT_EQ (v->getStreamingVoice (mic).getLoader().isStreamingBufferFloat(), c.useFloat);
        }

        const auto preload = (juce::int64) rig.sound (0)->getReferenceToSound()->getMemoryUsage();
        EXPECT_EQ (s.getMemoryUsage(), (juce::int64) c.bytesPerVoice * 1 * 4096 * s.getNumVoices() + preload);
    }
}

} // namespace vezu::test
