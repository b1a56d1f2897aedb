// Voice and monophonic effects: chunked processing, silence tracking and suspension.

#include "../synth/AudioRoadTestModules.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

class ChunkRecordingMonoEffect : public MonophonicEffectProcessor
{
public:
    ChunkRecordingMonoEffect (ModuleHost* mc) : MonophonicEffectProcessor (mc, "Mono") {}

    juce::Identifier getType() const override { return "TestMono"; }
    juce::String getDescription() const override { return "mono test effect"; }
    float getAttribute (int) const override { return 0.0f; }
    bool hasTail() const override { return false; }

    void applyEffect (juce::AudioSampleBuffer& b, int start, int n) override
    {
        chunks[(size_t) numChunks++] = { start, n };
        b.applyGain (start, n, 0.5f);
    }

    std::array<std::pair<int, int>, 32> chunks{};
    int numChunks = 0;

protected:
    void applyAttribute (int, float) override {}
};

class SilenceTrackingVoiceEffect : public VoiceEffectProcessor
{
public:
    SilenceTrackingVoiceEffect (ModuleHost* mc, int voices) : VoiceEffectProcessor (mc, "Poly", voices) {}

    juce::Identifier getType() const override { return "TestPoly"; }
    juce::String getDescription() const override { return "voice test effect"; }
    float getAttribute (int) const override { return 0.0f; }
    bool hasTail() const override { return true; }
    bool isSuspendableOnSilence() const override { return true; }

    void applyEffect (int, juce::AudioSampleBuffer&, int, int) override { ++numCalls; }

    int numCalls = 0;

protected:
    void applyAttribute (int, float) override {}
};

struct VoiceAndMonoEffectTest : public ::testing::Test
{
    VoiceAndMonoEffectTest() { root.prepareToPlay (44100.0, 512); }

    RootChainHost mc;
    ModulatorSynthChain& root{ mc.root() };
};

TEST_F (VoiceAndMonoEffectTest, MonophonicEffectsRunInChunksOfSixtyFourAndStorePeaks)
{
    auto* mono = new ChunkRecordingMonoEffect (mc.host());
    root.getEffectChain()->getHandler()->add (mono, nullptr);

    juce::AudioSampleBuffer b (2, 512);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), 1.0f, 512);

    root.getEffectChain()->renderVoiceRange (b, 10, 150);

    ASSERT_EQ (mono->numChunks, 3);
    EXPECT_EQ (mono->chunks[0], std::make_pair (10, 64));
    EXPECT_EQ (mono->chunks[1], std::make_pair (74, 64));
    EXPECT_EQ (mono->chunks[2], std::make_pair (138, 22));
    EXPECT_FLOAT_EQ (mono->getDisplayValues().outL, 0.5f);
    EXPECT_FLOAT_EQ (b.getSample (0, 9), 1.0f);

    // Voice, mono and master effects are counted in that order.
    auto* poly = new SilenceTrackingVoiceEffect (mc.host(), 4);
    root.getEffectChain()->getHandler()->add (poly, nullptr);
    EXPECT_EQ (root.getEffectChain()->getHandler()->getProcessor (0), poly);
    EXPECT_EQ (root.getEffectChain()->getHandler()->getProcessor (1), mono);

    // The root chain processes polyphonic effects on the summed signal, as voice 0.
    EXPECT_TRUE (poly->isRenderedAsMono());
    root.getEffectChain()->renderVoiceRange (b, 0, 130);
    EXPECT_EQ (poly->numCalls, 3);

    auto* other = new SilenceTrackingVoiceEffect (mc.host(), 4);
    root.getEffectChain()->setForceMonoMode (false);
    root.getEffectChain()->getHandler()->add (other, nullptr);
    root.getEffectChain()->renderVoiceRange (b, 0, 130);
    EXPECT_EQ (other->numCalls, 0);
}

TEST_F (VoiceAndMonoEffectTest, AVoiceIsSuspendedAfterTheSilenceLimit)
{
    auto* poly = new SilenceTrackingVoiceEffect (mc.host(), 4);
    root.getEffectChain()->getHandler()->add (poly, nullptr);

    juce::AudioSampleBuffer b (2, 512);
    b.clear();

    root.getEffectChain()->startVoice (2, makeNote (true, 60, 0, 1));
    EXPECT_FALSE (poly->isCurrentlySuspended());

    for (int i = 0; i < 43; ++i)
        root.getEffectChain()->renderVoice (2, b, 0, 512);

    EXPECT_FALSE (poly->isVoiceSuspended (2));
    EXPECT_FALSE (poly->isTailActive());

    root.getEffectChain()->renderVoice (2, b, 0, 512);
    EXPECT_TRUE (poly->isVoiceSuspended (2));
    EXPECT_TRUE (poly->isCurrentlySuspended());
    EXPECT_EQ (poly->numCalls, 44 * 8);

    b.setSample (0, 100, 0.5f);
    root.getEffectChain()->renderVoice (2, b, 0, 512);
    EXPECT_FALSE (poly->isVoiceSuspended (2));
    EXPECT_TRUE (poly->isTailActive());
    EXPECT_TRUE (root.getEffectChain()->hasActiveVoiceTails());

    root.getEffectChain()->resetVoice (2);
    EXPECT_TRUE (poly->isCurrentlySuspended()); // no active voice left
}

} // namespace
} // namespace vezu::test
